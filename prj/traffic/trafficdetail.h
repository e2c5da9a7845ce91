// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICDETAIL_H
#define TRAFFICDETAIL_H

#include "comm/traffic/trafficframe.h"
#include "prj/traffic/trafficdecoder.h"

#include <QString>
#include <QVector>

// A recorded frame taken apart field by field, as the traffic view's detail pane lists it: the datagram's
// header, module id, lengths and check (the RTU frame's address and CRC), each Modbus PDU's unit address,
// function code, start register, count and registers, and for a whole block of the register map its fields
// by their profile names ("uart.baud"). Everything is read from the bytes TrafficDecoder masked, so a
// secret shows nowhere: its registers and its field are only marked masked. A time-out lists the request
// that got no answer, a serial answer the request it answers. Pure functions.
class TrafficDetail
{
public:
    struct Field
    {
        enum class Kind : quint8 {
            Header, // "QV" or "JX"
            ModuleId,
            PduLength,
            Request, // a section: the request PDU of a request datagram
            ReplyBlock, // a section: one block of a reply datagram; value: its number from 1
            EchoLength,
            Echo, // a section: the request as the module echoes it
            AnswerLength,
            Answer, // a section: the answer PDU
            Unit, // the Modbus unit (module) address
            Function, // value: the code in hex, "0x03"
            Start,
            Block, // which block of the register map the registers are in: "uart", "mqtt 2/4", "command"
            Count,
            ByteCount,
            Registers, // a section of Register fields; value: how many
            Register, // name: its address ("0xA400") or its place ("#3") where the start is unknown
            Fields, // a section of BlockField fields; value: the block as Block names it
            BlockField, // name: the profile path ("mqtt.serverAddr"); value as a profile file writes it
            ExceptionCode,
            Check, // the datagram's frame check; good: it matches
            Crc, // the RTU frame's CRC; good: it matches
            Command, // the ASCII-to-RTU command as text
            Bytes, // bytes that follow no layout, in hex ("**" for a masked one)
            TimedOutRequest, // a section: the request a time-out ended
            AnsweredRequest, // a section: the request a serial answer belongs to
        };

        Kind kind = Kind::Bytes;
        int depth = 0;
        QString name;
        // Empty where masked.
        QString value;
        // The bytes of the frame the field spans; -1 for a section or a field decoded from several.
        int offset = -1;
        int length = 0;
        bool masked = false;
        bool good = true;
    };

    // mqttType: as for TrafficDecoder::decode, the module's MQTT server type known before the frame.
    static QVector<Field> decode(const TrafficFrame &frame, int mqttType = TrafficDecoder::unknownMqttType);
};

Q_DECLARE_TYPEINFO(TrafficDetail::Field, Q_MOVABLE_TYPE);

#endif // TRAFFICDETAIL_H
