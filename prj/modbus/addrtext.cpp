// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/addrtext.h"

#include <QStringList>

namespace AddrText {

QString ipToText(quint32 v)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v & 0xFF, 3, 10, QLatin1Char('0'))
        .arg((v >> 8) & 0xFF, 3, 10, QLatin1Char('0'))
        .arg((v >> 16) & 0xFF, 3, 10, QLatin1Char('0'))
        .arg((v >> 24) & 0xFF, 3, 10, QLatin1Char('0'));
}

QString ipText(quint32 v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v & 0xFF).arg(v >> 8 & 0xFF).arg(v >> 16 & 0xFF).arg(v >> 24);
}

QString macToText(quint64 v)
{
    QStringList octets;
    for (int shift = 40; shift >= 0; shift -= 8)
        octets << QStringLiteral("%1").arg((v >> shift) & 0xFF, 2, 16, QLatin1Char('0'));
    return octets.join(QLatin1Char(':'));
}

quint32 textToIp(const QString &text, bool *ok)
{
    // Empty parts are kept so that a stray dot counts: "1.2.3.4." gives five parts and is refused.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    *ok = parts.size() == 4;
    if (!*ok)
        return 0;
    quint32 ip = 0;
    for (int i = 0; i < 4; ++i) {
        bool partOk = false;
        // Base 10 reads a padded "010" as ten, so ipToText's groups come back unchanged.
        const uint group = parts.at(i).toUInt(&partOk, 10);
        // A group above 255 would spill into the next octet of the module's address.
        if (!partOk || group > 255) {
            *ok = false;
            // The octet of a bad group stays 0 and the others are still filled in, so the result
            // means nothing unless ok is true.
            continue;
        }
        ip |= quint32(group) << (8 * i);
    }
    return ip;
}

} // namespace AddrText
