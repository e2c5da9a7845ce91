// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/simmqttclient.h"

#include "prj/mqtt/mqttcheck.h"
#include "prj/mqtt/mqttidentity.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

// The shortest publish interval a module keeps to.
const int MIN_INTERVAL_MS = 100;

} // namespace

// One attempt runs from begin() through the name lookup, the TCP connection and the login to the
// first publication. A failure at any of these steps arms retryTimer, which leads back to begin(),
// so the client keeps trying until restart() stops it.
SimMqttClient::SimMqttClient(const QString &moduleUid, bool quietReports, QObject *parent)
    : QObject(parent)
    , uid(moduleUid)
    , quiet(quietReports)
{
    // These two fire once for each attempt, while publishTimer repeats.
    startTimer.setSingleShot(true);
    retryTimer.setSingleShot(true);
    connect(&startTimer, &QTimer::timeout, this, &SimMqttClient::begin);
    connect(&retryTimer, &QTimer::timeout, this, &SimMqttClient::begin);
    connect(&publishTimer, &QTimer::timeout, this, &SimMqttClient::publishInputs);
    connect(&client, &MqttClient::tcpFailed, this, &SimMqttClient::tcpFailed);
    connect(&client, &MqttClient::connackReceived, this, &SimMqttClient::connackReceived);
    connect(&client, &MqttClient::subscribed, this, &SimMqttClient::subscribed);
    connect(&client, &MqttClient::messageReceived, this, &SimMqttClient::messageReceived);
    connect(&client, &MqttClient::connectionLost, this, &SimMqttClient::connectionLost);
    // Started once and not reset by restart(), so the simulated inputs run on across reconnects.
    running.start();
}

void SimMqttClient::restart(const MQTT_CONF_V1 &block, int delayMs)
{
    // Timers and lookup are stopped before the new block is taken over; a late one would otherwise
    // start a second attempt beside the new one.
    startTimer.stop();
    retryTimer.stop();
    publishTimer.stop();
    if (lookupId >= 0)
        QHostInfo::abortHostLookup(lookupId);
    lookupId = -1;
    // Must come before conf is replaced, because broker() names the server from conf.
    if (loggedIn)
        report(QStringLiteral("disconnected from %1 for the restart").arg(broker()));
    client.abort();
    loggedIn = false;
    conf = block;
    if (!conf.enable) {
        report(QStringLiteral("MQTT off"));
        return;
    }
    identity = MqttIdentity::device(conf, uid);
    startTimer.start(delayMs);
}

void SimMqttClient::begin()
{
    // The name is looked up again for each attempt, so a broker that has moved to another address
    // is found at the next retry.
    lookupId = QHostInfo::lookupHost(conf.serverAddr, this, &SimMqttClient::resolved);
}

void SimMqttClient::resolved(const QHostInfo &info)
{
    // Cleared on failure too, as the lookup is over and restart() must not abort it.
    lookupId = -1;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        report(QStringLiteral("%1 does not resolve: %2").arg(conf.serverAddr, info.errorString()));
        retryLater();
        return;
    }
    report(QStringLiteral("connecting to %1 as %2").arg(broker(), identity.clientId));
    // Only the first address is tried; if it cannot be reached, the next attempt starts with a new
    // lookup.
    client.open(info.addresses().first(), conf.serverPort, identity, MqttCheck::keepAliveSec);
}

void SimMqttClient::tcpFailed(int error)
{
    report(QStringLiteral("cannot reach %1: %2").arg(broker(), MqttClient::errnoText(error)));
    retryLater();
}

void SimMqttClient::connackReceived(int code)
{
    if (code != 0) {
        report(QStringLiteral("%1 refused the login: %2 (CONNACK %3)")
                   .arg(broker(), MqttCheck::connackText(code))
                   .arg(code));
        client.abort();
        retryLater();
        return;
    }
    loggedIn = true;
    report(QStringLiteral("connected to %1 as %2").arg(broker(), identity.clientId));
    if (!conf.subTopic.isEmpty())
        client.subscribe({ conf.subTopic });
    if (conf.pubMode == MQTT_CONF_V1::PUB_WHEN_ASKED)
        return;
    // Periodically, and on change: the inputs change every second, so a module that publishes on change
    // publishes as often as its interval lets it. The first publication follows the login.
    publishInputs();
    // An interval of 60 s gives 60000 ms, and 0.02 s is raised to 100. The upper bound is applied
    // while the value is still a double, since converting one beyond the int range is undefined.
    publishTimer.start(std::max(MIN_INTERVAL_MS, int(std::min(double(conf.pubIntervalSec) * 1000.0, 2e9))));
}

void SimMqttClient::subscribed()
{
    report(QStringLiteral("subscribed to %1").arg(conf.subTopic));
}

void SimMqttClient::messageReceived(const QString &topic, const QByteArray &payload, bool retained)
{
    // A retained message is an old one the broker hands out on subscribing, so answering it would
    // publish after every login without a new request.
    if (retained || topic != conf.subTopic)
        return;
    // A payload that is not a JSON object gives an empty object, which has no cmd and is ignored
    // below.
    const QJsonObject request = QJsonDocument::fromJson(payload).object();
    if (request.value(QStringLiteral("cmd")).toString() != QLatin1String("read"))
        return;
    report(QStringLiteral("read request on %1").arg(topic));
    publishInputs();
}

void SimMqttClient::connectionLost(int code, int error)
{
    loggedIn = false;
    publishTimer.stop();
    report(QStringLiteral("connection to %1 lost: %2")
               .arg(broker(), error != 0 ? MqttClient::errnoText(error) : MqttClient::libraryErrorText(code)));
    client.abort();
    retryLater();
}

void SimMqttClient::retryLater()
{
    // Starting a timer that already runs only sets it back, so two failures in a row still lead to
    // one attempt.
    retryTimer.start(retryMs);
}

void SimMqttClient::publishInputs()
{
    if (!loggedIn)
        return;
    const QByteArray payload = inputs();
    if (!client.publish(conf.pubTopic, payload)) {
        report(QStringLiteral("cannot publish on %1").arg(conf.pubTopic));
        return;
    }
    if (!quiet)
        report(QStringLiteral("published %1 bytes on %2").arg(payload.size()).arg(conf.pubTopic));
}

QByteArray SimMqttClient::inputs()
{
    // The digital inputs are the low four bits of the seconds: second 5 gives 1,0,1,0, with 20.5
    // and 4.5 as analog values. The first analog value climbs to 24.9 and starts over every 50 s,
    // the second to 19.9 every 160 s.
    const qint64 second = running.elapsed() / 1000;
    QByteArray di;
    for (int i = 0; i < 4; ++i)
        di += QByteArray(i ? "," : "") + ((second >> i) & 1 ? "1" : "0");
    const double temperature = 20.0 + double(second % 50) / 10.0;
    const double current = 4.0 + double(second % 160) / 10.0;
    // seq grows with each payload built, even one that publish() then refuses, so a receiver sees
    // a gap in the numbers.
    return "{\"uid\":\"" + uid.toLatin1() + "\",\"seq\":" + QByteArray::number(++seq) + ",\"di\":[" + di + "],\"ai\":["
        + QByteArray::number(temperature, 'f', 1) + "," + QByteArray::number(current, 'f', 1) + "]}";
}

QString SimMqttClient::broker() const
{
    return conf.serverAddr + QLatin1Char(':') + QString::number(conf.serverPort);
}

void SimMqttClient::report(const QString &line) const
{
    std::fprintf(stderr, "mqtt %s: %s\n", qPrintable(uid), line.toUtf8().constData());
    std::fflush(stderr);
}
