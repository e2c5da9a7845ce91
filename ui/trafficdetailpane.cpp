// SPDX-License-Identifier: Apache-2.0
#include "ui/trafficdetailpane.h"

#include "prj/device/deviceblocks.h"
#include "prj/modbus/valuenames.h"

#include <QHeaderView>

namespace {

using Field = TrafficDetail::Field;
using Kind = TrafficDetail::Field::Kind;

// An exception reply sets bit 0x80 on the function code it answers. 0x83 matches no case, so the
// bit is cleared and 0x03 is looked up, giving "异常应答（读保持寄存器）". With the bit cleared the second
// call cannot recurse again, and an unlisted code such as 0x99 ends as "异常应答（未知）".
QString functionName(int code)
{
    switch (code) {
    case 0x01:
        return TrafficDetailPane::tr("读线圈");
    case 0x02:
        return TrafficDetailPane::tr("读离散输入");
    case 0x03:
        return TrafficDetailPane::tr("读保持寄存器");
    case 0x04:
        return TrafficDetailPane::tr("读输入寄存器");
    case 0x05:
        return TrafficDetailPane::tr("写单个线圈");
    case 0x06:
        return TrafficDetailPane::tr("写单个寄存器");
    case 0x0F:
        return TrafficDetailPane::tr("写多个线圈");
    case 0x10:
        return TrafficDetailPane::tr("写多个寄存器");
    default:
        break;
    }
    if (code & 0x80)
        return TrafficDetailPane::tr("异常应答（%1）").arg(functionName(code & 0x7F));
    return TrafficDetailPane::tr("未知");
}

// An empty result means the code has no caption here; withName() then shows the bare number
// without brackets.
QString exceptionName(int code)
{
    switch (code) {
    case 1:
        return TrafficDetailPane::tr("非法功能");
    case 2:
        return TrafficDetailPane::tr("非法数据地址");
    case 3:
        return TrafficDetailPane::tr("非法数据值");
    case 4:
        return TrafficDetailPane::tr("从站设备故障");
    default:
        return QString();
    }
}

// "uart" or "mqtt 2/4" with the block's caption.
QString blockText(const QString &value)
{
    // The part before the first space selects the block, so "mqtt 2/4" is looked up as "mqtt"
    // while the caption is added to the full text.
    const QString key = value.section(QLatin1Char(' '), 0, 0);
    // The command registers are captioned before the search and do not depend on an entry in
    // DeviceBlocks.
    if (key == QLatin1String("command"))
        return TrafficDetailPane::tr("%1（命令寄存器）").arg(value);
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (key == QLatin1String(block.profileKey))
            return TrafficDetailPane::tr("%1（%2）").arg(value, block.name());
    }
    return value;
}

// An empty name leaves the value as it is, so an unknown code does not get a pair of empty
// brackets.
QString withName(const QString &value, const QString &name)
{
    return name.isEmpty() ? value : TrafficDetailPane::tr("%1（%2）").arg(value, name);
}

// The range includes both ends: offset 7 with length 4 gives "7–10", hence the minus one. A length
// of 1 or less gives the offset alone, and a negative offset, a field with no place in the frame,
// gives an empty cell.
QString bytesText(const Field &field)
{
    if (field.offset < 0)
        return QString();
    if (field.length <= 1)
        return QString::number(field.offset);
    return QStringLiteral("%1–%2").arg(field.offset).arg(field.offset + field.length - 1);
}

} // namespace

TrafficDetailPane::TrafficDetailPane(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("trwTrafficDetail"));
    setColumnCount(3);
    setHeaderLabels({ tr("字段"), tr("值"), tr("字节") });
    // Lets the tree measure one row and use that height for the rest, which holds as long as no
    // cell wraps or spans several lines.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setTextElideMode(Qt::ElideMiddle);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(ColField, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(ColValue, QHeaderView::Stretch);
    header()->setSectionResizeMode(ColBytes, QHeaderView::ResizeToContents);
}

// The switch has no default, so a compiler that checks enum switches can report a Kind added
// without a label. Registers and block fields bring their own name; a reply block has its number
// in the label.
QString TrafficDetailPane::label(const Field &field)
{
    switch (field.kind) {
    case Kind::Header:
        return tr("帧头");
    case Kind::ModuleId:
        return tr("模块ID");
    case Kind::PduLength:
        return tr("PDU长度");
    case Kind::Request:
        return tr("请求");
    case Kind::ReplyBlock:
        return tr("应答块%1").arg(field.value);
    case Kind::EchoLength:
        return tr("回显长度");
    case Kind::Echo:
        return tr("回显的请求");
    case Kind::AnswerLength:
        return tr("应答长度");
    case Kind::Answer:
        return tr("应答");
    case Kind::Unit:
        return tr("单元地址");
    case Kind::Function:
        return tr("功能码");
    case Kind::Start:
        return tr("起始寄存器");
    case Kind::Block:
        return tr("配置块");
    case Kind::Count:
        return tr("寄存器数量");
    case Kind::ByteCount:
        return tr("字节数");
    case Kind::Registers:
        return tr("寄存器");
    case Kind::Fields:
        return tr("配置字段");
    case Kind::Register:
    case Kind::BlockField:
        return field.name;
    case Kind::ExceptionCode:
        return tr("异常码");
    case Kind::Check:
        return tr("校验");
    case Kind::Crc:
        return tr("CRC");
    case Kind::Command:
        return tr("命令");
    case Kind::Bytes:
        return tr("数据");
    case Kind::TimedOutRequest:
        return tr("超时未应答的请求");
    case Kind::AnsweredRequest:
        return tr("对应的请求");
    }
    return QString();
}

QString TrafficDetailPane::valueText(const Field &field)
{
    // Tested before the kind, so that no branch below can put a masked value into the text or,
    // through showFields(), into the tool tip.
    if (field.masked)
        return tr("（已隐藏）");
    switch (field.kind) {
    case Kind::Header:
        // A header that starts with "QV" marks a request; whatever else stands there is captioned
        // as an answer.
        return withName(field.value, field.value.startsWith(QLatin1String("QV")) ? tr("请求") : tr("应答"));
    case Kind::Function:
        // The value is read as hexadecimal: "10" is 0x10, writing several registers, not ten. Text
        // that does not parse becomes 0 and gets the unknown caption.
        return withName(field.value, functionName(field.value.toInt(nullptr, 16)));
    case Kind::ExceptionCode:
        return withName(field.value, exceptionName(field.value.toInt()));
    case Kind::Block:
    case Kind::Fields:
        return blockText(field.value);
    case Kind::Registers:
        return tr("%1个").arg(field.value);
    case Kind::ReplyBlock:
        // The block's number is already part of label(), so the value cell stays empty.
        return QString();
    case Kind::Check:
    case Kind::Crc:
        return withName(field.value, field.good ? tr("正确") : tr("错误"));
    case Kind::BlockField: {
        ValueNames::Field coded;
        // A field without coded values, such as a plain number or text, is shown as decoded.
        if (!ValueNames::fieldOf(field.name, &coded))
            return field.value;
        const int value = field.value.toInt();
        const QString caption = ValueNames::caption(coded, value);
        // A value the field has no name for comes back as its number.
        return caption == QString::number(value) ? field.value : withName(field.value, caption);
    }
    default:
        return field.value;
    }
}

// Turns the flat list into a tree by depth. Depths 0, 1, 2, 1 give a root, its child, a grandchild
// and then a second child of the root, so the fields must come parent first.
void TrafficDetailPane::showFields(const QVector<Field> &fields)
{
    clear();
    // Built apart from the tree and added at once, then opened section by section: the tree lays out the
    // items shown, and a long list of registers stays folded without ever being laid out.
    QList<QTreeWidgetItem *> top;
    QList<QTreeWidgetItem *> opened;
    // The item of each depth last added: a field's parent is the one a level up.
    QVector<QTreeWidgetItem *> parents;
    for (const Field &field : fields) {
        // A depth that skips a level is pulled in to one below the last item: depth 3 after a
        // single root becomes 1. The first field is a root whatever its depth, so parents.last()
        // below is not reached with an empty list.
        const int depth = qBound(0, field.depth, int(parents.size()));
        // Drops the items at this depth and deeper, which leaves the parent of the new item last.
        parents.resize(depth);
        auto *item = new QTreeWidgetItem;
        item->setText(ColField, label(field));
        item->setText(ColValue, valueText(field));
        // The value column is elided in the middle, so the tool tip repeats the text in full.
        item->setToolTip(ColValue, item->text(ColValue));
        item->setText(ColBytes, bytesText(field));
        if (depth == 0)
            top << item;
        else
            parents.last()->addChild(item);
        // A section of 16 registers is opened, one of 17 stays folded. For a register section the
        // value holds the count.
        if (field.kind != Kind::Registers || field.value.toInt() <= foldedRegisters)
            opened << item;
        parents.append(item);
    }
    addTopLevelItems(top);
    // Expanding works through the tree an item belongs to, so it has to wait until the items have
    // been added.
    for (QTreeWidgetItem *item : qAsConst(opened)) {
        if (item->childCount() > 0)
            item->setExpanded(true);
    }
}
