// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/rtuprobeline.h"

#include "comm/lib/modbus/modbusword.h"
#include "comm/traffic/rtuframe.h"
#include "confdevlog.h"

#include <QModbusPdu>
#include <QSerialPort>
#include <QThread>

namespace {
const char *const TAG = "rtuProbeLine";
// Address, function code, byte count and CRC around a read answer's data; an exception and a write's
// echo have fixed lengths.
constexpr int readAnswerOverhead = 5;
constexpr int exceptionLength = 5;
constexpr int writeEchoLength = 8;
// How early a deadline's timer is set, and how much of the wait after it is spun rather than slept.
constexpr int timerLateMs = 1;
constexpr qint64 spinUs = 100;

} // namespace

RtuProbeLine::RtuProbeLine(QObject *parent)
    : QObject(parent)
    , serial(new QSerialPort(this))
{
    qRegisterMetaType<RtuProbeLine::Ending>();
    clock.start();
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &RtuProbeLine::timerFired);
    connect(serial, &QSerialPort::readyRead, this, &RtuProbeLine::bytesArrived);
    connect(serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError && error != QSerialPort::WriteError)
            return;
        // Closed from the event loop, not inside the port's own notification.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!serial->isOpen())
                    return;
                CDLOG_WARN(TAG) << "line lost:" << serial->portName() << serial->errorString();
                close();
                emit lineLost();
            },
            Qt::QueuedConnection);
    });
}

RtuProbeLine::~RtuProbeLine() = default;

bool RtuProbeLine::open(const LineSettings &line)
{
    close();
    serial->setPortName(line.portName);
    serial->setBaudRate(line.baud);
    serial->setParity(line.parity);
    serial->setStopBits(line.stopBits);
    serial->setDataBits(QSerialPort::Data8);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    lineTiming = RtuLineTiming(line.baud, line.parity, line.stopBits);
    if (!serial->open(QIODevice::ReadWrite)) {
        CDLOG_WARN(TAG) << "cannot open" << line.portName << serial->errorString();
        return false;
    }
    CDLOG_INFO(TAG) << "open" << line.portName << line.text();
    return true;
}

void RtuProbeLine::close()
{
    abandon();
    if (serial->isOpen())
        serial->close();
}

bool RtuProbeLine::isOpen() const
{
    return serial->isOpen();
}

const RtuLineTiming &RtuProbeLine::timing() const
{
    return lineTiming;
}

int RtuProbeLine::longestWaitMs(int rw, const QModbusDataUnit &unit) const
{
    const qint64 us = lineTiming.firstByteTimeoutUs(rw, unit) + lineTiming.wholeReplyUs(rw, unit)
        + qint64(RtuLineTiming::defaultTurnaroundMs) * 1000 + lineTiming.silentIntervalUs();
    return int((us + 999) / 1000);
}

qint64 RtuProbeLine::nowUs() const
{
    return clock.nsecsElapsed() / 1000;
}

bool RtuProbeLine::send(int rw, uchar address, const QModbusDataUnit &unit)
{
    if (!serial->isOpen() || state != State::Idle || unit.registerType() != QModbusDataUnit::HoldingRegisters)
        return false;
    const QByteArray frame = RtuFrame::frame(address, RtuFrame::requestPdu(rw, unit));
    // Whatever came before belongs to no request of this one's.
    serial->clear(QSerialPort::Input);
    // The wire time counts from the moment the frame is handed to the driver.
    const qint64 sentUs = nowUs();
    if (serial->write(frame) != frame.size())
        return false;
    serial->flush();
    reqRw = rw;
    reqAddress = address;
    reqUnit = unit;
    received.clear();
    ++sent;
    state = State::FirstByte;
    armFor(sentUs + lineTiming.firstByteTimeoutUs(rw, unit));
    return true;
}

void RtuProbeLine::abandon()
{
    timer.stop();
    state = State::Idle;
    received.clear();
}

void RtuProbeLine::armFor(qint64 deadline)
{
    deadlineUs = deadline;
    timer.start(timerMsBefore(deadline));
}

int RtuProbeLine::timerMsBefore(qint64 deadline) const
{
    // The event loop wakes a timer up to a millisecond late; it is set that much early, and the rest waited out
    // when it fires.
    return int(qMax<qint64>(0, (deadline - nowUs()) / 1000 - timerLateMs));
}

void RtuProbeLine::waitUntil(qint64 deadline) const
{
    const qint64 left = deadline - nowUs();
    // A sleep ends some tens of microseconds late; the last of them is spun.
    if (left > spinUs)
        QThread::usleep(static_cast<unsigned long>(left - spinUs));
    while (nowUs() < deadline) { }
}

void RtuProbeLine::bytesArrived()
{
    const QByteArray bytes = serial->readAll();
    if (bytes.isEmpty())
        return;
    if (state == State::Idle) {
        emit strayBytes();
        return;
    }
    received += bytes;
    switch (state) {
    case State::FirstByte:
        state = State::Receiving;
        // A USB adapter may hand the answer over in pieces; the turnaround covers its last one.
        armFor(nowUs() + lineTiming.wholeReplyUs(reqRw, reqUnit) + qint64(RtuLineTiming::defaultTurnaroundMs) * 1000);
        examine();
        return;
    case State::Receiving:
        examine();
        return;
    case State::Trailing:
        // A frame ends with 3.5 characters of silence: these bytes make it something else.
        finish(Outcome::Garbled);
        return;
    case State::Idle:
        return;
    }
}

void RtuProbeLine::examine()
{
    const int n = received.size();
    if (quint8(received.at(0)) != reqAddress) {
        finish(Outcome::Garbled);
        return;
    }
    if (n < 2)
        return;
    const quint8 function =
        reqRw == 1 ? quint8(QModbusPdu::ReadHoldingRegisters) : quint8(QModbusPdu::WriteMultipleRegisters);
    const quint8 got = quint8(received.at(1));
    const int count = int(reqUnit.valueCount());
    int length = 0;
    if (got == (function | QModbusPdu::ExceptionByte)) {
        length = exceptionLength;
    } else if (got != function) {
        finish(Outcome::Garbled);
        return;
    } else if (reqRw == 1) {
        if (n < 3)
            return;
        if (quint8(received.at(2)) != 2 * count) {
            finish(Outcome::Garbled);
            return;
        }
        length = readAnswerOverhead + 2 * count;
    } else {
        length = writeEchoLength;
    }
    if (n < length)
        return;
    const bool echoFits = got != function || reqRw == 1
        || (ModbusWord::at(received, 2) == quint16(reqUnit.startAddress())
            && ModbusWord::at(received, 4) == quint16(count));
    if (n > length || !RtuFrame::crcMatches(received) || !echoFits) {
        finish(Outcome::Garbled);
        return;
    }
    state = State::Trailing;
    armFor(nowUs() + lineTiming.silentIntervalUs());
}

void RtuProbeLine::timerFired()
{
    if (deadlineUs - nowUs() >= 1000 * (timerLateMs + 1)) {
        timer.start(timerMsBefore(deadlineUs));
        return;
    }
    waitUntil(deadlineUs);
    // Bytes that reached the port by the deadline count, also while their notification is still to come.
    const quint64 request = sent;
    const State before = state;
    serial->waitForReadyRead(0);
    serial->clearError();
    if (sent != request || state != before)
        return;
    switch (state) {
    case State::FirstByte:
        finish(Outcome::Silent);
        return;
    case State::Receiving:
        // Started, but not whole by the time the longest answer would have ended.
        finish(Outcome::Garbled);
        return;
    case State::Trailing:
        finish(Outcome::Answered);
        return;
    case State::Idle:
        return;
    }
}

void RtuProbeLine::finish(Outcome outcome)
{
    timer.stop();
    Ending ending;
    ending.outcome = outcome;
    ending.bytes = received;
    if (outcome == Outcome::Answered) {
        if (quint8(received.at(1)) & QModbusPdu::ExceptionByte) {
            ending.exceptionCode = quint8(received.at(2));
        } else if (reqRw == 1) {
            for (int i = 0; i < int(reqUnit.valueCount()); ++i)
                ending.values.append(ModbusWord::at(received, 3 + 2 * i));
        }
    }
    state = State::Idle;
    received.clear();
    emit ended(ending);
}
