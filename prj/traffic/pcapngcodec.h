// SPDX-License-Identifier: Apache-2.0
#ifndef PCAPNGCODEC_H
#define PCAPNGCODEC_H

#include "comm/traffic/trafficframe.h"
#include "prj/traffic/trafficrow.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Ethernet frames as a pcapng capture that Wireshark and tshark open: one section, one interface of
// link type IPv4 (raw IPv4 packets, no link-layer header), one Enhanced Packet Block per datagram with
// the IPv4 and UDP headers it had on the wire, timestamps in microseconds. Pure functions, bytes out.
class PcapngCodec
{
public:
    static constexpr quint16 linkTypeIpv4 = 228;
    // The largest UDP payload an IPv4 packet carries.
    static constexpr int maxPayload = 65535 - 20 - 8;

    struct Packet
    {
        qint64 msecsSinceEpoch = 0;
        quint32 sourceIp = 0;
        quint16 sourcePort = 0;
        quint32 destinationIp = 0;
        quint16 destinationPort = 0;
        QByteArray payload;
    };

    // The whole capture; application names the writer in the section header.
    static QByteArray encode(const QVector<Packet> &packets, const QString &application);
    // The datagram of a recorded Ethernet frame, its payload the row's masked bytes; false for a frame
    // that is no datagram (serial, time-out, dropped answer) or too large for one.
    static bool packetOf(const TrafficFrame &frame, const TrafficRow &row, Packet *packet);
    // The IPv4 and UDP headers and the payload, both checksums filled in.
    static QByteArray ipv4Packet(const Packet &packet, quint16 identification);
};

#endif // PCAPNGCODEC_H
