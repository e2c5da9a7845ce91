// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/broadcastadapter.h"

#include <QNetworkInterface>

// Lists the PC's IPv4 addresses that can send a broadcast, and gives one as text or compares two.
// all filters by interface first and by address second, and reads the system's interfaces anew at
// each call, so two calls may give different lists.
QString BroadcastAdapter::text() const
{
    return QStringLiteral("%1 %2/%3").arg(name, ip.toString()).arg(prefixLength);
}

bool BroadcastAdapter::operator==(const BroadcastAdapter &other) const
{
    // The netmask is not compared; for an IPv4 address it says the same as the prefix length.
    return name == other.name && index == other.index && ip == other.ip && prefixLength == other.prefixLength
        && broadcast == other.broadcast;
}

QVector<BroadcastAdapter> BroadcastAdapter::all(const QStringList &names)
{
    QVector<BroadcastAdapter> adapters;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        // A broadcast on loopback reaches no module and only shows again as received from 127.0.0.1.
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::CanBroadcast))
            continue;
        if (!names.isEmpty() && !names.contains(interface.name()))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // IPv6 has no broadcast, and an IPv4 entry without a broadcast address gives nothing
            // to send to. An interface with two usable addresses yields two adapters with the same
            // name and index.
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.broadcast().isNull())
                continue;
            BroadcastAdapter adapter;
            adapter.name = interface.name();
            adapter.index = interface.index();
            adapter.ip = entry.ip();
            adapter.prefixLength = entry.prefixLength();
            adapter.netmask = entry.netmask();
            adapter.broadcast = entry.broadcast();
            adapters.append(adapter);
        }
    }
    return adapters;
}
