// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICFILTER_H
#define TRAFFICFILTER_H

#include <QSortFilterProxyModel>
#include <QString>

// The rows of a TrafficModel that the view shows: those of one direction or both (a time-out is neither
// sent nor received), those with a block of the result asked for, and those whose module contains the
// text asked for (case ignored).
class TrafficFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum class Direction { Both, Sent, Received };
    enum class Result {
        All,
        TimeOut,
        Exception,
        // Frames that fail their check or follow no layout of the protocol.
        Invalid,
    };

    explicit TrafficFilter(QObject *parent = nullptr);

    void setModule(const QString &text);
    void setDirection(Direction direction);
    void setResult(Result result);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString module;
    Direction direction = Direction::Both;
    Result result = Result::All;
};

#endif // TRAFFICFILTER_H
