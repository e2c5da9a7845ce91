// SPDX-License-Identifier: Apache-2.0
#include "prj/mqtt/mqttcheck.h"

#include "prj/mqtt/mqttconnectioncheck.h"

#include <QHash>

#include <limits>

namespace {

// Bytes of a payload the preview shows.
const int PREVIEW_BYTES = 80;

} // namespace

QByteArray MqttCheck::readRequest()
{
    return QByteArrayLiteral("{\"cmd\":\"read\"}");
}

// The wait is worked out from the block alone. A module that publishes when asked gets just the
// margin of 3000 ms; otherwise an interval of 60 s gives 60 * 1000 + 3000 = 63000 ms.
int MqttCheck::publishWaitMs(const MQTT_CONF_V1 &conf)
{
    if (conf.pubMode == MQTT_CONF_V1::PUB_WHEN_ASKED)
        return publishMarginMs;
    // The sum is taken in double because a long interval in milliseconds does not fit an int.
    // 2147480 s still gives 2147483000, but 2147481 s would give 2147484000, beyond 2147483647,
    // and is held at the int's maximum.
    const double ms = double(conf.pubIntervalSec) * 1000.0 + publishMarginMs;
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}

// Every test runs, so a block with several gaps reports them together, in the order of the tests.
// start() refuses a target unless this list is empty, so a new precondition of the check belongs
// here, with its words in problems().
QList<MqttCheck::Problem> MqttCheck::problemsOf(const MQTT_CONF_V1 &conf, const Options &options)
{
    QList<Problem> found;
    if (conf.type != MQTT_CONF_V1::TYPE_GENERAL_BROKER && conf.type != MQTT_CONF_V1::TYPE_CLOUD)
        found << Problem::UnknownType;
    // Blanks alone count as no server. connections() trims the address in the same way before it
    // compares servers.
    if (conf.serverAddr.trimmed().isEmpty())
        found << Problem::NoServer;
    if (conf.serverPort == 0)
        found << Problem::NoPort;
    if (conf.pubTopic.isEmpty())
        found << Problem::NoPubTopic;
    // The three login fields matter only when the check signs in as the cloud device. Without
    // asDevice a cloud block passes with all three empty, as its check ends at TCP.
    if (conf.type == MQTT_CONF_V1::TYPE_CLOUD && options.asDevice) {
        if (conf.productKey.isEmpty())
            found << Problem::NoProductKey;
        if (conf.deviceName.isEmpty())
            found << Problem::NoDeviceName;
        if (conf.deviceSecret.isEmpty())
            found << Problem::NoDeviceSecret;
    }
    return found;
}

// Puts the findings of problemsOf() into words, one line for each and in the same order. The lines
// name the field but do not show a key or a secret.
QStringList MqttCheck::problems(const MQTT_CONF_V1 &conf, const Options &options)
{
    QStringList found;
    for (Problem problem : problemsOf(conf, options)) {
        switch (problem) {
        case Problem::UnknownType:
            found << QStringLiteral("mqtt.type: %1 is neither 0 (a general broker) nor 1 (the cloud platform)")
                         .arg(conf.type);
            break;
        case Problem::NoServer:
            found << QStringLiteral("mqtt.serverAddr: empty, so there is no broker to reach");
            break;
        case Problem::NoPort:
            found << QStringLiteral("mqtt.serverPort: 0 is no port");
            break;
        case Problem::NoPubTopic:
            found << QStringLiteral("mqtt.pubTopic: empty, so there is nothing to subscribe to");
            break;
        // The three missing login fields share one sentence, and only the field's name differs.
        case Problem::NoProductKey:
        case Problem::NoDeviceName:
        case Problem::NoDeviceSecret: {
            const char *field = problem == Problem::NoProductKey ? "productKey"
                : problem == Problem::NoDeviceName               ? "deviceName"
                                                                 : "deviceSecret";
            found << QStringLiteral("mqtt.%1: empty, so the device's login cannot be signed").arg(QLatin1String(field));
            break;
        }
        }
    }
    return found;
}

// Builds a text key from whatever tells one connection from another and collects the indexes of
// the targets with equal keys. Groups stand in the order of their first target and indexes rise
// within a group: if targets 0 and 2 share a broker and login and 1 does not, the result is {0,
// 2}, {1}.
QList<QList<int>> MqttCheck::connections(const QList<Target> &targets, const Options &options)
{
    QHash<QString, int> groupOf;
    QList<QList<int>> groups;
    for (int i = 0; i < targets.size(); ++i) {
        const MQTT_CONF_V1 &c = targets[i].conf;
        // Trimming and lower case make "Broker.local " and "broker.local" one server, as host
        // names do not depend on case. The type is part of the key, so a cloud block and a general
        // one at the same address stay apart.
        QStringList key = { QString::number(c.type), c.serverAddr.trimmed().toLower(), QString::number(c.serverPort) };
        if (c.type == MQTT_CONF_V1::TYPE_CLOUD) {
            // Without the device's login the check goes as far as TCP, which one connection tells for all.
            if (options.asDevice)
                key << c.productKey << c.deviceName << c.deviceSecret;
        } else {
            // User name and password both count: two modules with the same user but different
            // passwords need a CONNECT each.
            key << c.userName << c.password;
            // The device's own client id is one session a module.
            if (options.asDevice)
                key << (c.clientId.isEmpty() ? targets[i].id : c.clientId);
        }
        // The separator keeps neighbouring fields apart. Without it user "ab" with password "c"
        // and user "a" with password "bc" would make the same key and share a login.
        const QString joined = key.join(QChar(0));
        if (!groupOf.contains(joined)) {
            // The hash holds the group's position in groups. Groups are only appended, so a stored
            // position stays valid.
            groupOf.insert(joined, groups.size());
            groups.append(QList<int>());
        }
        groups[groupOf.value(joined)].append(i);
    }
    return groups;
}

QString MqttCheck::stepName(Step step)
{
    switch (step) {
    case Step::Resolve:
        return QStringLiteral("resolve");
    case Step::Tcp:
        return QStringLiteral("tcp");
    case Step::Connect:
        return QStringLiteral("connect");
    case Step::Subscribe:
        return QStringLiteral("subscribe");
    case Step::Publication:
        return QStringLiteral("publication");
    case Step::Disconnect:
        return QStringLiteral("disconnect");
    }
    // Reached only by a value outside the enum, which gives an empty string.
    return {};
}

QString MqttCheck::stateName(State state)
{
    switch (state) {
    case State::Passed:
        return QStringLiteral("ok");
    case State::Failed:
        return QStringLiteral("failed");
    case State::Skipped:
        return QStringLiteral("skipped");
    }
    return {};
}

QString MqttCheck::connackText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("accepted");
    case 1:
        return QStringLiteral("unacceptable protocol version");
    case 2:
        return QStringLiteral("identifier rejected");
    case 3:
        return QStringLiteral("server unavailable");
    case 4:
        return QStringLiteral("bad user name or password");
    case 5:
        return QStringLiteral("not authorised");
    default:
        return QStringLiteral("refused with code %1").arg(code);
    }
}

// The key follows from the cause alone, except for a refused login, where the CONNACK code chooses
// it.
QString MqttCheck::causeKey(const StepResult &step)
{
    switch (step.cause) {
    case Cause::None:
        return {};
    case Cause::NameNotFound:
        return QStringLiteral("name-not-found");
    case Cause::ConnectionRefused:
        return QStringLiteral("connection-refused");
    case Cause::Unreachable:
        return QStringLiteral("unreachable");
    case Cause::NoAnswer:
        return QStringLiteral("no-answer");
    case Cause::ConnectionClosed:
        return QStringLiteral("connection-closed");
    case Cause::Refused:
        // Codes 1 to 5 take their key from connackText() with hyphens for blanks, so 5 gives
        // "not-authorised" and 2 "identifier-rejected". Rewording connackText() therefore changes
        // the keys that scripts compare. Any other code gives plain "refused", as its text carries
        // the number.
        return step.code >= 1 && step.code <= 5 ? connackText(step.code).replace(QLatin1Char(' '), QLatin1Char('-'))
                                                : QStringLiteral("refused");
    case Cause::SubscriptionRefused:
        return QStringLiteral("subscription-refused");
    case Cause::NoPublication:
        return QStringLiteral("no-publication");
    case Cause::SocketError:
        return QStringLiteral("socket-error");
    case Cause::CloudNeedsDevice:
        return QStringLiteral("needs-device-login");
    case Cause::AsDevice:
        return QStringLiteral("logged-in-as-device");
    case Cause::EarlierFailed:
        return QStringLiteral("earlier-step-failed");
    }
    return {};
}

// What detail and code mean depends on the cause: for Refused the code is the CONNACK code, for
// NoPublication the seconds waited. A step that sets a cause must fill in the fields its sentence
// uses.
QString MqttCheck::causeText(const StepResult &step)
{
    switch (step.cause) {
    case Cause::None:
        return {};
    case Cause::NameNotFound:
        return QStringLiteral("the name does not resolve: %1").arg(step.detail);
    case Cause::ConnectionRefused:
        return QStringLiteral("connection refused: nothing listens on that port");
    case Cause::Unreachable:
        return QStringLiteral("the broker's host cannot be reached: %1").arg(step.detail);
    case Cause::NoAnswer:
        // A time-out reads differently at each step, because it shows how far the connection came:
        // silence after CONNECT means that TCP did open.
        switch (step.step) {
        case Step::Resolve:
            return QStringLiteral("no answer from the name service (time-out)");
        case Step::Tcp:
            return QStringLiteral("no answer to the TCP connection (time-out)");
        case Step::Connect:
            return QStringLiteral("no answer to CONNECT (time-out): TCP is open, but no MQTT broker answers");
        case Step::Subscribe:
            return QStringLiteral("no answer to SUBSCRIBE (time-out)");
        default:
            return QStringLiteral("no answer (time-out)");
        }
    case Cause::ConnectionClosed:
        return QStringLiteral("the broker closed the connection (%1)").arg(step.detail);
    case Cause::Refused:
        return QStringLiteral("the broker refused the login: %1 (CONNACK %2)")
            .arg(connackText(step.code))
            .arg(step.code);
    case Cause::SubscriptionRefused:
        return QStringLiteral("the broker refused the subscription to %1").arg(step.detail);
    case Cause::NoPublication:
        return QStringLiteral("no publication on %1 within %2 s (a broker also delivers nothing on a topic the user "
                              "may not read)")
            .arg(step.detail)
            .arg(step.code);
    case Cause::SocketError:
        return step.detail;
    case Cause::CloudNeedsDevice:
        return QStringLiteral("not run: the cloud platform logs in the device itself only, which would disconnect "
                              "the module");
    case Cause::AsDevice:
        return QStringLiteral("not run: logged in as the module, which the broker has disconnected meanwhile");
    case Cause::EarlierFailed:
        return QStringLiteral("not run: an earlier step failed");
    }
    return {};
}

// Copies up to 80 bytes and escapes control characters and DEL, so that a line feed shows as \x0a
// and the text stays on one line. Bytes from 0x80 up pass unchanged and are decoded as UTF-8
// afterwards.
QString MqttCheck::preview(const QByteArray &payload)
{
    QByteArray shown;
    // The limit counts bytes of the payload, not of the text: 80 control bytes become 320
    // characters.
    for (int i = 0; i < payload.size() && i < PREVIEW_BYTES; ++i) {
        const uchar c = uchar(payload.at(i));
        if (c < 0x20 || c == 0x7F)
            shown += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        else
            shown += char(c);
    }
    QString text = QString::fromUtf8(shown);
    // The dots appear only when something was left out; a payload of exactly 80 bytes has none.
    if (payload.size() > PREVIEW_BYTES)
        text += QStringLiteral("...");
    return text;
}

MqttCheck::MqttCheck(QObject *parent)
    : QObject(parent)
{
}

// Defined here and not in the header, because destroying the unique_ptr members needs the full
// type of MqttConnectionCheck, which the header only declares.
MqttCheck::~MqttCheck() = default;

// Checks the whole list first, then makes one connection per group and starts them all. A single
// target with a problem refuses the entire call, as does an empty list.
bool MqttCheck::start(const QList<Target> &targets, const Options &options)
{
    if (isRunning() || targets.isEmpty())
        return false;
    for (const Target &t : targets) {
        if (!problemsOf(t.conf, options).isEmpty())
            return false;
    }
    // Cleared only once the targets are accepted, so a refused call leaves the results of the
    // previous run readable. This is also where that run's connections are destroyed.
    running.clear();
    done.clear();
    // One entry per target is laid out beforehand, so that connections may end in any order and
    // still write to their targets' places.
    for (const Target &t : targets) {
        Result r;
        r.id = t.id;
        done.append(r);
    }
    for (const QList<int> &group : connections(targets, options)) {
        QList<Target> members;
        for (int i : group)
            members.append(targets[i]);
        // Members are handed over in the order of the group, so member m of the connection is
        // target group[m]. With the group {0, 2}, a step of member 1 is announced for target 2.
        auto connection = std::make_unique<MqttConnectionCheck>(members, options);
        MqttConnectionCheck *c = connection.get();
        connect(c, &MqttConnectionCheck::stepFinished, this,
                [this, group](int member, const StepResult &step) { emit stepFinished(group[member], step); });
        // The group is captured by value, as the loop's own does not outlive the iteration. The
        // pointer c stays valid because running keeps the connection until the next start() or the
        // end of this object.
        connect(c, &MqttConnectionCheck::finished, this, [this, group, c] {
            for (int m = 0; m < group.size(); ++m) {
                // Stored before the signal, so a receiver of targetFinished finds the complete
                // result in results().
                done[group[m]] = c->results()[m];
                emit targetFinished(group[m]);
            }
            connectionFinished();
        });
        running.push_back(std::move(connection));
    }
    // Set to the full number before the first connection starts. Counting up while starting would
    // let an early end bring left to 0 with others still to come.
    left = int(running.size());
    for (const std::unique_ptr<MqttConnectionCheck> &c : running)
        c->start();
    return true;
}

bool MqttCheck::isRunning() const
{
    // Counts connections, not targets. It is still true while targetFinished is delivered, so a
    // start() from there is refused, and already false when finished arrives.
    return left > 0;
}

// While a check runs, the entry of a target whose connection has not ended holds nothing but its
// id.
QList<MqttCheck::Result> MqttCheck::results() const
{
    return done;
}

// Called once by each connection after its targets are announced. With three connections left goes
// 3, 2, 1, 0, and only the last step announces the end.
void MqttCheck::connectionFinished()
{
    if (--left > 0)
        return;
    // From the event loop, so that a receiver may delete the check once the connections have unwound.
    QMetaObject::invokeMethod(this, &MqttCheck::finished, Qt::QueuedConnection);
}
