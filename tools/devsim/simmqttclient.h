// SPDX-License-Identifier: Apache-2.0
#ifndef SIMMQTTCLIENT_H
#define SIMMQTTCLIENT_H

#include "prj/modbus/confrecords.h"
#include "prj/mqtt/mqttclient.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QObject>
#include <QString>
#include <QTimer>

// One simulated module's MQTT client, as the module's firmware runs it: it logs in to the broker of its MQTT
// block with the block's identity (the cloud platform's signed login for that type), publishes its simulated
// inputs on the publish topic (periodically, on change, or when asked by the read request on its subscribe
// topic), and comes back after a refusal or a lost connection. What happens is told on stderr, never a secret.
class SimMqttClient : public QObject
{
    Q_OBJECT
public:
    // uid: the module's id as 24 hexadecimal digits. quiet: no line for each publication.
    SimMqttClient(const QString &uid, bool quiet, QObject *parent = nullptr);

    // The module (re)starts its client with conf after delayMs; a block that disables the client stops it.
    void restart(const MQTT_CONF_V1 &conf, int delayMs);

    // How long a refused or lost client waits before it logs in again.
    static constexpr int retryMs = 3000;

private:
    void begin();
    void resolved(const QHostInfo &info);
    void connackReceived(int code);
    void subscribed();
    void messageReceived(const QString &topic, const QByteArray &payload, bool retained);
    void tcpFailed(int error);
    void connectionLost(int code, int error);
    void retryLater();
    void publishInputs();
    // The simulated inputs as JSON: {"uid", "seq", "di": [4 × 0/1], "ai": [2 numbers]}; the inputs change
    // every second.
    QByteArray inputs();
    void report(const QString &line) const;
    QString broker() const;

    QString uid;
    bool quiet;
    MQTT_CONF_V1 conf;
    MqttClient::Identity identity;
    MqttClient client;
    QTimer startTimer;
    QTimer publishTimer;
    QTimer retryTimer;
    QElapsedTimer running;
    bool loggedIn = false;
    int lookupId = -1;
    qint64 seq = 0;
};

#endif // SIMMQTTCLIENT_H
