// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTCONNECTIONCHECK_H
#define MQTTCONNECTIONCHECK_H

#include "prj/mqtt/mqttcheck.h"
#include "prj/mqtt/mqttclient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QTcpSocket;

// The steps of MqttCheck over one connection, for the modules (members) that share its server, port and
// login: the name resolved and TCP opened once, one login, one SUBSCRIBE per distinct publish topic, each
// member's wait for its publication, one DISCONNECT. On the cloud platform without the device's own login
// the connection is TCP alone and nothing MQTT is sent.
class MqttConnectionCheck : public QObject
{
    Q_OBJECT
public:
    MqttConnectionCheck(const QList<MqttCheck::Target> &members, const MqttCheck::Options &options,
                        QObject *parent = nullptr);

    void start();
    // One per member, in member order.
    const QList<MqttCheck::Result> &results() const;

signals:
    void stepFinished(int member, const MqttCheck::StepResult &step);
    void finished();

private:
    enum class Phase { Idle, Resolving, Tcp, Connecting, Subscribing, Waiting, Disconnecting, Done };

    void resolved(const QHostInfo &info);
    void tcpConnected();
    void tcpFailed(int error);
    void probeFailed();
    void connackReceived(int code);
    void subscribed(int mid, const QVector<int> &grantedQos);
    // A topic's answer in the SUBACK: its members' subscribe step, and their wait.
    void topicSubscribed(const QString &topic, int granted);
    void messageReceived(const QString &topic, const QByteArray &payload, bool retained);
    void disconnected();
    void connectionLost(int code, int error);
    void stepTimedOut();
    void publicationTimedOut(int member);

    void startTcp();
    void subscribeAll();
    void requestReadings();
    void disconnectWhenDone();
    // A step's end for one member, or for every member.
    void setStep(int member, MqttCheck::Step step, MqttCheck::State state, MqttCheck::Cause cause = {}, int code = 0,
                 const QString &detail = QString());
    void setShared(MqttCheck::Step step, MqttCheck::State state, MqttCheck::Cause cause = {}, int code = 0,
                   const QString &detail = QString());
    // Every step not yet ended, of every member, skipped for cause; then the end.
    void end(MqttCheck::Cause cause = MqttCheck::Cause::EarlierFailed);
    bool hasStep(int member, MqttCheck::Step step) const;
    QList<int> membersOf(const QString &topic) const;

    MQTT_CONF_V1 conf;
    QList<MqttCheck::Target> targets;
    MqttCheck::Options options;
    QList<MqttCheck::Result> memberResults;
    // False on the cloud platform without the device's own login: TCP alone.
    bool login = true;
    MqttClient::Identity identity;
    Phase phase = Phase::Idle;
    QHostAddress address;
    int lookupId = -1;
    QTimer stepTimer;
    QElapsedTimer stepClock;
    MqttClient client;
    QTcpSocket *probe = nullptr;
    int subscribeMid = -1;
    QStringList pendingTopics; // of the SUBSCRIBE, in its order
    std::vector<std::unique_ptr<QTimer>> waits; // per member, while its publication is awaited
    std::vector<QElapsedTimer> subscribedAt;
};

#endif // MQTTCONNECTIONCHECK_H
