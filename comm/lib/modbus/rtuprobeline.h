// SPDX-License-Identifier: Apache-2.0
#ifndef RTUPROBELINE_H
#define RTUPROBELINE_H

#include "comm/lib/modbus/linesettings.h"
#include "comm/lib/modbus/rtulinetiming.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QModbusDataUnit>
#include <QObject>
#include <QTimer>
#include <QVector>

class QSerialPort;

// A serial line that asks one Modbus RTU request at a time and times its answer to the microsecond, for a
// scan of addresses that mostly stay silent: a request ends as silent when no byte has arrived within its
// first-byte time-out (RtuLineTiming::firstByteTimeoutUs: its own wire time, 3.5 characters and the
// turnaround), and an answer that has started is read to its end, at most its whole reply's time and the
// turnaround more. A frame counts only when it is whole, its CRC right, it comes from the address asked
// and fits the request (a read's byte count, a write's echo), and the line stays silent for 3.5 characters
// after it, as RTU ends a frame. Holding registers only: function 3 to read, 16 to write.
//
// Qt's RTU client cannot be used for this: it waits a fixed time for every answer, cannot stop waiting
// early, and pauses before every request.
class RtuProbeLine : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Answered, // the module's whole answer: values, or its exception code
        Silent, // no byte in time
        Garbled, // something arrived that is not the answer, or an answer cut off
    };

    struct Ending
    {
        Outcome outcome = Outcome::Silent;
        // A read answered: its registers.
        QVector<quint16> values;
        // The module refused the request with this Modbus exception code; 0 otherwise.
        quint8 exceptionCode = 0;
        // What arrived for the request, as it came.
        QByteArray bytes;
    };

    explicit RtuProbeLine(QObject *parent = nullptr);
    ~RtuProbeLine() override;

    // Opens line.portName at its rate, parity and stop bits, 8 data bits; false when it cannot be opened.
    bool open(const LineSettings &line);
    void close();
    bool isOpen() const;

    // Sends the read (rw 1) or write (rw 0) of unit's holding registers to address; ended() follows once.
    // False, with nothing sent, while an answer is awaited, when the line is closed or for other registers.
    bool send(int rw, uchar address, const QModbusDataUnit &unit);
    // Stops waiting for the answer to the request sent last; no ended() follows for it.
    void abandon();
    // The longest one request can take to end: its first-byte time-out, its whole reply and the turnaround,
    // and the silence after the answer.
    int longestWaitMs(int rw, const QModbusDataUnit &unit) const;
    const RtuLineTiming &timing() const;

signals:
    void ended(const RtuProbeLine::Ending &ending);
    // Bytes arrived while no answer was awaited; they are dropped.
    void strayBytes();
    // The line failed (its adapter gone): what was awaited ended with nothing, and the line is closed.
    void lineLost();

private:
    enum class State { Idle, FirstByte, Receiving, Trailing };

    void bytesArrived();
    void timerFired();
    // Whether the bytes so far can still become the answer; reaching its length moves on to the silence.
    void examine();
    void finish(Outcome outcome);
    void armFor(qint64 deadlineUs);
    int timerMsBefore(qint64 deadline) const;
    // Blocks until deadline: at most a millisecond or two after the timer, to be on time to the microsecond.
    void waitUntil(qint64 deadline) const;
    qint64 nowUs() const;

    QSerialPort *serial;
    RtuLineTiming lineTiming;
    QElapsedTimer clock;
    QTimer timer;
    State state = State::Idle;
    qint64 deadlineUs = 0;
    // The request awaiting its answer.
    int reqRw = 1;
    uchar reqAddress = 0;
    QModbusDataUnit reqUnit;
    QByteArray received;
    // Counts the requests sent, so that a deadline check that let bytes in knows whether its request is still on.
    quint64 sent = 0;
};

Q_DECLARE_METATYPE(RtuProbeLine::Ending)

#endif // RTUPROBELINE_H
