// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICRECORDER_H
#define TRAFFICRECORDER_H

#include "comm/traffic/trafficframe.h"

#include <QMutex>
#include <QVector>

#include <atomic>
#include <deque>

// The last frames of every port, for the traffic view and the trace: a ring bounded in frames and in
// bytes, so that its memory stays bounded whatever a run sends or receives (a datagram may be 64 KiB).
// The oldest frames make room for new ones. The ports record through TrafficTap, which does nothing
// while nobody watches; any thread may record and read.
class TrafficRecorder
{
public:
    static constexpr int defaultMaxFrames = 100000;
    static constexpr qint64 defaultMaxBytes = 32 * 1024 * 1024;
    // What a frame costs beside its bytes: the record itself, and per byte array the block header and
    // the allocator's own bookkeeping.
    static constexpr qint64 arrayOverhead = 48;

    explicit TrafficRecorder(int maxFrames = defaultMaxFrames, qint64 maxBytes = defaultMaxBytes);

    // The one the ports record into.
    static TrafficRecorder &global();
    // True while someone watches the global recorder; the taps ask this before anything else.
    static bool active()
    {
        return watcherCount.load(std::memory_order_relaxed) > 0;
    }
    static void startWatching();
    static void stopWatching();

    // Numbers the frame and keeps it, dropping the oldest frames beyond either bound.
    void record(TrafficFrame frame);
    // Copies of the frames held from sequence `from` on, oldest first, at most `limit`.
    QVector<TrafficFrame> framesSince(quint64 from, int limit = defaultMaxFrames) const;
    // The sequence of the oldest frame held, and the one the next frame will get.
    quint64 firstSequence() const;
    quint64 nextSequence() const;
    int frameCount() const;
    // The bytes held by the bound's measure.
    qint64 heldBytes() const;
    int maxFrames() const;
    void clear();

    static qint64 costOf(const TrafficFrame &frame);

private:
    static inline std::atomic<int> watcherCount { 0 };

    const int frameLimit;
    const qint64 byteLimit;
    mutable QMutex mutex;
    std::deque<TrafficFrame> frames;
    quint64 next = 0;
    qint64 held = 0;
};

#endif // TRAFFICRECORDER_H
