// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/iprange.h"

#include "prj/modbus/addrtext.h"
#include "prj/profile/profilecodec.h"

#include <QCoreApplication>

namespace {

// Octets in arithmetic order, a.b.c.d as (a << 24) | ... | d.
quint32 toHost(quint32 ip)
{
    return (ip & 0xFF) << 24 | (ip >> 8 & 0xFF) << 16 | (ip >> 16 & 0xFF) << 8 | ip >> 24;
}

quint32 fromHost(quint32 h)
{
    // Reversing the four octets twice gives them back, so one function serves both directions.
    return toHost(h);
}

QString text(quint32 host)
{
    return AddrText::ipText(fromHost(host));
}

QString tr(const char *s)
{
    return QCoreApplication::translate("IpRange", s);
}

} // namespace

namespace IpRange {

quint32 nth(quint32 first, int k)
{
    return fromHost(toHost(first) + quint32(k));
}

bool check(quint32 first, int count, quint32 mask, QString *error)
{
    const quint32 m = toHost(mask);
    // A subnet mask is ones followed by zeros.
    if ((~m & (~m + 1)) != 0) {
        *error = tr("eth.mask: %1 is not a subnet mask").arg(text(m));
        return false;
    }
    const quint32 from = toHost(first);
    const quint32 network = from & m;
    const quint32 broadcast = network | ~m;
    int prefix = 0;
    // Each shift drops the top one of the mask, so the rounds count its ones: 24 for
    // 255.255.255.0.
    for (quint32 bit = m; bit; bit <<= 1)
        ++prefix;
    const QString subnet = text(network) + QLatin1Char('/') + QString::number(prefix);
    if (from == network) {
        *error = tr("--ip-from: %1 is the network address of %2").arg(text(from), subnet);
        return false;
    }
    if (count < 1)
        return true;
    const quint64 last = quint64(from) + quint64(count - 1);
    if (last >= broadcast) {
        *error = last == broadcast ? tr("--ip-from: %1 modules from %2 reach the broadcast address %3 of %4")
                                         .arg(count)
                                         .arg(text(from), text(broadcast), subnet)
                                   : tr("--ip-from: %1 modules from %2 need addresses beyond %3, outside %4")
                                         .arg(count)
                                         .arg(text(from), text(broadcast), subnet);
        return false;
    }
    return true;
}

} // namespace IpRange
