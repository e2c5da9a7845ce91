// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICFRAME_H
#define TRAFFICFRAME_H

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One frame the tool sent or received, as the transport saw it, or the end of a request that has no
// frame of its own (a time-out). The bytes are those on the wire, secrets included: whoever shows or
// writes a frame masks them first (TrafficDecoder).
struct TrafficFrame
{
    enum class Direction : quint8 { Sent, Received };
    enum class Transport : quint8 { Serial, Udp };
    enum class Event : quint8 {
        Frame,
        // The request in `request` got no answer in time; `bytes` is empty.
        TimeOut,
        // An answer that came after its request had ended, or that answered another request: the port
        // dropped it. `bytes` may be empty where the transport does not hand them over; `request` is
        // then the request that ended last.
        LateAnswerDropped,
    };

    quint64 sequence = 0; // numbered by the recorder, from 0, without gaps
    qint64 msecsSinceEpoch = 0;
    Direction direction = Direction::Sent;
    Transport transport = Transport::Serial;
    Event event = Event::Frame;
    // Serial: the port the line is opened on.
    QString portName;
    // Ethernet, IPv4 addresses in host order (0 where unknown): the adapter's address and port, the other
    // side's, and for a received datagram the destination its IPv4 header named (the adapter's address,
    // or a broadcast address).
    quint32 localIp = 0;
    quint16 localPort = 0;
    quint32 peerIp = 0;
    quint16 peerPort = 0;
    quint32 addressedIp = 0;
    QByteArray bytes;
    // The request frame this answer or time-out belongs to, where the port knows it: a Modbus RTU reply
    // names neither its start register nor its count.
    QByteArray request;
};

Q_DECLARE_METATYPE(TrafficFrame)

#endif // TRAFFICFRAME_H
