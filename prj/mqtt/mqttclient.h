// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTCLIENT_H
#define MQTTCLIENT_H

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

class QSocketNotifier;
struct mosquitto;
struct mosquitto_message;

// One MQTT 3.1.1 connection through libmosquitto, run by the Qt event loop of the thread it lives in: the
// socket's readiness reaches mosquitto_loop_read and mosquitto_loop_write through two QSocketNotifiers, a
// one-second timer calls mosquitto_loop_misc for the keep-alive. libmosquitto starts no thread and resolves
// no name here: the caller hands over an address.
//
// libmosquitto calls back from inside its loop functions; what it reports is queued and signalled once the
// loop function has returned, so a receiver may close or delete the client.
class MqttClient : public QObject
{
    Q_OBJECT
public:
    // What CONNECT carries. The password stays in memory only.
    struct Identity
    {
        QString clientId;
        QString userName;
        QString password;
    };

    explicit MqttClient(QObject *parent = nullptr);
    ~MqttClient() override;

    // Opens TCP to address:port and sends CONNECT. Either tcpConnected or tcpFailed follows from the event
    // loop; after tcpConnected, connackReceived or connectionLost.
    void open(const QHostAddress &address, quint16 port, const Identity &identity, int keepAliveSec);
    // One SUBSCRIBE for every topic filter: one SUBACK comes back, not one a topic for the broker to send one
    // after the other. The message id that subscribed() names (with the granted QoS of each topic, in order),
    // or -1 when it could not be sent.
    int subscribe(const QStringList &topics, int qos = 0);
    // PUBLISH; false when it could not be sent.
    bool publish(const QString &topic, const QByteArray &payload, int qos = 0);
    // Sends DISCONNECT; disconnected() follows once it has left and the socket is closed.
    void disconnectFromBroker();
    // Closes the socket at once, sending nothing more.
    void abort();
    bool isOpen() const;

    // The system's words for an errno value, the library's for one of its error codes.
    static QString errnoText(int error);
    static QString libraryErrorText(int code);

signals:
    void tcpConnected();
    void tcpFailed(int error); // errno
    void connackReceived(int code); // the CONNACK return code, 0 accepted
    void subscribed(int mid, const QVector<int> &grantedQos);
    // retained: a message the broker kept from before, delivered because of the subscription.
    void messageReceived(const QString &topic, const QByteArray &payload, bool retained);
    void disconnected(); // after disconnectFromBroker()
    // The connection ended otherwise (the broker closed it, the network, the keep-alive): the library's error
    // code and the errno behind it, if any.
    void connectionLost(int code, int error);

private:
    static void onConnect(mosquitto *mosq, void *self, int code);
    static void onDisconnect(mosquitto *mosq, void *self, int code);
    static void onSubscribe(mosquitto *mosq, void *self, int mid, int count, const int *granted);
    static void onMessage(mosquitto *mosq, void *self, const mosquitto_message *message);

    void readable();
    void writable();
    void tick();
    // Settles the connect on the first readiness of the socket: the kernel's verdict on the TCP handshake.
    bool settleTcp();
    // True once the handshake is settled and connected; false when it failed just now (reported).
    bool settled();
    // After a loop function: a closed socket loses its notifiers, the write notifier follows what is queued,
    // and what the callbacks reported is signalled.
    void afterLoop(int rc);
    void watchSocket();
    void dropNotifiers();
    void later(std::function<void()> report);
    void flushReports();

    mosquitto *mosq = nullptr;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
    QTimer misc;
    bool tcpPending = false;
    bool closing = false;
    int errnoAtLoss = 0;
    QVector<std::function<void()>> reports;
};

#endif // MQTTCLIENT_H
