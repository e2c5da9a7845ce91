// SPDX-License-Identifier: Apache-2.0
#ifndef UDPPORTLOCK_H
#define UDPPORTLOCK_H

#include <QString>

// One program at a time on the PC's end of the Ethernet port. Sockets that share a UDP port split what
// arrives: Linux hands each unicast answer to the socket bound last, so two tools on one port would
// each see only part of a module's answers and take the silence for a lost module. A process holds the
// port in a network namespace through a Unix socket of the abstract namespace named after it: the
// kernel gives that name to one socket at a time, per network namespace, and takes it back when the
// process ends however it ends. Ports of one process share its hold (they are one program); another
// process that wants the port is refused and told who has it. A program that binds the UDP port
// without this lock (an older tool, anything else) is found in the kernel's socket table.
class UdpPortLock
{
public:
    explicit UdpPortLock(quint16 port);
    ~UdpPortLock();
    UdpPortLock(const UdpPortLock &) = delete;
    UdpPortLock &operator=(const UdpPortLock &) = delete;

    // Takes the port in the calling thread's network namespace (nothing to do while held). False when
    // another process has it; *holder then names it as well as can be told ("confdev-cli (pid 4242)").
    bool acquire(QString *holder);
    void release();
    bool isHeld() const;

    // The program with this pid, "name (pid N)", or "another program" when its entry is not readable.
    static QString describeProcess(qint64 pid);

private:
    const quint16 udpPort;
    // The network namespace it is held in; 0 while not held.
    quint64 heldIn = 0;
};

#endif // UDPPORTLOCK_H
