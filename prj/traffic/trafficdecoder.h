// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICDECODER_H
#define TRAFFICDECODER_H

#include "comm/traffic/trafficframe.h"
#include "prj/traffic/trafficrow.h"

#include <QPair>
#include <QString>
#include <QVector>

// Decodes a recorded frame, serial (Modbus RTU, the ASCII-to-RTU command) or Ethernet, into what it
// means: module, function, start register and count, result. Every register that carries the MQTT
// password or the device secret is masked, in the bytes and so in every field shown, in requests and
// answers alike; a frame whose layout cannot be followed has everything masked that could hold one.
// Pure functions.
class TrafficDecoder
{
public:
    static constexpr char maskByte = '*';
    // Blocks of one datagram listed at most; the bytes of the others are masked all the same.
    static constexpr int maxBlocks = 16;

    static TrafficRow decode(const TrafficFrame &frame);
    // decode(frame).module, without decoding the rest.
    static QString moduleOf(const TrafficFrame &frame);
    // The registers (first, count) of the MQTT blocks that carry the password and the device secret.
    static QVector<QPair<int, int>> secretRegisters();
};

#endif // TRAFFICDECODER_H
