// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/rtuline.h"

#include "comm/lib/modbus/modbusword.h"
#include "comm/traffic/rtuframe.h"
#include "confdevlog.h"
#include "platform/serialline.h"

#include <QModbusPdu>
#include <QSerialPort>
#include <QThread>

namespace {
const char *const TAG = "rtuLine";
// Address, function code, byte count and CRC around a read answer's data; an exception and a write's
// echo have fixed lengths.
constexpr int readAnswerOverhead = 5;
constexpr int exceptionLength = 5;
constexpr int writeEchoLength = 8;
// The shortest frame: address, function code and CRC. A run of that many bytes at the line's pace is a frame
// under way, not noise.
constexpr int shortestFrame = 4;
// How early a deadline's timer is set, and how much of the wait after it is spun rather than slept.
constexpr int timerLateMs = 1;
constexpr qint64 spinUs = 100;

// The bytes of data a read of holding registers unit is answered with.
int readDataBytes(const QModbusDataUnit &unit)
{
    return 2 * int(unit.valueCount());
}
} // namespace

RtuLine::RtuLine(QObject *parent)
    : QObject(parent)
    , serial(new QSerialPort(this))
{
    qRegisterMetaType<RtuLine::Ending>();
    clock.start();
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &RtuLine::timerFired);
    connect(serial, &QSerialPort::readyRead, this, &RtuLine::bytesArrived);
    connect(serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError && error != QSerialPort::WriteError)
            return;
        // Closed from the event loop, not inside the port's own notification.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!serial->isOpen())
                    return;
                const QString why = serial->errorString();
                CDLOG_WARN(TAG) << "line lost:" << serial->portName() << why;
                close();
                emit lineLost(why);
            },
            Qt::QueuedConnection);
    });
}

RtuLine::~RtuLine() = default;

bool RtuLine::open(const LineSettings &line)
{
    close();
    current = line;
    serial->setPortName(line.portName);
    serial->setBaudRate(line.baud);
    serial->setParity(line.parity);
    serial->setStopBits(line.stopBits);
    serial->setDataBits(QSerialPort::Data8);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    retime();
    if (!serial->open(QIODevice::ReadWrite)) {
        CDLOG_WARN(TAG) << "cannot open" << line.portName << serial->errorString();
        return false;
    }
    lastByteUs = -1;
    CDLOG_INFO(TAG) << "open" << line.portName << line.text();
    return true;
}

void RtuLine::close()
{
    abandon();
    if (serial->isOpen())
        serial->close();
}

bool RtuLine::isOpen() const
{
    return serial->isOpen();
}

QString RtuLine::errorString() const
{
    return serial->errorString();
}

void RtuLine::setBaud(int baud)
{
    current.baud = baud;
    serial->setBaudRate(baud);
    retime();
}

void RtuLine::setParity(QSerialPort::Parity parity)
{
    current.parity = parity;
    serial->setParity(parity);
    retime();
}

void RtuLine::setStopBits(QSerialPort::StopBits stopBits)
{
    current.stopBits = stopBits;
    serial->setStopBits(stopBits);
    retime();
}

LineSettings RtuLine::settings() const
{
    return current;
}

void RtuLine::retime()
{
    lineTiming = RtuLineTiming(current.baud, current.parity, current.stopBits);
}

void RtuLine::setTurnaroundMs(int ms)
{
    turnaround = ms;
}

int RtuLine::turnaroundMs() const
{
    return turnaround;
}

void RtuLine::setWholeAnswerLate(bool late)
{
    wholeAnswerLate = late;
}

qint64 RtuLine::firstByteTimeoutUs(int rw, const QModbusDataUnit &unit) const
{
    return lineTiming.firstByteTimeoutUs(rw, unit, turnaround)
        + (wholeAnswerLate ? lineTiming.wholeReplyUs(rw, unit) : 0);
}

const RtuLineTiming &RtuLine::timing() const
{
    return lineTiming;
}

qint64 RtuLine::noiseBytes() const
{
    return noise;
}

bool RtuLine::frameUnderWay() const
{
    return runBytes >= shortestFrame && lastByteUs >= 0 && nowUs() - lastByteUs < lineTiming.silentIntervalUs();
}

int RtuLine::longestWaitMs(int rw, const QModbusDataUnit &unit) const
{
    const qint64 us = firstByteTimeoutUs(rw, unit) + lineTiming.wholeReplyUs(rw, unit) + qint64(turnaround) * 1000
        + lineTiming.silentIntervalUs();
    return int((us + 999) / 1000);
}

qint64 RtuLine::nowUs() const
{
    return clock.nsecsElapsed() / 1000;
}

bool RtuLine::send(int rw, uchar address, const QModbusDataUnit &unit)
{
    // Holding registers only, as the port asks for nothing else.
    const QByteArray pdu =
        unit.registerType() == QModbusDataUnit::HoldingRegisters ? RtuFrame::requestPdu(rw, unit) : QByteArray();
    if (!serial->isOpen() || state != State::Idle || pdu.isEmpty())
        return false;
    reqFrame = RtuFrame::frame(address, pdu);
    reqRw = rw;
    reqAddress = address;
    reqUnit = unit;
    // Whatever came before belongs to no request of this one's. Bytes still in the driver are never flushed or
    // read behind the port's back, which would leave its read notification nothing to read (taken for a line
    // gone away): they come in after the request and are no answer to it.
    noise += serial->readAll().size();
    const int pending = SerialLine::pendingBytes(serial->handle());
    if (pending > 0)
        noteBytes(pending);
    // Into another's frame the request would be lost: it waits for the silence that ends that one.
    sendByUs = nowUs() + lineTiming.wholeReplyUs(rw, unit);
    state = State::WaitingForSilence;
    if (transmit())
        return true;
    state = State::Idle;
    return false;
}

void RtuLine::noteBytes(int count)
{
    const qint64 now = nowUs();
    // Bytes of one frame follow each other within 1.5 characters; noise comes a byte here and there.
    if (lastByteUs < 0 || now - lastByteUs > lineTiming.charsUs(2))
        runBytes = 0;
    runBytes += count;
    lastByteUs = now;
}

bool RtuLine::transmit()
{
    const qint64 now = nowUs();
    // Only a frame under way holds the request back: single bytes of noise never do.
    const qint64 silentFrom =
        runBytes < shortestFrame || lastByteUs < 0 ? now : lastByteUs + lineTiming.silentIntervalUs();
    if (now < silentFrom && now < sendByUs) {
        armFor(qMin(silentFrom, sendByUs));
        return true;
    }
    // The wire time counts from the moment the frame is handed to the driver.
    const qint64 sentUs = nowUs();
    if (serial->write(reqFrame) != reqFrame.size())
        return false;
    serial->flush();
    received.clear();
    arrivals.clear();
    searchedTo = 0;
    answerLength = 0;
    state = State::FirstByte;
    firstByteDeadlineUs = sentUs + firstByteTimeoutUs(reqRw, reqUnit);
    armFor(firstByteDeadlineUs);
    return true;
}

void RtuLine::abandon()
{
    timer.stop();
    lettingIn = false;
    state = State::Idle;
    received.clear();
    arrivals.clear();
}

void RtuLine::armFor(qint64 deadline)
{
    lettingIn = false;
    deadlineUs = deadline;
    timer.start(timerMsBefore(deadline));
}

int RtuLine::timerMsBefore(qint64 deadline) const
{
    // The event loop wakes a timer up to a millisecond late; it is set that much early, and the rest waited out
    // when it fires.
    return int(qMax<qint64>(0, (deadline - nowUs()) / 1000 - timerLateMs));
}

void RtuLine::waitUntil(qint64 deadline) const
{
    const qint64 left = deadline - nowUs();
    // A sleep ends some tens of microseconds late; the last of them is spun.
    if (left > spinUs)
        QThread::usleep(static_cast<unsigned long>(left - spinUs));
    while (nowUs() < deadline) { }
}

void RtuLine::bytesArrived()
{
    const QByteArray bytes = serial->readAll();
    if (bytes.isEmpty())
        return;
    noteBytes(bytes.size());
    const qint64 now = lastByteUs;
    if (state == State::Idle || state == State::WaitingForSilence) {
        noise += bytes.size();
        if (state == State::Idle)
            emit strayBytes();
        return;
    }
    // Let in after the deadline, they had reached the port by it.
    arrivals.append({ received.size(), lettingIn ? qMin(now, deadlineUs) : now });
    received += bytes;
    // After a whole answer: noise, which the silence before the next request outlasts.
    if (state != State::Trailing)
        examine();
}

RtuLine::Fit RtuLine::fitAt(int at, int *length) const
{
    const int n = received.size() - at;
    if (quint8(received.at(at)) != reqAddress)
        return Fit::No;
    if (n < 2)
        return Fit::Partly;
    const quint8 function = quint8(reqFrame.at(1));
    const quint8 got = quint8(received.at(at + 1));
    if (got == (function | QModbusPdu::ExceptionByte)) {
        *length = exceptionLength;
    } else if (got != function) {
        return Fit::No;
    } else if (reqRw == 1) {
        if (n < 3)
            return Fit::Partly;
        if (quint8(received.at(at + 2)) != readDataBytes(reqUnit))
            return Fit::No;
        *length = readAnswerOverhead + readDataBytes(reqUnit);
    } else {
        *length = writeEchoLength;
    }
    if (n < *length)
        return Fit::Partly;
    const QByteArray frame = received.mid(at, *length);
    // A write's echo repeats the request's start and count (or a single coil's value).
    const bool echoFits = got != function || reqRw == 1 || frame.mid(2, 4) == reqFrame.mid(2, 4);
    return RtuFrame::crcMatches(frame) && echoFits ? Fit::Whole : Fit::No;
}

void RtuLine::examine()
{
    // An answer that begins after the first-byte time-out is no answer: noise or another's late one.
    int piece = 0;
    for (; searchedTo < received.size(); ++searchedTo) {
        while (piece + 1 < arrivals.size() && arrivals.at(piece + 1).first <= searchedTo)
            ++piece;
        if (arrivals.at(piece).second > firstByteDeadlineUs + 1000 * timerLateMs)
            break;
        int length = 0;
        const Fit fit = fitAt(searchedTo, &length);
        if (fit == Fit::No)
            continue;
        if (fit == Fit::Whole) {
            answerLength = length;
            state = State::Trailing;
            armFor(nowUs() + lineTiming.silentIntervalUs());
            return;
        }
        // Begun: its whole length and the turnaround from its first byte (a USB adapter may hand it over in
        // pieces).
        if (state != State::Receiving) {
            state = State::Receiving;
            armFor(arrivals.at(piece).second + lineTiming.wholeReplyUs(reqRw, reqUnit) + qint64(turnaround) * 1000);
        }
        return;
    }
    // Nothing that can be the answer (what looked like its beginning was noise): the first byte is still
    // awaited, until its time-out and no longer.
    if (state == State::Receiving) {
        state = State::FirstByte;
        if (nowUs() >= firstByteDeadlineUs)
            finish(Outcome::Silent);
        else
            armFor(firstByteDeadlineUs);
    }
}

void RtuLine::timerFired()
{
    if (deadlineUs - nowUs() >= 1000 * (timerLateMs + 1)) {
        timer.start(timerMsBefore(deadlineUs));
        return;
    }
    waitUntil(deadlineUs);
    // Bytes that reached the port by the deadline count, also while their notification is still to come: they
    // are let in through it first.
    if (!lettingIn && SerialLine::pendingBytes(serial->handle()) > 0) {
        lettingIn = true;
        timer.start(0);
        return;
    }
    lettingIn = false;
    switch (state) {
    case State::WaitingForSilence:
        // Not sent: ended as a request nobody answered; a line that failed says so by its own signal.
        if (!transmit())
            finish(Outcome::Silent);
        return;
    case State::FirstByte:
        finish(Outcome::Silent);
        return;
    case State::Receiving:
        finish(Outcome::Garbled);
        return;
    case State::Trailing:
        finish(Outcome::Answered);
        return;
    case State::Idle:
        return;
    }
}

void RtuLine::finish(Outcome outcome)
{
    timer.stop();
    Ending ending;
    ending.outcome = outcome;
    if (outcome == Outcome::Answered) {
        ending.bytes = received.mid(searchedTo, answerLength);
        ending.noise = received.size() - answerLength;
        if (quint8(ending.bytes.at(1)) & QModbusPdu::ExceptionByte) {
            ending.exceptionCode = quint8(ending.bytes.at(2));
        } else if (reqRw == 1) {
            for (int i = 0; i < int(reqUnit.valueCount()); ++i)
                ending.values.append(ModbusWord::at(ending.bytes, 3 + 2 * i));
        }
    } else {
        ending.bytes = received;
        ending.noise = received.size();
    }
    noise += ending.noise;
    state = State::Idle;
    received.clear();
    arrivals.clear();
    emit ended(ending);
}
