// SPDX-License-Identifier: Apache-2.0
#ifndef RTULINETIMING_H
#define RTULINETIMING_H

#include <QModbusDataUnit>
#include <QSerialPort>
#include <QtGlobal>

// How long Modbus RTU frames take on a serial line at its settings, so that waiting for an answer fits
// the line's rate rather than a fixed time.
class RtuLineTiming
{
public:
    explicit RtuLineTiming(int baud = 9600, QSerialPort::Parity parity = QSerialPort::NoParity,
                           QSerialPort::StopBits stopBits = QSerialPort::OneStop);

    // Start bit, 8 data bits, parity and stop bits; never fewer than the 11 that Modbus RTU counts for
    // every character, since a line without parity bit may still be paced with two stop bits.
    int charBits() const;
    qint64 charsUs(int chars) const;
    // The silent interval that ends a frame: 3.5 characters, a fixed 1.75 ms above 19200 bit/s.
    qint64 silentIntervalUs() const;
    // One transaction on the wire: the request, the reply and the silent interval after each.
    qint64 transactionUs(int requestBytes, int replyBytes) const;
    // Time to wait for the answer to one request: its transaction with the longest reply it can get,
    // rounded up to whole milliseconds, plus marginMs for the module's own turnaround.
    int responseTimeoutMs(int rw, const QModbusDataUnit &unit, int marginMs) const;

    // Allowance between the silence that ends a request and the first byte of the answer reaching the PC:
    // the module's firmware preparing its answer and, on the PC, the scheduling of the reading thread and a
    // USB adapter's polling in 1 ms frames. 10 ms covers a few milliseconds of each on a busy desktop and
    // keeps a silent address at 9600 bit/s near 23 ms, against the 29 ms a gateway vendor measured for its
    // own scanner. An adapter that holds received bytes longer (a 16 ms latency timer) needs a larger one.
    static constexpr int defaultTurnaroundMs = 10;
    // Time from the moment a request starts to leave until the first byte of any answer must have arrived:
    // the request on the wire, the silent interval that ends it and the turnaround. An address that no module
    // holds is known to be silent once it has passed, however long the answer would have been.
    qint64 firstByteTimeoutUs(int rw, const QModbusDataUnit &unit, int turnaroundMs = defaultTurnaroundMs) const;
    // The same, rounded up to whole milliseconds for a timer.
    int firstByteTimeoutMs(int rw, const QModbusDataUnit &unit, int turnaroundMs = defaultTurnaroundMs) const;
    // Time an answer takes from its first byte to the silence that ends it, at its longest length: the wait
    // for the rest of an answer that has started.
    qint64 wholeReplyUs(int rw, const QModbusDataUnit &unit) const;

    // Bytes of the RTU frame (address, PDU, CRC) that asks for unit: rw 1 read, 0 write.
    static int requestBytes(int rw, const QModbusDataUnit &unit);
    // Bytes of the longest reply that request can get: the data of a read, the echo of a write.
    static int longestReplyBytes(int rw, const QModbusDataUnit &unit);

private:
    int baud;
    int bits;
};

#endif // RTULINETIMING_H
