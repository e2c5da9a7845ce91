// SPDX-License-Identifier: Apache-2.0
#include "ui/devicetableproxy.h"

#include "ui/devicetablemodel.h"

// Lets the base class sort and filter the device table, adding two things: a row number computed
// on the fly and a text filter. setFilterText() stores the text trimmed and in lower case, and
// refilters if that form changed, so " AB" after "ab" does nothing.
DeviceTableProxy::DeviceTableProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(DeviceTableModel::SortRole);
    setDynamicSortFilter(true);
}

void DeviceTableProxy::setFilterText(const QString &text)
{
    const QString wanted = text.trimmed().toLower();
    if (wanted == pattern)
        return;
    pattern = wanted;
    invalidateFilter();
}

QString DeviceTableProxy::filterText() const
{
    return pattern;
}

QVariant DeviceTableProxy::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() == DeviceTableModel::ColRowNo
        && (role == Qt::DisplayRole || role == DeviceTableModel::PlainTextRole))
        return QString::number(index.row() + 1);
    return QSortFilterProxyModel::data(index, role);
}

bool DeviceTableProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (pattern.isEmpty())
        return true;
    const QModelIndex cell = sourceModel()->index(sourceRow, DeviceTableModel::ColUid, sourceParent);
    // contains() is case-sensitive and pattern is in lower case, so FilterTextRole has to deliver
    // lower-case text.
    return cell.data(DeviceTableModel::FilterTextRole).toString().contains(pattern);
}
