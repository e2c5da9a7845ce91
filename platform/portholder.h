// SPDX-License-Identifier: Apache-2.0
#ifndef PORTHOLDER_H
#define PORTHOLDER_H

#include <QString>

// Who holds a local UDP port, for the message that tells the user which program keeps the tool off it: the
// kernel's socket tables under /proc name the sockets bound to the port, and the descriptors of each process
// name the process holding one. A process of another user cannot be inspected unless this one is root; it is
// then named by its user, which the socket table gives.
class PortHolder
{
public:
    // "socat (pid 4242)", "a program of user nobody (uid 65534)", or empty when no other process holds a socket
    // bound to port (any address, IPv4 or IPv6) in the calling thread's network namespace.
    static QString ofUdpPort(quint16 port);
    // The program with this pid: "name (pid N)", or "pid N" when its name is not readable.
    static QString describeProcess(qint64 pid);
};

#endif // PORTHOLDER_H
