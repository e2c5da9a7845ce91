// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICTRACE_H
#define TRAFFICTRACE_H

#include "platform/safefile.h"
#include "prj/traffic/mqtttypememory.h"

#include <QObject>
#include <QString>
#include <QTimer>

// confdev-cli --trace: every frame the ports record, as TrafficText lines, into a file or standard error,
// written every flushIntervalMs while the event loop runs and once more at the end. The file goes through the
// one file writer (SafeFile, private: frames may carry what the masking does not know for a secret): it takes
// the place of what was at the path only when it is whole, and a full disk fails the trace instead of leaving
// it short.
class TrafficTrace : public QObject
{
    Q_OBJECT
public:
    static constexpr int flushIntervalMs = 100;

    explicit TrafficTrace(QObject *parent = nullptr);
    // Stops recording; a file not closed is dropped and what was at its path stays.
    ~TrafficTrace() override;

    // Starts recording into path, "-" standing for standard error; false with *error when the file cannot be
    // written there.
    bool open(const QString &path, QString *error);
    bool isOpen() const;
    // Writes the frames recorded since the last call. Frames the record dropped before they could be
    // written are counted in a line of their own that starts with "#".
    void writeNew();
    // Writes what is left, stops recording and puts the file in place; false with *error when any of it could
    // not be written (what was at the path then stays as it was).
    bool close(QString *error);

private:
    void stopWatching();

    SafeFile file;
    bool toStderr = false;
    QTimer timer;
    MqttTypeMemory mqttTypes;
    quint64 next = 0;
    bool watching = false;
};

#endif // TRAFFICTRACE_H
