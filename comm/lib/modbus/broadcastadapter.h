// SPDX-License-Identifier: Apache-2.0
#ifndef BROADCASTADAPTER_H
#define BROADCASTADAPTER_H

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QVector>

// A network adapter of the PC through which the Ethernet port reaches modules: up, able to broadcast, not
// loopback, with an IPv4 address that has a broadcast address. An adapter with several such addresses is one
// entry per address.
struct BroadcastAdapter
{
    QString name; // the interface name ("eth0")
    int index = 0; // the interface index
    QHostAddress ip;
    int prefixLength = 0;
    QHostAddress netmask;
    QHostAddress broadcast;

    // "eth0 10.1.0.1/24"
    QString text() const;
    bool operator==(const BroadcastAdapter &other) const;

    // Every such adapter now, in the order the platform gives them; with names, only those of the adapters
    // named (an empty list names them all).
    static QVector<BroadcastAdapter> all(const QStringList &names = {});
};

#endif // BROADCASTADAPTER_H
