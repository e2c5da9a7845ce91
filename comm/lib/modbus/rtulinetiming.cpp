// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/rtulinetiming.h"

namespace {
// Address, function code and CRC around every PDU.
const int frameOverhead = 4;
const int modbusCharBits = 11;
const int fastLineBaud = 19200;
// The fixed value applies only above 19200: at exactly 19200 the 3.5 characters are still computed
// and give 2006 us.
const qint64 fastLineSilentUs = 1750;

bool isBitType(QModbusDataUnit::RegisterType type)
{
    return type == QModbusDataUnit::Coils || type == QModbusDataUnit::DiscreteInputs;
}

// Bits are packed eight to a byte with the last byte padded, so 10 coils take 2 bytes, while 10
// registers take 20.
int dataBytes(const QModbusDataUnit &unit)
{
    const int count = int(unit.valueCount());
    return isBitType(unit.registerType()) ? (count + 7) / 8 : 2 * count;
}
} // namespace

// A rate of zero or less falls back to 9600, which keeps the divisions by baud below from dividing
// by zero.
RtuLineTiming::RtuLineTiming(int lineBaud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits)
    : baud(lineBaud > 0 ? lineBaud : 9600)
{
    const int parityBits = parity == QSerialPort::NoParity ? 0 : 1;
    const int stop = stopBits == QSerialPort::OneStop ? 1 : 2;
    // Even parity with one stop bit gives 11; no parity with one stop bit gives 10 and is raised
    // to 11; parity with two stop bits gives 12.
    bits = qMax(modbusCharBits, 1 + 8 + parityBits + stop);
}

int RtuLineTiming::charBits() const
{
    return bits;
}

qint64 RtuLineTiming::charsUs(int chars) const
{
    // Adding baud - 1 rounds up, so a wait is never shorter than the wire time: 8 characters of 11
    // bits at 9600 bit/s take 9167 us. The product is formed in 64 bits because it soon outgrows
    // an int.
    return (qint64(chars) * bits * 1000000 + baud - 1) / baud;
}

qint64 RtuLineTiming::silentIntervalUs() const
{
    if (baud > fastLineBaud)
        return fastLineSilentUs;
    // 35 times 100000 stands for 3.5 times 1000000, which keeps the sum in integers: 4011 us at
    // 9600 bit/s with 11 bits.
    return (qint64(35) * bits * 100000 + baud - 1) / baud;
}

qint64 RtuLineTiming::transactionUs(int requestBytes, int replyBytes) const
{
    return charsUs(requestBytes + replyBytes) + 2 * silentIntervalUs();
}

int RtuLineTiming::responseTimeoutMs(int rw, const QModbusDataUnit &unit, int marginMs) const
{
    const qint64 us = transactionUs(requestBytes(rw, unit), longestReplyBytes(rw, unit));
    return int((us + 999) / 1000) + marginMs;
}

qint64 RtuLineTiming::firstByteTimeoutUs(int rw, const QModbusDataUnit &unit, int turnaroundMs) const
{
    // A register read at 9600 bit/s with 11-bit characters and 10 ms of turnaround gets 9167 +
    // 4011 + 10000 = 23178 us.
    return charsUs(requestBytes(rw, unit)) + silentIntervalUs() + qint64(turnaroundMs) * 1000;
}

int RtuLineTiming::firstByteTimeoutMs(int rw, const QModbusDataUnit &unit, int turnaroundMs) const
{
    return int((firstByteTimeoutUs(rw, unit, turnaroundMs) + 999) / 1000);
}

qint64 RtuLineTiming::wholeReplyUs(int rw, const QModbusDataUnit &unit) const
{
    return charsUs(longestReplyBytes(rw, unit)) + silentIntervalUs();
}

int RtuLineTiming::requestBytes(int rw, const QModbusDataUnit &unit)
{
    // A read names start and count; a write adds a byte count and the data.
    if (rw == 1)
        return frameOverhead + 4;
    return frameOverhead + 5 + dataBytes(unit);
}

// An exception reply has 5 bytes, fewer than a one-coil read's 6 or a write echo's 8, so it needs
// no case of its own.
int RtuLineTiming::longestReplyBytes(int rw, const QModbusDataUnit &unit)
{
    // A read answers with a byte count and the data; a write echoes start and count.
    if (rw == 1)
        return frameOverhead + 1 + dataBytes(unit);
    return frameOverhead + 4;
}
