// SPDX-License-Identifier: Apache-2.0
#ifndef SIMMQTT_H
#define SIMMQTT_H

#include "prj/modbus/confrecords.h"

#include <QByteArray>
#include <QHash>
#include <QThread>

class QObject;
class SimMqttClient;

// The MQTT clients of the simulated modules, one per module, on a thread of their own with its event loop:
// the serial side serves its line in a loop that never returns to Qt's. The modules start their clients from
// any thread (SimModuleConfig::mqttStarting).
class SimMqtt
{
public:
    // quiet: no line for each publication.
    explicit SimMqtt(bool quiet);
    ~SimMqtt();
    SimMqtt(const SimMqtt &) = delete;
    SimMqtt &operator=(const SimMqtt &) = delete;

    // Module mcuUid (12 bytes) (re)starts its client with conf after delayMs, or stops it.
    void start(const QByteArray &mcuUid, const MQTT_CONF_V1 &conf, int delayMs);

private:
    QThread thread;
    QObject *home; // lives on the thread; the clients' parent
    QHash<QByteArray, SimMqttClient *> clients; // used on the thread only
    bool quiet;
};

#endif // SIMMQTT_H
