// SPDX-License-Identifier: Apache-2.0
#ifndef RTULINE_H
#define RTULINE_H

#include "comm/lib/modbus/linesettings.h"
#include "comm/lib/modbus/rtulinetiming.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QModbusDataUnit>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QVector>

class QSerialPort;

// A Modbus RTU master's serial line that asks one request at a time and times its answer to the microsecond.
// A request ends as silent when no answer has begun within its first-byte time-out (RtuLineTiming::
// firstByteTimeoutUs: its own wire time, 3.5 characters and the module's turnaround: the connection's margin
// and the answer's whole length, or a few milliseconds for a scan of addresses that mostly stay silent), and
// an answer that has begun is
// read to its end, at most its whole reply's time and the turnaround more. An answer counts only when it is
// whole, its CRC right, it comes from the address asked and fits the request (a read's byte count, a write's
// echo). While a frame is under way on the line (bytes following each other at the line's pace) a request
// leaves only once the line has been silent for 3.5 characters after it, as RTU separates frames, so that it
// is never sent into another's answer (for at most the longest answer's time); single bytes of noise never
// hold it back.
//
// A line carries noise and other masters' traffic. Bytes waiting when a request goes out, arriving between
// requests, before an answer or after it, and runs that begin no answer (another address, another function,
// a wrong CRC) are noise: dropped and counted (noiseBytes), never taken for a lost line or for an answer. An
// answer is looked for at every byte that could begin it, so noise just in front of it does not hide it.
// Noise never lengthens the wait: the first-byte time-out runs from the request whatever arrives, and an
// answer that begins after it is no answer.
//
// Qt's RTU client cannot be used for this: it takes the first bytes after its request for the answer, so that
// noise in front of an answer loses it, waits a fixed time for every answer and pauses before every request.
class RtuLine : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Answered, // the module's whole answer: values, or its exception code
        Silent, // no answer begun in time (noise may have come)
        Garbled, // an answer begun and cut off, or not whole by the time the longest one would have ended
    };

    struct Ending
    {
        Outcome outcome = Outcome::Silent;
        // A read answered: its registers.
        QVector<quint16> values;
        // The module refused the request with this Modbus exception code; 0 otherwise.
        quint8 exceptionCode = 0;
        // The answer's frame; what arrived for the request as it came when there was none.
        QByteArray bytes;
        // Bytes of noise that arrived for the request.
        int noise = 0;
    };

    explicit RtuLine(QObject *parent = nullptr);
    ~RtuLine() override;

    // Opens line.portName at its rate, parity and stop bits, 8 data bits; false when it cannot be opened
    // (errorString says why).
    bool open(const LineSettings &line);
    void close();
    bool isOpen() const;
    QString errorString() const;
    // The rate, parity and stop bits, changed on the open line at once.
    void setBaud(int baud);
    void setParity(QSerialPort::Parity parity);
    void setStopBits(QSerialPort::StopBits stopBits);
    LineSettings settings() const;
    // The module's turnaround allowed before the first byte of its answer (defaultTurnaroundMs unless set).
    void setTurnaroundMs(int ms);
    int turnaroundMs() const;
    // Whether an answer may also begin as late as its whole length after the turnaround, as from a module or
    // a converter that hands an answer over only once it is whole (off unless set): the first-byte time-out
    // is then the whole transaction's.
    void setWholeAnswerLate(bool late);

    // Sends the read (rw 1) or write (rw 0) of the holding registers of unit to address; ended() follows once.
    // False, with nothing sent, while an answer is awaited, when the line is closed or for what cannot be asked.
    bool send(int rw, uchar address, const QModbusDataUnit &unit);
    // Stops waiting for the answer to the request sent last; no ended() follows for it.
    void abandon();
    // The longest one request can take to end once it has left: its first-byte time-out, its whole reply and
    // the turnaround, and the silence after the answer.
    int longestWaitMs(int rw, const QModbusDataUnit &unit) const;
    const RtuLineTiming &timing() const;
    // Bytes of noise dropped since the line was made, over all its openings.
    qint64 noiseBytes() const;
    // Whether the bytes come in now at the line's pace, as a frame does: a run of at least a frame's shortest
    // length. Single bytes of noise are none.
    bool frameUnderWay() const;

signals:
    void ended(const RtuLine::Ending &ending);
    // Bytes arrived while no answer was awaited; they are dropped and counted as noise.
    void strayBytes();
    // The line failed (its adapter gone): what was awaited ended with nothing, and the line is closed. error
    // is the system's word for it.
    void lineLost(const QString &error);

private:
    enum class State { Idle, WaitingForSilence, FirstByte, Receiving, Trailing };
    // How the bytes from an offset fit the answer awaited.
    enum class Fit { No, Partly, Whole };

    void bytesArrived();
    void timerFired();
    // Puts the request's frame on the line once it has been silent long enough (at once, or from the timer);
    // false when the port did not take it.
    bool transmit();
    // *length: the answer's, once its first bytes tell it.
    Fit fitAt(int at, int *length) const;
    // Looks for the answer in what has arrived: one whole moves on to the silence after it, one begun waits
    // for its end, none waits on for the first byte.
    void examine();
    void finish(Outcome outcome);
    void armFor(qint64 deadlineUs);
    int timerMsBefore(qint64 deadline) const;
    // Blocks until deadline: at most a millisecond or two after the timer, to be on time to the microsecond.
    void waitUntil(qint64 deadline) const;
    qint64 nowUs() const;
    void retime();
    // count bytes came in now.
    void noteBytes(int count);
    qint64 firstByteTimeoutUs(int rw, const QModbusDataUnit &unit) const;

    QSerialPort *serial;
    LineSettings current;
    int turnaround = RtuLineTiming::defaultTurnaroundMs;
    bool wholeAnswerLate = false;
    RtuLineTiming lineTiming;
    QElapsedTimer clock;
    QTimer timer;
    State state = State::Idle;
    qint64 deadlineUs = 0;
    // The deadline has passed with bytes still on their way in through the port's notification.
    bool lettingIn = false;
    // The request awaiting its answer, and its frame.
    int reqRw = 1;
    uchar reqAddress = 0;
    QModbusDataUnit reqUnit;
    QByteArray reqFrame;
    // When the last byte came in, how many came at the line's pace up to it, and when a request waiting for
    // silence goes out whatever the line does.
    qint64 lastByteUs = -1;
    int runBytes = 0;
    qint64 sendByUs = 0;
    QByteArray received;
    // When each piece of received arrived: its offset and the time.
    QVector<QPair<int, qint64>> arrivals;
    // The first-byte time-out of the request under way.
    qint64 firstByteDeadlineUs = 0;
    // Offsets below this fit no answer however many bytes follow; the answer begun, or whole, is at it.
    int searchedTo = 0;
    int answerLength = 0;
    qint64 noise = 0;
};

Q_DECLARE_METATYPE(RtuLine::Ending)

#endif // RTULINE_H
