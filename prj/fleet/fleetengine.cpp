// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/fleetengine.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "confdevlog.h"
#include "prj/profile/profilecodec.h"

#include <QModbusDevice>

#include <algorithm>
#include <iterator>

namespace {

const char *const TAG = "FleetEngine";
constexpr int TICK_MS = 10;

} // namespace

FleetEngine::FleetEngine(VirMbFunction *function, VirModbusPort *modbusPort, Transport via, QObject *parent)
    : QObject(parent)
    , func(function)
    , port(modbusPort)
    , transport(via)
{
    if (transport == Transport::Serial) {
        // The line's own time-out and retry bound every request; a second one here would overlap it.
        opts.requestTimeoutMs = 0;
        opts.attempts = 2;
        opts.parallelModules = 1;
    }
    // The engine repeats each request itself; the port's own repeats would answer into its attempts.
    udpPort = qobject_cast<ModbusPortForUdpBroadcast *>(port);
    if (udpPort) {
        portTries = udpPort->requestTries();
        udpPort->setRequestTries(1);
    }
    qRegisterMetaType<FleetEngine::Result>();
    tick.setInterval(TICK_MS);
    connect(&tick, &QTimer::timeout, this, &FleetEngine::onTick);
    connect(func, &VirMbFunction::sigMbRwAnalysisFinish, this, &FleetEngine::onAnalysis);
    connect(port, &VirModbusPort::mbRwFinish_sig, this, &FleetEngine::onCompletion);
    connect(port, &VirModbusPort::mbConflict_sig, this, &FleetEngine::onConflict);
}

FleetEngine::~FleetEngine()
{
    // The port may be gone already: a window releases its function objects before its dialogs.
    if (udpPort)
        udpPort->setRequestTries(portTries);
    if (running && writesBlocks())
        func->setSaveAfterWrite(savedSaveAfterWrite);
}

void FleetEngine::setOptions(const Options &options)
{
    opts = options;
}

FleetEngine::Options FleetEngine::options() const
{
    return opts;
}

bool FleetEngine::isRunning() const
{
    return running;
}

QList<FleetEngine::Result> FleetEngine::results() const
{
    QList<Result> list;
    for (const QString &uid : order)
        list.append(modules.value(uid).result);
    return list;
}

void FleetEngine::start(Task what, const QList<Target> &targets)
{
    if (running) {
        CDLOG_WARN(TAG) << "start refused: a run is on";
        return;
    }
    CDLOG_INFO(TAG) << "start task" << int(what) << "modules" << targets.size();
    task = what;
    modules.clear();
    order.clear();
    doneCount = 0;
    for (const Target &target : targets) {
        Module m;
        m.target = target;
        // Module ids are compared as the modules send them; over the serial line the id is only passed along.
        if (transport == Transport::Ethernet)
            m.target.mcuUid = target.mcuUid.toLower();
        // A serial line reaches one module.
        if (modules.contains(m.target.mcuUid) || (transport == Transport::Serial && !modules.isEmpty()))
            continue;
        m.result.mcuUid = m.target.mcuUid;
        m.result.identified = target.identified;
        m.result.commData = target.commData;
        m.conflict = conflicts.value(m.target.mcuUid);
        order.append(m.target.mcuUid);
        modules.insert(m.target.mcuUid, m);
    }
    running = true;
    searching = false;
    if (writesBlocks()) {
        savedSaveAfterWrite = func->saveAfterWrite();
        func->setSaveAfterWrite(false);
    }
    clock.start();
    tick.start();
    pump();
    if (doneCount == modules.size())
        finishRun();
}

void FleetEngine::search(int waitMs, bool readEthernet)
{
    if (running) {
        CDLOG_WARN(TAG) << "search refused: a run is on";
        return;
    }
    CDLOG_INFO(TAG) << "search wait" << waitMs;
    task = Task::Read;
    conflicts.clear();
    modules.clear();
    order.clear();
    doneCount = 0;
    running = true;
    searching = true;
    readEthernetOnSearch = readEthernet;
    searchWaitMs = waitMs;
    clock.start();
    lastSearchMs = 0;
    tick.start();
    func->readDevCommData(VirModbusPort::allDevicesUid);
}

FleetEngine::Module *FleetEngine::moduleOf(const QString &mcuUid)
{
    // One module on a serial line: its answers carry whatever id the request was made with.
    if (transport == Transport::Serial)
        return modules.isEmpty() ? nullptr : &modules.begin().value();
    auto found = modules.find(mcuUid.toLower());
    return found == modules.end() ? nullptr : &found.value();
}

void FleetEngine::cancel()
{
    if (!running || searching)
        return;
    QList<QString> started;
    for (const QString &uid : qAsConst(order)) {
        const Module &m = modules.value(uid);
        if (m.active || m.step == Step::Done || m.step == Step::Settle)
            started.append(uid);
        else
            modules.remove(uid);
    }
    CDLOG_INFO(TAG) << "cancelled, modules left out" << order.size() - started.size();
    order = started;
    emit progress(doneCount, modules.size());
    if (doneCount == modules.size())
        finishRun();
}

void FleetEngine::pump()
{
    int active = 0;
    for (const Module &m : qAsConst(modules))
        active += m.active ? 1 : 0;
    for (const QString &uid : qAsConst(order)) {
        if (active >= opts.parallelModules)
            break;
        Module &m = modules[uid];
        if (m.active || m.step == Step::Done || m.step == Step::Settle)
            continue;
        m.active = true;
        ++active;
        if (!m.conflict.isEmpty()) {
            // Known from the search: whatever it answered could be another host's.
            finishModule(&m, false, tr("nothing sent"));
            continue;
        }
        enterStep(&m, Step::Identify);
    }
}

bool FleetEngine::hasBlock(const Module &m, Kind kind) const
{
    const quint32 mask = m.result.commData.commIfMask;
    switch (kind) {
    case Kind::ReadUart:
    case Kind::WriteUart:
        return mask & DEV_COMM_DATA_A000_V1::IF_MASK_UART;
    case Kind::ReadCan:
    case Kind::WriteCan:
        return mask & DEV_COMM_DATA_A000_V1::IF_MASK_CAN;
    case Kind::ReadEth:
    case Kind::WriteEth:
    case Kind::ReadMqtt:
    case Kind::WriteMqtt:
        return mask & DEV_COMM_DATA_A000_V1::IF_MASK_ETH;
    default:
        return true;
    }
}

int FleetEngine::attemptsOf(const Request &r) const
{
    // Over Ethernet each try of a request of n blocks (the MQTT client's four) gets through only when all its
    // 2n datagrams do, and is made again whole; two more tries a block keep its chance of failing near that
    // of a one-block request (with 5 % lost each way, one in a few million against one in a hundred
    // million). A serial port asks each block again by itself.
    if (transport == Transport::Serial)
        return opts.attempts;
    return opts.attempts + 2 * (int(r.blocks.size()) - 1);
}

bool FleetEngine::writesBlocks() const
{
    return task == Task::Write || task == Task::Apply;
}

QString FleetEngine::wantedIp(const Module &m) const
{
    return m.target.profile.hasEth ? ProfileCodec::ipText(m.target.profile.eth.ip) : QString();
}

void FleetEngine::addRequest(Module *m, Kind kind)
{
    Request r;
    r.kind = kind;
    switch (kind) {
    case Kind::ReadDev:
        r.blocks = { func->devCommDataReg.startAddr };
        break;
    case Kind::ReadUart:
    case Kind::WriteUart:
        r.blocks = { func->uartConfReg.startAddr };
        break;
    case Kind::ReadEth:
    case Kind::WriteEth:
        r.blocks = { func->ethConfReg.startAddr };
        break;
    case Kind::ReadCan:
    case Kind::WriteCan:
        r.blocks = { func->canConfReg.startAddr };
        break;
    case Kind::ReadMqtt:
    case Kind::WriteMqtt:
        for (const MB_REG_BLOCK &block : func->mqttConfReg)
            r.blocks.append(block.startAddr);
        break;
    case Kind::SaveCmd:
    case Kind::RestartCmd:
        r.blocks = { func->devCmdReg.startAddr };
        break;
    }
    m->requests.append(r);
}

bool FleetEngine::isWrite(Kind kind)
{
    return kind >= Kind::WriteUart;
}

QString FleetEngine::whatOf(Kind kind)
{
    // In the order of Kind.
    static const char *const names[] = { "device data read", "uart read",  "eth read",  "can read",
                                         "mqtt read",        "uart write", "eth write", "can write",
                                         "mqtt write",       "save",       "restart" };
    return QString::fromLatin1(names[int(kind)]);
}

void FleetEngine::enterStep(Module *m, Step step)
{
    m->step = step;
    m->requests.clear();
    const Profile &wanted = m->target.profile;
    switch (step) {
    case Step::Identify:
        if (!m->result.identified)
            addRequest(m, Kind::ReadDev);
        break;
    case Step::PreRead:
        if (task != Task::Apply) {
            // A secret left out of the profile keeps the module's value, which must be read to be written again.
            if (wanted.hasMqtt
                && ((wanted.mqtt.type == 0 && wanted.keepPassword)
                    || (wanted.mqtt.type == 1 && wanted.keepDeviceSecret)))
                addRequest(m, Kind::ReadMqtt);
            break;
        }
        // Apply: every wanted block, to compare.
        [[fallthrough]];
    case Step::Write:
    case Step::Verify: {
        const bool write = step == Step::Write;
        if (wanted.hasUart)
            addRequest(m, write ? Kind::WriteUart : Kind::ReadUart);
        if (wanted.hasCan)
            addRequest(m, write ? Kind::WriteCan : Kind::ReadCan);
        if (wanted.hasMqtt)
            addRequest(m, write ? Kind::WriteMqtt : Kind::ReadMqtt);
        if (wanted.hasEth)
            addRequest(m, write ? Kind::WriteEth : Kind::ReadEth);
        break;
    }
    case Step::Save:
        addRequest(m, Kind::SaveCmd);
        break;
    case Step::Command:
        addRequest(m, task == Task::Save ? Kind::SaveCmd : Kind::RestartCmd);
        break;
    case Step::Read:
        for (Kind kind : { Kind::ReadUart, Kind::ReadCan, Kind::ReadEth, Kind::ReadMqtt }) {
            if (hasBlock(*m, kind) && (!m->ethOnly || kind == Kind::ReadEth))
                addRequest(m, kind);
        }
        break;
    case Step::Settle:
    case Step::Done:
        break;
    }
    if (m->requests.isEmpty()) {
        advance(m);
        return;
    }
    // One at a time on a serial line, so that a failed block stops the rest before they go out.
    if (transport == Transport::Serial) {
        sendNext(m);
        return;
    }
    for (Request &r : m->requests)
        send(m, &r);
}

void FleetEngine::sendNext(Module *m)
{
    for (Request &r : m->requests) {
        if (r.attempt == 0) {
            send(m, &r);
            return;
        }
    }
}

void FleetEngine::send(Module *m, Request *r)
{
    ++r->attempt;
    r->seen.clear();
    r->err = 0;
    r->exception = false;
    r->decoded = false;
    m->lastSendMs = clock.elapsed();
    if (opts.requestTimeoutMs > 0)
        r->deadline = m->lastSendMs + opts.requestTimeoutMs;
    else
        r->deadline = opts.operationTimeoutMs > 0 ? m->lastSendMs + opts.operationTimeoutMs : 0;
    const QString uid = m->target.mcuUid;
    const Profile &wanted = m->target.profile;
    int ret = 0;
    switch (r->kind) {
    case Kind::ReadDev:
        ret = func->readDevCommData(uid);
        break;
    case Kind::ReadUart:
        ret = func->readUartConf(uid);
        break;
    case Kind::ReadEth:
        ret = func->readEthConf(uid);
        break;
    case Kind::ReadCan:
        ret = func->readCanConf(uid);
        break;
    case Kind::ReadMqtt:
        ret = func->readMqttConf(uid);
        break;
    case Kind::WriteUart: {
        UART_CONF_V1 conf = wanted.uart;
        // A record for a write carries 0 for one stop bit, anything else for two.
        conf.stopBits = wanted.uart.stopBits == 2 ? 1 : 0;
        ret = func->writeUartConf(conf, uid);
        break;
    }
    case Kind::WriteEth:
        ret = func->writeEthConf(wanted.eth, uid);
        break;
    case Kind::WriteCan:
        ret = func->writeCanConf(wanted.can, uid);
        break;
    case Kind::WriteMqtt: {
        MQTT_CONF_V1 conf = wanted.mqtt;
        ret = func->writeMqttConf(&conf, uid);
        break;
    }
    case Kind::SaveCmd:
        ret = func->saveDevConf(uid);
        break;
    case Kind::RestartCmd:
        ret = func->resetDev(uid);
        break;
    }
    if (ret != 0)
        r->err = -1;
}

void FleetEngine::onTick()
{
    const qint64 now = clock.elapsed();
    if (searching) {
        if (now >= searchWaitMs) {
            searching = false;
            std::sort(order.begin(), order.end());
            if (doneCount == modules.size()) {
                finishRun();
                return;
            }
        } else if (now - lastSearchMs >= opts.searchRepeatMs && now < searchWaitMs - opts.searchRepeatMs / 2) {
            lastSearchMs = now;
            func->readDevCommData(VirModbusPort::allDevicesUid);
        }
    }
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        Module &m = it.value();
        if (m.step == Step::Settle && now >= m.settleUntilMs) {
            finishModule(&m, true, QString());
            // A finished run leaves the loop: finishModule may have ended it.
            if (!running)
                return;
            continue;
        }
        if (!m.active)
            continue;
        for (int i = 0; i < m.requests.size(); ++i) {
            Request &r = m.requests[i];
            if (r.err == -1) {
                finishModule(&m, false, tr("%1: the port refused the request").arg(whatOf(r.kind)));
                break;
            }
            if (r.deadline == 0 || now < r.deadline)
                continue;
            if (opts.requestTimeoutMs <= 0) {
                finishModule(&m, false,
                             tr("%1: not ended within %2 s").arg(whatOf(r.kind)).arg(opts.operationTimeoutMs / 1000));
                break;
            }
            if (r.attempt >= attemptsOf(r)) {
                finishModule(&m, false, tr("%1: no answer after %2 attempts").arg(whatOf(r.kind)).arg(r.attempt));
                break;
            }
            CDLOG_INFO(TAG) << "again" << whatOf(r.kind) << m.target.mcuUid << "attempt" << r.attempt + 1;
            send(&m, &r);
        }
    }
}

void FleetEngine::onAnalysis(int err, VirMbFunction::EFUNC function, void *pData, QString mcuUid)
{
    if (!running || err != 0 || !pData)
        return;
    if (searching && function == VirMbFunction::R_DEV_COMM_DATA_A000_V1 && !modules.contains(mcuUid.toLower())) {
        // A module answering the search: known from now on, and read when its turn comes.
        Module m;
        m.target.mcuUid = mcuUid.toLower();
        m.target.identified = true;
        m.target.commData = *static_cast<DEV_COMM_DATA_A000_V1 *>(pData);
        m.result.mcuUid = m.target.mcuUid;
        m.result.identified = true;
        m.result.commData = m.target.commData;
        m.ethOnly = true;
        m.conflict = conflicts.value(m.target.mcuUid);
        m.lastSendMs = clock.elapsed();
        order.append(m.target.mcuUid);
        modules.insert(m.target.mcuUid, m);
        if (readEthernetOnSearch) {
            pump();
        } else {
            Module &added = modules[m.target.mcuUid];
            added.active = true;
            finishModule(&added, true, QString());
        }
        return;
    }
    Module *m = moduleOf(mcuUid);
    if (!m || !m->active)
        return;
    Kind kind;
    switch (function) {
    case VirMbFunction::R_DEV_COMM_DATA_A000_V1:
        kind = Kind::ReadDev;
        break;
    case VirMbFunction::R_UART_CONF_V1:
        kind = Kind::ReadUart;
        break;
    case VirMbFunction::R_ETH_CONF_V1:
        kind = Kind::ReadEth;
        break;
    case VirMbFunction::R_CAN_CONF_V1:
        kind = Kind::ReadCan;
        break;
    case VirMbFunction::R_MQTT_CONF_V1:
        kind = Kind::ReadMqtt;
        break;
    default:
        return;
    }
    for (Request &r : m->requests) {
        if (r.kind != kind)
            continue;
        switch (kind) {
        case Kind::ReadDev:
            m->result.commData = *static_cast<DEV_COMM_DATA_A000_V1 *>(pData);
            m->result.mcuUid = mcuUid.toLower();
            m->result.identified = true;
            break;
        case Kind::ReadUart:
            m->uart = *static_cast<UART_CONF_V1 *>(pData);
            break;
        case Kind::ReadEth:
            m->eth = *static_cast<ETH_CONF_V1 *>(pData);
            break;
        case Kind::ReadCan:
            m->can = *static_cast<CAN_CONF_V1 *>(pData);
            break;
        default:
            // The record is whole only when blocks 1 to 3 of this attempt came before block 4, block 1 first:
            // a lost block would leave the fields of an earlier or a default record in it.
            if (r.seen.size() != 3 || r.seen.first() != func->mqttConfReg[0].startAddr)
                return;
            m->mqtt = *static_cast<MQTT_CONF_V1 *>(pData);
            break;
        }
        r.decoded = true;
        return;
    }
}

void FleetEngine::onCompletion(MB_DATA curMbData, QString mcuUid)
{
    if (!running)
        return;
    Module *m = moduleOf(mcuUid);
    if (!m || !m->active)
        return;
    const quint16 start = quint16(curMbData.unit.startAddress());
    for (int i = 0; i < m->requests.size(); ++i) {
        Request &r = m->requests[i];
        // A module's completions come in the order of its requests; one out of turn is the tail of an
        // earlier attempt, which the port released only now, and would pass for this attempt's block.
        if (isWrite(r.kind) != (curMbData.rw == 0) || r.blocks.value(r.seen.size()) != start)
            continue;
        r.seen.append(start);
        if (curMbData.err != 0)
            r.err = curMbData.err;
        r.exception = r.exception || curMbData.exceptionCode != 0;
        if (isWrite(r.kind) && curMbData.err == 0) {
            if (r.kind == Kind::SaveCmd)
                m->saved = true;
            else if (r.kind != Kind::RestartCmd && !m->stored.contains(start))
                m->stored.append(start);
        }
        if (r.seen.size() == r.blocks.size())
            requestDone(m, i);
        return;
    }
}

void FleetEngine::onConflict(QString mcuUid, QString detail)
{
    const QString uid = mcuUid.toLower();
    if (!conflicts.contains(uid))
        conflicts.insert(uid, detail);
    if (!running)
        return;
    Module *m = moduleOf(uid);
    if (!m)
        return;
    if (m->conflict.isEmpty())
        m->conflict = detail;
    if (m->active || m->step == Step::Settle) {
        finishModule(m, false, QString());
    } else if (m->step == Step::Done && m->result.ok) {
        // Its success was told already; the results of the run say otherwise from now on.
        CDLOG_WARN(TAG) << "module" << uid << "answers inconsistently after its result:" << detail;
        m->result.ok = false;
        m->result.error = tr("answers inconsistently: %1").arg(m->conflict);
    }
}

QString FleetEngine::lineErrorText(int err, bool write)
{
    switch (err) {
    case QModbusDevice::ReadError:
        return tr("line error %1: the answer could not be read from the line").arg(err);
    case QModbusDevice::WriteError:
        return tr("line error %1: the request could not be written to the line").arg(err);
    case QModbusDevice::ConnectionError:
        return tr("line error %1: the line is not connected (closed, or its adapter unplugged)").arg(err);
    case QModbusDevice::ConfigurationError:
        return tr("line error %1: the line settings could not be applied").arg(err);
    case QModbusDevice::ProtocolError:
        return write ? tr("wrong echo: the module's answer did not confirm this write")
                     : tr("the module's answer did not fit the request");
    case QModbusDevice::ReplyAbortedError:
        return tr("line error %1: reply aborted, the line was closed or reopened while the request was on it").arg(err);
    default:
        return tr("line error %1: unknown error").arg(err);
    }
}

QString FleetEngine::storedText(const Module &m) const
{
    const Profile &wanted = m.target.profile;
    QStringList stored;
    QStringList missing;
    const auto sort = [&](bool written, quint16 start, const QString &name) {
        if (written)
            (m.stored.contains(start) ? stored : missing) << name;
    };
    // In the order of the write step.
    sort(wanted.hasUart, func->uartConfReg.startAddr, QStringLiteral("uart"));
    sort(wanted.hasCan, func->canConfReg.startAddr, QStringLiteral("can"));
    const int mqttBlocks = int(std::size(func->mqttConfReg));
    for (int i = 0; i < mqttBlocks; ++i)
        sort(wanted.hasMqtt, func->mqttConfReg[i].startAddr, QStringLiteral("mqtt %1/%2").arg(i + 1).arg(mqttBlocks));
    sort(wanted.hasEth, func->ethConfReg.startAddr, QStringLiteral("eth"));
    QStringList parts;
    parts << (stored.isEmpty() ? tr("nothing stored") : tr("stored: %1").arg(stored.join(QStringLiteral(", "))));
    // Over Ethernet the other blocks went out at the same time; only their answers are missing.
    if (!missing.isEmpty())
        parts << (transport == Transport::Serial ? tr("not stored: %1") : tr("not confirmed: %1"))
                     .arg(missing.join(QStringLiteral(", ")));
    if (opts.save)
        parts << (m.saved ? tr("saved") : tr("not saved"));
    return parts.join(QStringLiteral("; "));
}

void FleetEngine::requestDone(Module *m, int index)
{
    Request &r = m->requests[index];
    const bool exception = transport == Transport::Ethernet ? (r.err == 1 || r.err == 2) : r.exception;
    if (r.kind == Kind::ReadMqtt && exception && task == Task::Read) {
        // A module without an MQTT client refuses the blocks; its profile has no MQTT block.
        m->mqttAbsent = true;
    } else if (r.err != 0 || (!isWrite(r.kind) && !r.decoded)) {
        const bool lineTimeout = transport == Transport::Serial && r.err == QModbusDevice::TimeoutError;
        const bool again = r.err == 0 || lineTimeout;
        if (again && r.attempt < attemptsOf(r)) {
            send(m, &r);
            return;
        }
        QString why;
        if (r.err == 0)
            why = tr("no valid block after %1 attempts").arg(r.attempt);
        else if (lineTimeout)
            why = tr("no answer after %1 attempts").arg(r.attempt);
        else if (exception)
            why = tr("the module answered with an exception");
        else
            why = lineErrorText(r.err, isWrite(r.kind));
        finishModule(m, false, whatOf(r.kind) + QStringLiteral(": ") + why);
        return;
    }
    m->requests.removeAt(index);
    if (m->requests.isEmpty())
        advance(m);
    else if (transport == Transport::Serial)
        sendNext(m);
}

void FleetEngine::advance(Module *m)
{
    Profile &wanted = m->target.profile;
    switch (m->step) {
    case Step::Identify:
        if (writesBlocks()) {
            const struct
            {
                bool wanted;
                Kind kind;
                const char *error;
            } checks[] = { { wanted.hasUart, Kind::WriteUart, QT_TR_NOOP("uart: the module has no serial port") },
                           { wanted.hasCan, Kind::WriteCan, QT_TR_NOOP("can: the module has no CAN port") },
                           { wanted.hasEth, Kind::WriteEth, QT_TR_NOOP("eth: the module has no Ethernet port") },
                           { wanted.hasMqtt, Kind::WriteMqtt, QT_TR_NOOP("mqtt: the module has no Ethernet port") } };
            for (const auto &check : checks) {
                if (check.wanted && !hasBlock(*m, check.kind)) {
                    finishModule(m, false, tr(check.error));
                    return;
                }
            }
            enterStep(m, Step::PreRead);
        } else {
            enterStep(m, task == Task::Read ? Step::Read : Step::Command);
        }
        return;
    case Step::PreRead:
        if (task == Task::Apply && !compare(m))
            return;
        if (wanted.hasMqtt) {
            // The module's secret is written back as it was, and its read-back compared like any field.
            if (wanted.keepPassword)
                wanted.mqtt.password = m->mqtt.password;
            if (wanted.keepDeviceSecret)
                wanted.mqtt.deviceSecret = m->mqtt.deviceSecret;
            wanted.keepPassword = false;
            wanted.keepDeviceSecret = false;
        }
        enterStep(m, Step::Write);
        return;
    case Step::Write:
        enterStep(m, opts.save ? Step::Save : Step::Verify);
        return;
    case Step::Save:
        enterStep(m, Step::Verify);
        return;
    case Step::Verify: {
        // Apply read back the written blocks only; the others are as compared.
        m->result.profile = recordsOf(*m, task == Task::Apply ? m->result.profile : wanted);
        const QStringList diffs = ProfileCodec::differences(wanted, m->result.profile);
        if (diffs.isEmpty())
            finishModule(m, true, QString());
        else
            finishModule(m, false, tr("read-back differs: %1").arg(diffs.join(QStringLiteral("; "))));
        return;
    }
    case Step::Read: {
        Profile &read = m->result.profile;
        read.hasDevice = true;
        read.uid = m->result.mcuUid;
        read.device = m->result.commData;
        const bool ethOnly = m->ethOnly;
        read.hasUart = !ethOnly && hasBlock(*m, Kind::ReadUart);
        read.hasCan = !ethOnly && hasBlock(*m, Kind::ReadCan);
        read.hasEth = hasBlock(*m, Kind::ReadEth);
        read.hasMqtt = !ethOnly && hasBlock(*m, Kind::ReadMqtt) && !m->mqttAbsent;
        read.uart = m->uart;
        read.can = m->can;
        read.eth = m->eth;
        read.mqtt = m->mqtt;
        finishModule(m, true, QString());
        return;
    }
    case Step::Command:
    case Step::Settle:
    case Step::Done:
        finishModule(m, true, QString());
        return;
    }
}

Profile FleetEngine::recordsOf(const Module &m, const Profile &blocks)
{
    Profile p;
    p.hasUart = blocks.hasUart;
    p.hasEth = blocks.hasEth;
    p.hasCan = blocks.hasCan;
    p.hasMqtt = blocks.hasMqtt;
    p.uart = m.uart;
    p.eth = m.eth;
    p.can = m.can;
    p.mqtt = m.mqtt;
    return p;
}

bool FleetEngine::compare(Module *m)
{
    Profile &wanted = m->target.profile;
    m->result.profile = recordsOf(*m, wanted);
    m->result.diff = ProfileDiff::compare(wanted, m->result.profile);
    m->result.changed = !m->result.diff.isEmpty();
    if (!m->result.changed || opts.checkOnly) {
        finishModule(m, true, QString());
        return false;
    }
    // Only the blocks that differ are written and read back.
    const QStringList differ = ProfileDiff::blocksOf(m->result.diff);
    wanted.hasUart = differ.contains(QLatin1String("uart"));
    wanted.hasEth = differ.contains(QLatin1String("eth"));
    wanted.hasCan = differ.contains(QLatin1String("can"));
    wanted.hasMqtt = differ.contains(QLatin1String("mqtt"));
    return true;
}

void FleetEngine::finishModule(Module *m, bool ok, const QString &error)
{
    QString why = error;
    if (!m->conflict.isEmpty()) {
        ok = false;
        why = tr("answers inconsistently: %1").arg(m->conflict)
            + (error.isEmpty() ? QString() : QStringLiteral("; ") + error);
    }
    if (ok && transport == Transport::Ethernet && opts.requestTimeoutMs > 0 && m->step != Step::Settle) {
        // The module's own answer to its last request may still come and contradict one that beat it.
        const qint64 until = qMax<qint64>(m->lastSendMs + opts.requestTimeoutMs, searching ? searchWaitMs : 0);
        if (clock.elapsed() < until) {
            m->step = Step::Settle;
            m->settleUntilMs = until;
            m->active = false;
            m->requests.clear();
            pump();
            return;
        }
    }
    if (!ok && writesBlocks() && (m->step == Step::Write || m->step == Step::Save))
        why += QStringLiteral("; ") + storedText(*m);
    m->step = Step::Done;
    m->active = false;
    m->requests.clear();
    m->result.ok = ok;
    m->result.error = why;
    if (writesBlocks() && m->target.profile.hasEth)
        m->result.ip = wantedIp(*m);
    else if (m->result.profile.hasEth)
        m->result.ip = ProfileCodec::ipText(m->result.profile.eth.curIp);
    if (!ok)
        CDLOG_WARN(TAG) << "module" << m->result.mcuUid << "failed:" << why;
    ++doneCount;
    emit moduleFinished(m->result);
    emit progress(doneCount, modules.size());
    if (!searching && doneCount == modules.size()) {
        finishRun();
        return;
    }
    pump();
}

void FleetEngine::finishRun()
{
    if (!running)
        return;
    CDLOG_INFO(TAG) << "finished modules" << modules.size() << "in" << clock.elapsed() << "ms";
    running = false;
    tick.stop();
    if (writesBlocks())
        func->setSaveAfterWrite(savedSaveAfterWrite);
    QTimer::singleShot(0, this, &FleetEngine::finished);
}
