// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusport.h"

#include "comm/traffic/traffictap.h"
#include "confdevlog.h"

#include <QDataStream>
#include <QMetaEnum>
#include <QModbusReply>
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
    if (modbusDevice)
        dropClient();
    if (probeLine)
        dropProbeLine();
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
    modbusDevice = std::make_unique<QModbusRtuSerialClient>();
    modbusDevice->setConnectionParameter(QModbusDevice::SerialPortNameParameter, portName);
    modbusDevice->setConnectionParameter(QModbusDevice::SerialParityParameter, parity);
    modbusDevice->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, baud);
    modbusDevice->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    modbusDevice->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, stopBits);
    modbusDevice->setTimeout(commTimeOver);
    // The port repeats a request itself, after the line has fallen quiet (waitLineQuiet).
    modbusDevice->setNumberOfRetries(0);
    connect(modbusDevice.get(), &QModbusDevice::errorOccurred, this, &ModbusPort::uartErr);
    if (QIODevice *serial = modbusDevice->device())
        connect(serial, &QIODevice::readyRead, this, &ModbusPort::lineActivity);
    if (!modbusDevice->connectDevice() || modbusDevice->state() != QModbusDevice::ConnectedState) {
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
    probeLine = std::make_unique<RtuProbeLine>();
    connect(probeLine.get(), &RtuProbeLine::ended, this, &ModbusPort::probeEnded);
    connect(probeLine.get(), &RtuProbeLine::strayBytes, this, &ModbusPort::lineActivity);
    connect(probeLine.get(), &RtuProbeLine::lineLost, this, &ModbusPort::probeLineLost);
    if (!probeLine->open(line)) {
        dropProbeLine();
        return -1;
    }
    connectionOpened(true, settleFirst);
    return 0;
}

bool ModbusPort::isProbeMode() const
{
    return probeLine != nullptr;
}

bool ModbusPort::isOpen() const
{
    if (probeLine)
        return probeLine->isOpen();
    return modbusDevice && !lineLost && modbusDevice->state() == QModbusDevice::ConnectedState;
}

bool ModbusPort::hasLine() const
{
    return modbusDevice || probeLine;
}

bool ModbusPort::beginConnection(const LineSettings &line)
{
    if (modbusDevice)
        dropClient();
    if (probeLine)
        dropProbeLine();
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
    if (modbusDevice || probeLine) {
        taskTimer->stop();
        CDLOG_INFO(TAG) << "modbus time stop";
        staleAnswerPossible = staleAnswerPossible || waitReply || settling;
        if (modbusDevice)
            modbusDevice->disconnectDevice();
        else
            probeLine->close();
    }
    abortAllRequests();
    CDLOG_INFO(TAG) << "closePort";
}

void ModbusPort::dropClient()
{
    taskTimer->stop();
    staleAnswerPossible = staleAnswerPossible || waitReply || settling;
    const std::unique_ptr<QModbusRtuSerialClient> old = std::move(modbusDevice);
    disconnect(old.get(), nullptr, this, nullptr);
    if (QIODevice *serial = old->device())
        disconnect(serial, nullptr, this, nullptr);
    // Finishes a reply still in flight with the reply-aborted error, which ends the wait through rwFinishCb.
    old->disconnectDevice();
}

void ModbusPort::dropProbeLine()
{
    taskTimer->stop();
    staleAnswerPossible = staleAnswerPossible || waitReply || settling;
    const std::unique_ptr<RtuProbeLine> old = std::move(probeLine);
    disconnect(old.get(), nullptr, this, nullptr);
    old->close();
}

void ModbusPort::abortAllRequests()
{
    quietTimer->stop();
    settling = false;
    if (waitReply) {
        // The client finishes its replies when it closes; one it did not finish is ended here.
        abandonPendingReply();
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
    curMbData.unit = unit;
    curMbData.rw = rw;
    curMbData.devId = devId;
    modbusDevice->setTimeout(lineTiming.responseTimeoutMs(rw, unit, respMarginMs));
    QModbusReply *reply = rw == 1 ? modbusDevice->sendReadRequest(unit, devId) : sendWrite(unit, devId);
    if (!reply) {
        CDLOG_WARN(TAG) << (rw == 1 ? "readData error:" : "writeData error:") << modbusDevice->errorString();
        return -1;
    }
    TrafficTap::rtuRequestSent(lastPortName, curMbData);
    if (reply->isFinished())
        reply->deleteLater();
    else
        connect(reply, &QModbusReply::finished, this, &ModbusPort::rwFinishCb);
    return 0;
}

// The modules take register writes as function 16 only, but the client would send a single holding
// register (the command register) as function 6.
QModbusReply *ModbusPort::sendWrite(const QModbusDataUnit &unit, uchar devId)
{
    if (unit.registerType() != QModbusDataUnit::HoldingRegisters || unit.valueCount() != 1)
        return modbusDevice->sendWriteRequest(unit, devId);
    const QModbusRequest request(QModbusRequest::WriteMultipleRegisters, quint16(unit.startAddress()), quint16(1),
                                 quint8(2), unit.value(0));
    return modbusDevice->sendRawRequest(request, devId);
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
    if (!modbusDevice) {
        CDLOG_WARN(TAG) << "setRepeatTimes err,modbusDevice is null.";
        return;
    }
    repeatTimes = qMax(0, times);
    CDLOG_INFO(TAG) << "setRepeatTimes:" << times;
}

void ModbusPort::setBaud(int baud)
{
    if (!modbusDevice) {
        CDLOG_WARN(TAG) << "setBaud err,modbusDevice is null.";
        return;
    }
    modbusDevice->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, baud);
    CDLOG_INFO(TAG) << "setBaud:" << baud;
}

void ModbusPort::setParity(QSerialPort::Parity parity)
{
    if (!modbusDevice) {
        CDLOG_WARN(TAG) << "setParity err,modbusDevice is null.";
        return;
    }
    modbusDevice->setConnectionParameter(QModbusDevice::SerialParityParameter, parity);
    CDLOG_INFO(TAG) << "setParity:" << QMetaEnum::fromType<QSerialPort::Parity>().valueToKey(parity);
}

void ModbusPort::setStopBits(QSerialPort::StopBits stopBits)
{
    if (!modbusDevice) {
        CDLOG_WARN(TAG) << "setStopBits err,modbusDevice is null.";
        return;
    }
    modbusDevice->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, stopBits);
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
    if (probeLine) {
        // A silent address is asked once; the quiet wait after a garbled answer lasts one first-byte time-out.
        retriesLeft = 0;
        quietMs = probeLine->timing().firstByteTimeoutMs(curMbData.rw, curMbData.unit);
        tryMs = probeLine->longestWaitMs(curMbData.rw, curMbData.unit);
    } else {
        retriesLeft = repeatTimes;
        quietMs = lineTiming.responseTimeoutMs(curMbData.rw, curMbData.unit, respMarginMs);
        tryMs = quietMs;
    }
    // The bound covers the request's first send and its retries with the waits between them.
    deadlineTimer->start(requestDeadlineMs());
    sendCurMbData();
}

int ModbusPort::settleLimitMs() const
{
    // A probe's quiet time is shorter than the longest answer, whose tail the wait must outlast.
    return settleLimitFactor * (probeLine ? tryMs : quietMs);
}

int ModbusPort::requestDeadlineMs() const
{
    const int tries = probeLine ? 1 : repeatTimes + 1;
    return tries * (tryMs + settleLimitMs()) + quietMs;
}

void ModbusPort::abandonPendingReply()
{
    if (probeLine)
        probeLine->abandon();
    if (pendingReply) {
        disconnect(pendingReply, nullptr, this, nullptr);
        // The client still finishes it some time; nobody waits for it any more.
        if (pendingReply->isFinished())
            pendingReply->deleteLater();
        else
            connect(pendingReply, &QModbusReply::finished, pendingReply, &QObject::deleteLater);
    }
    pendingReply = nullptr;
}

void ModbusPort::deadlinePassed()
{
    if (!waitReply && !retryPending)
        return;
    CDLOG_WARN(TAG) << QString("request sAddr:%1 not ended by the line within %2 ms, ended as timed out")
                           .arg(curMbData.unit.startAddress())
                           .arg(deadlineTimer->interval());
    abandonPendingReply();
    waitReply = false;
    retryPending = false;
    quietTimer->stop();
    settling = false;
    TrafficTap::rtuRequestEnded(lastPortName, curMbData, nullptr, QModbusDevice::TimeoutError);
    emitCurMbData(QModbusDevice::TimeoutError);
    if (hasLine() && taskTimer->isActive())
        waitLineQuiet();
}

void ModbusPort::sendCurMbData()
{
    QModbusReply *reply = nullptr;
    const QString where = QString("id%1,sAddr%2,cnt%3")
                              .arg(curMbData.devId)
                              .arg(curMbData.unit.startAddress())
                              .arg(curMbData.unit.valueCount());
    if (probeLine) {
        CDLOG_INFO(TAG) << (curMbData.rw == 1 ? "send probe READ:" : "send probe WRITE:") + where;
        if (!probeLine->send(curMbData.rw, curMbData.devId, curMbData.unit)) {
            CDLOG_WARN(TAG) << "modbusTaskSer: probe line refused the request";
            emitCurMbData(QModbusDevice::ConnectionError);
            return;
        }
        TrafficTap::rtuRequestSent(lastPortName, curMbData);
        waitReply = true;
        return;
    }
    modbusDevice->setTimeout(quietMs);
    if (curMbData.rw == 1) {
        CDLOG_INFO(TAG) << "send MB READ:" + where;
        reply = modbusDevice->sendReadRequest(curMbData.unit, curMbData.devId);
    } else {
        reply = sendWrite(curMbData.unit, curMbData.devId);
        CDLOG_INFO(TAG) << "send MB WRITE:" + where + ",";
    }
    if (!reply) {
        // The client refuses while its line is closed or lost; the caller still learns of the request.
        CDLOG_WARN(TAG) << "modbusTaskSer: read Write response error";
        emitCurMbData(QModbusDevice::ConnectionError);
        return;
    }
    TrafficTap::rtuRequestSent(lastPortName, curMbData);
    if (reply->isFinished()) {
        reply->deleteLater();
        return;
    }
    connect(reply, &QModbusReply::finished, this, &ModbusPort::rwFinishCb);
    CDLOG_INFO(TAG) << QString("modbusTaskSer: read Write reply:%1").arg(reply->errorString());
    pendingReply = reply;
    waitReply = true;
}

namespace {
// Start and count that a write's echo confirms (function 16 and 15 echo both; 6 and 5 echo the address).
bool echoMatches(const QModbusReply *reply, const QModbusDataUnit &sent)
{
    const QModbusResponse response = reply->rawResult();
    quint16 start = 0;
    quint16 count = 0;
    if (response.dataSize() != 4)
        return false;
    response.decodeData(&start, &count);
    switch (response.functionCode()) {
    case QModbusPdu::WriteMultipleRegisters:
    case QModbusPdu::WriteMultipleCoils:
        return start == quint16(sent.startAddress()) && count == quint16(sent.valueCount());
    case QModbusPdu::WriteSingleRegister:
    case QModbusPdu::WriteSingleCoil:
        return start == quint16(sent.startAddress()) && sent.valueCount() == 1;
    default:
        return false;
    }
}

// Qt keeps the function code of a received answer sign-extended in its enum (0x83 becomes 0xFFFFFF83, no
// value of the enum), so it is read from the one byte Qt writes for it when it serialises the PDU.
bool isExceptionAnswer(const QModbusResponse &answer)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << answer;
    return !bytes.isEmpty() && (uchar(bytes.at(0)) & QModbusPdu::ExceptionByte);
}

// The exception code of an exception answer (the byte after its function code), or 0.
quint8 exceptionCodeOf(const QModbusResponse &answer)
{
    const QByteArray data = answer.data();
    return isExceptionAnswer(answer) && !data.isEmpty() ? quint8(data.at(0)) : quint8(0);
}

// Failures after which an answer of the module may still be on its way: it did not answer in time, or
// what arrived was not the answer to this request. An exception reply is the module's own answer.
bool ownAnswerMayFollow(int err, const QModbusReply *reply)
{
    if (err == QModbusDevice::TimeoutError || err == QModbusDevice::UnknownError)
        return true;
    return err == QModbusDevice::ProtocolError && !isExceptionAnswer(reply->rawResult());
}
} // namespace

void ModbusPort::rwFinishCb()
{
    auto *reply = qobject_cast<QModbusReply *>(sender());
    if (!reply) {
        waitReply = false;
        return;
    }
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    pendingReply = nullptr;
    waitReply = false;
    const QModbusDataUnit result = reply->result();
    int err = reply->error();
    curMbData.exceptionCode = err == QModbusDevice::ProtocolError ? exceptionCodeOf(reply->rawResult()) : 0;
    if (err == QModbusDevice::NoError && curMbData.rw == 1) {
        // The client pairs an answer with a request by unit and function only; a frame of another
        // block must not pass for this one.
        if (result.startAddress() != curMbData.unit.startAddress()
            || result.valueCount() != curMbData.unit.valueCount()) {
            err = QModbusDevice::ProtocolError;
            curMbData.readValues.clear();
        } else {
            curMbData.readValues.clear();
            for (uint i = 0; i < result.valueCount(); ++i)
                curMbData.readValues.append(result.value(int(i)));
            CDLOG_INFO(TAG)
                << QString("rwFinishCb read cnt:%1,sAddr:%2,").arg(result.valueCount()).arg(result.startAddress());
        }
    } else if (err == QModbusDevice::NoError) {
        if (!echoMatches(reply, curMbData.unit))
            err = QModbusDevice::ProtocolError;
        else
            CDLOG_INFO(TAG) << QString("rwFinishCb write cnt:%1,sAddr:%2\n")
                                   .arg(curMbData.unit.valueCount())
                                   .arg(curMbData.unit.startAddress());
    }
    if (err != QModbusDevice::NoError) {
        CDLOG_WARN(TAG) << QString("rwFinishCb reply status:%1 cnt:%2,sAddr:%3\n")
                               .arg(err)
                               .arg(curMbData.unit.valueCount())
                               .arg(curMbData.unit.startAddress());
    }
    TrafficTap::rtuRequestEnded(lastPortName, curMbData, reply, err);
    const bool quietFirst = ownAnswerMayFollow(err, reply);
    if (quietFirst && err == QModbusDevice::TimeoutError && retriesLeft > 0) {
        --retriesLeft;
        CDLOG_INFO(TAG)
            << QString("rwFinishCb retry sAddr:%1 after the line is quiet").arg(curMbData.unit.startAddress());
        retryPending = true;
        waitLineQuiet();
        return;
    }
    emitCurMbData(err);
    // The receiver may have closed or replaced the client meanwhile; then nothing of this request remains.
    if (quietFirst && modbusDevice && taskTimer->isActive())
        waitLineQuiet();
    else
        scheduleTaskSer();
}

void ModbusPort::probeEnded(const RtuProbeLine::Ending &ending)
{
    if (!waitReply)
        return;
    waitReply = false;
    curMbData.readValues.clear();
    curMbData.exceptionCode = ending.exceptionCode;
    int err = QModbusDevice::NoError;
    switch (ending.outcome) {
    case RtuProbeLine::Outcome::Answered:
        if (ending.exceptionCode != 0) {
            err = QModbusDevice::ProtocolError;
        } else if (curMbData.rw == 1) {
            curMbData.readValues = ending.values;
            CDLOG_INFO(TAG) << QString("probe read cnt:%1,sAddr:%2,")
                                   .arg(curMbData.readValues.size())
                                   .arg(curMbData.unit.startAddress());
        }
        break;
    case RtuProbeLine::Outcome::Silent:
        err = QModbusDevice::TimeoutError;
        break;
    case RtuProbeLine::Outcome::Garbled:
        err = QModbusDevice::ProtocolError;
        CDLOG_WARN(TAG)
            << QString("probe id%1: %2 bytes that are not its answer").arg(curMbData.devId).arg(ending.bytes.size());
        break;
    }
    if (ending.outcome == RtuProbeLine::Outcome::Silent)
        TrafficTap::rtuRequestEnded(lastPortName, curMbData, nullptr, err);
    else
        TrafficTap::rtuAnswerReceived(lastPortName, curMbData, ending.bytes,
                                      ending.outcome == RtuProbeLine::Outcome::Answered);
    emitCurMbData(err);
    // The receiver may have closed or replaced the line meanwhile.
    if (!probeLine || !taskTimer->isActive())
        return;
    if (ending.outcome == RtuProbeLine::Outcome::Garbled) {
        waitLineQuiet();
        return;
    }
    // The next request leaves at once, without waiting for a turn of the event loop: a scan's next address
    // (asked for by the receiver just now) costs no more than its own time-out. The probe line expects it.
    modbusTaskSer();
}

void ModbusPort::probeLineLost()
{
    // As a client on a dead line: the request out ends as aborted, later ones are refused.
    if (!waitReply)
        return;
    waitReply = false;
    emitCurMbData(QModbusDevice::ReplyAbortedError);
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
    // Every byte while the line settles belongs to an answer that is no longer awaited; the client drops
    // what it holds when it sends the next request. A line that never falls quiet (noise) ends the wait
    // at its limit all the same.
    if (!settling)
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

void ModbusPort::uartErr(QModbusDevice::Error err)
{
    const bool lineError =
        err == QModbusDevice::ReadError || err == QModbusDevice::WriteError || err == QModbusDevice::ConnectionError;
    // A vanished line makes the client repeat its error endlessly; one warning is enough.
    if (lineError && lineLost)
        return;
    CDLOG_WARN(TAG) << QString("uartErr: %1").arg(err);
    if (!lineError)
        return;
    lineLost = true;
    // The client stays connected on a dead line and its replies never finish, not even by time-out.
    // Disconnecting it from the event loop, outside its own error notification, finishes the pending
    // reply as aborted; later requests are refused and reported as connection errors.
    QPointer<QModbusRtuSerialClient> client = modbusDevice.get();
    QMetaObject::invokeMethod(
        this,
        [this, client] {
            if (!client || client != modbusDevice.get())
                return;
            // Whoever hears of it may close the port here; the client is then gone.
            emit lineLost_sig();
            if (client && client == modbusDevice.get())
                client->disconnectDevice();
        },
        Qt::QueuedConnection);
}
