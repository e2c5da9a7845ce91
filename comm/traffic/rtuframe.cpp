// SPDX-License-Identifier: Apache-2.0
#include "comm/traffic/rtuframe.h"

#include "comm/lib/modbus/modbusword.h"

#include <QDataStream>
#include <QModbusDataUnit>
#include <QModbusPdu>

// Builds and checks Modbus RTU frames without keeping any state. A request unit becomes a PDU in
// requestPdu, and a QModbusPdu becomes bytes in pduBytes; frame then puts the address before such
// bytes and the CRC after them. crc16 serves both directions, since crcMatches recomputes it over
// a frame's body. It starts from 0xFFFF, so that is also its result for zero bytes.
quint16 RtuFrame::crc16(const char *data, int size)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray RtuFrame::frame(quint8 address, const QByteArray &pdu)
{
    QByteArray bytes;
    bytes.reserve(pdu.size() + 3);
    bytes.append(char(address));
    bytes.append(pdu);
    // The CRC covers the address as well as the PDU, so it is taken only after both are in place.
    const quint16 crc = crc16(bytes.constData(), bytes.size());
    bytes.append(char(crc & 0xFF));
    bytes.append(char(crc >> 8));
    return bytes;
}

bool RtuFrame::crcMatches(const QByteArray &frame)
{
    // Two CRC bytes need at least one byte before them. Without this test the two bytes FF FF
    // would pass, as the CRC of nothing is 0xFFFF.
    if (frame.size() < 3)
        return false;
    const int body = frame.size() - 2;
    const quint16 sent = quint16(quint8(frame.at(body)) | quint8(frame.at(body + 1)) << 8);
    return crc16(frame.constData(), body) == sent;
}

QByteArray RtuFrame::requestPdu(int rw, const QModbusDataUnit &unit)
{
    const quint16 start = quint16(unit.startAddress());
    const quint16 count = quint16(unit.valueCount());
    QByteArray pdu;
    if (rw == 1) {
        switch (unit.registerType()) {
        case QModbusDataUnit::Coils:
            pdu.append(char(QModbusPdu::ReadCoils));
            break;
        case QModbusDataUnit::DiscreteInputs:
            pdu.append(char(QModbusPdu::ReadDiscreteInputs));
            break;
        case QModbusDataUnit::InputRegisters:
            pdu.append(char(QModbusPdu::ReadInputRegisters));
            break;
        case QModbusDataUnit::HoldingRegisters:
            pdu.append(char(QModbusPdu::ReadHoldingRegisters));
            break;
        default:
            return {};
        }
        ModbusWord::append(&pdu, start);
        ModbusWord::append(&pdu, count);
        return pdu;
    }
    if (unit.registerType() == QModbusDataUnit::HoldingRegisters) {
        pdu.append(char(QModbusPdu::WriteMultipleRegisters));
        ModbusWord::append(&pdu, start);
        ModbusWord::append(&pdu, count);
        pdu.append(char(2 * count));
        for (quint16 i = 0; i < count; ++i)
            ModbusWord::append(&pdu, unit.value(i));
        return pdu;
    }
    // Discrete inputs and input registers are read-only in Modbus, so a write to them gets an
    // empty PDU.
    if (unit.registerType() != QModbusDataUnit::Coils)
        return {};
    // Qt's client writes one coil as function 5, several as function 15 with the bits packed low first.
    if (count == 1) {
        pdu.append(char(QModbusPdu::WriteSingleCoil));
        ModbusWord::append(&pdu, start);
        ModbusWord::append(&pdu, unit.value(0) ? 0xFF00 : 0x0000);
        return pdu;
    }
    pdu.append(char(QModbusPdu::WriteMultipleCoils));
    ModbusWord::append(&pdu, start);
    ModbusWord::append(&pdu, count);
    // Rounds up to whole bytes: 10 coils take (10 + 7) / 8 = 2 bytes, and coil 9 lands in bit 1 of
    // the second. Unused high bits stay zero.
    QByteArray bits((count + 7) / 8, '\0');
    for (quint16 i = 0; i < count; ++i) {
        if (unit.value(i))
            bits[i / 8] = char(quint8(bits.at(i / 8)) | (1 << (i % 8)));
    }
    pdu.append(char(bits.size()));
    pdu.append(bits);
    return pdu;
}

QByteArray RtuFrame::pduBytes(const QModbusPdu &pdu)
{
    // Qt keeps an exception's function code sign-extended in its enum; its stream operator writes the
    // one byte that was on the line.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << pdu;
    return bytes;
}
