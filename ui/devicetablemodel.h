// SPDX-License-Identifier: Apache-2.0
#ifndef DEVICETABLEMODEL_H
#define DEVICETABLEMODEL_H

#include "prj/modbus/devinfo.h"
#include "ui/markcolours.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QVector>

class DeviceSession;

// The device table over the session's registry, one row per module in ascending order of id, kept up to
// date from the session's signals. The first six columns are the window's established ones (the id and the
// row number hidden); the address column shows the configured address, the one after them the address in
// use; the last shows the id, the key by which the command line, profiles and site files name a module. A row's marks
// are data roles: blocks that were asked for and not read, a conflict now (another module uses the same address) and
// one to come (another is configured with the same address, which both take at their restart), answers that cannot all
// be the module's, a restart under way. The tooltip names each, the status column says it in words with an icon, and
// conflicts tint the row in colours from the palette.
class DeviceTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ColUid,
        ColRowNo,
        ColModel,
        ColUartAddr,
        ColMac,
        ColIp,
        ColIpInUse,
        ColStatus,
        ColId,
        ColumnCount,
    };

    enum Role {
        IdRole = Qt::UserRole + 1, // the module's id, in every column
        MarksRole, // the row's Marks
        MissingBlocksRole, // DEV_INFO bits of the blocks not read once the read is over
        PlainTextRole, // for copying: addresses dotted without padding, empty for a block not read
        SortRole,
        FilterTextRole, // what the filter field searches, in lower case
    };

    enum Mark {
        MissingBlocks = 0x1,
        LiveConflict = 0x2,
        ComingConflict = 0x4,
        Inconsistent = 0x8,
        Restarting = 0x10,
    };
    Q_DECLARE_FLAGS(Marks, Mark)

    explicit DeviceTableModel(const DeviceSession *session, QObject *parent = nullptr);

    // The colours of the marks follow the view's palette.
    void setPalette(const QPalette &palette);
    // Reads the whole registry again.
    void rebuild();
    // Works out the marks of modules that changed since the event loop last ran (done on its own then).
    void settleMarks();
    // The row of the module, or -1.
    int rowOf(const QString &mcuUid) const;
    QString idAt(int row) const;

    // The word of each mark in the status column, for reserving its width.
    static QStringList statusTexts();

    // The fields of the device list's CSV file, and those of one row.
    static QStringList csvHeader();
    QStringList csvFields(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        QString uid;
        QString model;
        QString mac;
        quint64 macValue = 0;
        int uartAddr = 0;
        bool hasEth = false;
        bool dhcp = false;
        quint32 ip = 0;
        quint32 ipInUse = 0;
        quint32 missing = 0;
        bool reading = false;
        QString inconsistency;
        Marks marks;
        QString status;
        QString toolTip;
        QString filterText;
    };

    void moduleChanged(const QString &mcuUid);
    Row makeRow(const DEV_INFO &info) const;
    // The conflicts of every row, then each row's texts; false when no row's marks changed.
    bool markRows(QVector<int> *changed);
    void finishRow(Row *row) const;
    // Conflicts are worked out once per pass of the event loop, however many modules changed in it.
    void scheduleMarks();
    QVariant cellText(const Row &row, int column) const;
    QVariant plainText(const Row &row, int column) const;
    QVariant sortKey(const Row &row, int rowIndex, int column) const;
    QIcon statusIcon(const Row &row) const;
    MarkColours::Tone toneOf(const Row &row) const;

    const DeviceSession *session;
    QVector<Row> rows;
    // The columns appear with the first rebuild, as the table has always shown no headers before.
    bool shown = false;
    bool marksPending = false;
    MarkColours colours;
    mutable QHash<int, QIcon> icons;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DeviceTableModel::Marks)

#endif // DEVICETABLEMODEL_H
