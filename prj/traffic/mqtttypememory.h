// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTTYPEMEMORY_H
#define MQTTTYPEMEMORY_H

#include "comm/traffic/trafficframe.h"
#include "prj/traffic/trafficrow.h"

#include <QHash>
#include <QString>

#include <deque>

// The MQTT server type of each module as the traffic last showed it, so that TrafficDecoder masks only
// the secret of that type (the password of a general broker, the device secret of the cloud platform)
// and shows the client id or device name beside it. Fed every frame in the order it was recorded; a
// reader that missed frames (the record overflowed, or it skipped some) clears it first, since a frame
// missed could have changed a type. Modules are told apart by their id, or by serial port and address.
// Bounded: beyond maxModules the module noted first is forgotten, and its frames are masked as of an
// unknown type until its block 1 comes by again.
class MqttTypeMemory
{
public:
    static constexpr int maxModules = 4096;

    // Decodes frame with its module's type as the frames before showed it, and notes what frame shows.
    TrafficRow decode(const TrafficFrame &frame);
    // The type (TrafficDecoder::decode's mqttType) that frame is to be decoded with, noting what it shows:
    // for a reader that decodes its frames later, in any order.
    int note(const TrafficFrame &frame);
    void clear();
    // Modules noted.
    int size() const;

private:
    static QString keyOf(const TrafficFrame &frame);
    void store(const QString &key, int type);

    QHash<QString, int> types;
    // The modules in the order they were first noted, for forgetting the oldest.
    std::deque<QString> noted;
};

#endif // MQTTTYPEMEMORY_H
