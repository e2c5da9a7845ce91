// SPDX-License-Identifier: Apache-2.0
#ifndef BATCHTABLEFILTER_H
#define BATCHTABLEFILTER_H

#include <QSortFilterProxyModel>
#include <QString>

// The batch dialog's table as its view shows it: sorted by any column (the tick, the planned address and the
// result among them: failures first), in the device table's order until the user sorts, and filtered by a text
// that the id, the model, the MAC, an address or the result contains, or to the modules whose last run failed.
class BatchTableFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit BatchTableFilter(QObject *parent = nullptr);

    void setFilterText(const QString &text);
    void setFailedOnly(bool failedOnly);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString pattern;
    bool failed = false;
};

#endif // BATCHTABLEFILTER_H
