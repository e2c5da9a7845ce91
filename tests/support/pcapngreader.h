// SPDX-License-Identifier: Apache-2.0
#ifndef PCAPNGREADER_H
#define PCAPNGREADER_H

#include <QByteArray>
#include <QString>
#include <QVector>

// Reads a pcapng capture of raw IPv4 interfaces (link type 228) the way a dissector does, written from
// the format's description and independent of the writer: section header, interface descriptions and
// enhanced packet blocks of either byte order, each packet's IPv4 and UDP header checked (lengths,
// protocol, both checksums).
class PcapngReader
{
public:
    struct Packet
    {
        quint64 timestampMicros = 0;
        quint32 sourceIp = 0;
        quint16 sourcePort = 0;
        quint32 destinationIp = 0;
        quint16 destinationPort = 0;
        QByteArray payload;
    };

    // False with error() at the first thing a reader would refuse.
    bool read(const QByteArray &capture);
    QString error() const;

    QVector<Packet> packets;
    QVector<quint16> linkTypes;
    QString application;

private:
    bool fail(const QString &why);
    bool readPacket(const QByteArray &ip, quint64 timestamp);

    QString problem;
};

#endif // PCAPNGREADER_H
