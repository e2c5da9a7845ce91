// SPDX-License-Identifier: Apache-2.0
#include "prj/session/linescanner.h"

#include "confdevlog.h"
#include "prj/modbus/uartmbfunction.h"
#include "prj/session/asciitortuswitch.h"

#include <QModbusDevice>

#include <algorithm>

namespace {
const char *const TAG = "LineScanner";
} // namespace

LineScanner::LineScanner(UartMbFunction *function, QObject *parent)
    : QObject(parent)
    , func(function)
    , asciiSwitch(std::make_unique<AsciiToRtuSwitch>(LineSettings::asciiSwitchSettleMs))
{
    qRegisterMetaType<LineScanner::Progress>();
    qRegisterMetaType<LineScanner::Found>();
    connect(func, &VirMbFunction::replied, this, &LineScanner::onReply);
    connect(asciiSwitch.get(), &AsciiToRtuSwitch::finished, this, &LineScanner::switchSent);
}

LineScanner::~LineScanner() = default;

bool LineScanner::start(const Options &options)
{
    if (running || options.plan.settings().isEmpty() || options.plan.addresses().isEmpty())
        return false;
    opts = options;
    settings = opts.plan.settings();
    settingIndex = 0;
    addressIndex = 0;
    probesDone = 0;
    modules.clear();
    cancelled = false;
    probing = false;
    running = true;
    noiseAtStart = func->mbPort->lineNoiseBytes();
    ++runs;
    CDLOG_INFO(TAG) << "scan" << opts.portName << "settings" << settings.size() << "addresses"
                    << opts.plan.addresses().size() << "first only" << opts.firstOnly << "switch" << opts.asciiSwitch;
    openSetting();
    return true;
}

void LineScanner::cancel()
{
    if (running)
        cancelled = true;
}

void LineScanner::abort()
{
    running = false;
    probing = false;
    ++runs;
}

bool LineScanner::isRunning() const
{
    return running;
}

QList<LineScanner::Found> LineScanner::found() const
{
    return modules;
}

qint64 LineScanner::noiseBytes() const
{
    return func->mbPort->lineNoiseBytes() - noiseAtStart;
}

LineSettings LineScanner::currentLine() const
{
    const LineScanPlan::Setting &setting = settings.at(settingIndex);
    LineSettings line;
    line.portName = opts.portName;
    line.baud = setting.baud;
    line.parity = setting.parity;
    line.stopBits = setting.stopBits;
    line.devAddr = uchar(opts.plan.addresses().value(addressIndex, LineScanPlan::firstAddress));
    return line;
}

void LineScanner::openSetting()
{
    CDLOG_INFO(TAG) << "setting" << settings.at(settingIndex).text();
    // With the switch each address opens the line itself, after its command.
    if (!opts.asciiSwitch && func->mbPort->connectProbePort(currentLine()) != 0) {
        finish(false, tr("cannot open %1").arg(opts.portName), SerialPortFault::probe(opts.portName));
        return;
    }
    nextProbe();
}

void LineScanner::nextProbe()
{
    if (!running)
        return;
    if (cancelled) {
        finish(false, tr("cancelled"));
        return;
    }
    if (addressIndex >= opts.plan.addresses().size()) {
        addressIndex = 0;
        if (++settingIndex >= settings.size()) {
            finish(true, QString());
            return;
        }
        openSetting();
        return;
    }
    if (opts.asciiSwitch) {
        // The command goes out raw on the line, which the Modbus port must not hold meanwhile.
        func->mbPort->closePort();
        asciiSwitch->start(currentLine());
        return;
    }
    sendProbe();
}

void LineScanner::switchSent(bool sent, const SerialPortFault &fault)
{
    if (!running)
        return;
    if (!sent) {
        finish(false, tr("cannot send the ASCII-to-RTU switch on %1").arg(opts.portName), fault);
        return;
    }
    if (cancelled) {
        finish(false, tr("cancelled"));
        return;
    }
    if (func->mbPort->connectProbePort(currentLine()) != 0) {
        finish(false, tr("cannot open %1").arg(opts.portName), SerialPortFault::probe(opts.portName));
        return;
    }
    sendProbe();
}

void LineScanner::sendProbe()
{
    const QVector<int> &addresses = opts.plan.addresses();
    Progress p;
    p.setting = settings.at(settingIndex);
    p.address = addresses.at(addressIndex);
    p.position = addressIndex + 1;
    p.count = addresses.size();
    p.index = probesDone + 1;
    p.total = opts.plan.probeCount();
    p.found = modules.size();
    p.noiseBytes = noiseBytes();
    probing = true;
    answered = false;
    emit progress(p);
    if (!running)
        return;
    func->readDevCommDataAt(uchar(p.address), VirModbusPort::allDevicesUid);
}

void LineScanner::onReply(const VirMbFunction::Reply &reply)
{
    // The analysis announces a device data block only with its identification letters and layout version.
    if (probing && reply.announced && reply.func == VirMbFunction::R_DEV_COMM_DATA_A000_V1 && reply.err == 0) {
        answered = true;
        answer.mcuUid = reply.mcuUid.toLower();
        answer.line = currentLine();
        answer.commData = reply.records.commData;
    }
    const MB_DATA &curMbData = reply.request;
    if (!probing || curMbData.rw != 1
        || quint16(curMbData.unit.startAddress()) != VirMbFunction::DEV_COMM_DATA_REG.startAddr
        || int(curMbData.devId) != opts.plan.addresses().at(addressIndex))
        return;
    probing = false;
    ++probesDone;
    if (curMbData.err == QModbusDevice::ConnectionError || curMbData.err == QModbusDevice::ReplyAbortedError) {
        finish(false, tr("the line %1 failed").arg(opts.portName), SerialPortFault::probe(opts.portName));
        return;
    }
    const bool known =
        std::any_of(modules.cbegin(), modules.cend(), [this](const Found &f) { return f.mcuUid == answer.mcuUid; });
    if (answered && !known) {
        CDLOG_INFO(TAG) << "found" << answer.mcuUid << "at" << answer.line.text() << "address"
                        << int(answer.line.devAddr);
        modules.append(answer);
        emit moduleFound(answer);
        if (!running)
            return;
        if (opts.firstOnly) {
            finish(true, QString());
            return;
        }
    }
    ++addressIndex;
    // The next address at the same setting is asked for at once, so that the port sends it as soon as this
    // completion is over; anything that reopens the line waits for the event loop, since this runs inside
    // the port's completion.
    if (!cancelled && !opts.asciiSwitch && addressIndex < opts.plan.addresses().size()) {
        sendProbe();
        return;
    }
    QMetaObject::invokeMethod(this, &LineScanner::nextProbe, Qt::QueuedConnection);
}

void LineScanner::finish(bool ok, const QString &error, const SerialPortFault &fault)
{
    running = false;
    probing = false;
    CDLOG_INFO(TAG) << "scan over after" << probesDone << "probes, found" << modules.size() << "line noise"
                    << noiseBytes() << "bytes" << error;
    const quint64 run = runs;
    QMetaObject::invokeMethod(
        this,
        [this, run, ok, error, fault] {
            if (run != runs)
                return;
            func->mbPort->closePort();
            emit finished(ok, error, fault);
        },
        Qt::QueuedConnection);
}
