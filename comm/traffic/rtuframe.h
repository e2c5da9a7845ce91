// SPDX-License-Identifier: Apache-2.0
#ifndef RTUFRAME_H
#define RTUFRAME_H

#include <QByteArray>

class QModbusDataUnit;
class QModbusPdu;

// Modbus RTU frames as they travel on the line: module address, PDU (function code and data), CRC-16
// low byte first. Pure functions; the serial port hands its frames to Qt's client as PDUs, and the
// traffic record rebuilds the bytes that client puts on the line.
class RtuFrame
{
public:
    // CRC-16 of Modbus (polynomial 0xA001 reflected, start 0xFFFF).
    static quint16 crc16(const char *data, int size);
    // Address, PDU and CRC.
    static QByteArray frame(quint8 address, const QByteArray &pdu);
    // True when the last two bytes are the CRC of the others.
    static bool crcMatches(const QByteArray &frame);
    // The request PDU the serial port sends for a read (rw 1) or a write (rw 0) of unit: function 16
    // for holding registers, whatever their count; empty for what the port cannot send.
    static QByteArray requestPdu(int rw, const QModbusDataUnit &unit);
    // The PDU's function code byte (an exception's included) and data.
    static QByteArray pduBytes(const QModbusPdu &pdu);
};

#endif // RTUFRAME_H
