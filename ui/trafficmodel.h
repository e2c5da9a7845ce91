// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICMODEL_H
#define TRAFFICMODEL_H

#include "comm/traffic/trafficframe.h"
#include "prj/traffic/mqtttypememory.h"
#include "prj/traffic/trafficdetail.h"
#include "prj/traffic/trafficrow.h"

#include <QAbstractTableModel>

#include <deque>

class TrafficRecorder;

// The frames of a recorder as table rows, one per frame, oldest first. The rows follow the recorder in
// batches (update()), never a row at a time, and go when the recorder drops their frames, so the model
// holds no more than the recorder does; the frames' bytes are shared with it. Every text it shows is
// decoded with the secrets masked.
class TrafficModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        COL_TIME,
        COL_DIRECTION,
        COL_TRANSPORT,
        COL_WHERE,
        COL_MODULE,
        COL_FUNCTION,
        COL_START,
        COL_COUNT,
        COL_RESULT,
        COL_BYTES,
        COLUMN_COUNT,
    };
    enum Role {
        DirectionRole = Qt::UserRole + 1, // TrafficFrame::Direction as an int
        EventRole, // TrafficFrame::Event as an int
        ModuleRole, // the module as decoded, for filtering
        ResultsRole, // the results of the row's blocks, a bit (1 << TrafficRow::Result) each
        LineRole, // the row as a TrafficText line
    };
    // Bytes the hex cell shows; its tool tip and the text lines hold them all.
    static constexpr int cellBytes = 64;
    static constexpr int toolTipBytes = 1024;

    explicit TrafficModel(TrafficRecorder *recorder, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends what the recorder took since the last call in one insertion and removes, in one removal,
    // the rows whose frames it no longer holds.
    void update();
    // Empties the table; frames recorded from now on appear at the next update.
    void clear();
    const TrafficFrame &frameAt(int row) const;
    TrafficRow rowAt(int row) const;
    // The row's frame field by field, for the detail pane.
    QVector<TrafficDetail::Field> detailAt(int row) const;

private:
    QString cellText(const TrafficFrame &frame, const TrafficRow &row, int column) const;

    TrafficRecorder *recorder;
    std::deque<TrafficFrame> frames;
    // Beside each frame, its module's MQTT server type as the frames before it showed it: the rows are
    // decoded when shown, in any order.
    std::deque<qint8> mqttTypes;
    MqttTypeMemory mqttTypeMemory;
    quint64 next = 0;
    // The cells of one row are asked for one after another: its decoding serves them all.
    mutable quint64 cachedSequence = ~quint64(0);
    mutable TrafficRow cachedRow;
};

#endif // TRAFFICMODEL_H
