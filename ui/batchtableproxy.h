// SPDX-License-Identifier: Apache-2.0
#ifndef BATCHTABLEPROXY_H
#define BATCHTABLEPROXY_H

#include <QAbstractProxyModel>
#include <QHash>
#include <QSet>
#include <QString>

class DeviceTableModel;

// The batch dialog's table over the window's device table: the same modules, in the same rows, with the
// columns the dialog shows, a tick per module, the address the plan gives it (PlannedRole) and the result of
// the last run. What the modules hold comes from the device table, and so from the session's registry.
class BatchTableProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    enum Column { ColTick, ColUid, ColModel, ColMac, ColIp, ColPlanned, ColResult, ColumnCount };
    enum Role {
        // The address the plan gives the module, as text; empty when it gets none.
        PlannedRole = Qt::UserRole + 100,
    };

    struct Outcome
    {
        QString text;
        QString toolTip;
        bool marked = false;
    };

    explicit BatchTableProxy(DeviceTableModel *source, QObject *parent = nullptr);

    QString idAt(int row) const;
    int rowOf(const QString &mcuUid) const;
    // The modules ticked, in the rows' order.
    QStringList ticked() const;
    void setTicked(const QSet<QString> &ids);
    void setPlanned(const QHash<QString, QString> &addresses);
    void setOutcome(const QString &mcuUid, const Outcome &outcome);

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void changedColumn(Column column);

    DeviceTableModel *table;
    QSet<QString> tickedIds;
    QHash<QString, QString> planned;
    QHash<QString, Outcome> outcomes;
};

#endif // BATCHTABLEPROXY_H
