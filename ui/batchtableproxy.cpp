// SPDX-License-Identifier: Apache-2.0
#include "ui/batchtableproxy.h"

#include "ui/devicetablemodel.h"

#include <QCoreApplication>
#include <QFont>

namespace {

// The device table's column each of the dialog's shows; -1 for the dialog's own.
int sourceColumn(int column)
{
    switch (column) {
    case BatchTableProxy::ColUid:
        return DeviceTableModel::ColUid;
    case BatchTableProxy::ColModel:
        return DeviceTableModel::ColModel;
    case BatchTableProxy::ColMac:
        return DeviceTableModel::ColMac;
    case BatchTableProxy::ColIp:
        return DeviceTableModel::ColIp;
    default:
        return -1;
    }
}

// The dialog's texts keep its own context.
QString text(const char *source)
{
    return QCoreApplication::translate("DialogBatchConf", source);
}

} // namespace

BatchTableProxy::BatchTableProxy(DeviceTableModel *source, QObject *parent)
    : QAbstractProxyModel(parent)
    , table(source)
{
    setSourceModel(source);
    // The device table is one flat list in order of id: its rows are this table's rows.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &BatchTableProxy::beginResetModel);
    connect(source, &QAbstractItemModel::modelReset, this, &BatchTableProxy::endResetModel);
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, &BatchTableProxy::endInsertRows);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, &BatchTableProxy::endRemoveRows);
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), ColumnCount - 1));
            });
}

QString BatchTableProxy::idAt(int row) const
{
    return table->idAt(row);
}

int BatchTableProxy::rowOf(const QString &mcuUid) const
{
    return table->rowOf(mcuUid);
}

QStringList BatchTableProxy::ticked() const
{
    QStringList ids;
    for (int row = 0; row < rowCount(); ++row) {
        if (tickedIds.contains(idAt(row)))
            ids << idAt(row);
    }
    return ids;
}

void BatchTableProxy::setTicked(const QSet<QString> &ids)
{
    tickedIds = ids;
    changedColumn(ColTick);
}

void BatchTableProxy::setPlanned(const QHash<QString, QString> &addresses)
{
    planned = addresses;
    changedColumn(ColPlanned);
}

void BatchTableProxy::setOutcome(const QString &mcuUid, const Outcome &outcome)
{
    outcomes.insert(mcuUid, outcome);
    const int row = rowOf(mcuUid);
    if (row >= 0)
        emit dataChanged(index(row, ColResult), index(row, ColResult));
}

void BatchTableProxy::changedColumn(Column column)
{
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

QModelIndex BatchTableProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return QModelIndex();
    const int column = sourceColumn(proxyIndex.column());
    return table->index(proxyIndex.row(), column < 0 ? int(DeviceTableModel::ColUid) : column);
}

QModelIndex BatchTableProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    for (int column = 0; column < ColumnCount; ++column) {
        if (sourceColumn(column) == sourceIndex.column())
            return index(sourceIndex.row(), column);
    }
    return index(sourceIndex.row(), ColUid);
}

QModelIndex BatchTableProxy::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex BatchTableProxy::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int BatchTableProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : table->rowCount();
}

int BatchTableProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant BatchTableProxy::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QString uid = idAt(index.row());
    if (role == PlannedRole)
        return planned.value(uid);
    switch (index.column()) {
    case ColTick:
        return role == Qt::CheckStateRole ? QVariant(tickedIds.contains(uid) ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    case ColPlanned:
        return role == Qt::DisplayRole ? QVariant(planned.value(uid)) : QVariant();
    case ColResult: {
        const Outcome outcome = outcomes.value(uid);
        if (role == Qt::DisplayRole)
            return outcome.text;
        if (role == Qt::ToolTipRole)
            return outcome.toolTip;
        if (role == Qt::FontRole && outcome.marked) {
            // The word says it; bold stands out under any palette.
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    }
    case ColIp: {
        const QString configured =
            table->index(index.row(), DeviceTableModel::ColIp).data(DeviceTableModel::PlainTextRole).toString();
        if (role == Qt::DisplayRole)
            return configured.isEmpty() ? text(QT_TRANSLATE_NOOP("DialogBatchConf", "未读取")) : configured;
        if (role == Qt::ToolTipRole && !configured.isEmpty())
            return text(QT_TRANSLATE_NOOP("DialogBatchConf", "已配置：%1\n正在使用：%2"))
                .arg(configured,
                     table->index(index.row(), DeviceTableModel::ColIpInUse)
                         .data(DeviceTableModel::PlainTextRole)
                         .toString());
        return role == Qt::ToolTipRole ? QVariant(QString()) : QVariant();
    }
    default:
        break;
    }
    // The device table's tints and marks belong to its own view.
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::DecorationRole)
        return QVariant();
    return mapToSource(index).data(role);
}

bool BatchTableProxy::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != ColTick || role != Qt::CheckStateRole)
        return false;
    const QString uid = idAt(index.row());
    if (value.toInt() == Qt::Checked)
        tickedIds.insert(uid);
    else
        tickedIds.remove(uid);
    emit dataChanged(index, index, { Qt::CheckStateRole });
    return true;
}

Qt::ItemFlags BatchTableProxy::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColTick)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant BatchTableProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // By column; the tick's has no caption.
    static const char *const captions[ColumnCount] = {
        "",
        QT_TRANSLATE_NOOP("DialogBatchConf", "设备ID"),
        QT_TRANSLATE_NOOP("DialogBatchConf", "设备型号"),
        QT_TRANSLATE_NOOP("DialogBatchConf", "MAC"),
        QT_TRANSLATE_NOOP("DialogBatchConf", "网口地址"),
        QT_TRANSLATE_NOOP("DialogBatchConf", "新地址"),
        QT_TRANSLATE_NOOP("DialogBatchConf", "结果"),
    };
    return section >= 0 && section < ColumnCount && *captions[section] ? text(captions[section]) : QString();
}
