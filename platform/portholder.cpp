// SPDX-License-Identifier: Apache-2.0
#include "platform/portholder.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// How often the socket table is read for a holder that can be named, before it is named by its user alone.
constexpr int tableLooks = 3;

// A table of the calling thread's network namespace under /proc/<...>/net (tests move threads between
// namespaces, so the process's own entry would not do).
QList<QByteArray> netTable(const char *name)
{
    for (const char *dir : { "/proc/thread-self/net/", "/proc/self/net/" }) {
        QFile file(QString::fromLatin1(dir) + QLatin1String(name));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().split('\n').mid(1);
    }
    return {};
}

QList<QByteArray> fieldsOf(const QByteArray &line)
{
    QList<QByteArray> fields = line.simplified().split(' ');
    fields.removeAll(QByteArray());
    return fields;
}

struct BoundSocket
{
    quint64 inode = 0;
    uint uid = 0;
};

// The UDP sockets, IPv4 and IPv6, bound to port here.
QList<BoundSocket> udpSocketsOnPort(quint16 port)
{
    QList<BoundSocket> found;
    for (const char *table : { "udp", "udp6" }) {
        for (const QByteArray &line : netTable(table)) {
            // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ...
            const QList<QByteArray> fields = fieldsOf(line);
            if (fields.size() < 10)
                continue;
            const int colon = fields.at(1).lastIndexOf(':');
            bool ok = false;
            if (colon < 0 || fields.at(1).mid(colon + 1).toUInt(&ok, 16) != port || !ok)
                continue;
            BoundSocket socket;
            socket.inode = fields.at(9).toULongLong(&ok);
            if (!ok || socket.inode == 0)
                continue;
            socket.uid = fields.at(7).toUInt();
            found.append(socket);
        }
    }
    return found;
}

// The socket inodes among the descriptors of process pid (only those of processes this one may inspect).
QSet<quint64> socketInodesOf(const QByteArray &pid)
{
    QSet<quint64> inodes;
    const QByteArray dirPath = "/proc/" + pid + "/fd";
    DIR *dir = ::opendir(dirPath.constData());
    if (!dir)
        return inodes;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[64];
        const QByteArray link = dirPath + '/' + entry->d_name;
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QByteArray text(target, int(length));
        if (text.startsWith("socket:[") && text.endsWith(']'))
            inodes.insert(text.mid(8, text.size() - 9).toULongLong());
    }
    ::closedir(dir);
    return inodes;
}

// The process holding one of the sockets with these inodes, or 0 when none this process may inspect does.
qint64 pidHolding(const QSet<quint64> &inodes)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return 0;
    qint64 found = 0;
    while (const dirent *entry = ::readdir(proc)) {
        bool numeric = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&numeric);
        if (!numeric)
            continue;
        if (socketInodesOf(entry->d_name).intersects(inodes)) {
            found = pid;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

QString userName(uint uid)
{
    const passwd *entry = ::getpwuid(uid_t(uid));
    const QString name = entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
    return name.isEmpty() ? QStringLiteral("a program of uid %1").arg(uid)
                          : QStringLiteral("a program of user %1 (uid %2)").arg(name).arg(uid);
}

} // namespace

QString PortHolder::describeProcess(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    if (name.isEmpty())
        return QStringLiteral("pid %1").arg(pid);
    return QStringLiteral("%1 (pid %2)").arg(name).arg(pid);
}

QString PortHolder::ofUdpPort(quint16 port)
{
    // The table and the descriptors are read one after the other: a socket closed in between (its program
    // binding the port again by a new one, as confdev does when it opens its link) is held by no process, and
    // the table is read again for its successor.
    QList<BoundSocket> sockets;
    for (int look = 0; look < tableLooks; ++look) {
        sockets = udpSocketsOnPort(port);
        if (sockets.isEmpty())
            return QString();
        QSet<quint64> inodes;
        for (const BoundSocket &socket : qAsConst(sockets))
            inodes.insert(socket.inode);
        if (const qint64 pid = pidHolding(inodes))
            return describeProcess(pid);
    }
    return userName(sockets.first().uid);
}
