// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/udpportlock.h"

#include "confdevlog.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QSet>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char *const TAG = "UdpPortLock";

// Holds of this process, by network namespace and port: the lock socket and how many ports use it.
struct Hold
{
    int fd = -1;
    int users = 0;
};
using HoldKey = QPair<quint64, quint16>;

QMutex &holdsMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<HoldKey, Hold> &holds()
{
    static QHash<HoldKey, Hold> table;
    return table;
}

// The calling thread's network namespace, by the inode of its namespace file (tests move threads
// between namespaces, so the process's own entry would not do).
quint64 currentNetNs()
{
    struct stat st
    {
    };
    if (::stat("/proc/thread-self/ns/net", &st) == 0 || ::stat("/proc/self/ns/net", &st) == 0)
        return quint64(st.st_ino);
    // Without /proc every hold counts as one namespace's.
    return 1;
}

// A table of the calling thread's network namespace under /proc/<...>/net.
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

// Inodes of the UDP sockets, IPv4 and IPv6, bound to port here.
QList<quint64> udpInodesOnPort(quint16 port)
{
    QList<quint64> inodes;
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
            const quint64 inode = fields.at(9).toULongLong(&ok);
            if (ok && inode != 0)
                inodes.append(inode);
        }
    }
    return inodes;
}

// The inode of the Unix socket bound to this abstract name here, or 0.
quint64 unixInodeOf(const QByteArray &abstractName)
{
    const QByteArray shown = '@' + abstractName;
    for (const QByteArray &line : netTable("unix")) {
        // Num RefCount Protocol Flags Type St Inode Path
        const QList<QByteArray> fields = fieldsOf(line);
        if (fields.size() >= 8 && fields.at(7) == shown)
            return fields.at(6).toULongLong();
    }
    return 0;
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

// The process holding the socket with this inode, or 0 when none this process may inspect holds it.
qint64 pidHolding(quint64 inode)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return 0;
    qint64 found = 0;
    const qint64 self = qint64(::getpid());
    while (const dirent *entry = ::readdir(proc)) {
        bool numeric = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        if (socketInodesOf(entry->d_name).contains(inode)) {
            found = pid;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

QString holderOf(quint64 inode)
{
    const qint64 pid = inode ? pidHolding(inode) : 0;
    return pid ? UdpPortLock::describeProcess(pid) : QString();
}

} // namespace

UdpPortLock::UdpPortLock(quint16 port)
    : udpPort(port)
{
}

UdpPortLock::~UdpPortLock()
{
    release();
}

bool UdpPortLock::isHeld() const
{
    return heldIn != 0;
}

QString UdpPortLock::describeProcess(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    if (name.isEmpty())
        return QStringLiteral("pid %1").arg(pid);
    return QStringLiteral("%1 (pid %2)").arg(name).arg(pid);
}

bool UdpPortLock::acquire(QString *holder)
{
    if (heldIn)
        return true;
    const quint64 ns = currentNetNs();
    const HoldKey key(ns, udpPort);
    QMutexLocker lock(&holdsMutex());
    const auto held = holds().find(key);
    if (held != holds().end()) {
        ++held->users;
        heldIn = ns;
        return true;
    }

    const QByteArray name = "confdev-udp-" + QByteArray::number(udpPort);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A leading NUL puts the name in the abstract namespace: no file, gone with its last descriptor.
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // Without the lock the port still works; only the refusal of a second program is lost.
        CDLOG_WARN(TAG) << "no lock socket:" << strerror(errno);
    } else if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EADDRINUSE) {
            *holder = holderOf(unixInodeOf(name));
            CDLOG_WARN(TAG) << "port" << udpPort << "held by another confdev program" << *holder;
            return false;
        }
        CDLOG_WARN(TAG) << "no lock socket:" << strerror(error);
    }

    // A program that binds the port without the lock; sockets of this process are its own ports'.
    const QSet<quint64> own = socketInodesOf(QByteArray::number(qint64(::getpid())));
    for (quint64 inode : udpInodesOnPort(udpPort)) {
        if (own.contains(inode))
            continue;
        if (fd >= 0)
            ::close(fd);
        *holder = holderOf(inode);
        CDLOG_WARN(TAG) << "port" << udpPort << "bound by another program" << *holder;
        return false;
    }
    holds().insert(key, Hold { fd, 1 });
    heldIn = ns;
    CDLOG_INFO(TAG) << "port" << udpPort << "held";
    return true;
}

void UdpPortLock::release()
{
    if (!heldIn)
        return;
    QMutexLocker lock(&holdsMutex());
    const auto held = holds().find(HoldKey(heldIn, udpPort));
    heldIn = 0;
    if (held == holds().end() || --held->users > 0)
        return;
    if (held->fd >= 0)
        ::close(held->fd);
    holds().erase(held);
    CDLOG_INFO(TAG) << "port" << udpPort << "released";
}
