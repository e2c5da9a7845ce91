// SPDX-License-Identifier: Apache-2.0
#include "ui/trafficfilter.h"

#include "comm/traffic/trafficframe.h"
#include "prj/traffic/trafficrow.h"
#include "ui/trafficmodel.h"

// Starts with both directions, all results and no module text, so rows pass until a setter narrows
// them.
TrafficFilter::TrafficFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

// Blanks around the text are dropped; a text of blanks alone therefore lets all modules pass.
void TrafficFilter::setModule(const QString &text)
{
    module = text.trimmed();
    invalidateFilter();
}

void TrafficFilter::setDirection(Direction wanted)
{
    direction = wanted;
    invalidateFilter();
}

void TrafficFilter::setResult(Result wanted)
{
    result = wanted;
    invalidateFilter();
}

bool TrafficFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (direction != Direction::Both) {
        const auto sent = int(TrafficFrame::Direction::Sent);
        // Comparing two truths covers both choices: for Received, a sent frame gives true against
        // false and is refused.
        if ((index.data(TrafficModel::DirectionRole).toInt() == sent) != (direction == Direction::Sent))
            return false;
        // A time-out frame also carries a direction, so passing the test above is not enough.
        if (index.data(TrafficModel::EventRole).toInt() == int(TrafficFrame::Event::TimeOut))
            return false;
    }
    if (result != Result::All) {
        TrafficRow::Result wanted = TrafficRow::Result::Invalid;
        if (result == Result::TimeOut)
            wanted = TrafficRow::Result::TimeOut;
        else if (result == Result::Exception)
            wanted = TrafficRow::Result::Exception;
        // The role holds one bit per result, so a row with several blocks passes when one of them
        // matches.
        if (!(index.data(TrafficModel::ResultsRole).toInt() & 1 << int(wanted)))
            return false;
    }
    return module.isEmpty() || index.data(TrafficModel::ModuleRole).toString().contains(module, Qt::CaseInsensitive);
}
