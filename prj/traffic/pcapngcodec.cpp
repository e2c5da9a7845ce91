// SPDX-License-Identifier: Apache-2.0
#include "prj/traffic/pcapngcodec.h"

namespace {

constexpr quint32 sectionHeaderType = 0x0A0D0D0A;
constexpr quint32 interfaceDescriptionType = 0x00000001;
constexpr quint32 enhancedPacketType = 0x00000006;
constexpr quint32 byteOrderMagic = 0x1A2B3C4D;
constexpr quint16 optionEnd = 0;
constexpr quint16 optionUserApplication = 4;
constexpr quint8 ipProtocolUdp = 17;
constexpr quint8 defaultTtl = 64;
constexpr int ipv4HeaderSize = 20;
constexpr int udpHeaderSize = 8;

// pcapng fields are in the writer's byte order, which the byte-order magic states: little-endian here.
void put16(QByteArray *out, quint16 v)
{
    out->append(char(v & 0xFF));
    out->append(char(v >> 8));
}

void put32(QByteArray *out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// Network byte order, for the IPv4 and UDP headers.
void putBe16(QByteArray *out, quint16 v)
{
    out->append(char(v >> 8));
    out->append(char(v & 0xFF));
}

void putBe32(QByteArray *out, quint32 v)
{
    putBe16(out, quint16(v >> 16));
    putBe16(out, quint16(v & 0xFFFF));
}

void padTo32(QByteArray *out)
{
    while (out->size() % 4)
        out->append('\0');
}

// Wraps a block body: type, total length, body, total length.
QByteArray block(quint32 type, const QByteArray &body)
{
    QByteArray out;
    const quint32 total = quint32(12 + body.size());
    put32(&out, type);
    put32(&out, total);
    out.append(body);
    put32(&out, total);
    return out;
}

void addOption(QByteArray *body, quint16 code, const QByteArray &value)
{
    put16(body, code);
    put16(body, quint16(value.size()));
    body->append(value);
    padTo32(body);
}

// The Internet checksum's running sum over big-endian 16-bit words, an odd last byte padded with zero.
quint32 sumWords(const QByteArray &bytes, int from, int length, quint32 sum = 0)
{
    for (int i = 0; i + 1 < length; i += 2)
        sum += quint32(quint8(bytes.at(from + i)) << 8 | quint8(bytes.at(from + i + 1)));
    if (length % 2)
        sum += quint32(quint8(bytes.at(from + length - 1)) << 8);
    return sum;
}

quint16 foldSum(quint32 sum)
{
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum & 0xFFFF);
}

} // namespace

QByteArray PcapngCodec::ipv4Packet(const Packet &packet, quint16 identification)
{
    const int udpLength = udpHeaderSize + packet.payload.size();
    QByteArray ip;
    ip.reserve(ipv4HeaderSize + udpLength);
    ip.append(char(0x45)); // version 4, header of 5 words
    ip.append('\0');
    putBe16(&ip, quint16(ipv4HeaderSize + udpLength));
    putBe16(&ip, identification);
    putBe16(&ip, 0); // not fragmented
    ip.append(char(defaultTtl));
    ip.append(char(ipProtocolUdp));
    putBe16(&ip, 0);
    putBe32(&ip, packet.sourceIp);
    putBe32(&ip, packet.destinationIp);
    const quint16 headerChecksum = foldSum(sumWords(ip, 0, ipv4HeaderSize));
    ip[10] = char(headerChecksum >> 8);
    ip[11] = char(headerChecksum & 0xFF);

    putBe16(&ip, packet.sourcePort);
    putBe16(&ip, packet.destinationPort);
    putBe16(&ip, quint16(udpLength));
    putBe16(&ip, 0);
    ip.append(packet.payload);
    // The pseudo header: both addresses, the protocol and the UDP length.
    quint32 sum = (packet.sourceIp >> 16) + (packet.sourceIp & 0xFFFF) + (packet.destinationIp >> 16)
        + (packet.destinationIp & 0xFFFF) + ipProtocolUdp + quint32(udpLength);
    quint16 udpChecksum = foldSum(sumWords(ip, ipv4HeaderSize, udpLength, sum));
    // A computed zero goes out as all ones: zero says "no checksum".
    if (udpChecksum == 0)
        udpChecksum = 0xFFFF;
    ip[ipv4HeaderSize + 6] = char(udpChecksum >> 8);
    ip[ipv4HeaderSize + 7] = char(udpChecksum & 0xFF);
    return ip;
}

QByteArray PcapngCodec::encode(const QVector<Packet> &packets, const QString &application)
{
    QByteArray out;
    QByteArray section;
    put32(&section, byteOrderMagic);
    put16(&section, 1);
    put16(&section, 0);
    // Section length not stated.
    put32(&section, 0xFFFFFFFF);
    put32(&section, 0xFFFFFFFF);
    addOption(&section, optionUserApplication, application.toUtf8());
    addOption(&section, optionEnd, {});
    out.append(block(sectionHeaderType, section));

    QByteArray interface;
    put16(&interface, linkTypeIpv4);
    put16(&interface, 0);
    put32(&interface, 0); // no snapshot limit
    out.append(block(interfaceDescriptionType, interface));

    quint16 identification = 0;
    for (const Packet &packet : packets) {
        if (packet.payload.size() > maxPayload)
            continue;
        const QByteArray ip = ipv4Packet(packet, identification++);
        // Timestamps count microseconds, the interface's default resolution.
        const quint64 micros = quint64(packet.msecsSinceEpoch) * 1000;
        QByteArray body;
        body.reserve(20 + ip.size() + 3);
        put32(&body, 0);
        put32(&body, quint32(micros >> 32));
        put32(&body, quint32(micros & 0xFFFFFFFF));
        put32(&body, quint32(ip.size()));
        put32(&body, quint32(ip.size()));
        body.append(ip);
        padTo32(&body);
        out.append(block(enhancedPacketType, body));
    }
    return out;
}

bool PcapngCodec::packetOf(const TrafficFrame &frame, const TrafficRow &row, Packet *packet)
{
    if (frame.transport != TrafficFrame::Transport::Udp || frame.event != TrafficFrame::Event::Frame
        || row.bytes.isEmpty() || row.bytes.size() > maxPayload)
        return false;
    packet->msecsSinceEpoch = frame.msecsSinceEpoch;
    packet->payload = row.bytes;
    const quint32 toolSide = frame.addressedIp ? frame.addressedIp : frame.localIp;
    if (frame.direction == TrafficFrame::Direction::Sent) {
        packet->sourceIp = frame.localIp;
        packet->sourcePort = frame.localPort;
        packet->destinationIp = frame.peerIp;
        packet->destinationPort = frame.peerPort;
    } else {
        packet->sourceIp = frame.peerIp;
        packet->sourcePort = frame.peerPort;
        packet->destinationIp = toolSide;
        packet->destinationPort = frame.localPort;
    }
    return true;
}
