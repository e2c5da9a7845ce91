// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/simmqtt.h"

#include "tools/devsim/simmqttclient.h"

#include <csignal>

#include <pthread.h>

SimMqtt::SimMqtt(bool quietReports)
    : home(new QObject)
    , quiet(quietReports)
{
    home->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, home, &QObject::deleteLater);
    // The bus ends on SIGTERM, SIGINT and SIGHUP, which must reach the thread that serves the line: the
    // clients' thread starts with them blocked.
    sigset_t stops;
    sigset_t before;
    sigemptyset(&stops);
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    thread.start();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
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
