// SPDX-License-Identifier: Apache-2.0
#include "platform/udpportsocket.h"

#include "platform/portholder.h"

#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A holder found bound but gone before it could be named leaves the port free again: the bind is tried this
// many times, this far apart, before the port is given up as held by someone who cannot be named.
constexpr int bindTries = 20;
constexpr int bindRetryMs = 5;

QHostAddress addressOf(const sockaddr_storage &address, quint16 *port)
{
    QHostAddress host;
    host.setAddress(reinterpret_cast<const sockaddr *>(&address));
    *port = 0;
    if (address.ss_family == AF_INET)
        *port = ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
    else if (address.ss_family == AF_INET6)
        *port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    return host;
}

// One datagram of data to or from name, with room for one control message of controlSize bytes.
msghdr messageOf(void *name, socklen_t nameSize, iovec *data, char *control, size_t controlSize)
{
    msghdr message {};
    message.msg_name = name;
    message.msg_namelen = nameSize;
    message.msg_iov = data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = controlSize;
    return message;
}

in_addr inAddrOf(const QHostAddress &address)
{
    in_addr in {};
    in.s_addr = htonl(address.toIPv4Address());
    return in;
}

} // namespace

UdpPortSocket::~UdpPortSocket()
{
    close();
}

bool UdpPortSocket::bind(quint16 port, QString *holder)
{
    if (fd >= 0)
        return true;
    for (int attempt = 0; attempt < bindTries; ++attempt) {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0) {
            *holder = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        // Deliberately neither SO_REUSEADDR nor SO_REUSEPORT: the kernel shares a port only between sockets
        // that all set one of them.
        const int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        reportArrival(s);
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        any.sin_port = htons(port);
        if (::bind(s, reinterpret_cast<const sockaddr *>(&any), sizeof any) == 0) {
            fd = s;
            holder->clear();
            return true;
        }
        const int error = errno;
        ::close(s);
        if (error != EADDRINUSE) {
            *holder = QString::fromLocal8Bit(strerror(error));
            return false;
        }
        *holder = PortHolder::ofUdpPort(port);
        if (!holder->isEmpty())
            return false;
        QThread::msleep(bindRetryMs);
    }
    *holder = QStringLiteral("another program");
    return false;
}

void UdpPortSocket::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool UdpPortSocket::isBound() const
{
    return fd >= 0;
}

int UdpPortSocket::descriptor() const
{
    return fd;
}

int UdpPortSocket::setReceiveBuffer(int bytes)
{
    if (fd < 0)
        return 0;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    int obtained = 0;
    socklen_t length = sizeof obtained;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &obtained, &length) != 0)
        return 0;
    return obtained;
}

qint64 UdpPortSocket::send(int adapterIndex, const QHostAddress &source, const QByteArray &datagram,
                           const QHostAddress &to, quint16 port)
{
    if (fd < 0)
        return -1;
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_addr = inAddrOf(to);
    destination.sin_port = htons(port);
    iovec data { const_cast<char *>(datagram.constData()), size_t(datagram.size()) };
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] {};
    msghdr message = messageOf(&destination, sizeof destination, &data, control, sizeof control);
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    // The index chooses the adapter a broadcast leaves by, the address the source it carries.
    in_pktinfo info {};
    info.ipi_ifindex = adapterIndex;
    info.ipi_spec_dst = inAddrOf(source);
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    for (;;) {
        const ssize_t sent = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        return sent;
    }
}

void UdpPortSocket::reportArrival(int descriptor)
{
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
}

ssize_t UdpPortSocket::receive(int descriptor, char *buffer, int size, Arrival *arrival)
{
    sockaddr_storage from {};
    iovec data { buffer, size_t(size) };
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message = messageOf(&from, sizeof from, &data, control, sizeof control);
    const ssize_t received = ::recvmsg(descriptor, &message, MSG_DONTWAIT);
    if (received < 0)
        return received;
    *arrival = Arrival();
    arrival->sender = addressOf(from, &arrival->senderPort);
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO)
            continue;
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        arrival->adapterIndex = info.ipi_ifindex;
        // A broadcast arrives addressed to the broadcast address; the adapter's own address is the one the
        // kernel would answer from.
        arrival->local = QHostAddress(ntohl(info.ipi_spec_dst.s_addr));
        arrival->addressed = QHostAddress(ntohl(info.ipi_addr.s_addr));
    }
    if (arrival->local.isNull()) {
        sockaddr_in bound {};
        socklen_t length = sizeof bound;
        if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&bound), &length) == 0
            && bound.sin_family == AF_INET)
            arrival->local = QHostAddress(ntohl(bound.sin_addr.s_addr));
        arrival->addressed = arrival->local;
    }
    return received;
}
