// SPDX-License-Identifier: Apache-2.0
#include "prj/mqtt/mqttconnectioncheck.h"

#include "confdevlog.h"
#include "prj/mqtt/mqttidentity.h"

#include <QTcpSocket>

#include <algorithm>
#include <cerrno>

#include <mosquitto.h>

namespace {

const char *const TAG = "MqttCheck";

// SUBACK's return code for a refused subscription in MQTT 3.1.1.
const int SUBACK_FAILURE = 0x80;

// A DISCONNECT has no answer; this is for the socket to take it.
const int DISCONNECT_TIMEOUT_MS = 2000;

using Step = MqttCheck::Step;
using State = MqttCheck::State;
using Cause = MqttCheck::Cause;

Cause causeOfErrno(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return Cause::ConnectionRefused;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return Cause::Unreachable;
    case ETIMEDOUT:
        return Cause::NoAnswer;
    case ECONNRESET:
    case EPIPE:
        return Cause::ConnectionClosed;
    default:
        return Cause::SocketError;
    }
}

bool topicMatches(const QString &filter, const QString &topic)
{
    bool matches = false;
    return mosquitto_topic_matches_sub(filter.toUtf8().constData(), topic.toUtf8().constData(), &matches)
        == MOSQ_ERR_SUCCESS
        && matches;
}

} // namespace

MqttConnectionCheck::MqttConnectionCheck(const QList<MqttCheck::Target> &members,
                                         const MqttCheck::Options &checkOptions, QObject *parent)
    : QObject(parent)
    , conf(members.first().conf)
    , targets(members)
    , options(checkOptions)
    , login(conf.type != MQTT_CONF_V1::TYPE_CLOUD || checkOptions.asDevice)
    , waits(size_t(members.size()))
    , subscribedAt(size_t(members.size()))
{
    const QString moduleId = members.first().id;
    identity = options.asDevice ? MqttIdentity::device(conf, moduleId) : MqttIdentity::check(conf, moduleId);
    for (const MqttCheck::Target &t : members) {
        MqttCheck::Result r;
        r.id = t.id;
        r.server = conf.serverAddr + QLatin1Char(':') + QString::number(conf.serverPort);
        r.asDevice = options.asDevice;
        memberResults.append(r);
    }
    stepTimer.setSingleShot(true);
    connect(&stepTimer, &QTimer::timeout, this, &MqttConnectionCheck::stepTimedOut);
    connect(&client, &MqttClient::tcpConnected, this, &MqttConnectionCheck::tcpConnected);
    connect(&client, &MqttClient::tcpFailed, this, &MqttConnectionCheck::tcpFailed);
    connect(&client, &MqttClient::connackReceived, this, &MqttConnectionCheck::connackReceived);
    connect(&client, &MqttClient::subscribed, this, &MqttConnectionCheck::subscribed);
    connect(&client, &MqttClient::messageReceived, this, &MqttConnectionCheck::messageReceived);
    connect(&client, &MqttClient::disconnected, this, &MqttConnectionCheck::disconnected);
    connect(&client, &MqttClient::connectionLost, this, &MqttConnectionCheck::connectionLost);
}

const QList<MqttCheck::Result> &MqttConnectionCheck::results() const
{
    return memberResults;
}

void MqttConnectionCheck::start()
{
    phase = Phase::Resolving;
    stepClock.start();
    stepTimer.start(options.stepTimeoutMs);
    lookupId = QHostInfo::lookupHost(conf.serverAddr, this, &MqttConnectionCheck::resolved);
}

void MqttConnectionCheck::resolved(const QHostInfo &info)
{
    if (phase != Phase::Resolving)
        return;
    stepTimer.stop();
    const QList<QHostAddress> found = info.addresses();
    if (info.error() != QHostInfo::NoError || found.isEmpty()) {
        setShared(Step::Resolve, State::Failed, Cause::NameNotFound, 0,
                  info.errorString().isEmpty() ? conf.serverAddr : info.errorString());
        end();
        return;
    }
    // One address is tried; an IPv4 one first, as the modules use IPv4.
    address = found.first();
    for (const QHostAddress &a : found) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a;
            break;
        }
    }
    for (MqttCheck::Result &r : memberResults)
        r.address = address.toString();
    setShared(Step::Resolve, State::Passed, Cause::None, 0, address.toString());
    startTcp();
}

void MqttConnectionCheck::startTcp()
{
    phase = Phase::Tcp;
    stepClock.restart();
    stepTimer.start(options.stepTimeoutMs);
    if (login) {
        client.open(address, conf.serverPort, identity, MqttCheck::keepAliveSec);
        return;
    }
    // The cloud platform logs a device in only with the device's own credentials, and a second login with
    // them throws the module off: without that choice the check goes as far as TCP.
    probe = new QTcpSocket(this);
    connect(probe, &QTcpSocket::connected, this, &MqttConnectionCheck::tcpConnected);
    connect(probe, &QTcpSocket::errorOccurred, this, &MqttConnectionCheck::probeFailed);
    probe->connectToHost(address, conf.serverPort);
}

void MqttConnectionCheck::tcpConnected()
{
    if (phase != Phase::Tcp)
        return;
    stepTimer.stop();
    setShared(Step::Tcp, State::Passed, Cause::None, 0,
              address.toString() + QLatin1Char(':') + QString::number(conf.serverPort));
    if (!login) {
        probe->abort();
        setShared(Step::Connect, State::Skipped, Cause::CloudNeedsDevice);
        for (int m = 0; m < targets.size(); ++m) {
            setStep(m, Step::Subscribe, State::Skipped, Cause::CloudNeedsDevice);
            if (options.waitPublish)
                setStep(m, Step::Publication, State::Skipped, Cause::CloudNeedsDevice);
        }
        setShared(Step::Disconnect, State::Passed);
        end();
        return;
    }
    phase = Phase::Connecting;
    stepClock.restart();
    stepTimer.start(options.stepTimeoutMs);
}

void MqttConnectionCheck::tcpFailed(int error)
{
    if (phase != Phase::Tcp)
        return;
    stepTimer.stop();
    setShared(Step::Tcp, State::Failed, causeOfErrno(error), error, MqttClient::errnoText(error));
    end();
}

void MqttConnectionCheck::probeFailed()
{
    if (phase != Phase::Tcp)
        return;
    stepTimer.stop();
    const QAbstractSocket::SocketError error = probe->error();
    const Cause cause = error == QAbstractSocket::ConnectionRefusedError ? Cause::ConnectionRefused
        : error == QAbstractSocket::NetworkError                         ? Cause::Unreachable
        : error == QAbstractSocket::SocketTimeoutError                   ? Cause::NoAnswer
                                                                         : Cause::SocketError;
    setShared(Step::Tcp, State::Failed, cause, 0, probe->errorString());
    probe->abort();
    end();
}

void MqttConnectionCheck::connackReceived(int code)
{
    if (phase != Phase::Connecting)
        return;
    stepTimer.stop();
    if (code != 0) {
        // A broker that ties client ids to users refuses one it does not know, which the check's own is, as
        // "identifier rejected" or (Mosquitto among others) as "not authorised".
        const bool ownId = !options.asDevice && (code == 2 || code == 5);
        for (MqttCheck::Result &r : memberResults)
            r.ownIdRefused = ownId;
        client.abort();
        setShared(Step::Connect, State::Failed, Cause::Refused, code, identity.clientId);
        end();
        return;
    }
    for (MqttCheck::Result &r : memberResults)
        r.clientId = identity.clientId;
    setShared(Step::Connect, State::Passed, Cause::None, 0, identity.clientId);
    subscribeAll();
}

void MqttConnectionCheck::subscribeAll()
{
    phase = Phase::Subscribing;
    stepClock.restart();
    QStringList topics;
    for (const MqttCheck::Target &t : qAsConst(targets)) {
        if (!topics.contains(t.conf.pubTopic))
            topics.append(t.conf.pubTopic);
    }
    const int mid = client.subscribe(topics);
    if (mid < 0) {
        setShared(Step::Subscribe, State::Failed, Cause::SocketError, 0, QStringLiteral("SUBSCRIBE could not be sent"));
        client.abort();
        end();
        return;
    }
    subscribeMid = mid;
    pendingTopics = topics;
    stepTimer.start(options.stepTimeoutMs);
}

void MqttConnectionCheck::subscribed(int mid, const QVector<int> &grantedQos)
{
    if (phase != Phase::Subscribing || mid != subscribeMid)
        return;
    stepTimer.stop();
    const QStringList topics = pendingTopics;
    pendingTopics.clear();
    for (int t = 0; t < topics.size(); ++t)
        topicSubscribed(topics[t], grantedQos.value(t, SUBACK_FAILURE));
    phase = Phase::Waiting;
    requestReadings();
    disconnectWhenDone();
}

void MqttConnectionCheck::topicSubscribed(const QString &topic, int granted)
{
    for (int m : membersOf(topic)) {
        if (granted >= SUBACK_FAILURE) {
            setStep(m, Step::Subscribe, State::Failed, Cause::SubscriptionRefused, granted, topic);
            if (options.waitPublish)
                setStep(m, Step::Publication, State::Skipped, Cause::EarlierFailed);
            continue;
        }
        setStep(m, Step::Subscribe, State::Passed, Cause::None, granted, topic);
        if (!options.waitPublish)
            continue;
        if (options.asDevice) {
            setStep(m, Step::Publication, State::Skipped, Cause::AsDevice);
            continue;
        }
        const int waitMs =
            options.publishWaitMs > 0 ? options.publishWaitMs : MqttCheck::publishWaitMs(targets[m].conf);
        subscribedAt[size_t(m)].start();
        auto wait = std::make_unique<QTimer>();
        wait->setSingleShot(true);
        connect(wait.get(), &QTimer::timeout, this, [this, m] { publicationTimedOut(m); });
        wait->start(waitMs);
        waits[size_t(m)] = std::move(wait);
    }
}

void MqttConnectionCheck::requestReadings()
{
    QStringList asked;
    for (int m = 0; m < targets.size(); ++m) {
        const MQTT_CONF_V1 &c = targets[m].conf;
        if (!waits[size_t(m)] || c.pubMode != MQTT_CONF_V1::PUB_WHEN_ASKED || c.subTopic.isEmpty()
            || asked.contains(c.subTopic))
            continue;
        asked.append(c.subTopic);
        if (!client.publish(c.subTopic, MqttCheck::readRequest()))
            CDLOG_WARN(TAG) << "the read request on" << c.subTopic << "could not be sent";
    }
}

void MqttConnectionCheck::messageReceived(const QString &topic, const QByteArray &payload, bool retained)
{
    // A retained message is an old one the broker kept; the read request comes back where a module publishes
    // on the topic it subscribes to.
    if (phase != Phase::Waiting || retained || payload == MqttCheck::readRequest())
        return;
    QList<int> waiting;
    for (int m = 0; m < targets.size(); ++m) {
        if (waits[size_t(m)] && topicMatches(targets[m].conf.pubTopic, topic))
            waiting.append(m);
    }
    // Modules that share a topic are told apart by their id in what they publish.
    if (waiting.size() > 1) {
        QList<int> named;
        for (int m : qAsConst(waiting)) {
            if (!targets[m].id.isEmpty() && payload.contains(targets[m].id.toUtf8()))
                named.append(m);
        }
        waiting = named;
    }
    for (int m : qAsConst(waiting)) {
        waits[size_t(m)].reset();
        MqttCheck::Publication &p = memberResults[m].publication;
        p.afterMs = subscribedAt[size_t(m)].elapsed();
        p.topic = topic;
        p.size = int(payload.size());
        p.preview = MqttCheck::preview(payload);
        setStep(m, Step::Publication, State::Passed, Cause::None, 0, topic);
    }
    disconnectWhenDone();
}

void MqttConnectionCheck::publicationTimedOut(int member)
{
    if (!waits[size_t(member)])
        return;
    const int waitedSec = int((subscribedAt[size_t(member)].elapsed() + 500) / 1000);
    waits[size_t(member)].reset();
    setStep(member, Step::Publication, State::Failed, Cause::NoPublication, waitedSec, targets[member].conf.pubTopic);
    disconnectWhenDone();
}

void MqttConnectionCheck::disconnectWhenDone()
{
    if (phase != Phase::Subscribing && phase != Phase::Waiting)
        return;
    for (const std::unique_ptr<QTimer> &wait : waits) {
        if (wait)
            return;
    }
    phase = Phase::Disconnecting;
    stepClock.restart();
    stepTimer.start(DISCONNECT_TIMEOUT_MS);
    client.disconnectFromBroker();
}

void MqttConnectionCheck::disconnected()
{
    if (phase != Phase::Disconnecting)
        return;
    stepTimer.stop();
    setShared(Step::Disconnect, State::Passed);
    end();
}

void MqttConnectionCheck::connectionLost(int code, int error)
{
    const QString words = error != 0 ? MqttClient::errnoText(error) : MqttClient::libraryErrorText(code);
    switch (phase) {
    case Phase::Connecting:
        stepTimer.stop();
        setShared(Step::Connect, State::Failed, Cause::ConnectionClosed, code, words);
        break;
    case Phase::Subscribing:
    case Phase::Waiting:
        stepTimer.stop();
        for (int m = 0; m < targets.size(); ++m) {
            if (!hasStep(m, Step::Subscribe))
                setStep(m, Step::Subscribe, State::Failed, Cause::ConnectionClosed, code, words);
            else if (waits[size_t(m)])
                setStep(m, Step::Publication, State::Failed, Cause::ConnectionClosed, code, words);
            waits[size_t(m)].reset();
        }
        break;
    case Phase::Disconnecting:
        // Closed before the DISCONNECT went out: closed all the same.
        stepTimer.stop();
        setShared(Step::Disconnect, State::Passed);
        break;
    default:
        return;
    }
    client.abort();
    end();
}

void MqttConnectionCheck::stepTimedOut()
{
    switch (phase) {
    case Phase::Resolving:
        QHostInfo::abortHostLookup(lookupId);
        setShared(Step::Resolve, State::Failed, Cause::NoAnswer);
        break;
    case Phase::Tcp:
        setShared(Step::Tcp, State::Failed, Cause::NoAnswer);
        break;
    case Phase::Connecting:
        setShared(Step::Connect, State::Failed, Cause::NoAnswer);
        break;
    case Phase::Subscribing:
        setShared(Step::Subscribe, State::Failed, Cause::NoAnswer);
        break;
    case Phase::Disconnecting:
        setShared(Step::Disconnect, State::Failed, Cause::NoAnswer);
        break;
    default:
        return;
    }
    client.abort();
    if (probe)
        probe->abort();
    end();
}

void MqttConnectionCheck::setStep(int member, Step step, State state, Cause cause, int code, const QString &detail)
{
    MqttCheck::StepResult s;
    s.step = step;
    s.state = state;
    s.cause = cause;
    s.code = code;
    s.detail = detail;
    s.ms = step == Step::Publication && state == State::Passed ? memberResults[member].publication.afterMs
        : state == State::Skipped                              ? 0
        : step == Step::Publication                            ? subscribedAt[size_t(member)].elapsed()
                                                               : stepClock.elapsed();
    memberResults[member].steps.append(s);
    const QString id = targets[member].id.isEmpty() ? conf.serverAddr : targets[member].id;
    if (state == State::Failed) {
        CDLOG_WARN(TAG) << id << MqttCheck::stepName(step) << "failed after" << s.ms
                        << "ms:" << MqttCheck::causeText(s);
    } else {
        CDLOG_INFO(TAG) << id << MqttCheck::stepName(step) << MqttCheck::stateName(state) << "in" << s.ms << "ms"
                        << MqttCheck::causeText(s);
    }
    emit stepFinished(member, s);
}

void MqttConnectionCheck::setShared(Step step, State state, Cause cause, int code, const QString &detail)
{
    for (int m = 0; m < targets.size(); ++m)
        setStep(m, step, state, cause, code, detail);
}

bool MqttConnectionCheck::hasStep(int member, Step step) const
{
    for (const MqttCheck::StepResult &s : memberResults[member].steps) {
        if (s.step == step)
            return true;
    }
    return false;
}

void MqttConnectionCheck::end(Cause cause)
{
    phase = Phase::Done;
    stepTimer.stop();
    const QList<Step> order = { Step::Resolve,   Step::Tcp,         Step::Connect,
                                Step::Subscribe, Step::Publication, Step::Disconnect };
    for (int m = 0; m < targets.size(); ++m) {
        waits[size_t(m)].reset();
        for (Step step : order) {
            if ((step != Step::Publication || options.waitPublish) && !hasStep(m, step))
                setStep(m, step, State::Skipped, cause);
        }
        MqttCheck::Result &r = memberResults[m];
        r.ok = std::none_of(r.steps.begin(), r.steps.end(),
                            [](const MqttCheck::StepResult &s) { return s.state == State::Failed; });
    }
    emit finished();
}

QList<int> MqttConnectionCheck::membersOf(const QString &topic) const
{
    QList<int> members;
    for (int m = 0; m < targets.size(); ++m) {
        if (targets[m].conf.pubTopic == topic)
            members.append(m);
    }
    return members;
}
