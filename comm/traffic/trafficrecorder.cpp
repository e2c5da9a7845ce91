// SPDX-License-Identifier: Apache-2.0
#include "comm/traffic/trafficrecorder.h"

#include <QMutexLocker>

// Keeps recent frames in a deque under one mutex, with a running total of their cost. Sequence
// numbers are consecutive, so the oldest held is always next minus the number of frames, and
// readers can page by sequence while old frames drop out. The watcher count is separate: record
// does not look at it.
TrafficRecorder::TrafficRecorder(int maxFrames, qint64 maxBytes)
    : frameLimit(qMax(1, maxFrames))
    , byteLimit(maxBytes)
{
}

TrafficRecorder &TrafficRecorder::global()
{
    static TrafficRecorder recorder;
    return recorder;
}

void TrafficRecorder::startWatching()
{
    // Relaxed order is enough because the count guards no other data; the mutex protects the
    // frames.
    watcherCount.fetch_add(1, std::memory_order_relaxed);
}

void TrafficRecorder::stopWatching()
{
    watcherCount.fetch_sub(1, std::memory_order_relaxed);
}

qint64 TrafficRecorder::costOf(const TrafficFrame &frame)
{
    qint64 cost = qint64(sizeof(TrafficFrame));
    for (const QByteArray *bytes : { &frame.bytes, &frame.request }) {
        if (!bytes->isEmpty())
            cost += bytes->size() + arrayOverhead;
    }
    return cost;
}

void TrafficRecorder::record(TrafficFrame frame)
{
    QMutexLocker lock(&mutex);
    frame.sequence = next++;
    // The cost must be taken before the move below empties the frame's byte arrays.
    held += costOf(frame);
    frames.push_back(std::move(frame));
    // The newest frame always stays: no single frame is larger than the byte bound.
    while (frames.size() > 1 && (int(frames.size()) > frameLimit || held > byteLimit)) {
        held -= costOf(frames.front());
        frames.pop_front();
    }
}

QVector<TrafficFrame> TrafficRecorder::framesSince(quint64 from, int limit) const
{
    QMutexLocker lock(&mutex);
    QVector<TrafficFrame> copies;
    const quint64 first = next - quint64(frames.size());
    const quint64 start = qMax(from, first);
    // Testing start first keeps the unsigned subtraction below from wrapping. With next 10 and 4
    // frames held, first is 6: from 3 starts at 6, from 12 returns nothing.
    if (start >= next || limit <= 0)
        return copies;
    const quint64 count = qMin<quint64>(next - start, quint64(limit));
    copies.reserve(int(count));
    auto it = frames.cbegin() + qint64(start - first);
    for (quint64 i = 0; i < count; ++i, ++it)
        copies.append(*it);
    return copies;
}

quint64 TrafficRecorder::firstSequence() const
{
    QMutexLocker lock(&mutex);
    return next - quint64(frames.size());
}

quint64 TrafficRecorder::nextSequence() const
{
    QMutexLocker lock(&mutex);
    return next;
}

int TrafficRecorder::frameCount() const
{
    QMutexLocker lock(&mutex);
    return int(frames.size());
}

qint64 TrafficRecorder::heldBytes() const
{
    QMutexLocker lock(&mutex);
    return held;
}

int TrafficRecorder::maxFrames() const
{
    return frameLimit;
}

void TrafficRecorder::clear()
{
    QMutexLocker lock(&mutex);
    frames.clear();
    // next is left alone, so numbering continues and a reader's saved position stays valid.
    held = 0;
}
