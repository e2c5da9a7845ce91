// SPDX-License-Identifier: Apache-2.0
#ifndef RECORDEDFRAMES_H
#define RECORDEDFRAMES_H

#include "comm/traffic/trafficframe.h"

#include <QByteArray>

// Frames as the ports record them, for the traffic tests: a serial frame on /dev/ttyUSB0, and a datagram
// between the tool at 10.9.0.1:52445 and a module at 10.9.0.2:52685 (sent ones to the broadcast address).
namespace RecordedFrames {

TrafficFrame serial(TrafficFrame::Direction direction, const QByteArray &bytes, const QByteArray &request = {},
                    TrafficFrame::Event event = TrafficFrame::Event::Frame);
TrafficFrame udp(TrafficFrame::Direction direction, const QByteArray &bytes,
                 TrafficFrame::Event event = TrafficFrame::Event::Frame);

} // namespace RecordedFrames

#endif // RECORDEDFRAMES_H
