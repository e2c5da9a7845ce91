// SPDX-License-Identifier: Apache-2.0
#include "prj/traffic/traffictrace.h"

#include "comm/traffic/trafficrecorder.h"
#include "prj/traffic/traffictext.h"

#include <cstdio>

// Copies frames from the global recorder to a file or standard error as text lines. open() notes
// the recorder's next sequence number and starts the timer, whose ticks call writeNew(); that
// fetches the frames from next on and moves next past the last one. close() writes the rest, stops
// watching and commits the file, while the destructor only stops watching.
TrafficTrace::TrafficTrace(QObject *parent)
    : QObject(parent)
{
    connect(&timer, &QTimer::timeout, this, &TrafficTrace::writeNew);
}

TrafficTrace::~TrafficTrace()
{
    stopWatching();
}

bool TrafficTrace::open(const QString &path, QString *error)
{
    toStderr = path == QLatin1String("-");
    if (!toStderr && !file.open(path, SafeFile::Access::Private, error))
        return false;
    next = TrafficRecorder::global().nextSequence();
    TrafficRecorder::startWatching();
    watching = true;
    timer.start(flushIntervalMs);
    return true;
}

bool TrafficTrace::isOpen() const
{
    return watching;
}

void TrafficTrace::writeNew()
{
    if (!watching)
        return;
    const TrafficRecorder &recorder = TrafficRecorder::global();
    const QVector<TrafficFrame> frames = recorder.framesSince(next);
    // With no frames to fetch, the recorder's next number still shows a loss. If next is 10 and
    // the first frame held is 15, 5 frames are reported.
    const quint64 first = frames.isEmpty() ? recorder.nextSequence() : frames.first().sequence;
    QByteArray text;
    if (first > next) {
        text += QByteArray("# ") + QByteArray::number(first - next) + " frames not written: the record overflowed\n";
        // What was learnt before the gap may no longer hold after it.
        mqttTypes.clear();
    }
    for (const TrafficFrame &frame : frames) {
        text += TrafficText::line(frame, mqttTypes.decode(frame)).toUtf8();
        text += '\n';
    }
    next = frames.isEmpty() ? qMax(next, first) : frames.last().sequence + 1;
    if (text.isEmpty())
        return;
    if (toStderr) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    } else {
        file.write(text);
    }
}

bool TrafficTrace::close(QString *error)
{
    if (!watching)
        return true;
    // Must come before stopWatching(), as writeNew() does nothing once watching is false.
    writeNew();
    stopWatching();
    return toStderr || file.commit(error);
}

void TrafficTrace::stopWatching()
{
    // Keeps the recorder's start and stop calls paired when the destructor runs after close() or
    // without a successful open().
    if (!watching)
        return;
    timer.stop();
    watching = false;
    TrafficRecorder::stopWatching();
}
