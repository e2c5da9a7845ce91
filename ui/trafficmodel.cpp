// SPDX-License-Identifier: Apache-2.0
#include "ui/trafficmodel.h"

#include "comm/traffic/trafficrecorder.h"
#include "prj/traffic/trafficdecoder.h"
#include "prj/traffic/traffictext.h"

#include <QStringList>

namespace {

// Unknown leaves the switch and shares the last return with values outside the enum.
QString functionText(TrafficRow::Function function)
{
    switch (function) {
    case TrafficRow::Function::None:
        return QStringLiteral("-");
    case TrafficRow::Function::Read:
        return TrafficModel::tr("读");
    case TrafficRow::Function::Write:
        return TrafficModel::tr("写");
    case TrafficRow::Function::Save:
        return TrafficModel::tr("保存");
    case TrafficRow::Function::Restart:
        return TrafficModel::tr("重启");
    case TrafficRow::Function::AsciiToRtu:
        return TrafficModel::tr("ASCII转RTU");
    case TrafficRow::Function::Unknown:
        break;
    }
    return TrafficModel::tr("未知");
}

// Like functionText(), but takes the block, because an exception also shows its code. Invalid and
// values outside the enum end at the last return.
QString resultText(const TrafficRow::Block &block)
{
    switch (block.result) {
    case TrafficRow::Result::None:
        return QStringLiteral("-");
    case TrafficRow::Result::Ok:
        return TrafficModel::tr("成功");
    case TrafficRow::Result::Exception:
        return TrafficModel::tr("异常（代码%1）").arg(block.exceptionCode);
    case TrafficRow::Result::TimeOut:
        return TrafficModel::tr("超时");
    case TrafficRow::Result::LateAnswerDropped:
        return TrafficModel::tr("迟到的应答，已丢弃");
    case TrafficRow::Result::Invalid:
        break;
    }
    return TrafficModel::tr("无效帧");
}

// Texts follow the order of the blocks, so the second entry of the function column belongs to the
// second entry of the result column. A row without blocks gives an empty text.
QString joined(const TrafficRow &row, QString (*text)(const TrafficRow::Block &))
{
    QStringList parts;
    for (const TrafficRow::Block &block : row.blocks)
        parts << text(block);
    return parts.join(QLatin1Char(','));
}

// The total is added when the frame is longer than the limit: 100 bytes in a cell of 64 end in
// "…（共100字节）", while exactly 64 bytes get no suffix.
QString hexText(const TrafficRow &row, int maxBytes)
{
    const QString hex = TrafficText::hex(row, maxBytes);
    if (row.bytes.size() <= maxBytes)
        return hex;
    return hex + TrafficModel::tr(" …（共%1字节）").arg(row.bytes.size());
}

} // namespace

// Begins at the recorder's next number, so frames recorded before the model existed are not shown.
// The recorder is not owned and must outlive the model's last update() or clear().
TrafficModel::TrafficModel(TrafficRecorder *source, QObject *parent)
    : QAbstractTableModel(parent)
    , recorder(source)
    , next(source->nextSequence())
{
}

int TrafficModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: an index of a row has no children.
    return parent.isValid() ? 0 : int(frames.size());
}

int TrafficModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

// The row must be in range, as at() throws otherwise. The reference is good until the next
// update() or clear(), which may move or erase the frames.
const TrafficFrame &TrafficModel::frameAt(int row) const
{
    return frames.at(size_t(row));
}

TrafficRow TrafficModel::rowAt(int row) const
{
    const TrafficFrame &frame = frameAt(row);
    // The cache goes by the frame's sequence number, not by the row, since removing old rows
    // renumbers the ones that stay.
    if (frame.sequence != cachedSequence) {
        cachedRow = TrafficDecoder::decode(frame, mqttTypes.at(size_t(row)));
        cachedSequence = frame.sequence;
    }
    return cachedRow;
}

QVector<TrafficDetail::Field> TrafficModel::detailAt(int row) const
{
    return TrafficDetail::decode(frameAt(row), mqttTypes.at(size_t(row)));
}

QString TrafficModel::cellText(const TrafficFrame &frame, const TrafficRow &row, int column) const
{
    switch (column) {
    case COL_TIME:
        // The time of day; the text lines carry the date as well.
        return TrafficText::time(frame.msecsSinceEpoch).mid(11);
    case COL_DIRECTION:
        // A time-out is the end of a request that nothing answered: nothing was received.
        if (frame.event == TrafficFrame::Event::TimeOut)
            return tr("超时");
        return frame.direction == TrafficFrame::Direction::Sent ? tr("发送") : tr("接收");
    case COL_TRANSPORT:
        return frame.transport == TrafficFrame::Transport::Serial ? tr("串口") : tr("以太网");
    case COL_WHERE:
        return TrafficText::where(frame, QStringLiteral("→"));
    case COL_MODULE:
        return row.module.isEmpty() ? QStringLiteral("-") : row.module;
    case COL_FUNCTION:
        // The wrapper picks the function out of the block; without a capture it converts to the
        // plain function pointer joined() takes.
        return joined(row, [](const TrafficRow::Block &block) { return functionText(block.function); });
    case COL_START:
        return TrafficText::start(row);
    case COL_COUNT:
        return TrafficText::count(row);
    case COL_RESULT:
        return joined(row, resultText);
    case COL_BYTES:
        return hexText(row, cellBytes);
    default:
        return {};
    }
}

QVariant TrafficModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TrafficFrame &frame = frameAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(frame, rowAt(index.row()), index.column());
    case Qt::ToolTipRole:
        // The module cell may be elided by the view, so the tool tip gives the id whole; an empty
        // module gives an empty tip.
        if (index.column() == COL_MODULE)
            return rowAt(index.row()).module;
        return index.column() == COL_BYTES ? hexText(rowAt(index.row()), toolTipBytes) : QVariant();
    case DirectionRole:
        return int(frame.direction);
    case EventRole:
        return int(frame.event);
    case ModuleRole:
        // Taken straight from the frame, so filtering by module does not replace the row held in
        // the cache.
        return TrafficDecoder::moduleOf(frame);
    case ResultsRole: {
        // Blocks that ended Ok and Exception set two bits; two blocks with the same result share
        // one. TrafficFilter tests these bits.
        int results = 0;
        for (const TrafficRow::Block &block : rowAt(index.row()).blocks)
            results |= 1 << int(block.result);
        return results;
    }
    case LineRole:
        return TrafficText::line(frame, rowAt(index.row()));
    default:
        return {};
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case COL_TIME:
        return tr("时间");
    case COL_DIRECTION:
        return tr("方向");
    case COL_TRANSPORT:
        return tr("接口");
    case COL_WHERE:
        return tr("位置");
    case COL_MODULE:
        return tr("模块");
    case COL_FUNCTION:
        return tr("功能");
    case COL_START:
        return tr("起始寄存器");
    case COL_COUNT:
        return tr("数量");
    case COL_RESULT:
        return tr("结果");
    case COL_BYTES:
        return tr("数据（十六进制）");
    default:
        return {};
    }
}

// Removal comes first and insertion second, each in its own begin and end pair, so the views see
// consistent row numbers between the two.
void TrafficModel::update()
{
    const quint64 first = recorder->firstSequence();
    const QVector<TrafficFrame> added = recorder->framesSince(next);
    // A first frame numbered 50 where 42 was due means that 42 to 49 were dropped unseen. The
    // memory must be cleared before note() runs for the new frames below.
    if (!added.isEmpty()) {
        // Frames the record dropped before they were taken may have changed a module's type.
        if (added.first().sequence != next)
            mqttTypeMemory.clear();
        next = added.last().sequence + 1;
    }
    // The rows of frames the recorder dropped go, and the table never holds more than the recorder may.
    int gone = 0;
    // Sequence numbers ascend along the deque, so counting stops at the first frame still held.
    while (gone < int(frames.size()) && frames.at(size_t(gone)).sequence < first)
        ++gone;
    // Makes room for the new rows: 950 held and 100 added with a limit of 1000 remove 50. The
    // inner minimum keeps the count within the rows present, and a negative result leaves the
    // count from the loop.
    gone = qMax(gone, qMin(int(frames.size()), int(frames.size()) + added.size() - recorder->maxFrames()));
    if (gone > 0) {
        beginRemoveRows(QModelIndex(), 0, gone - 1);
        // Both deques lose the same front rows before endRemoveRows(), as a view may ask for any
        // remaining row right after it.
        frames.erase(frames.begin(), frames.begin() + gone);
        mqttTypes.erase(mqttTypes.begin(), mqttTypes.begin() + gone);
        endRemoveRows();
    }
    // Tested after the removal, so that old rows go even when nothing new was recorded.
    if (added.isEmpty())
        return;
    const int firstNew = int(frames.size());
    beginInsertRows(QModelIndex(), firstNew, firstNew + added.size() - 1);
    frames.insert(frames.end(), added.cbegin(), added.cend());
    // Frames are noted in the order they were recorded, because the type stored beside a frame
    // depends on those before it.
    for (const TrafficFrame &frame : added)
        mqttTypes.push_back(qint8(mqttTypeMemory.note(frame)));
    endInsertRows();
}

void TrafficModel::clear()
{
    beginResetModel();
    frames.clear();
    mqttTypes.clear();
    // The frames recorded until now are skipped, and with them what they said of the modules' types.
    mqttTypeMemory.clear();
    // The start value again, which stands for no cached row.
    cachedSequence = ~quint64(0);
    next = recorder->nextSequence();
    endResetModel();
}
