// SPDX-License-Identifier: Apache-2.0
#include "tests/support/pcapngreader.h"

#include <QtEndian>

namespace {

// Decodes a pcapng capture held in memory and stops at the first rule it breaks. read() walks the
// blocks in order, takes the byte order from each section header and hands the data of enhanced
// packets to readPacket(), which checks the IPv4 and UDP headers and appends to packets. Both
// report through fail(), so packets decoded before a fault stay in the list. sum16() and fold()
// form the Internet checksum: the first adds big-endian 16-bit words, padding an odd last byte
// with zero, and the second folds the carries back in.
quint32 sum16(const QByteArray &b, int from, int length, quint32 sum)
{
    for (int i = 0; i < length; i += 2) {
        const quint32 high = quint8(b.at(from + i));
        const quint32 low = i + 1 < length ? quint8(b.at(from + i + 1)) : 0;
        sum += high << 8 | low;
    }
    return sum;
}

quint16 fold(quint32 sum)
{
    // Loops because adding the carry can carry again: 0x1FFFF gives 0x10000 and then 1, while
    // 0x2FFFD gives 0xFFFF at once.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(sum);
}

} // namespace

QString PcapngReader::error() const
{
    return problem;
}

bool PcapngReader::fail(const QString &why)
{
    // Returning false lets a caller record the reason and leave in one statement.
    problem = why;
    return false;
}

bool PcapngReader::read(const QByteArray &capture)
{
    packets.clear();
    linkTypes.clear();
    bool little = true;
    // Both readers hold little by reference, so a section header that changes it changes all later
    // reads.
    const auto u16 = [&](int at) {
        const auto *p = reinterpret_cast<const uchar *>(capture.constData() + at);
        return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    };
    const auto u32 = [&](int at) {
        const auto *p = reinterpret_cast<const uchar *>(capture.constData() + at);
        return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    };
    int at = 0;
    bool section = false;
    while (at < capture.size()) {
        // The smallest block has 12 bytes: type, length and the length repeated at the end.
        if (capture.size() - at < 12)
            return fail(QStringLiteral("truncated block at %1").arg(at));
        // The section header's type reads the same in both byte orders (0A 0D 0D 0A), so it can be
        // recognised before the order is known.
        const quint32 rawType = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(capture.constData() + at));
        if (rawType == 0x0A0D0D0A) {
            // Read as little-endian on purpose: a little-endian section then gives 0x1A2B3C4D and
            // a big-endian one the same bytes reversed.
            const quint32 magic =
                qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(capture.constData() + at + 8));
            if (magic == 0x1A2B3C4D)
                little = true;
            else if (magic == 0x4D3C2B1A)
                little = false;
            else
                return fail(QStringLiteral("bad byte-order magic"));
            if (u16(at + 12) != 1)
                return fail(QStringLiteral("section version %1").arg(u16(at + 12)));
            section = true;
        } else if (!section) {
            return fail(QStringLiteral("no section header first"));
        }
        const quint32 type = u32(at);
        const quint32 length = u32(at + 4);
        // The minimum of 12 keeps the loop moving forward, and the 64-bit sum keeps a huge length
        // from wrapping past the size check. After it, length fits an int.
        if (length < 12 || length % 4 || at + qint64(length) > capture.size())
            return fail(QStringLiteral("block length %1 at %2").arg(length).arg(at));
        if (u32(at + int(length) - 4) != length)
            return fail(QStringLiteral("trailing length differs at %1").arg(at));
        const int body = at + 8;
        const int bodyEnd = at + int(length) - 4;
        if (type == 0x0A0D0D0A) {
            // Options after magic, version and section length: look for shb_userappl.
            for (int o = body + 16; o + 4 <= bodyEnd;) {
                const quint16 code = u16(o);
                const quint16 size = u16(o + 2);
                if (code == 0)
                    break;
                if (code == 4)
                    application = QString::fromUtf8(capture.mid(o + 4, size));
                // Option values are padded to 4 bytes: a size of 5 takes 8, so with its 4-byte
                // header the option advances o by 12.
                o += 4 + (size + 3) / 4 * 4;
            }
        } else if (type == 1) {
            // Packets refer to interfaces by their order of description, so the index in this list
            // is the interface number.
            linkTypes.append(u16(body));
        } else if (type == 6) {
            const quint32 interface = u32(body);
            if (int(interface) >= linkTypes.size())
                return fail(QStringLiteral("packet of an undescribed interface"));
            if (linkTypes.at(int(interface)) != 228)
                return fail(QStringLiteral("link type %1 is not raw IPv4").arg(linkTypes.at(int(interface))));
            // The high half comes first in either byte order: high 1 and low 5 give 4294967301.
            const quint64 timestamp = quint64(u32(body + 4)) << 32 | u32(body + 8);
            const quint32 captured = u32(body + 12);
            const quint32 original = u32(body + 16);
            // A packet cut short in the capture is refused, because the length and checksum tests
            // need all its bytes.
            if (captured != original || body + 20 + qint64(captured) > bodyEnd)
                return fail(QStringLiteral("captured length %1 of %2").arg(captured).arg(original));
            if (!readPacket(capture.mid(body + 20, int(captured)), timestamp))
                return false;
        }
        // Blocks of other types are passed over by their length alone.
        at += int(length);
    }
    return section ? true : fail(QStringLiteral("empty capture"));
}

bool PcapngReader::readPacket(const QByteArray &ip, quint64 timestamp)
{
    const auto be16 = [&](int at) {
        return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(ip.constData() + at));
    };
    const auto be32 = [&](int at) {
        return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(ip.constData() + at));
    };
    // 28 bytes are the shortest IPv4 header (20) plus the UDP header (8).
    if (ip.size() < 28 || quint8(ip.at(0)) >> 4 != 4)
        return fail(QStringLiteral("not an IPv4 packet"));
    // The low four bits count 32-bit words: a first byte of 0x45 means 5 words, 20 bytes.
    const int headerLength = (quint8(ip.at(0)) & 0x0F) * 4;
    if (headerLength < 20 || be16(2) != ip.size())
        return fail(QStringLiteral("IPv4 total length %1 of %2 bytes").arg(be16(2)).arg(ip.size()));
    // The sum includes the checksum field itself, so an intact header folds to 0xFFFF.
    if (fold(sum16(ip, 0, headerLength, 0)) != 0xFFFF)
        return fail(QStringLiteral("IPv4 header checksum wrong"));
    if (quint8(ip.at(9)) != 17)
        return fail(QStringLiteral("protocol %1 is not UDP").arg(quint8(ip.at(9))));
    const int udpLength = be16(headerLength + 4);
    if (headerLength + udpLength != ip.size())
        return fail(QStringLiteral("UDP length %1").arg(udpLength));
    Packet packet;
    packet.timestampMicros = timestamp;
    packet.sourceIp = be32(12);
    packet.destinationIp = be32(16);
    packet.sourcePort = be16(headerLength);
    packet.destinationPort = be16(headerLength + 2);
    packet.payload = ip.mid(headerLength + 8);
    // In UDP over IPv4 a checksum of 0 means the sender computed none, so there is nothing to
    // compare.
    if (be16(headerLength + 6) != 0) {
        // The UDP checksum also covers a pseudo-header of both addresses, the protocol number 17
        // and the UDP length; its sum is the starting value for the datagram's.
        const quint32 pseudo = (packet.sourceIp >> 16) + (packet.sourceIp & 0xFFFF) + (packet.destinationIp >> 16)
            + (packet.destinationIp & 0xFFFF) + 17 + quint32(udpLength);
        if (fold(sum16(ip, headerLength, udpLength, pseudo)) != 0xFFFF)
            return fail(QStringLiteral("UDP checksum wrong"));
    }
    packets.append(packet);
    return true;
}
