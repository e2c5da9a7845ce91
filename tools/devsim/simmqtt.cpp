// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/simmqtt.h"

#include "tools/devsim/simmqttclient.h"

SimMqtt::SimMqtt(bool quietReports)
    : home(new QObject)
    , quiet(quietReports)
{
    home->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, home, &QObject::deleteLater);
    thread.start();
}

SimMqtt::~SimMqtt()
{
    thread.quit();
    thread.wait();
}

void SimMqtt::start(const QByteArray &mcuUid, const MQTT_CONF_V1 &conf, int delayMs)
{
    QMetaObject::invokeMethod(
        home,
        [this, mcuUid, conf, delayMs] {
            SimMqttClient *&client = clients[mcuUid];
            if (!client)
                client = new SimMqttClient(QString::fromLatin1(mcuUid.toHex()), quiet, home);
            client->restart(conf, delayMs);
        },
        Qt::QueuedConnection);
}
