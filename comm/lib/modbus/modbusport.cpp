// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusport.h"

#include "comm/traffic/traffictap.h"
#include "confdevlog.h"

#include <QMetaEnum>
#include <QMutexLocker>
#include <QPointer>
#include <QSerialPortInfo>
#include <QTimer>

namespace {
const char *const TAG = "modbusPort";
} // namespace

ModbusPort::ModbusPort(QObject *parent)
    : VirModbusPort(parent)
    , taskTimer(new QTimer(this))
    , quietTimer(new QTimer(this))
    , deadlineTimer(new QTimer(this))
{
    connect(taskTimer, &QTimer::timeout, this, &ModbusPort::modbusTaskSer);
    quietTimer->setSingleShot(true);
    connect(quietTimer, &QTimer::timeout, this, &ModbusPort::lineQuiet);
    deadlineTimer->setSingleShot(true);
    connect(deadlineTimer, &QTimer::timeout, this, &ModbusPort::deadlinePassed);
    CDLOG_INFO(TAG) << "create modbus port.";
}

ModbusPort::~ModbusPort()
{
    // A dying port reports nothing: its users are being torn down with it.
    blockSignals(true);
    if (rtuLine)
        dropLine();
}

QStringList ModbusPort::getAllSerialPortInfo()
{
    CDLOG_INFO(TAG) << "getAllSerialPortInfo";
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names.append(info.portName());
    return names;
}

int ModbusPort::connectPort(QString portName)
{
    return connectPort(portName, 9600);
}

int ModbusPort::connectPort(QString portName, int baud)
{
    return connectPort(portName, baud, 1);
}

int ModbusPort::connectPort(QString portName, int baud, uchar devId)
{
    return connectPort(portName, baud, devId, QSerialPort::NoParity);
}

int ModbusPort::connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity)
{
    return connectPort(portName, baud, devId, parity, QSerialPort::OneStop);
}

int ModbusPort::connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                            QSerialPort::StopBits stopBits)
{
    return connectPort(portName, baud, devId, parity, stopBits, LineSettings::responseMarginMs);
}

int ModbusPort::connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                            QSerialPort::StopBits stopBits, int commTimeOver)
{
    return connectPort(portName, baud, devId, parity, stopBits, commTimeOver, true);
}

int ModbusPort::connectPort(const LineSettings &line, int commTimeOver, bool enModbusTask)
{
    return connectPort(line.portName, line.baud, line.devAddr, line.parity, line.stopBits, commTimeOver, enModbusTask);
}

int ModbusPort::connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                            QSerialPort::StopBits stopBits, int commTimeOver, bool enModbusTask)
{
    CDLOG_INFO(TAG) << "connectPort" << portName << baud << int(devId) << parity << stopBits << commTimeOver;
    LineSettings line;
    line.portName = portName;
    line.baud = baud;
    line.devAddr = devId;
    line.parity = parity;
    line.stopBits = stopBits;
    const bool settleFirst = beginConnection(line);
    respMarginMs = commTimeOver;
    if (!openLine(line, commTimeOver, true)) {
        CDLOG_WARN(TAG) << "init master Serial error";
        return -1;
    }
    queuedMode = enModbusTask;
    CDLOG_INFO(TAG) << "init master Serial successed";
    connectionOpened(enModbusTask, settleFirst);
    return 0;
}

int ModbusPort::connectProbePort(const LineSettings &line)
{
    CDLOG_INFO(TAG) << "connectProbePort" << line.portName << line.text();
    const bool settleFirst = beginConnection(line);
    queuedMode = true;
    if (!openLine(line, RtuLineTiming::defaultTurnaroundMs, false))
        return -1;
    probeMode = true;
    connectionOpened(true, settleFirst);
    return 0;
}

bool ModbusPort::openLine(const LineSettings &line, int turnaroundMs, bool wholeAnswerLate)
{
    rtuLine = std::make_unique<RtuLine>();
    rtuLine->setTurnaroundMs(turnaroundMs);
    rtuLine->setWholeAnswerLate(wholeAnswerLate);
    connect(rtuLine.get(), &RtuLine::ended, this, &ModbusPort::rwFinishCb);
    connect(rtuLine.get(), &RtuLine::strayBytes, this, &ModbusPort::lineActivity);
    connect(rtuLine.get(), &RtuLine::lineLost, this, &ModbusPort::uartErr);
    if (rtuLine->open(line))
        return true;
    dropLine();
    return false;
}

bool ModbusPort::isProbeMode() const
{
    return rtuLine && probeMode;
}

bool ModbusPort::isOpen() const
{
    return rtuLine && !lineLost && rtuLine->isOpen();
}

bool ModbusPort::hasLine() const
{
    return rtuLine != nullptr;
}

bool ModbusPort::beginConnection(const LineSettings &line)
{
    if (rtuLine)
        dropLine();
    // Nothing asked for on the previous connection goes out on this one.
    abortAllRequests();
    const bool settleFirst = staleAnswerPossible && line.portName == lastPortName;
    staleAnswerPossible = false;
    lastPortName = line.portName;
    connectedDevId = line.devAddr;
    lineLost = false;
    lineTiming = RtuLineTiming(line.baud, line.parity, line.stopBits);
    return settleFirst;
}

void ModbusPort::connectionOpened(bool enModbusTask, bool settleFirst)
{
    if (enModbusTask)
        taskTimer->start(taskPeriod);
    // The module may still be sending its answer to the request that the last close cut off.
    if (settleFirst && enModbusTask)
        waitLineQuiet();
}

void ModbusPort::closePort()
{
    if (rtuLine) {
        taskTimer->stop();
        CDLOG_INFO(TAG) << "modbus time stop";
        staleAnswerPossible = staleAnswerPossible || waitReply || settling;
        rtuLine->close();
    }
    abortAllRequests();
    CDLOG_INFO(TAG) << "closePort";
}

void ModbusPort::dropLine()
{
    taskTimer->stop();
    staleAnswerPossible = staleAnswerPossible || waitReply || settling;
    const std::unique_ptr<RtuLine> old = std::move(rtuLine);
    probeMode = false;
    disconnect(old.get(), nullptr, this, nullptr);
    old->close();
    noiseOfDroppedLines += old->noiseBytes();
}

qint64 ModbusPort::lineNoiseBytes() const
{
    return noiseOfDroppedLines + (rtuLine ? rtuLine->noiseBytes() : 0);
}

void ModbusPort::abortAllRequests()
{
    quietTimer->stop();
    settling = false;
    if (waitReply) {
        if (rtuLine)
            rtuLine->abandon();
        waitReply = false;
        retryPending = false;
        CDLOG_WARN(TAG) << "abort request in flight";
        emitCurMbData(QModbusDevice::ReplyAbortedError);
    } else if (retryPending) {
        retryPending = false;
        CDLOG_WARN(TAG) << "abort request in flight";
        emitCurMbData(QModbusDevice::ReplyAbortedError);
    }
    // A receiver may ask for more while it is told; that is ended as well.
    MB_DATA queued;
    while (getMbReqNewData(queued)) {
        queued.err = QModbusDevice::ReplyAbortedError;
        CDLOG_INFO(TAG) << "abort queued request, emit mbRwFinish_sig";
        emit mbRwFinish_sig(queued, queued.mcuUid);
    }
}

int ModbusPort::writeData(uchar devId, QModbusDataUnit::RegisterType reqType, int startAddress, ushort cnt,
                          QVector<quint16> data, QString mcuUid)
{
    CDLOG_INFO(TAG)
        << QString("req writeData,dev:%1,type:%2,sAddr:%3,cnt:%4").arg(devId).arg(reqType).arg(startAddress).arg(cnt);
    QModbusDataUnit unit(reqType, startAddress, cnt);
    for (int i = 0; i < cnt; ++i)
        unit.setValue(i, data.value(i));
    return request(0, devId, unit, mcuUid);
}

int ModbusPort::readData(uchar devId, QModbusDataUnit::RegisterType reqType, int startAddress, ushort cnt,
                         QString mcuUid)
{
    CDLOG_INFO(TAG)
        << QString("req readData,dev:%1,type:%2,sAddr:%3,cnt:%4.").arg(devId).arg(reqType).arg(startAddress).arg(cnt);
    return request(1, devId, QModbusDataUnit(reqType, startAddress, cnt), mcuUid);
}

int ModbusPort::request(int rw, uchar devId, const QModbusDataUnit &unit, const QString &mcuUid)
{
    if (queuedMode) {
        MB_DATA req;
        req.mcuUid = mcuUid;
        req.rw = rw;
        req.err = 0;
        req.devId = devId;
        req.unit = unit;
        addMbReqData(req);
        // A request to an idle line goes out at once instead of at the next tick.
        if (!waitReply)
            scheduleTaskSer();
        return 0;
    }
    // Direct mode: at once, or not at all.
    if (!isOpen() || waitReply || settling || retryPending) {
        CDLOG_WARN(TAG) << (rw == 1 ? "readData error:" : "writeData error:") << "the line is busy or closed";
        return -1;
    }
    MB_DATA req;
    req.mcuUid = mcuUid;
    req.rw = rw;
    req.devId = devId;
    req.unit = unit;
    addMbReqData(req);
    modbusTaskSer();
    return 0;
}

int ModbusPort::writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid)
{
    return writeHoldingReg(connectedDevId, startAddress, cnt, data, mcuUid);
}

int ModbusPort::writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid)
{
    return writeData(devId, QModbusDataUnit::HoldingRegisters, startAddress, cnt, data, mcuUid);
}

int ModbusPort::readHoldingReg(int startAddress, ushort cnt, QString mcuUid)
{
    return readHoldingReg(connectedDevId, startAddress, cnt, mcuUid);
}

int ModbusPort::readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid)
{
    return readData(devId, QModbusDataUnit::HoldingRegisters, startAddress, cnt, mcuUid);
}

void ModbusPort::setRepeatTimes(int times)
{
    if (!rtuLine) {
        CDLOG_WARN(TAG) << "setRepeatTimes err,modbusDevice is null.";
        return;
    }
    repeatTimes = qMax(0, times);
    CDLOG_INFO(TAG) << "setRepeatTimes:" << times;
}

void ModbusPort::setBaud(int baud)
{
    if (!rtuLine) {
        CDLOG_WARN(TAG) << "setBaud err,modbusDevice is null.";
        return;
    }
    rtuLine->setBaud(baud);
    lineTiming = rtuLine->timing();
    CDLOG_INFO(TAG) << "setBaud:" << baud;
}

void ModbusPort::setParity(QSerialPort::Parity parity)
{
    if (!rtuLine) {
        CDLOG_WARN(TAG) << "setParity err,modbusDevice is null.";
        return;
    }
    rtuLine->setParity(parity);
    lineTiming = rtuLine->timing();
    CDLOG_INFO(TAG) << "setParity:" << QMetaEnum::fromType<QSerialPort::Parity>().valueToKey(parity);
}

void ModbusPort::setStopBits(QSerialPort::StopBits stopBits)
{
    if (!rtuLine) {
        CDLOG_WARN(TAG) << "setStopBits err,modbusDevice is null.";
        return;
    }
    rtuLine->setStopBits(stopBits);
    lineTiming = rtuLine->timing();
    CDLOG_INFO(TAG) << "setStopBits:" << QMetaEnum::fromType<QSerialPort::StopBits>().valueToKey(stopBits);
}

void ModbusPort::addMbReqData(MB_DATA data)
{
    {
        QMutexLocker lock(&reqMutex);
        mbReqDataList.append(data);
    }
    CDLOG_INFO(TAG) << QString("addMbReqData: rw:%1 id:%2 sAddr:%3 cnt:%4 ")
                           .arg(data.rw)
                           .arg(data.devId)
                           .arg(data.unit.startAddress())
                           .arg(data.unit.valueCount());
}

bool ModbusPort::getMbReqNewData(MB_DATA &out)
{
    QMutexLocker lock(&reqMutex);
    if (mbReqDataList.isEmpty())
        return false;
    out = mbReqDataList.takeFirst();
    CDLOG_INFO(TAG) << QString("getMbReqNewData: rw:%1 id:%2 sAddr:%3 cnt:%4 ")
                           .arg(out.rw)
                           .arg(out.devId)
                           .arg(out.unit.startAddress())
                           .arg(out.unit.valueCount());
    return true;
}

void ModbusPort::modbusTaskSer()
{
    if (waitReply || settling || retryPending)
        return;
    if (!hasLine()) {
        CDLOG_WARN(TAG) << "modbusTaskSer: modbusDevice is null";
        return;
    }
    if (!getMbReqNewData(curMbData))
        return;
    if (probeMode) {
        // A silent address is asked once; a quiet wait (after the line was opened again) lasts one first-byte
        // time-out.
        retriesLeft = 0;
        quietMs = rtuLine->timing().firstByteTimeoutMs(curMbData.rw, curMbData.unit);
    } else {
        retriesLeft = repeatTimes;
        quietMs = lineTiming.responseTimeoutMs(curMbData.rw, curMbData.unit, respMarginMs);
    }
    tryMs = rtuLine->longestWaitMs(curMbData.rw, curMbData.unit);
    // The bound covers the request's first send and its retries with the waits between them.
    deadlineTimer->start(requestDeadlineMs());
    sendCurMbData();
}

int ModbusPort::settleLimitMs() const
{
    // A probe's quiet time is shorter than the longest answer, whose tail the wait must outlast.
    return settleLimitFactor * (probeMode ? tryMs : quietMs);
}

int ModbusPort::requestDeadlineMs() const
{
    const int tries = probeMode ? 1 : repeatTimes + 1;
    return tries * (tryMs + settleLimitMs()) + quietMs;
}

void ModbusPort::deadlinePassed()
{
    if (!waitReply && !retryPending)
        return;
    CDLOG_WARN(TAG) << QString("request sAddr:%1 not ended by the line within %2 ms, ended as timed out")
                           .arg(curMbData.unit.startAddress())
                           .arg(deadlineTimer->interval());
    if (rtuLine)
        rtuLine->abandon();
    waitReply = false;
    retryPending = false;
    quietTimer->stop();
    settling = false;
    TrafficTap::rtuTimedOut(lastPortName, curMbData);
    emitCurMbData(QModbusDevice::TimeoutError);
    if (hasLine() && taskTimer->isActive())
        waitLineQuiet();
}

void ModbusPort::sendCurMbData()
{
    const QString where = QString("id%1,sAddr%2,cnt%3")
                              .arg(curMbData.devId)
                              .arg(curMbData.unit.startAddress())
                              .arg(curMbData.unit.valueCount());
    const bool read = curMbData.rw == 1;
    if (probeMode)
        CDLOG_INFO(TAG) << (read ? "send probe READ:" : "send probe WRITE:") + where;
    else
        CDLOG_INFO(TAG) << (read ? "send MB READ:" : "send MB WRITE:") + where;
    if (!rtuLine->send(curMbData.rw, curMbData.devId, curMbData.unit)) {
        // The line refuses while it is closed or lost; the caller still learns of the request.
        CDLOG_WARN(TAG) << "modbusTaskSer: read Write response error";
        emitCurMbData(QModbusDevice::ConnectionError);
        return;
    }
    TrafficTap::rtuRequestSent(lastPortName, curMbData);
    waitReply = true;
}

void ModbusPort::rwFinishCb(const RtuLine::Ending &ending)
{
    if (!waitReply)
        return;
    waitReply = false;
    curMbData.readValues.clear();
    curMbData.exceptionCode = ending.exceptionCode;
    const QString where =
        QString("cnt:%1,sAddr:%2").arg(curMbData.unit.valueCount()).arg(curMbData.unit.startAddress());
    int err = QModbusDevice::NoError;
    switch (ending.outcome) {
    case RtuLine::Outcome::Answered:
        if (ending.exceptionCode != 0) {
            err = QModbusDevice::ProtocolError;
        } else if (curMbData.rw == 1) {
            curMbData.readValues = ending.values;
            CDLOG_INFO(TAG) << QString("rwFinishCb read %1,").arg(where);
        } else {
            CDLOG_INFO(TAG) << QString("rwFinishCb write %1\n").arg(where);
        }
        break;
    case RtuLine::Outcome::Silent:
        err = QModbusDevice::TimeoutError;
        break;
    case RtuLine::Outcome::Garbled:
        err = QModbusDevice::ProtocolError;
        CDLOG_WARN(TAG) << QString("id%1: an answer cut off, %2 bytes").arg(curMbData.devId).arg(ending.bytes.size());
        break;
    }
    if (err != QModbusDevice::NoError)
        CDLOG_WARN(TAG) << QString("rwFinishCb reply status:%1 %2\n").arg(err).arg(where);
    if (ending.noise > 0)
        CDLOG_INFO(TAG) << QString("id%1: %2 bytes of line noise dropped").arg(curMbData.devId).arg(ending.noise);
    if (ending.outcome == RtuLine::Outcome::Silent)
        TrafficTap::rtuTimedOut(lastPortName, curMbData);
    else
        TrafficTap::rtuAnswerReceived(lastPortName, curMbData, ending.bytes,
                                      ending.outcome == RtuLine::Outcome::Answered);
    if (probeMode) {
        emitCurMbData(err);
        // The receiver may have closed or replaced the line meanwhile.
        if (!probeMode || !taskTimer->isActive())
            return;
        // The next request leaves at once, without waiting for a turn of the event loop: a scan's next address
        // (asked for by the receiver just now) costs no more than its own time-out. The line expects it.
        modbusTaskSer();
        return;
    }
    // After a request that got no answer of its own, the module's may still be on its way; an exception is
    // the module's own answer.
    const bool quietFirst = ending.outcome != RtuLine::Outcome::Answered;
    if (ending.outcome == RtuLine::Outcome::Silent && retriesLeft > 0) {
        --retriesLeft;
        CDLOG_INFO(TAG)
            << QString("rwFinishCb retry sAddr:%1 after the line is quiet").arg(curMbData.unit.startAddress());
        retryPending = true;
        waitLineQuiet();
        return;
    }
    emitCurMbData(err);
    // The receiver may have closed or replaced the line meanwhile; then nothing of this request remains.
    if (quietFirst && rtuLine && taskTimer->isActive())
        waitLineQuiet();
    else
        scheduleTaskSer();
}

void ModbusPort::waitLineQuiet()
{
    CDLOG_INFO(TAG) << QString("wait for the line to be quiet %1 ms").arg(quietMs);
    settling = true;
    settleNoiseLogged = false;
    lateAnswerRecorded = false;
    settleClock.start();
    quietTimer->start(quietMs);
}

void ModbusPort::lineActivity()
{
    // A frame while the line settles is an answer that is no longer awaited, dropped by the line; the wait
    // goes on until it has ended. Single bytes of noise do not hold it, and a line that never falls quiet ends
    // it at its limit all the same.
    if (!settling || !rtuLine || !rtuLine->frameUnderWay())
        return;
    if (!lateAnswerRecorded)
        TrafficTap::rtuLateAnswer(lastPortName, curMbData);
    lateAnswerRecorded = true;
    if (settleClock.elapsed() + quietMs <= settleLimitMs()) {
        quietTimer->start(quietMs);
    } else if (!settleNoiseLogged) {
        settleNoiseLogged = true;
        CDLOG_WARN(TAG)
            << QString("line not quiet after %1 ms, going on at %2 ms").arg(settleClock.elapsed()).arg(settleLimitMs());
    }
}

void ModbusPort::lineQuiet()
{
    settling = false;
    if (!hasLine() || !taskTimer->isActive())
        return;
    if (retryPending) {
        retryPending = false;
        sendCurMbData();
        return;
    }
    scheduleTaskSer();
}

void ModbusPort::scheduleTaskSer()
{
    // Runs the service from the event loop, never inside a request or a reply, and only while the timer
    // does, also if the port is closed before the call comes round; the tick remains the fallback.
    if (!queuedMode || !taskTimer->isActive())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (taskTimer->isActive())
                modbusTaskSer();
        },
        Qt::QueuedConnection);
}

void ModbusPort::emitCurMbData(int err)
{
    deadlineTimer->stop();
    curMbData.err = err;
    CDLOG_INFO(TAG) << "emit mbRwFinish_sig";
    emit mbRwFinish_sig(curMbData, curMbData.mcuUid);
}

void ModbusPort::uartErr(const QString &error)
{
    if (lineLost)
        return;
    CDLOG_WARN(TAG) << QString("uartErr: %1").arg(error);
    lineLost = true;
    // As a request on a dead line: the one out ends as aborted, later ones are refused (the line is closed).
    const auto abortWaiting = [this] {
        if (!waitReply)
            return;
        waitReply = false;
        emitCurMbData(QModbusDevice::ReplyAbortedError);
    };
    if (probeMode) {
        abortWaiting();
        return;
    }
    // Told first, from the event loop, so that whoever hears of it may leave the link before the request out
    // ends; whoever hears of it may close the port.
    QPointer<RtuLine> lost = rtuLine.get();
    QMetaObject::invokeMethod(
        this,
        [this, lost, abortWaiting] {
            if (!lost || lost != rtuLine.get())
                return;
            emit lineLost_sig();
            if (lost && lost == rtuLine.get())
                abortWaiting();
        },
        Qt::QueuedConnection);
}
