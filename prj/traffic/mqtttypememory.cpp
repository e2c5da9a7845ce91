// SPDX-License-Identifier: Apache-2.0
#include "prj/traffic/mqtttypememory.h"

#include "prj/traffic/trafficdecoder.h"

TrafficRow MqttTypeMemory::decode(const TrafficFrame &frame)
{
    const QString key = keyOf(frame);
    const int before = types.value(key, TrafficDecoder::unknownMqttType);
    int after = before;
    const TrafficRow row = TrafficDecoder::decode(frame, before, &after);
    store(key, after);
    return row;
}

int MqttTypeMemory::note(const TrafficFrame &frame)
{
    const int before = types.value(keyOf(frame), TrafficDecoder::unknownMqttType);
    decode(frame);
    return before;
}

void MqttTypeMemory::clear()
{
    types.clear();
    noted.clear();
}

int MqttTypeMemory::size() const
{
    return types.size();
}

QString MqttTypeMemory::keyOf(const TrafficFrame &frame)
{
    const QString module = TrafficDecoder::moduleOf(frame);
    if (module.isEmpty())
        return {};
    // Ids are 24 hex digits, so they cannot meet a port name and address.
    if (frame.transport == TrafficFrame::Transport::Udp)
        return module;
    return frame.portName + QLatin1Char('#') + module;
}

void MqttTypeMemory::store(const QString &key, int type)
{
    if (key.isEmpty())
        return;
    const auto known = types.find(key);
    if (known != types.end()) {
        *known = type;
        return;
    }
    if (type == TrafficDecoder::unknownMqttType)
        return;
    types.insert(key, type);
    noted.push_back(key);
    while (int(noted.size()) > maxModules) {
        types.remove(noted.front());
        noted.pop_front();
    }
}
