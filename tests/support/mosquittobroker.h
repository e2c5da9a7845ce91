// SPDX-License-Identifier: Apache-2.0
#ifndef MOSQUITTOBROKER_H
#define MOSQUITTOBROKER_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Debian's mosquitto broker as a child process of the test, on a free port of the loopback address (or of an
// address of the test's own network namespace, setAddress()), with a
// configuration, a password file and an ACL of its own in a temporary directory: never the system's service.
// Logins need a user of the password file (no anonymous login).
//
//     MosquittoBroker broker;
//     broker.addUser("module", "module-pw", { "readwrite site/#" });
//     QVERIFY2(broker.start(), qPrintable(broker.lastError()));
//     ... 127.0.0.1:broker.port() ...
//
// The destructor (and stop()) ends the broker and removes its directory.
class MosquittoBroker
{
public:
    MosquittoBroker();
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // Whether mosquitto and mosquitto_passwd are installed.
    static bool available();
    // A free TCP port of the loopback address, for a broker or for one where nothing listens.
    static quint16 freePort();

    // Before start(): a user of the password file and its ACL lines ("readwrite site/#", "write site/#"); a
    // user given no line may use every topic.
    bool addUser(const QString &name, const QString &password, const QStringList &topics = {});
    // Before start(): the address to listen on instead of 127.0.0.1, one of the namespace the thread is in.
    void setAddress(const QHostAddress &address);
    bool start(int timeoutMs = 10000);
    void stop();
    quint16 port() const;
    QString lastError() const;
    // What the broker logged so far.
    QByteArray log();

private:
    bool startOn(quint16 port, int timeoutMs);

    QTemporaryDir dir;
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    QProcess process;
    quint16 listening = 0;
    QList<QPair<QString, QStringList>> acl;
    QString error;
};

#endif // MOSQUITTOBROKER_H
