// SPDX-License-Identifier: Apache-2.0
#ifndef UDPPORTSOCKET_H
#define UDPPORTSOCKET_H

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <sys/types.h>

// The PC's end of the Ethernet port: one IPv4 UDP socket on the any-address, bound without SO_REUSEADDR or
// SO_REUSEPORT, so that while it is bound the kernel refuses the port to every other socket, of any user, on
// any address, whatever options that one sets, and another program can never take the modules' answers. One
// socket serves every adapter: each datagram leaves through the adapter named with it (IP_PKTINFO: the
// adapter's index and address), and each received one tells the adapter it arrived on. Bound to the
// any-address it also hears the answers that modules on another subnet send by broadcast.
//
//     UdpPortSocket socket;
//     QString holder;
//     if (!socket.bind(52445, &holder))
//         ...                              // holder: "socat (pid 4242)"
//     socket.send(adapterIndex, adapterIp, frame, QHostAddress::Broadcast, 52685);
class UdpPortSocket
{
public:
    // Where a received datagram came from and how it reached this host.
    struct Arrival
    {
        QHostAddress sender;
        quint16 senderPort = 0;
        // The adapter it arrived on (0 when the socket does not tell), the address of that adapter the
        // kernel answers from, and the address it was sent to (a broadcast address, or the adapter's own).
        int adapterIndex = 0;
        QHostAddress local;
        QHostAddress addressed;
    };

    UdpPortSocket() = default;
    ~UdpPortSocket();
    UdpPortSocket(const UdpPortSocket &) = delete;
    UdpPortSocket &operator=(const UdpPortSocket &) = delete;

    // Binds 0.0.0.0:port for this program alone, in the calling thread's network namespace. False when the
    // port is taken; *holder then names who has it (a holder that goes away meanwhile is not named, the bind
    // is tried again), or the reason when the socket cannot be made at all.
    bool bind(quint16 port, QString *holder);
    void close();
    bool isBound() const;
    // The native descriptor, for the thread that reads the socket; -1 while not bound.
    int descriptor() const;
    // Asks for a receive buffer of bytes; returns what the kernel gave (it caps it at net.core.rmem_max).
    int setReceiveBuffer(int bytes);

    // Sends datagram to to:port out of the adapter with index adapterIndex, from its address source; the
    // result of sendmsg (bytes sent, or -1).
    qint64 send(int adapterIndex, const QHostAddress &source, const QByteArray &datagram, const QHostAddress &to,
                quint16 port);

    // Has any UDP socket report each datagram's adapter and destination, for receive().
    static void reportArrival(int descriptor);
    // recvmsg() without blocking: the datagram into buffer, its size (or -1, errno set), *arrival filled.
    static ssize_t receive(int descriptor, char *buffer, int size, Arrival *arrival);

private:
    int fd = -1;
};

#endif // UDPPORTSOCKET_H
