// SPDX-License-Identifier: Apache-2.0
#include "prj/mqtt/mqttclient.h"

#include "comm/qtcompat.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

#include <mosquitto.h>

namespace {

// Once per process, before the first client; never undone, as clients may live until the process ends.
void initLibrary()
{
    // The initialiser of a function-local static runs on the first call only, so each open() may
    // call this.
    static const int once = mosquitto_lib_init();
    Q_UNUSED(once)
}

} // namespace

MqttClient::MqttClient(QObject *parent)
    : QObject(parent)
{
    // The timer drives the library's periodic work, above all the keep-alive, which no socket
    // event would trigger. It runs only between open() and the loss of the socket.
    misc.setInterval(1000);
    connect(&misc, &QTimer::timeout, this, &MqttClient::tick);
}

MqttClient::~MqttClient()
{
    abort();
}

QString MqttClient::errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString MqttClient::libraryErrorText(int code)
{
    return QString::fromUtf8(mosquitto_strerror(code));
}

// Drops any earlier connection, sets up a new library client and starts the TCP handshake without
// waiting for it. The outcome comes by signal; a failure found here is reported from the event
// loop, not from inside this call.
void MqttClient::open(const QHostAddress &address, quint16 port, const Identity &identity, int keepAliveSec)
{
    abort();
    initLibrary();
    const QByteArray id = identity.clientId.toUtf8();
    // With a null id the library makes up one of its own, which it allows only together with a
    // clean session, the true here. The last argument comes back to the static callbacks as self.
    mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
    if (!mosq) {
        later([this] { emit tcpFailed(ENOMEM); });
        QMetaObject::invokeMethod(this, &MqttClient::flushReports, Qt::QueuedConnection);
        return;
    }
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (!identity.userName.isEmpty() || !identity.password.isEmpty()) {
        // libmosquitto keeps copies of its own for the CONNECT it builds.
        const QByteArray user = identity.userName.toUtf8();
        const QByteArray password = identity.password.toUtf8();
        // An empty password is passed as null, so that CONNECT carries the user name alone and no
        // password field of zero length.
        mosquitto_username_pw_set(mosq, user.constData(), password.isEmpty() ? nullptr : password.constData());
    }
    mosquitto_connect_callback_set(mosq, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(mosq, &MqttClient::onDisconnect);
    mosquitto_subscribe_callback_set(mosq, &MqttClient::onSubscribe);
    mosquitto_message_callback_set(mosq, &MqttClient::onMessage);

    // The address is numeric, so the library's own getaddrinfo() does not block on a name server. The socket is
    // non-blocking from the start: a handshake that is not over yet ends in the socket's first readiness.
    const int rc = mosquitto_connect_async(mosq, address.toString().toLatin1().constData(), port, keepAliveSec);
    if (rc != MOSQ_ERR_SUCCESS) {
        // errno is read before abort(), whose calls could overwrite it. Library errors without an
        // errno are reported as EINVAL.
        const int error = rc == MOSQ_ERR_ERRNO ? errno : EINVAL;
        abort();
        later([this, error] { emit tcpFailed(error); });
        QMetaObject::invokeMethod(this, &MqttClient::flushReports, Qt::QueuedConnection);
        return;
    }
    // Must be set before watchSocket(), which then watches for writability even if nothing is
    // queued.
    tcpPending = true;
    closing = false;
    watchSocket();
    misc.start();
}

// Sends all topics in one SUBSCRIBE with the same QoS. The id returned is the one subscribed()
// reports later; -1 means no client, no topics or a refusal by the library.
int MqttClient::subscribe(const QStringList &topics, int qos)
{
    QVector<QByteArray> bytes;
    QVector<char *> filters;
    for (const QString &topic : topics)
        bytes.append(topic.toUtf8());
    // The pointers lead into bytes, so they are taken only when that list is complete, and it must
    // live until the library call returns.
    for (QByteArray &b : bytes)
        filters.append(b.data());
    int mid = -1;
    if (!mosq || filters.isEmpty()
        || mosquitto_subscribe_multiple(mosq, &mid, int(filters.size()), filters.data(), qos, 0, nullptr)
            != MOSQ_ERR_SUCCESS)
        return -1;
    // Lets the socket be watched for writing if part of the packet is still queued.
    afterLoop(MOSQ_ERR_SUCCESS);
    return mid;
}

// True means that the library took the message, not that the broker has it. The message is not
// retained.
bool MqttClient::publish(const QString &topic, const QByteArray &payload, int qos)
{
    if (!mosq
        || mosquitto_publish(mosq, nullptr, topic.toUtf8().constData(), int(payload.size()), payload.constData(), qos,
                             false)
            != MOSQ_ERR_SUCCESS)
        return false;
    afterLoop(MOSQ_ERR_SUCCESS);
    return true;
}

void MqttClient::disconnectFromBroker()
{
    if (!mosq)
        return;
    // Set before the library call, because onDisconnect() may run inside it and uses this to tell
    // a requested end from a loss.
    closing = true;
    // The DISCONNECT goes out now if the socket takes it, else when it is writable; the library closes the
    // socket once it has left.
    const int rc = mosquitto_disconnect(mosq);
    // Without a socket there is nothing to close, so the end is reported from here and the caller
    // still gets its disconnected().
    if (rc == MOSQ_ERR_NO_CONN) {
        abort();
        later([this] { emit disconnected(); });
        QMetaObject::invokeMethod(this, &MqttClient::flushReports, Qt::QueuedConnection);
        return;
    }
    afterLoop(rc);
}

// Ends at once, without a DISCONNECT and without a signal of its own, and may be called
// repeatedly. The notifiers go before the library client, since destroying that closes the socket
// they watch.
void MqttClient::abort()
{
    misc.stop();
    dropNotifiers();
    tcpPending = false;
    if (mosq) {
        mosquitto_destroy(mosq);
        mosq = nullptr;
    }
}

// Already true while the TCP handshake is under way; tcpConnected() tells when it is over.
bool MqttClient::isOpen() const
{
    return mosq && fd >= 0;
}

// Like the other callbacks this runs inside a library call and only queues its report. A receiver
// might call abort(), which would destroy the client the library is still working on.
void MqttClient::onConnect(mosquitto *, void *self, int code)
{
    auto *client = static_cast<MqttClient *>(self);
    client->later([client, code] { emit client->connackReceived(code); });
}

void MqttClient::onDisconnect(mosquitto *, void *self, int code)
{
    auto *client = static_cast<MqttClient *>(self);
    // Only an end that was asked for and went cleanly is disconnected(); every other one is
    // connectionLost().
    if (client->closing && code == MOSQ_ERR_SUCCESS) {
        client->later([client] { emit client->disconnected(); });
        return;
    }
    const int error = code == MOSQ_ERR_ERRNO ? errno : client->errnoAtLoss;
    client->later([client, code, error] { emit client->connectionLost(code, error); });
}

void MqttClient::onSubscribe(mosquitto *, void *self, int mid, int count, const int *granted)
{
    auto *client = static_cast<MqttClient *>(self);
    // The granted values are copied, as the library's array is not kept for the time the report is
    // delivered.
    QVector<int> qos;
    for (int i = 0; i < count; ++i)
        qos.append(granted[i]);
    client->later([client, mid, qos] { emit client->subscribed(mid, qos); });
}

void MqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *client = static_cast<MqttClient *>(self);
    const QString topic = QString::fromUtf8(message->topic);
    // payloadlen is the library's count of the bytes it received and holds.
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    const bool retained = message->retain;
    client->later([client, topic, payload, retained] { emit client->messageReceived(topic, payload, retained); });
}

// Reads how the non-blocking connect ended: SO_ERROR is 0 after success, otherwise the errno of
// the failure. On failure the client is gone when this returns.
bool MqttClient::settleTcp()
{
    tcpPending = false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error != 0) {
        abort();
        later([this, error] { emit tcpFailed(error); });
        return false;
    }
    later([this] { emit tcpConnected(); });
    return true;
}

// Guards both socket handlers. On false they must return at once: the library client is destroyed,
// and a receiver of tcpFailed may have deleted this object. On success tcpConnected stays queued
// until afterLoop(), ahead of whatever the same pass adds.
bool MqttClient::settled()
{
    if (!tcpPending || settleTcp())
        return true;
    flushReports();
    return false;
}

void MqttClient::readable()
{
    if (!settled())
        return;
    errno = 0;
    const int rc = mosquitto_loop_read(mosq, 1);
    errnoAtLoss = errno;
    afterLoop(rc);
}

void MqttClient::writable()
{
    if (!settled())
        return;
    // Nothing is queued, so only the watch is renewed, which turns the write notifier off. An idle
    // socket is nearly always writable and would fire without end.
    if (!mosquitto_want_write(mosq)) {
        afterLoop(MOSQ_ERR_SUCCESS);
        return;
    }
    errno = 0;
    const int rc = mosquitto_loop_write(mosq, 1);
    errnoAtLoss = errno;
    afterLoop(rc);
}

void MqttClient::tick()
{
    // The library's periodic work waits until the handshake is settled.
    if (!mosq || tcpPending)
        return;
    afterLoop(mosquitto_loop_misc(mosq));
}

// Follows every library call that may change the socket or the queue. Reports go last, because a
// receiver may delete this object; nothing here may touch a member after them.
void MqttClient::afterLoop(int rc)
{
    Q_UNUSED(rc)
    // The library closes its socket itself on an error, after its disconnect callback.
    watchSocket();
    flushReports();
}

void MqttClient::watchSocket()
{
    const int now = mosq ? mosquitto_socket(mosq) : -1;
    // The notifiers belong to one descriptor, so a new or closed socket needs them dropped first.
    // Dropping also resets fd and reader, which makes the code below build a new pair.
    if (now != fd)
        dropNotifiers();
    if (now < 0) {
        misc.stop();
        return;
    }
    if (!reader) {
        fd = now;
        reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(reader.get(), QtCompat::socketActivated(&QSocketNotifier::activated), this, &MqttClient::readable);
        writer = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        connect(writer.get(), QtCompat::socketActivated(&QSocketNotifier::activated), this, &MqttClient::writable);
    }
    // A handshake under way ends in writability; otherwise only what the library has queued wants it.
    writer->setEnabled(tcpPending || mosquitto_want_write(mosq));
}

void MqttClient::dropNotifiers()
{
    reader.reset();
    writer.reset();
    fd = -1;
}

// Queues a signal for flushReports(). Reports leave in the order they were added.
void MqttClient::later(std::function<void()> report)
{
    reports.append(std::move(report));
}

void MqttClient::flushReports()
{
    const QPointer<MqttClient> alive(this);
    // The pointer is tested before each look at the queue, as a report may have deleted this
    // object.
    while (alive && !reports.isEmpty()) {
        // Taken off the queue before it runs. If its receiver calls publish(), the nested flush
        // delivers the remaining reports and does not repeat this one. The local copy also
        // outlives the object.
        const std::function<void()> report = reports.takeFirst();
        report();
    }
}
