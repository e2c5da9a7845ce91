// SPDX-License-Identifier: Apache-2.0
#ifndef DEVICETABLEPROXY_H
#define DEVICETABLEPROXY_H

#include <QSortFilterProxyModel>
#include <QString>

// The device table as the view shows it: sorted by any column (by value: addresses by their octets, the
// MAC as a number), rows of equal value in order of id, and filtered by a text that the id, the model, the
// MAC or an address (padded or plain) contains. The row number column counts the rows shown.
class DeviceTableProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit DeviceTableProxy(QObject *parent = nullptr);

    void setFilterText(const QString &text);
    QString filterText() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString pattern;
};

#endif // DEVICETABLEPROXY_H
