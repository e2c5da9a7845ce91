// SPDX-License-Identifier: Apache-2.0
#include "prj/traffic/traffictrace.h"

#include "comm/traffic/trafficrecorder.h"
#include "prj/traffic/traffictext.h"

#include <cstdio>

TrafficTrace::TrafficTrace(QObject *parent)
    : QObject(parent)
{
    connect(&timer, &QTimer::timeout, this, &TrafficTrace::writeNew);
}

TrafficTrace::~TrafficTrace()
{
    if (!watching)
        return;
    writeNew();
    TrafficRecorder::stopWatching();
}

bool TrafficTrace::open(const QString &path, QString *error)
{
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = file.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (!opened) {
        *error = file.errorString();
        return false;
    }
    next = TrafficRecorder::global().nextSequence();
    TrafficRecorder::startWatching();
    watching = true;
    timer.start(flushIntervalMs);
    return true;
}

void TrafficTrace::writeNew()
{
    const TrafficRecorder &recorder = TrafficRecorder::global();
    const QVector<TrafficFrame> frames = recorder.framesSince(next);
    const quint64 first = frames.isEmpty() ? recorder.nextSequence() : frames.first().sequence;
    QByteArray text;
    if (first > next) {
        text += QByteArray("# ") + QByteArray::number(first - next) + " frames not written: the record overflowed\n";
        mqttTypes.clear();
    }
    for (const TrafficFrame &frame : frames) {
        text += TrafficText::line(frame, mqttTypes.decode(frame)).toUtf8();
        text += '\n';
    }
    next = frames.isEmpty() ? qMax(next, first) : frames.last().sequence + 1;
    if (!text.isEmpty()) {
        file.write(text);
        file.flush();
    }
}
