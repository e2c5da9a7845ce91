// SPDX-License-Identifier: Apache-2.0
#include "tests/support/recordedframes.h"

namespace RecordedFrames {

// Builds ready-made traffic frames, so that a test states just the direction, the payload and,
// where it matters, the event. The endpoints are fixed, which lets a test compare addresses and
// ports literally. A field not assigned here keeps the default TrafficFrame gives it.
TrafficFrame serial(TrafficFrame::Direction direction, const QByteArray &bytes, const QByteArray &request,
                    TrafficFrame::Event event)
{
    TrafficFrame frame;
    frame.transport = TrafficFrame::Transport::Serial;
    frame.direction = direction;
    frame.portName = QStringLiteral("/dev/ttyUSB0");
    frame.bytes = bytes;
    frame.request = request;
    frame.event = event;
    return frame;
}

TrafficFrame udp(TrafficFrame::Direction direction, const QByteArray &bytes, TrafficFrame::Event event)
{
    TrafficFrame frame;
    frame.transport = TrafficFrame::Transport::Udp;
    frame.direction = direction;
    frame.localIp = 0x0A090001;
    frame.localPort = 52445;
    frame.peerIp = direction == TrafficFrame::Direction::Sent ? 0xFFFFFFFF : 0x0A090002;
    frame.peerPort = 52685;
    frame.bytes = bytes;
    frame.event = event;
    return frame;
}

} // namespace RecordedFrames
