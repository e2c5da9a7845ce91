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
//
// Which registers those are depends on the module's MQTT server type, which only the MQTT block 1 says;
// it is read or written just before the string blocks in the same operation. A caller that decodes the
// frames in order passes the type the earlier frames showed (MqttTypeMemory); with the type unknown both
// halves that may hold a secret are masked. Pure functions.
class TrafficDecoder
{
public:
    static constexpr char maskByte = '*';
    // Blocks of one datagram listed at most; the bytes of the others are masked all the same.
    static constexpr int maxBlocks = 16;
    static constexpr int unknownMqttType = -1;

    // mqttType: the server type of the frame's module as known before this frame. *mqttTypeAfter, when
    // given, gets what is known after it: the type a block 1 in the frame says, unknownMqttType after a
    // request to read block 1 (its answer tells), else mqttType. A late answer is masked as of an
    // unknown type and changes nothing.
    static TrafficRow decode(const TrafficFrame &frame, int mqttType = unknownMqttType, int *mqttTypeAfter = nullptr);
    // decode(frame).module, without decoding the rest.
    static QString moduleOf(const TrafficFrame &frame);
    // The registers (first, count) of the MQTT blocks that carry the password (server type 0) or the
    // device secret (type 1); both for any other type.
    static QVector<QPair<int, int>> secretRegisters(int mqttType = unknownMqttType);
};

#endif // TRAFFICDECODER_H
