// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICROW_H
#define TRAFFICROW_H

#include <QBitArray>
#include <QByteArray>
#include <QString>
#include <QVector>

// What one recorded frame means, as the traffic view and the trace show it, with every secret byte
// masked: the bytes themselves and every field decoded from them.
struct TrafficRow
{
    enum class Function : quint8 { None, Read, Write, Save, Restart, AsciiToRtu, Unknown };
    enum class Result : quint8 {
        None, // a request
        Ok,
        Exception,
        TimeOut,
        LateAnswerDropped,
        Invalid, // not a frame of this protocol, or one that fails its check
    };
    // One register request or answer; an Ethernet reply may carry several.
    struct Block
    {
        Function function = Function::None;
        int start = -1; // -1 where the frame does not say
        int count = -1;
        Result result = Result::None;
        int exceptionCode = -1;
    };

    // The module's 24-digit id (Ethernet) or its Modbus address (serial); empty where unknown.
    QString module;
    QVector<Block> blocks;
    // As on the wire, with each masked byte replaced by maskByte and its bit set in masked.
    QByteArray bytes;
    QBitArray masked;
};

#endif // TRAFFICROW_H
