// SPDX-License-Identifier: Apache-2.0
#include "ui/batchtablefilter.h"

#include "ui/batchtableproxy.h"
#include "ui/devicetablemodel.h"

BatchTableFilter::BatchTableFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(DeviceTableModel::SortRole);
    setDynamicSortFilter(true);
}

void BatchTableFilter::setFilterText(const QString &text)
{
    pattern = text.trimmed().toLower();
    invalidateFilter();
}

void BatchTableFilter::setFailedOnly(bool failedOnly)
{
    failed = failedOnly;
    invalidateFilter();
}

bool BatchTableFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex result = sourceModel()->index(sourceRow, BatchTableProxy::ColResult, sourceParent);
    if (failed && !result.data(BatchTableProxy::FailedRole).toBool())
        return false;
    if (pattern.isEmpty())
        return true;
    // The device table's words of the module, then what the dialog adds to them.
    const QModelIndex module = sourceModel()->index(sourceRow, BatchTableProxy::ColUid, sourceParent);
    const QString words = module.data(DeviceTableModel::FilterTextRole).toString() + QLatin1Char(' ')
        + result.data().toString().toLower() + QLatin1Char(' ') + result.data(BatchTableProxy::PlannedRole).toString();
    return words.contains(pattern);
}
