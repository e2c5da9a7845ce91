// SPDX-License-Identifier: Apache-2.0
#include "ui/devicetablemodel.h"

#include "prj/device/deviceblocks.h"
#include "prj/fleet/ipconflicts.h"
#include "prj/fleet/resultsfile.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/profile/profilecodec.h"
#include "prj/session/devicesession.h"
#include "ui/devreadstatus.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// The established six keep the window's own context and translations.
const char *const headers[] = {
    QT_TRANSLATE_NOOP("ConfDevUI", "uuid"),         QT_TRANSLATE_NOOP("ConfDevUI", "序号"),
    QT_TRANSLATE_NOOP("ConfDevUI", "设备型号"),     QT_TRANSLATE_NOOP("ConfDevUI", "串口地址"),
    QT_TRANSLATE_NOOP("ConfDevUI", "MAC"),          QT_TRANSLATE_NOOP("ConfDevUI", "网口当前地址"),
    QT_TRANSLATE_NOOP("ConfDevUI", "网口在用地址"), QT_TRANSLATE_NOOP("ConfDevUI", "状态"),
    QT_TRANSLATE_NOOP("ConfDevUI", "设备ID"),
};

// Addresses sort by their octets, first octet first; a block not read after all the others.
qint64 addressKey(quint32 ip, bool read)
{
    // Keys of addresses that were read lie between 0 and 0xFFFFFFFF, so -1 can never equal one,
    // not even the key of 0.0.0.0.
    if (!read)
        return -1;
    return qint64(ip & 0xFF) << 24 | qint64((ip >> 8) & 0xFF) << 16 | qint64((ip >> 16) & 0xFF) << 8 | (ip >> 24);
}

quint32 bitOf(DeviceBlocks::Id id)
{
    return DeviceBlocks::of(id).bit();
}

QString statusSeparator()
{
    return DeviceTableModel::tr("，");
}

// The status column's word for each mark, in the order it lists them.
struct MarkWord
{
    DeviceTableModel::Mark mark;
    const char *status;
};
// finishRow and statusTexts walk this table, so its order is the order of the words in the status
// cell. The words are only marked for translation here; tr() looks them up at use, under this same
// context.
const MarkWord markWords[] = {
    { DeviceTableModel::MissingBlocks, QT_TRANSLATE_NOOP("DeviceTableModel", "未读取完整") },
    { DeviceTableModel::LiveConflict, QT_TRANSLATE_NOOP("DeviceTableModel", "IP冲突") },
    { DeviceTableModel::ComingConflict, QT_TRANSLATE_NOOP("DeviceTableModel", "重启后IP冲突") },
    { DeviceTableModel::Inconsistent, QT_TRANSLATE_NOOP("DeviceTableModel", "应答不一致") },
    { DeviceTableModel::Restarting, QT_TRANSLATE_NOOP("DeviceTableModel", "正在重启") },
};

} // namespace

DeviceTableModel::DeviceTableModel(const DeviceSession *deviceSession, QObject *parent)
    : QAbstractTableModel(parent)
    , session(deviceSession)
{
    connect(session, &DeviceSession::modulesCleared, this, &DeviceTableModel::rebuild);
    connect(session, &DeviceSession::moduleUpdated, this, &DeviceTableModel::moduleChanged);
}

// Rows hold marks but no colours, so a new palette needs no row rebuilt, only a repaint. With no
// rows there is no valid index to announce.
void DeviceTableModel::setPalette(const QPalette &palette)
{
    colours = MarkColours(palette);
    if (!rows.isEmpty())
        emit dataChanged(index(0, 0), index(rows.size() - 1, ColumnCount - 1),
                         { Qt::BackgroundRole, Qt::ForegroundRole });
}

void DeviceTableModel::rebuild()
{
    beginResetModel();
    // Set between begin and end of the reset, so that views learn of the columns along with the
    // rows.
    shown = true;
    rows.clear();
    // The rows are appended as they come: rowOf and the insertion in moduleChanged search by
    // halves and need these ids in ascending order.
    const QStringList ids = session->moduleIds();
    rows.reserve(ids.size());
    for (const QString &id : ids)
        rows.append(makeRow(session->module(id)));
    // No list of changed rows is needed, since the end of the reset makes views read everything
    // again.
    markRows(nullptr);
    // A timer already queued by scheduleMarks still fires, but settleMarks then finds nothing
    // pending and returns.
    marksPending = false;
    endResetModel();
}

int DeviceTableModel::rowOf(const QString &mcuUid) const
{
    const auto it = std::lower_bound(rows.cbegin(), rows.cend(), mcuUid,
                                     [](const Row &row, const QString &uid) { return row.uid < uid; });
    // The search gives the first id not less than the one asked for, which is also where a missing
    // id would go, so equality has to be checked.
    return it != rows.cend() && it->uid == mcuUid ? int(it - rows.cbegin()) : -1;
}

QString DeviceTableModel::idAt(int row) const
{
    return row >= 0 && row < rows.size() ? rows.at(row).uid : QString();
}

void DeviceTableModel::moduleChanged(const QString &mcuUid)
{
    // An id the session does not hold leaves the table as it is; rows are removed only by a
    // rebuild.
    if (!session->hasModule(mcuUid))
        return;
    const Row fresh = makeRow(session->module(mcuUid));
    const int at = rowOf(mcuUid);
    if (at < 0) {
        const auto it = std::lower_bound(rows.begin(), rows.end(), mcuUid,
                                         [](const Row &row, const QString &uid) { return row.uid < uid; });
        // Inserting at the lower bound keeps the ids ascending: with rows A and C, module B goes
        // in at row 1.
        const int row = int(it - rows.begin());
        beginInsertRows(QModelIndex(), row, row);
        shown = true;
        rows.insert(row, fresh);
        endInsertRows();
    } else {
        // The marks stay until the conflicts are worked out again.
        Row &row = rows[at];
        // A row fresh from makeRow never carries conflict marks, as those depend on the other
        // rows. Without carrying them over, the tint and the words would flicker off until
        // settleMarks runs.
        const Marks conflicts = row.marks & (LiveConflict | ComingConflict);
        row = fresh;
        row.marks |= conflicts;
        // makeRow wrote the texts before the conflict marks were put back, so they are written
        // again to match.
        finishRow(&row);
        emit dataChanged(index(at, 0), index(at, ColumnCount - 1));
    }
    // A changed address can start or end a conflict on other rows too, so the marks of the whole
    // table are due, not just this row's.
    scheduleMarks();
}

DeviceTableModel::Row DeviceTableModel::makeRow(const DEV_INFO &info) const
{
    Row row;
    row.uid = info.mcuUid;
    row.model = MbConvert::modelText(info.commData);
    row.mac = AddrText::macToText(info.commData.mac);
    // Keeps the low 48 bits, the six bytes of a MAC, so that anything above them cannot disturb
    // the sort order.
    row.macValue = info.commData.mac & Q_UINT64_C(0xFFFFFFFFFFFF);
    row.uartAddr = int(info.uartConf.devAddr);
    row.hasEth = info.hasBlock(VirMbFunction::R_ETH_CONF_V1);
    row.dhcp = info.ethConf.dhcpEn != 0;
    row.ip = info.ethConf.ip;
    row.ipInUse = info.ethConf.curIp;
    row.reading = !DevReadStatus::isSettled(info);
    // Only once the read is over is a block not read missing, rather than on its way.
    row.missing = row.reading ? 0 : DevReadStatus::missingBlocks(info);
    row.inconsistency = info.inconsistency;
    if (row.missing)
        row.marks |= MissingBlocks;
    if (info.inconsistent)
        row.marks |= Inconsistent;
    if (info.restarting)
        row.marks |= Restarting;
    // Comes last because the texts are built from the marks, the missing blocks and the addresses
    // set above.
    finishRow(&row);
    return row;
}

// Compares addresses across all rows in two separate groups, those in use now and those configured
// for the next start. A module with DHCP on can therefore be in a live conflict but never in a
// coming one. Rows whose marks changed get new texts and, when a list is given, their numbers are
// appended to it; emitting dataChanged is left to the caller.
bool DeviceTableModel::markRows(QVector<int> *changed)
{
    QHash<QString, quint32> inUse;
    QHash<QString, quint32> configured;
    for (const Row &row : qAsConst(rows)) {
        if (!row.hasEth)
            continue;
        // A module without an address yet (DHCP still asking) uses none.
        if (row.ipInUse != 0)
            inUse.insert(row.uid, row.ipInUse);
        // With DHCP on, the module takes no configured address at its restart.
        if (!row.dhcp)
            configured.insert(row.uid, row.ip);
    }
    const QSet<QString> live = IpConflicts::sharingAddress(inUse);
    const QSet<QString> coming = IpConflicts::sharingAddress(configured);
    bool any = false;
    for (int i = 0; i < rows.size(); ++i) {
        Row &row = rows[i];
        // Both conflict marks are dropped first and set again from the fresh sets, so a conflict
        // that has ended disappears; the other marks are kept.
        Marks marks = row.marks & ~(LiveConflict | ComingConflict);
        if (live.contains(row.uid))
            marks |= LiveConflict;
        if (coming.contains(row.uid))
            marks |= ComingConflict;
        if (marks == row.marks)
            continue;
        row.marks = marks;
        finishRow(&row);
        any = true;
        if (changed)
            changed->append(i);
    }
    return any;
}

// Derives the tooltip, the status words and the filter text from the row's other fields. Call it
// after any change to the marks or addresses, or these stored texts go stale.
void DeviceTableModel::finishRow(Row *row) const
{
    QStringList tips;
    if (row->marks & MissingBlocks)
        tips << tr("未读取: %1").arg(DeviceBlocks::names(row->missing));
    if (row->marks & LiveConflict)
        tips << tr("IP地址冲突：另有设备正在使用%1").arg(AddrText::ipText(row->ipInUse));
    if (row->marks & ComingConflict)
        tips << tr("重启后IP地址冲突：另有设备也配置了%1").arg(AddrText::ipText(row->ip));
    if (row->marks & Inconsistent)
        tips << tr("应答不一致，读到的配置不可信：%1").arg(row->inconsistency);
    if (row->marks & Restarting)
        tips << tr("设备正在重启");
    QStringList status;
    // A row with LiveConflict and Restarting gets the two words in table order, joined by the
    // separator; a row without marks gets an empty status.
    for (const MarkWord &word : markWords) {
        if (row->marks & word.mark)
            status << tr(word.status);
    }
    row->toolTip = tips.join(QLatin1Char('\n'));
    row->status = status.join(statusSeparator());
    // Each address is listed both as the table shows it and as plain dotted text, so typing either
    // form finds the row. The line breaks keep a search text from matching across the end of one
    // field and the start of the next.
    const QStringList searched { row->uid,
                                 row->model,
                                 row->mac,
                                 AddrText::ipToText(row->ip),
                                 AddrText::ipText(row->ip),
                                 AddrText::ipToText(row->ipInUse),
                                 AddrText::ipText(row->ipInUse) };
    row->filterText = searched.join(QLatin1Char('\n')).toLower();
}

void DeviceTableModel::scheduleMarks()
{
    if (marksPending)
        return;
    marksPending = true;
    // A zero timer fires once control is back in the event loop, so a burst of module updates
    // costs one comparison of all rows. With this as its context, it is dropped if the model is
    // destroyed first.
    QTimer::singleShot(0, this, &DeviceTableModel::settleMarks);
}

void DeviceTableModel::settleMarks()
{
    // Callers may settle the marks early; the timer that comes later then has nothing left to do.
    if (!marksPending)
        return;
    // Cleared before any signal goes out, so that a module change set off by a receiver can
    // schedule another pass.
    marksPending = false;
    QVector<int> changed;
    if (!markRows(&changed))
        return;
    for (int row : qAsConst(changed))
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int DeviceTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int DeviceTableModel::columnCount(const QModelIndex &parent) const
{
    // Zero columns until the first rows are loaded keeps the headers hidden; a valid parent has no
    // children in a flat table.
    return parent.isValid() || !shown ? 0 : ColumnCount;
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The header words belong to the window's translation context, so tr(), which looks in this
    // class's own, would not find them.
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate("ConfDevUI", headers[section]);
    return QVariant();
}

// The gravest mark wins: a row with both a live and a coming conflict is Danger. Missing blocks
// and a restart alone give no tint.
MarkColours::Tone DeviceTableModel::toneOf(const Row &row) const
{
    if (row.marks & (LiveConflict | Inconsistent))
        return MarkColours::Tone::Danger;
    if (row.marks & ComingConflict)
        return MarkColours::Tone::Warning;
    return MarkColours::Tone::None;
}

QIcon DeviceTableModel::statusIcon(const Row &row) const
{
    // One icon stands for all the marks, chosen by urgency: a restarting module with an address
    // conflict shows the warning, not the reload sign.
    QStyle::StandardPixmap which;
    if (row.marks & (LiveConflict | ComingConflict | Inconsistent))
        which = QStyle::SP_MessageBoxWarning;
    else if (row.marks & Restarting)
        which = QStyle::SP_BrowserReload;
    else if (row.marks & MissingBlocks)
        which = QStyle::SP_MessageBoxInformation;
    else
        return QIcon();
    // Made when first shown: the window starts without them.
    QIcon &icon = icons[which];
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(which);
    return icon;
}

QVariant DeviceTableModel::cellText(const Row &row, int column) const
{
    const QString notRead = tr("未读取");
    switch (column) {
    case ColUid:
        return row.uid;
    case ColRowNo:
        // Worked out from the row's place at each call rather than stored, so it stays right when
        // a module is inserted above.
        return QString::number(rowOf(row.uid) + 1);
    case ColModel:
        return row.model;
    case ColUartAddr:
        // While a read is under way missing is 0, so the cell shows the value held so far; the
        // "not read" word appears only once the read has ended without the block.
        return row.missing & bitOf(DeviceBlocks::Uart) ? notRead : QString::number(row.uartAddr);
    case ColMac:
        return row.mac;
    case ColIp:
        return row.missing & bitOf(DeviceBlocks::Eth) ? notRead : AddrText::ipToText(row.ip);
    case ColIpInUse:
        return row.missing & bitOf(DeviceBlocks::Eth) ? notRead : AddrText::ipToText(row.ipInUse);
    case ColStatus:
        return row.status;
    case ColId:
        return row.uid;
    default:
        return QVariant();
    }
}

QStringList DeviceTableModel::statusTexts()
{
    QStringList texts;
    for (const MarkWord &word : markWords)
        texts << tr(word.status);
    return texts;
}

// Differs from the shown text only in the serial address and the two IP columns, where a block not
// read gives an empty string instead of a translated word.
QVariant DeviceTableModel::plainText(const Row &row, int column) const
{
    switch (column) {
    case ColUartAddr:
        return row.missing & bitOf(DeviceBlocks::Uart) ? QString() : QString::number(row.uartAddr);
    case ColIp:
        return row.missing & bitOf(DeviceBlocks::Eth) ? QString() : AddrText::ipText(row.ip);
    case ColIpInUse:
        return row.missing & bitOf(DeviceBlocks::Eth) ? QString() : AddrText::ipText(row.ipInUse);
    default:
        return cellText(row, column);
    }
}

// Numbers are returned as numbers, so serial address 10 sorts after 9 rather than before it as
// text would. A serial address not read gives -1; columns without a key of their own sort by their
// shown text.
QVariant DeviceTableModel::sortKey(const Row &row, int rowIndex, int column) const
{
    switch (column) {
    case ColRowNo:
        return rowIndex;
    case ColUartAddr:
        return row.missing & bitOf(DeviceBlocks::Uart) ? -1 : row.uartAddr;
    case ColMac:
        return qulonglong(row.macValue);
    case ColIp:
        return addressKey(row.ip, !(row.missing & bitOf(DeviceBlocks::Eth)));
    case ColIpInUse:
        return addressKey(row.ipInUse, !(row.missing & bitOf(DeviceBlocks::Eth)));
    default:
        return cellText(row, column);
    }
}

QVariant DeviceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size() || index.column() >= ColumnCount)
        return QVariant();
    const Row &row = rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ToolTipRole:
        // The id column may show the id shortened: its tip has it whole.
        if (column == ColId)
            return row.toolTip.isEmpty() ? row.uid : row.uid + QLatin1Char('\n') + row.toolTip;
        // An invalid variant, unlike an empty string, tells the view that there is no tip at all.
        return row.toolTip.isEmpty() ? QVariant() : QVariant(row.toolTip);
    case Qt::DecorationRole:
        return column == ColStatus ? QVariant(statusIcon(row)) : QVariant();
    case Qt::BackgroundRole: {
        const MarkColours::Tone tone = toneOf(row);
        // Without a tone the variant is invalid, which leaves the view its own colours, alternate
        // rows included.
        return tone == MarkColours::Tone::None ? QVariant() : QVariant(colours.background(tone));
    }
    case Qt::ForegroundRole: {
        const MarkColours::Tone tone = toneOf(row);
        return tone == MarkColours::Tone::None ? QVariant() : QVariant(colours.foreground(tone));
    }
    case IdRole:
        return row.uid;
    case MarksRole:
        return int(row.marks);
    case MissingBlocksRole:
        return row.missing;
    case PlainTextRole:
        return plainText(row, column);
    case SortRole:
        return sortKey(row, index.row(), column);
    case FilterTextRole:
        return row.filterText;
    default:
        return QVariant();
    }
}

QStringList DeviceTableModel::csvHeader()
{
    // The order here must match the fields listed in csvFields. The names are not translated, so
    // scripts can rely on them in any language.
    return { QStringLiteral("id"),         QStringLiteral("model"),
             QStringLiteral("mac"),        QStringLiteral("serialAddress"),
             QStringLiteral("ip"),         QStringLiteral("ipInUse"),
             QStringLiteral("readStatus"), QStringLiteral("conflicts") };
}

// Takes a row of this model, not of a sorted or filtered view, and it must be in range, as nothing
// here checks it.
QStringList DeviceTableModel::csvFields(int rowIndex) const
{
    const Row &row = rows.at(rowIndex);
    // Profile keys and plain words, as confdev-cli writes them: the file is read by scripts as much as by
    // people.
    QString readStatus = QStringLiteral("complete");
    // Tested first because missing is 0 during a read, and the row would otherwise be written as
    // complete.
    if (row.reading) {
        readStatus = QStringLiteral("reading");
    } else if (row.missing) {
        QStringList keys;
        for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
            if (row.missing & block.bit())
                keys << QString::fromLatin1(block.profileKey);
        }
        // With two blocks unread the field is the word "missing" followed by both profile keys,
        // separated by spaces.
        readStatus = QStringLiteral("missing ") + keys.join(QLatin1Char(' '));
    }
    QStringList conflicts;
    if (row.marks & LiveConflict)
        conflicts << QStringLiteral("address in use shared");
    if (row.marks & ComingConflict)
        conflicts << QStringLiteral("configured address shared");
    if (row.marks & Inconsistent)
        conflicts << QStringLiteral("answers inconsistently");
    // The addresses go through plainText, so a block not read leaves an empty field and readStatus
    // tells why.
    const QStringList fields { row.uid,
                               row.model,
                               row.mac,
                               plainText(row, ColUartAddr).toString(),
                               plainText(row, ColIp).toString(),
                               plainText(row, ColIpInUse).toString(),
                               readStatus,
                               conflicts.join(QStringLiteral("; ")) };
    // A module names its own model: no cell may be read as a formula.
    QStringList quoted;
    for (const QString &field : fields)
        quoted << ResultsFile::csvField(field);
    return quoted;
}
