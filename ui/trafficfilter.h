// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICFILTER_H
#define TRAFFICFILTER_H

#include <QSortFilterProxyModel>
#include <QString>

// The rows of a TrafficModel that the view shows: those of one direction or both, and those whose
// module contains the text asked for (case ignored).
class TrafficFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum class Direction { Both, Sent, Received };

    explicit TrafficFilter(QObject *parent = nullptr);

    void setModule(const QString &text);
    void setDirection(Direction direction);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString module;
    Direction direction = Direction::Both;
};

#endif // TRAFFICFILTER_H
