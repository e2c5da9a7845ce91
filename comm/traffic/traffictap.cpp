// SPDX-License-Identifier: Apache-2.0
#include "comm/traffic/traffictap.h"

#include "comm/lib/modbus/udpreceivethread.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "comm/traffic/rtuframe.h"
#include "comm/traffic/trafficrecorder.h"

#include <QDateTime>
#include <QHostAddress>

namespace {

// Turns what happens on a serial line or UDP socket into TrafficFrame rows for the global
// TrafficRecorder. Each public method first asks TrafficRecorder::active() and returns before it
// builds a frame when nobody records. Otherwise newFrame stamps the time, direction and transport,
// serialFrame or receivedFrame may add the port name or the addresses, and the method fills in
// bytes, request or event before it moves the frame into record(). Nothing is kept here between
// calls, so a time-out or late answer carries its own request or datagram.
TrafficFrame newFrame(TrafficFrame::Direction direction, TrafficFrame::Transport transport)
{
    TrafficFrame frame;
    frame.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
    frame.direction = direction;
    frame.transport = transport;
    return frame;
}

TrafficFrame serialFrame(TrafficFrame::Direction direction, const QString &portName)
{
    TrafficFrame frame = newFrame(direction, TrafficFrame::Transport::Serial);
    frame.portName = portName;
    return frame;
}

// A datagram as it arrived, both ends' addresses included. A broadcast answer arrives addressed to the
// broadcast address; the adapter is the local address.
TrafficFrame receivedFrame(const ReceivedDatagram &datagram)
{
    TrafficFrame frame = newFrame(TrafficFrame::Direction::Received, TrafficFrame::Transport::Udp);
    frame.peerIp = datagram.sender.toIPv4Address();
    frame.peerPort = datagram.senderPort;
    frame.localIp = datagram.local.toIPv4Address();
    frame.localPort = datagram.localPort;
    frame.addressedIp = datagram.addressed.toIPv4Address();
    frame.bytes = datagram.data;
    return frame;
}

// Rebuilds the RTU frame from the request's fields. A request that yields no PDU gives an empty
// array, so that no frame is made around nothing; the callers still record their row.
QByteArray requestFrameOf(const MB_DATA &request)
{
    const QByteArray pdu = RtuFrame::requestPdu(request.rw, request.unit);
    return pdu.isEmpty() ? QByteArray() : RtuFrame::frame(request.devId, pdu);
}

} // namespace

void TrafficTap::serialSent(const QString &portName, const QByteArray &bytes)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = serialFrame(TrafficFrame::Direction::Sent, portName);
    frame.bytes = bytes;
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::rtuRequestSent(const QString &portName, const MB_DATA &request)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = serialFrame(TrafficFrame::Direction::Sent, portName);
    // These bytes are computed from request, not captured from the line as in serialSent.
    frame.bytes = requestFrameOf(request);
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::rtuTimedOut(const QString &portName, const MB_DATA &request)
{
    if (!TrafficRecorder::active())
        return;
    // A time-out is filed under Received, where the answer would have stood; bytes stays unset and
    // request tells what went unanswered.
    TrafficFrame frame = serialFrame(TrafficFrame::Direction::Received, portName);
    frame.request = requestFrameOf(request);
    frame.event = TrafficFrame::Event::TimeOut;
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::rtuAnswerReceived(const QString &portName, const MB_DATA &request, const QByteArray &bytes, bool own)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = serialFrame(TrafficFrame::Direction::Received, portName);
    frame.request = requestFrameOf(request);
    frame.bytes = bytes;
    // An own answer leaves event at its default; with own false the bytes are kept all the same,
    // unlike in rtuLateAnswer.
    if (!own)
        frame.event = TrafficFrame::Event::LateAnswerDropped;
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::rtuLateAnswer(const QString &portName, const MB_DATA &lastRequest)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = serialFrame(TrafficFrame::Direction::Received, portName);
    frame.event = TrafficFrame::Event::LateAnswerDropped;
    frame.request = requestFrameOf(lastRequest);
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::udpSent(const QHostAddress &local, quint16 localPort, const QByteArray &datagram,
                         const QHostAddress &to, quint16 port, qint64 written)
{
    // A negative written means the send failed, so no row claims a datagram that never left; 0, as
    // for an empty datagram, is recorded.
    if (!TrafficRecorder::active() || written < 0)
        return;
    TrafficFrame frame = newFrame(TrafficFrame::Direction::Sent, TrafficFrame::Transport::Udp);
    frame.localIp = local.toIPv4Address();
    frame.localPort = localPort;
    frame.peerIp = to.toIPv4Address();
    frame.peerPort = port;
    // When sending, the peer is also the address written on the datagram; in receivedFrame the two
    // come from different fields.
    frame.addressedIp = frame.peerIp;
    // The caller's bytes may be borrowed (QByteArray::fromRawData).
    frame.bytes = QByteArray(datagram.constData(), datagram.size());
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::udpReceived(const ReceivedDatagram &datagram)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = receivedFrame(datagram);
    // Replaces the time newFrame took with the datagram's own, so a delay before this call does
    // not shift the row.
    frame.msecsSinceEpoch = datagram.msecsSinceEpoch;
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::udpTimeOut(const QByteArray &requestFrame)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = newFrame(TrafficFrame::Direction::Received, TrafficFrame::Transport::Udp);
    frame.event = TrafficFrame::Event::TimeOut;
    // The caller passes a finished frame, so nothing is rebuilt here, and the row has no addresses
    // or ports.
    frame.request = requestFrame;
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::udpLateAnswer(const ReceivedDatagram &datagram)
{
    if (!TrafficRecorder::active())
        return;
    // Keeps the time newFrame took, that of this call, not the datagram's own as udpReceived does.
    TrafficFrame frame = receivedFrame(datagram);
    frame.event = TrafficFrame::Event::LateAnswerDropped;
    TrafficRecorder::global().record(std::move(frame));
}
