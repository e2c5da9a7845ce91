// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICTRACE_H
#define TRAFFICTRACE_H

#include "prj/traffic/mqtttypememory.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

// confdev-cli --trace: every frame the ports record, as TrafficText lines, into a file or standard error,
// written every flushIntervalMs while the event loop runs and once more at the end.
class TrafficTrace : public QObject
{
    Q_OBJECT
public:
    static constexpr int flushIntervalMs = 100;

    explicit TrafficTrace(QObject *parent = nullptr);
    // Writes what is left and stops recording.
    ~TrafficTrace() override;

    // Starts recording into path, "-" standing for standard error; false with *error when the file
    // cannot be written.
    bool open(const QString &path, QString *error);
    // Writes the frames recorded since the last call. Frames the record dropped before they could be
    // written are counted in a line of their own that starts with "#".
    void writeNew();

private:
    QFile file;
    QTimer timer;
    MqttTypeMemory mqttTypes;
    quint64 next = 0;
    bool watching = false;
};

#endif // TRAFFICTRACE_H
