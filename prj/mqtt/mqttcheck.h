// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTCHECK_H
#define MQTTCHECK_H

#include "prj/modbus/confrecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class MqttConnectionCheck;

// Whether modules' MQTT settings reach their broker, checked from the PC with the settings a form holds or
// a module's block read: resolve the server name, open TCP, log in (CONNECT) with a client id of the check's
// own, subscribe to each module's publish topic, optionally wait for each module's first publication, and
// disconnect. Modules that share a broker and a login share one connection. Each step ends with its time
// and, when it fails, a cause the faces put into their words.
//
//     MqttCheck check;
//     connect(&check, &MqttCheck::stepFinished, ...);   // for a step list that fills as the check runs
//     connect(&check, &MqttCheck::finished, ...);       // then results(), in the order of the targets
//     check.start({ { uid, conf } }, options);
//
// Secrets (password, device secret) go into the CONNECT and nowhere else: not into a result, nor the log.
class MqttCheck : public QObject
{
    Q_OBJECT
public:
    enum class Step { Resolve, Tcp, Connect, Subscribe, Publication, Disconnect };
    enum class State { Passed, Failed, Skipped };
    enum class Cause {
        None,
        NameNotFound, // the server name does not resolve; detail: the resolver's words
        ConnectionRefused, // nothing listens on the port
        Unreachable, // no route to the broker's host or network; detail: the system's words
        NoAnswer, // no answer within the step's time-out
        ConnectionClosed, // the broker or the network closed the connection
        Refused, // the broker refused the login: code is the CONNACK return code
        SubscriptionRefused, // the broker refused the subscription
        NoPublication, // nothing was published within the wait; code: the wait in seconds
        SocketError, // another failure of the socket; detail: the system's words
        CloudNeedsDevice, // not run: on the cloud platform only the device's own login connects
        AsDevice, // not run: connected as the module, which the broker has disconnected meanwhile
        EarlierFailed, // not run: a step before it failed
    };

    struct StepResult
    {
        Step step = Step::Resolve;
        State state = State::Passed;
        Cause cause = Cause::None;
        int code = 0; // the CONNACK code, the granted QoS, the wait in seconds
        qint64 ms = 0; // how long the step took
        QString detail; // the address resolved, the topic, the resolver's or the system's words
    };

    // A module's first publication that the check saw.
    struct Publication
    {
        qint64 afterMs = -1; // from the subscription on; -1: none came
        QString topic;
        int size = 0; // bytes of the payload
        QString preview; // its start, as text
    };

    // A module to check: its id (uid, or empty for a form's values of no module) and its MQTT block.
    struct Target
    {
        QString id;
        MQTT_CONF_V1 conf;
    };

    struct Options
    {
        // Log in as the module itself (its client id; on the cloud platform its signed login): the broker then
        // disconnects the module for as long as the check is connected.
        bool asDevice = false;
        bool waitPublish = false;
        // How long to wait for each module's first publication; 0: publishWaitMs() of its block.
        int publishWaitMs = 0;
        int stepTimeoutMs = 5000;
    };

    struct Result
    {
        QString id;
        QString server; // "host:port" as the block names it
        QString address; // the address it resolved to
        QString clientId; // the client id the check logged in with (empty when it did not log in)
        bool asDevice = false;
        QList<StepResult> steps; // in the order of Step, each present
        bool ok = false; // no step failed
        // The broker refused the login of the check's own client id as one that ties client ids to users does:
        // identifier rejected (CONNACK 2), or not authorised (5, also what a wrong password gets). A login as
        // the device may pass.
        bool ownIdRefused = false;
        Publication publication;
    };

    // Margin over the publish interval of a module that publishes periodically, and the wait after a read
    // request to one that publishes when asked.
    static constexpr int publishMarginMs = 3000;
    static constexpr int keepAliveSec = 60;

    // What a module that publishes when asked ("询问时发送") takes on its subscribe topic as a request to
    // publish its data at once: {"cmd":"read"}.
    static QByteArray readRequest();
    // The wait for a module's first publication: its interval and the margin (publishing periodically or on
    // change, where the interval is the least time between two), or the margin after the read request.
    static int publishWaitMs(const MQTT_CONF_V1 &conf);
    // What keeps a block from being checked; nothing is sent for it while there is any.
    enum class Problem {
        UnknownType, // neither a general broker nor the cloud platform
        NoServer,
        NoPort,
        NoPubTopic, // nothing to subscribe to
        NoProductKey, // the cloud platform's login as the device cannot be signed without these three
        NoDeviceName,
        NoDeviceSecret,
    };
    static QList<Problem> problemsOf(const MQTT_CONF_V1 &conf, const Options &options);
    // The problems in English, one line each ("mqtt.serverAddr: empty, so there is no broker to reach").
    static QStringList problems(const MQTT_CONF_V1 &conf, const Options &options);
    // The targets that share one connection: one list of indexes per distinct server, port and login.
    static QList<QList<int>> connections(const QList<Target> &targets, const Options &options);

    // English, for confdev-cli and the log: "resolve", "tcp", "connect", "subscribe", "publication",
    // "disconnect".
    static QString stepName(Step step);
    // "ok", "failed", "skipped".
    static QString stateName(State state);
    // A cause as a key for scripts ("not-authorised", "connection-refused", ...); empty for None.
    static QString causeKey(const StepResult &step);
    // A cause in words ("the broker refused the login: not authorised (CONNACK 5)").
    static QString causeText(const StepResult &step);
    // The words of a CONNACK return code of MQTT 3.1.1.
    static QString connackText(int code);
    // The first bytes of a payload as one line of text, what cannot be shown escaped.
    static QString preview(const QByteArray &payload);

    explicit MqttCheck(QObject *parent = nullptr);
    ~MqttCheck() override;

    // Starts the check of targets, whose blocks problems() finds nothing in. Refused (false) while a check runs.
    bool start(const QList<Target> &targets, const Options &options);
    bool isRunning() const;
    // Every target's result so far, in target order.
    QList<Result> results() const;

signals:
    void stepFinished(int target, const MqttCheck::StepResult &step);
    void targetFinished(int target);
    void finished();

private:
    void connectionFinished();

    QList<Result> done;
    std::vector<std::unique_ptr<MqttConnectionCheck>> running;
    int left = 0;
};

#endif // MQTTCHECK_H
