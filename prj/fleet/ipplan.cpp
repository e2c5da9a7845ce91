// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/ipplan.h"

#include <QtEndian>

namespace {

// Counting up needs the first octet in the most significant byte; the swap works both ways.
quint32 swapOctets(quint32 v)
{
    return qbswap(v);
}

} // namespace

IpPlan::Fault IpPlan::assign(QStringList ids, quint32 from, quint32 mask, QHash<QString, quint32> *planned)
{
    ids.sort();
    const quint32 first = swapOctets(from);
    const quint32 net = first & swapOctets(mask);
    if (first == net)
        return NetworkAddress;
    if (!ids.isEmpty() && quint64(first) + quint64(ids.size()) - 1 > swapOctets(lastHostAddress(from, mask)))
        return BeyondSubnet;
    planned->clear();
    for (int k = 0; k < ids.size(); ++k)
        planned->insert(ids.at(k), swapOctets(first + quint32(k)));
    return NoFault;
}

quint32 IpPlan::lastHostAddress(quint32 from, quint32 mask)
{
    const quint32 broadcast = (swapOctets(from) & swapOctets(mask)) | ~swapOctets(mask);
    return swapOctets(broadcast - 1);
}
