// SPDX-License-Identifier: Apache-2.0
#include "tests/support/mosquittobroker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

namespace {

// The broker lives in sbin, which a normal user's PATH may lack.
QString program(const QString &name)
{
    // The PATH is searched first, so a program found there wins over the one in sbin. The result
    // stays empty when both searches fail, which is what available() tests for.
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, { "/usr/sbin", "/usr/bin" }) : found;
}

// Binding to port 0 lets the system pick an unused port. The probe closes on return, so the port
// is free for the broker but not reserved for it. Returns 0 when the address cannot be bound.
quint16 freePortOn(const QHostAddress &address)
{
    QTcpServer probe;
    if (!probe.listen(address, 0))
        return 0;
    return probe.serverPort();
}

// Opening for writing truncates the file, so a retry's configuration replaces the previous
// attempt's instead of being added to it.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

MosquittoBroker::MosquittoBroker() = default;

MosquittoBroker::~MosquittoBroker()
{
    // The broker must end while its files still exist: dir is removed only afterwards, when the
    // members are destroyed.
    stop();
}

bool MosquittoBroker::available()
{
    return !program(QStringLiteral("mosquitto")).isEmpty() && !program(QStringLiteral("mosquitto_passwd")).isEmpty();
}

quint16 MosquittoBroker::freePort()
{
    return freePortOn(QHostAddress(QHostAddress::LocalHost));
}

void MosquittoBroker::setAddress(const QHostAddress &listenOn)
{
    address = listenOn;
}

bool MosquittoBroker::addUser(const QString &name, const QString &password, const QStringList &topics)
{
    const QString file = dir.filePath(QStringLiteral("passwd"));
    QStringList args = { QStringLiteral("-b"), file, name, password };
    // -c creates the password file and would overwrite an existing one, losing the users added
    // before, so only the first user gets it.
    if (!QFile::exists(file))
        args.prepend(QStringLiteral("-c"));
    QProcess passwd;
    passwd.start(program(QStringLiteral("mosquitto_passwd")), args);
    if (!passwd.waitForFinished(10000) || passwd.exitStatus() != QProcess::NormalExit || passwd.exitCode() != 0) {
        error = QStringLiteral("mosquitto_passwd: ") + QString::fromLocal8Bit(passwd.readAllStandardError());
        return false;
    }
    // Recorded only after mosquitto_passwd succeeded, so the ACL names no user who has no password
    // entry.
    acl.append({ name, topics });
    return true;
}

bool MosquittoBroker::start(int timeoutMs)
{
    if (!dir.isValid()) {
        error = QStringLiteral("no temporary directory");
        return false;
    }
    // Anonymous logins are off, so without a password file nobody could log in to the broker.
    if (!QFile::exists(dir.filePath(QStringLiteral("passwd")))) {
        error = QStringLiteral("no user: addUser() first");
        return false;
    }
    // Another program may take the port between its choice and the broker's bind; then a new one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (startOn(freePortOn(address), timeoutMs))
            return true;
        // startOn() puts the broker's log into error, so its own bind message can be found here. A
        // different failure would only repeat on another port and ends the loop at once.
        if (!error.contains(QLatin1String("Address already in use")))
            return false;
    }
    return false;
}

bool MosquittoBroker::startOn(quint16 port, int timeoutMs)
{
    QByteArray aclText;
    bool restricted = false;
    for (const auto &user : qAsConst(acl)) {
        aclText += "user " + user.first.toUtf8() + '\n';
        // Once an ACL file is in use, a user may do only what it lists, so a user without topics
        // needs an explicit rule. Users a with no topics and b with "write site/#" give "user a",
        // "topic readwrite #", "user b", "topic write site/#".
        const QStringList lines = user.second.isEmpty() ? QStringList { QStringLiteral("readwrite #") } : user.second;
        for (const QString &line : lines)
            aclText += "topic " + line.toUtf8() + '\n';
        restricted = restricted || !user.second.isEmpty();
    }
    QByteArray config = "listener " + QByteArray::number(port) + ' ' + address.toString().toLatin1() + '\n'
        + "allow_anonymous false\n" + "password_file " + dir.filePath(QStringLiteral("passwd")).toUtf8() + '\n'
        + "persistence false\n"
        // A file, not a pipe: a pipe nobody empties would stop the broker once it is full.
        + "log_dest file " + dir.filePath(QStringLiteral("mosquitto.log")).toUtf8() + '\n'
        + "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
    // The acl file is written in any case but named here only if some user has topics of his own;
    // without it every user who logs in may use every topic.
    if (restricted)
        config += "acl_file " + dir.filePath(QStringLiteral("acl")).toUtf8() + '\n';
    // As root the broker would change to the user mosquitto, who may not read this directory.
    if (::geteuid() == 0)
        config += "user root\n";
    const QString configPath = dir.filePath(QStringLiteral("mosquitto.conf"));
    if (!writeFile(dir.filePath(QStringLiteral("acl")), aclText) || !writeFile(configPath, config)) {
        error = QStringLiteral("cannot write the broker's files");
        return false;
    }

    // An old log could still hold " running" or "Address already in use" from an earlier attempt,
    // and either would be taken for this one's.
    QFile::remove(dir.filePath(QStringLiteral("mosquitto.log")));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program(QStringLiteral("mosquitto")), { QStringLiteral("-c"), configPath });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Serves as the pause between two polls and also updates the process state, which needs no
        // event loop this way.
        process.waitForFinished(50);
        if (process.state() != QProcess::Running) {
            error = QStringLiteral("mosquitto ended: ") + QString::fromLocal8Bit(process.readAll() + log());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(address, port);
        // Both signs are needed: a connection alone could have reached another program that took
        // the port, and the log line alone does not show that the address can be reached.
        if (log().contains(" running") && probe.waitForConnected(1000)) {
            listening = port;
            return true;
        }
    }
    error = QStringLiteral("mosquitto did not start: ") + QString::fromLocal8Bit(log());
    stop();
    return false;
}

void MosquittoBroker::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks the broker to end and kills it only after 3 seconds, so stop() waits about 6 seconds at
    // worst.
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    listening = 0;
}

quint16 MosquittoBroker::port() const
{
    return listening;
}

QString MosquittoBroker::lastError() const
{
    return error;
}

QByteArray MosquittoBroker::log()
{
    // Read afresh on each call, since the broker keeps appending; empty while the file does not
    // exist yet.
    QFile file(dir.filePath(QStringLiteral("mosquitto.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
