// SPDX-License-Identifier: Apache-2.0
#include "comm/traffic/traffictap.h"

#include "comm/lib/modbus/udpreceivethread.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "comm/traffic/rtuframe.h"
#include "comm/traffic/trafficrecorder.h"

#include <QDateTime>
#include <QHostAddress>
#include <QModbusDevice>
#include <QModbusReply>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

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
    frame.bytes = requestFrameOf(request);
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::rtuRequestEnded(const QString &portName, const MB_DATA &request, const QModbusReply *reply, int err)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = serialFrame(TrafficFrame::Direction::Received, portName);
    frame.request = requestFrameOf(request);
    if (err == QModbusDevice::TimeoutError) {
        frame.event = TrafficFrame::Event::TimeOut;
        TrafficRecorder::global().record(std::move(frame));
        return;
    }
    const QByteArray pdu = reply ? RtuFrame::pduBytes(reply->rawResult()) : QByteArray();
    // No function code: the request ended without an answer (closed, aborted, refused).
    if (pdu.isEmpty() || pdu.at(0) == 0)
        return;
    frame.bytes = RtuFrame::frame(request.devId, pdu);
    // A protocol error on an answer that is no exception is an answer to another request.
    if (err == QModbusDevice::ProtocolError && !(quint8(pdu.at(0)) & 0x80))
        frame.event = TrafficFrame::Event::LateAnswerDropped;
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::rtuAnswerReceived(const QString &portName, const MB_DATA &request, const QByteArray &bytes, bool own)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = serialFrame(TrafficFrame::Direction::Received, portName);
    frame.request = requestFrameOf(request);
    frame.bytes = bytes;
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

void TrafficTap::udpSent(const QUdpSocket &socket, const QByteArray &datagram, const QHostAddress &to, quint16 port,
                         qint64 written)
{
    if (!TrafficRecorder::active() || written < 0)
        return;
    TrafficFrame frame = newFrame(TrafficFrame::Direction::Sent, TrafficFrame::Transport::Udp);
    frame.localIp = socket.localAddress().toIPv4Address();
    frame.localPort = socket.localPort();
    frame.peerIp = to.toIPv4Address();
    frame.peerPort = port;
    frame.addressedIp = frame.peerIp;
    // The caller's bytes may be borrowed (QByteArray::fromRawData).
    frame.bytes = QByteArray(datagram.constData(), datagram.size());
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::prepareSocket(int descriptor)
{
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
}

ssize_t TrafficTap::udpReceive(int descriptor, char *buffer, int size, sockaddr_storage *from, socklen_t *fromLength)
{
    const bool recording = TrafficRecorder::active();
    iovec data { buffer, size_t(size) };
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message {};
    message.msg_name = from;
    message.msg_namelen = *fromLength;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    // Only a recording asks for the datagram's destination.
    if (recording) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    const ssize_t received = ::recvmsg(descriptor, &message, MSG_DONTWAIT);
    *fromLength = message.msg_namelen;
    if (received < 0 || !recording)
        return received;
    TrafficFrame frame = newFrame(TrafficFrame::Direction::Received, TrafficFrame::Transport::Udp);
    if (from->ss_family == AF_INET) {
        const auto *sender = reinterpret_cast<const sockaddr_in *>(from);
        frame.peerIp = ntohl(sender->sin_addr.s_addr);
        frame.peerPort = ntohs(sender->sin_port);
    }
    sockaddr_in local {};
    socklen_t localLength = sizeof local;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localLength) == 0) {
        frame.localIp = ntohl(local.sin_addr.s_addr);
        frame.localPort = ntohs(local.sin_port);
    }
    frame.addressedIp = frame.localIp;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO)
            continue;
        in_pktinfo info;
        memcpy(&info, CMSG_DATA(c), sizeof info);
        // The socket bound to the any-address hears broadcasts: the adapter is the local address the
        // kernel chose for the answer, the header's destination the broadcast address.
        frame.localIp = ntohl(info.ipi_spec_dst.s_addr);
        frame.addressedIp = ntohl(info.ipi_addr.s_addr);
    }
    frame.bytes = QByteArray(buffer, int(received));
    TrafficRecorder::global().record(std::move(frame));
    return received;
}

void TrafficTap::udpTimeOut(const QByteArray &requestFrame)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = newFrame(TrafficFrame::Direction::Received, TrafficFrame::Transport::Udp);
    frame.event = TrafficFrame::Event::TimeOut;
    frame.request = requestFrame;
    TrafficRecorder::global().record(std::move(frame));
}

void TrafficTap::udpLateAnswer(const ReceivedDatagram &datagram)
{
    if (!TrafficRecorder::active())
        return;
    TrafficFrame frame = newFrame(TrafficFrame::Direction::Received, TrafficFrame::Transport::Udp);
    frame.event = TrafficFrame::Event::LateAnswerDropped;
    frame.peerIp = datagram.sender.toIPv4Address();
    frame.peerPort = datagram.senderPort;
    frame.localIp = datagram.local.toIPv4Address();
    frame.localPort = datagram.localPort;
    frame.addressedIp = frame.localIp;
    frame.bytes = datagram.data;
    TrafficRecorder::global().record(std::move(frame));
}
