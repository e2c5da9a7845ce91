// SPDX-License-Identifier: Apache-2.0
#include "prj/session/devicesession.h"

#include "comm/lib/modbus/modbusport.h"
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "confdevlog.h"
#include "prj/journal/journalwriter.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/modbus/uartmbfunction.h"
#include "prj/modbus/udpmbfunction.h"
#include "prj/plan/writeplanner.h"
#include "prj/profile/profilecodec.h"
#include "prj/session/asciitortuswitch.h"

#include <algorithm>

namespace {

// Keeps one link to the modules at a time, a serial line or the Ethernet port, and runs one
// operation at a time on the engine of that link. begin() admits an operation and sets its
// options, the engine's signals then fill the registry and the journal, and engineFinished() frees
// the session and reports the end. A line scan goes through the scanner first and may hand over to
// the serial engine. Signals can arrive late from a link or run already given up, so the handlers
// check curLink, curOp and the sending engine before they touch shared state.
const char *const TAG = "DeviceSession";

// An apply is recorded as a plain write: both leave the switch and reach the return below it. The
// engine treats restore and replace as an apply too, so the journal learns the difference only
// here.
JournalKind kindOf(WritePlan::Task task)
{
    switch (task) {
    case WritePlan::Task::Write:
    case WritePlan::Task::Apply:
        break;
    case WritePlan::Task::Restore:
        return JournalKind::Restore;
    case WritePlan::Task::Replace:
        return JournalKind::Replace;
    case WritePlan::Task::Save:
        return JournalKind::Save;
    case WritePlan::Task::Restart:
        return JournalKind::Restart;
    }
    return JournalKind::Write;
}

} // namespace

// Members are initialised in the order the class declares them, and scanner takes a raw pointer to
// uartFunc, so uartFunc has to be declared ahead of it. The engines are made in the body, once the
// function objects and their ports exist.
DeviceSession::DeviceSession(QObject *parent)
    : QObject(parent)
    , uartFunc(std::make_unique<UartMbFunction>())
    , udpFunc(std::make_unique<UdPMbFunction>())
    , asciiSwitch(std::make_unique<AsciiToRtuSwitch>(LineSettings::asciiSwitchSettleMs))
    , scanner(std::make_unique<LineScanner>(uartFunc.get()))
    , journal(std::make_unique<JournalWriter>())
{
    // Lets the two types travel as arguments of queued signals, which need them registered by
    // then.
    qRegisterMetaType<DeviceSession::Link>();
    qRegisterMetaType<DeviceSession::Operation>();
    uartEngine = std::make_unique<FleetEngine>(uartFunc.get(), uartFunc->mbPort.get(), FleetEngine::Transport::Serial);
    udpEngine = std::make_unique<FleetEngine>(udpFunc.get(), udpFunc->mbPort.get(), FleetEngine::Transport::Ethernet);
    for (FleetEngine *engine : { uartEngine.get(), udpEngine.get() }) {
        connect(engine, &FleetEngine::moduleUpdated, this, &DeviceSession::takeInfo);
        connect(engine, &FleetEngine::moduleFinished, this, &DeviceSession::engineModuleFinished);
        connect(engine, &FleetEngine::finished, this, &DeviceSession::engineFinished);
        // Both engines stay connected for the session's whole life. Each lambda keeps its engine
        // and compares it with the one of the open link, so what the other still reports is
        // dropped.
        connect(engine, &FleetEngine::listed, this, [this, engine](int count) {
            if (engine != this->engine() || curOp != Operation::Search)
                return;
            emit searchListed(count);
            // Tested after the signal above, since a receiver may have closed the link and ended
            // the run.
            if (current)
                emit current->listed(count);
        });
        connect(engine, &FleetEngine::readProgress, this, [this, engine](int readsDone, int readsTotal) {
            if (engine != this->engine())
                return;
            done = readsDone;
            total = readsTotal;
            emit progress(done, total);
        });
        connect(engine, &FleetEngine::stepFailed, this, &DeviceSession::stepFailed);
        connect(engine, &FleetEngine::allModulesAnswer, this, [this, engine](const QString &source) {
            if (engine == this->engine())
                emit allModulesAnswer(source);
        });
        connect(engine, &FleetEngine::progress, this, [this, engine](int modulesDone, int modulesTotal) {
            if (engine == this->engine() && current)
                emit current->progress(modulesDone, modulesTotal);
        });
    }
    connect(journal.get(), &JournalWriter::failed, this, &DeviceSession::journalFailed);
    connect(journal.get(), &JournalWriter::written, this, &DeviceSession::journalWritten);
    connect(asciiSwitch.get(), &AsciiToRtuSwitch::finished, this, &DeviceSession::serialSwitched);
    // Modules found by a scan each answer at their own line settings.
    uartEngine->setLineSwitch([this](const LineSettings &wanted) { return useLine(wanted); });
    connect(scanner.get(), &LineScanner::progress, this, [this](const LineScanner::Progress &p) {
        // Follows the scanner, so that lineSettings() gives the settings being tried when
        // scanProgress goes out.
        line = scanner->currentLine();
        emit scanProgress(p);
    });
    connect(scanner.get(), &LineScanner::moduleFound, this, &DeviceSession::scanFound);
    connect(scanner.get(), &LineScanner::finished, this, &DeviceSession::scanEnded);
    connect(uartFunc->mbPort.get(), &ModbusPort::lineLost_sig, this, &DeviceSession::serialLineLost);
    // Connected after engineFinished(), and Qt calls slots in the order of connection: the run is
    // reported with its results before close() clears everything.
    connect(uartEngine.get(), &FleetEngine::finished, this, [this] {
        if (closeAfterRun)
            close();
    });
    connect(udpFunc->mbPort.get(), &VirModbusPort::mbConflict_sig, this, &DeviceSession::markConflict);
    clock.start();
    // Each look for a restarted module arms the timer again for the next, so looks cannot pile up
    // while one takes long.
    rejoinTimer.setSingleShot(true);
    rejoinTimer.setInterval(rejoinIntervalMs);
    connect(&rejoinTimer, &QTimer::timeout, this, &DeviceSession::lookForRestarted);
    // The port binds as it is made; the PC's end of the Ethernet port is taken only while the Ethernet link
    // is open, so that a session on a serial line, or one not connected yet, leaves it to other programs.
    udpFunc->mbPort->closePort();
}

DeviceSession::~DeviceSession()
{
    // The engines follow the function objects: they go first, and nobody is told of what the ports end.
    for (FleetEngine *engine : { uartEngine.get(), udpEngine.get() })
        disconnect(engine, nullptr, this, nullptr);
    uartEngine.reset();
    udpEngine.reset();
}

// Many short tries instead of a few long ones: 24 attempts of 150 ms make 3.6 s when each runs to
// its timeout. begin() uses these for a search, a read and a rejoin over Ethernet; what the face
// sets itself still goes over them, except in a rejoin.
FleetEngine::Options DeviceSession::readOptions(FleetEngine::Options options)
{
    options.requestTimeoutMs = 150;
    options.attempts = 24;
    options.parallelModules = 1024;
    options.searchRepeatMs = 50;
    return options;
}

bool DeviceSession::hasEthernetInterface()
{
    return !ethernetAdapters().isEmpty();
}

QVector<BroadcastAdapter> DeviceSession::ethernetAdapters()
{
    return BroadcastAdapter::all();
}

// True means only that opening has begun; linkOpened or openFailed tells how it ended. It is
// refused while an earlier switch command is still under way, even if the link was closed since.
bool DeviceSession::openSerial(const LineSettings &settings)
{
    if (asciiSwitch->isRunning())
        return false;
    close();
    line = settings;
    // While opening, engine() is null, so begin() refuses operations until the port is really
    // open.
    curLink = Link::Opening;
    CDLOG_INFO(TAG) << "serial line: ascii to rtu switch on" << line.portName << line.text();
    asciiSwitch->start(line);
    return true;
}

void DeviceSession::serialSwitched(bool sent, const SerialPortFault &fault)
{
    // Closed or opened otherwise while the command went out.
    if (curLink != Link::Opening)
        return;
    if (!sent) {
        curLink = Link::Closed;
        CDLOG_WARN(TAG) << "serial line not opened, switch command failed:" << line.portName;
        emit openFailed(fault);
        return;
    }
    if (uartFunc->mbPort->connectPort(line) != 0) {
        curLink = Link::Closed;
        CDLOG_WARN(TAG) << "serial line not opened:" << line.portName;
        // connectPort() gave only a code, so the port is probed for a reason to show.
        emit openFailed(SerialPortFault::probe(line.portName));
        return;
    }
    CDLOG_INFO(TAG) << "serial line open:" << line.portName << line.text();
    // Set before the signal, so that a receiver can start a search straight away.
    curLink = Link::Serial;
    emit linkOpened(curLink);
}

void DeviceSession::serialLineLost()
{
    if (curLink != Link::Serial)
        return;
    // A copy, because a receiver of lineLost may open another line and so change the member.
    const LineSettings lost = line;
    CDLOG_WARN(TAG) << "serial line lost:" << lost.portName;
    // Told first, so that a face can leave the link before the requests still on it end as aborted.
    emit lineLost(lost);
    // The receiver may have closed the link or gone over to another one; then there is nothing
    // left to do here.
    if (curLink != Link::Serial)
        return;
    // A run on the line ends by itself, its module with the line's error (the port refuses every request
    // from now on); the link closes after it.
    if (uartEngine->isRunning()) {
        closeAfterRun = true;
        return;
    }
    close();
}

bool DeviceSession::openEthernet(const QStringList &adapters)
{
    close();
    // The choice of adapters has to be in place before binding, which makes use of it.
    udpFunc->mbPort->setAdapters(adapters);
    udpFunc->mbPort->bindInterfaces();
    if (udpFunc->mbPort->localPortRefused()) {
        // On refusal the link stays closed, as close() left it, and ethernetHolder() can name the
        // program in the way.
        CDLOG_WARN(TAG) << "ethernet port held by" << udpFunc->mbPort->localPortHolder();
        return false;
    }
    curLink = Link::Ethernet;
    emit linkOpened(curLink);
    return true;
}

QString DeviceSession::ethernetHolder() const
{
    return udpFunc->mbPort->localPortHolder();
}

void DeviceSession::close()
{
    // An opening still under way counts as open here, so giving it up is told with linkClosed too.
    const bool wasOpen = curLink != Link::Closed;
    closeAfterRun = false;
    // Closing ends the link's requests; what they report then is nobody's business any more.
    const QList<FleetEngine::Result> ran = engine() ? engine()->results() : QList<FleetEngine::Result>();
    // Both engines are stopped whatever the link is. Their results were copied first, as the run
    // that ends below still needs them.
    for (FleetEngine *engine : { uartEngine.get(), udpEngine.get() })
        engine->abort();
    scanner->abort();
    // The run under way ends with the modules that had their result, from the event loop like any end.
    if (SessionRun *run = current) {
        // Cleared before the deferred end, so that late signals of the engine find no run to
        // report to.
        current = nullptr;
        // The run is the timer's context object: if it is deleted before the event loop comes
        // round, the call is dropped with it.
        QTimer::singleShot(0, run, [run, ran] {
            run->endResults = ran;
            run->done = true;
            emit run->finished();
        });
    }
    // Addresses belong to the modules on this line; on the next one the same address may be
    // another module's.
    uartFunc->forgetModuleAddresses();
    restoreOptions();
    curOp = Operation::None;
    opUid.clear();
    rejoins.clear();
    rejoinTimer.stop();
    curLink = Link::Closed;
    udpFunc->mbPort->closePort();
    uartFunc->mbPort->closePort();
    // Comes after curLink is Closed, so that receivers of modulesCleared already find a closed
    // session.
    clearRegistry();
    done = 0;
    total = 0;
    // Last of all, so that a receiver may open the next link without anything here undoing it.
    if (wasOpen)
        emit linkClosed();
}

DeviceSession::Link DeviceSession::link() const
{
    return curLink;
}

bool DeviceSession::isOpen() const
{
    return curLink == Link::Serial || curLink == Link::Ethernet;
}

LineSettings DeviceSession::lineSettings() const
{
    return line;
}

// A closed or opening link has no engine. Callers rely on the null as their test for a usable
// link.
FleetEngine *DeviceSession::engineOf(Link which) const
{
    switch (which) {
    case Link::Serial:
        return uartEngine.get();
    case Link::Ethernet:
        return udpEngine.get();
    default:
        return nullptr;
    }
}

FleetEngine *DeviceSession::engine() const
{
    return engineOf(curLink);
}

void DeviceSession::setRunOptions(const RunOptions &options)
{
    faceOptions = options;
}

bool DeviceSession::begin(Operation op)
{
    FleetEngine *now = engine();
    // The engine is asked as well as curOp: a run that was aborted may still be winding down after
    // the session has let go of it.
    if (!now || curOp != Operation::None || now->isRunning()) {
        CDLOG_WARN(TAG) << "operation" << int(op) << "refused:" << (now ? "busy" : "no link open");
        return false;
    }
    curOp = op;
    current = nullptr;
    rejoined = false;
    // The operation's options hold for its run; the engine's own come back when it ends.
    savedOptions = now->options();
    // Remembers whose options were saved, as the link may have changed by the time
    // restoreOptions() puts them back.
    optionsOf = now;
    FleetEngine::Options options = savedOptions;
    if (now == udpEngine.get() && (op == Operation::Search || op == Operation::Read || op == Operation::Rejoin))
        options = readOptions(options);
    if (op == Operation::Rejoin) {
        // A module that is still starting cannot answer, so each look has its own number of
        // attempts and the face's settings do not apply; the timer brings the next look.
        options.attempts = rejoinAttempts;
    } else {
        // Zero or less means the face has no wish, and the value chosen above stays.
        if (faceOptions.attempts > 0)
            options.attempts = faceOptions.attempts;
        if (faceOptions.requestTimeoutMs > 0)
            options.requestTimeoutMs = faceOptions.requestTimeoutMs;
    }
    // The default for every operation; run() replaces it with the plan's own choice.
    options.save = true;
    now->setOptions(options);
    done = 0;
    total = 0;
    return true;
}

SessionRun *DeviceSession::startRun(SessionRun::Kind kind, const WritePlan &plan)
{
    // Made before the engine starts, so that results arriving at once find their run. The session
    // is its parent and deletes it at the latest with itself.
    current = new SessionRun(kind, plan, this);
    return current;
}

// Fills a target with what the registry knows of the module. An unknown id gives a bare target
// that is not identified, so the module first has to name itself.
FleetEngine::Target DeviceSession::targetOf(const QString &mcuUid) const
{
    FleetEngine::Target target;
    target.mcuUid = mcuUid;
    const auto known = registry.constFind(mcuUid);
    if (known == registry.cend())
        return target;
    if (known->hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1)) {
        target.identified = true;
        target.commData = known->commData;
    }
    if (curLink == Link::Serial)
        target.line = known->line;
    return target;
}

SessionRun *DeviceSession::search(int listingMs, quint32 reads)
{
    if (!begin(Operation::Search))
        return nullptr;
    // Only after begin() has agreed: a refused search leaves the modules found earlier in place.
    clearRegistry();
    opUid.clear();
    curReads = reads;
    SessionRun *run = startRun(SessionRun::Kind::Search, WritePlan());
    FleetEngine *now = engine();
    if (curLink == Link::Ethernet) {
        now->search(listingMs, reads);
        return run;
    }
    FleetEngine::Target target;
    // A serial line has no listing. One read is addressed to the id that stands for all devices,
    // and the module at the line's address answers it.
    target.mcuUid = VirModbusPort::allDevicesUid;
    target.reads = reads;
    now->start(FleetEngine::Task::Read, { target });
    return run;
}

SessionRun *DeviceSession::read(const QStringList &ids, quint32 reads)
{
    if (!begin(Operation::Read))
        return nullptr;
    curReads = reads;
    // Nothing is written by a read; the plan carries what was known of each module beforehand, so
    // that the run's owner can look it up.
    WritePlan plan;
    QList<FleetEngine::Target> targets;
    for (const QString &id : ids) {
        // Over Ethernet the id is lower-cased before the registry is asked, so that one typed in
        // capitals finds its entry. On the serial line it is used as given.
        FleetEngine::Target target = targetOf(curLink == Link::Ethernet ? id.toLower() : id);
        target.reads = reads;
        targets << target;
        WritePlan::Module module;
        module.mcuUid = target.mcuUid;
        module.known = registry.value(target.mcuUid);
        module.line = target.line;
        plan.modules << module;
    }
    SessionRun *run = startRun(SessionRun::Kind::Read, plan);
    engine()->start(FleetEngine::Task::Read, targets);
    return run;
}

SessionRun *DeviceSession::run(const WritePlan &plan)
{
    Operation op = Operation::Write;
    FleetEngine::Task task = FleetEngine::Task::Write;
    // Apply, restore and replace are the same work for the engine; the plan keeps the distinction
    // for the journal.
    switch (plan.task) {
    case WritePlan::Task::Write:
        break;
    case WritePlan::Task::Apply:
    case WritePlan::Task::Restore:
    case WritePlan::Task::Replace:
        task = FleetEngine::Task::Apply;
        break;
    case WritePlan::Task::Save:
        op = Operation::Save;
        task = FleetEngine::Task::Save;
        break;
    case WritePlan::Task::Restart:
        op = Operation::Restart;
        task = FleetEngine::Task::Restart;
        break;
    }
    if (!begin(op))
        return nullptr;
    // Has to come after begin(), which saves the engine's own options and sets save to true. Set
    // any earlier, the plan's choices would be overwritten, or be taken for the engine's own and
    // outlive the run.
    FleetEngine::Options options = engine()->options();
    options.save = plan.save;
    options.checkOnly = plan.checkOnly;
    engine()->setOptions(options);
    QList<FleetEngine::Target> targets;
    for (const WritePlan::Module &module : plan.modules) {
        FleetEngine::Target target = targetOf(module.mcuUid);
        // The registry may have been cleared since the plan was made; the plan's own record of the
        // module then identifies it.
        if (!target.identified && module.known.hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1)) {
            target.identified = true;
            target.commData = module.known.commData;
        }
        // The line named in the plan goes before the one the registry remembers.
        if (!module.line.portName.isEmpty())
            target.line = module.line;
        target.profile = module.blocks;
        // The device block is read only, so it must not be among the blocks to write even when the
        // profile carries one.
        target.profile.hasDevice = false;
        targets << target;
    }
    CDLOG_INFO(TAG) << "run of task" << int(plan.task) << "on" << targets.size() << "modules";
    SessionRun *started = startRun(SessionRun::Kind::Plan, plan);
    engine()->start(task, targets);
    return started;
}

bool DeviceSession::scanLine(const LineScanner::Options &options, bool readFound)
{
    if (asciiSwitch->isRunning() || isBusy()) {
        CDLOG_WARN(TAG) << "scan refused: busy";
        return false;
    }
    close();
    line = LineSettings();
    // The other settings are open until the scanner tries them; only the port is certain.
    line.portName = options.portName;
    lastScanFault = SerialPortFault();
    scanReads = readFound;
    curReads = FleetEngine::AllBlocks;
    opUid.clear();
    // A scan has no SessionRun; its progress and end are told by the session's own signals.
    current = nullptr;
    curOp = Operation::Scan;
    // Set ahead of the scanner, so that modules found at once are taken for a serial link's. If
    // the scan cannot start, both states are taken back and no finished signal follows.
    curLink = Link::Serial;
    if (!scanner->start(options)) {
        curOp = Operation::None;
        curLink = Link::Closed;
        return false;
    }
    return true;
}

SerialPortFault DeviceSession::scanFault() const
{
    return lastScanFault;
}

qint64 DeviceSession::scanNoiseBytes() const
{
    return scanner->noiseBytes();
}

void DeviceSession::scanFound(const LineScanner::Found &module)
{
    if (curOp != Operation::Scan)
        return;
    DEV_INFO entry;
    entry.mcuUid = module.mcuUid;
    entry.commData = module.commData;
    // Marks the entry as having named itself, so that targetOf() later hands the engine its data
    // along with the id.
    entry.markBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    entry.line = module.line;
    registry.insert(module.mcuUid, entry);
    // Lets later requests, which go by id, reach the module at the address it was found at.
    uartFunc->setModuleAddress(module.mcuUid, module.line.devAddr);
    emit moduleUpdated(module.mcuUid, DeviceBlocks::of(DeviceBlocks::Device).bit());
}

void DeviceSession::scanEnded(bool ok, const QString &error, const SerialPortFault &fault)
{
    if (curOp != Operation::Scan)
        return;
    lastScanFault = fault;
    const QList<LineScanner::Found> found = scanner->found();
    emit scanListed(found.size());
    // A receiver of scanListed may have closed the session or begun something else; the rest of
    // the scan is then dropped.
    if (curOp != Operation::Scan)
        return;
    if (!found.isEmpty() && scanReads && ok) {
        QList<FleetEngine::Target> targets;
        for (const LineScanner::Found &module : found) {
            FleetEngine::Target target;
            target.mcuUid = module.mcuUid;
            target.identified = true;
            target.commData = module.commData;
            target.line = module.line;
            targets.append(target);
        }
        // begin() would refuse here, as the scan is still the current operation, so its saving of
        // options and counters is repeated. The scan stays current through the reads, and
        // engineFinished() reports its end.
        savedOptions = uartEngine->options();
        optionsOf = uartEngine.get();
        done = 0;
        total = 0;
        uartEngine->start(FleetEngine::Task::Read, targets);
        return;
    }
    // The modules stay reachable at the settings one of them answered at; with none the line stays closed.
    if (found.isEmpty() || !useLine(found.last().line))
        curLink = Link::Closed;
    curOp = Operation::None;
    emit finished(Operation::Scan, QString(), ok, error);
}

bool DeviceSession::useLine(const LineSettings &wanted)
{
    ModbusPort *port = uartFunc->mbPort.get();
    // The device address is left out on purpose: another module on the same settings needs no
    // reopening of the port. A port in probe mode is opened anew even when the settings match.
    const bool same = port->isOpen() && !port->isProbeMode() && wanted.portName == line.portName
        && wanted.baud == line.baud && wanted.parity == line.parity && wanted.stopBits == line.stopBits;
    if (same)
        return true;
    CDLOG_INFO(TAG) << "serial line at" << wanted.portName << wanted.text();
    // On failure line keeps its old value, and the caller learns of it from the false.
    if (port->connectPort(wanted) != 0) {
        CDLOG_WARN(TAG) << "serial line not opened:" << wanted.portName << wanted.text();
        return false;
    }
    line = wanted;
    curLink = Link::Serial;
    return true;
}

bool DeviceSession::isRejoining(const QString &mcuUid) const
{
    return rejoins.contains(mcuUid);
}

// Looks for one restarted module per call, the one whose deadline comes first. Entries already
// read again or past their deadline are taken out on the way; each further call to itself has one
// entry less, so it comes to an end.
void DeviceSession::lookForRestarted()
{
    if (curLink != Link::Ethernet) {
        rejoins.clear();
        return;
    }
    if (rejoins.isEmpty())
        return;
    // A run of the batch dialog, or an operation the user asked for, goes first.
    if (isBusy()) {
        rejoinTimer.start();
        return;
    }
    QString next;
    for (auto it = rejoins.cbegin(); it != rejoins.cend(); ++it) {
        // With deadlines 9000 and 7000 the first is taken and then gives way to the second, so the
        // module with the least time left goes first.
        if (next.isEmpty() || it.value() < rejoins.value(next))
            next = it.key();
    }
    const auto entry = registry.constFind(next);
    if (entry != registry.cend() && !entry->restarting && entry->hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1)) {
        // A search read it meanwhile.
        rejoins.remove(next);
        lookForRestarted();
        return;
    }
    if (clock.elapsed() >= rejoins.value(next)) {
        giveUpRejoin(next);
        lookForRestarted();
        return;
    }
    if (!begin(Operation::Rejoin)) {
        rejoinTimer.start();
        return;
    }
    curReads = FleetEngine::AllBlocks;
    CDLOG_INFO(TAG) << "looking for restarted module" << next;
    // Kept for engineFinished(), which learns from it which module the look was for.
    opUid = next;
    // Not identified: the module must name itself again before its blocks are asked for.
    FleetEngine::Target target;
    target.mcuUid = next;
    engine()->start(FleetEngine::Task::Read, { target });
}

void DeviceSession::giveUpRejoin(const QString &mcuUid)
{
    rejoins.remove(mcuUid);
    CDLOG_WARN(TAG) << "restarted module did not answer:" << mcuUid;
    const auto entry = registry.find(mcuUid);
    // Without this the module would be shown as restarting for good. The update with 0 says that
    // its state changed but none of its blocks.
    if (entry != registry.end() && entry->restarting) {
        entry->restarting = false;
        emit moduleUpdated(mcuUid, 0);
    }
    emit finished(Operation::Rejoin, mcuUid, false,
                  tr("no answer within %1 s of the restart").arg(restartRejoinMs / 1000));
}

void DeviceSession::cancel()
{
    // A scan has two stages: while the scanner runs it is the one to stop, afterwards the engine
    // is reading the modules found and is stopped below.
    if (curOp == Operation::Scan && scanner->isRunning()) {
        scanner->cancel();
        return;
    }
    if (FleetEngine *now = engine())
        now->cancel();
}

void DeviceSession::cancelRun(SessionRun *run)
{
    // A face may still hold a run that has ended; it must not stop the one that came after.
    if (run && run == current && !run->isFinished())
        cancel();
}

// Decides whether a failed step is worth a message of its own. Scans and rejoins expect silence,
// and their end is reported by finished().
bool DeviceSession::isToBeTold(VirMbFunction::EFUNC func, bool refused) const
{
    const bool read = curOp == Operation::Search || curOp == Operation::Read;
    if (curOp == Operation::None || curOp == Operation::Scan || curOp == Operation::Rejoin || !isOpen())
        return false;
    // With several modules a message for each step would flood the user; each module's result
    // reaches the run instead.
    if (current && current->kind() == SessionRun::Kind::Plan && current->plan().modules.size() > 1)
        return false;
    if (func == VirMbFunction::R_MQTT_CONF_V1)
        return false;
    // Over Ethernet an unanswered request in a search or read is not told, but a refusal is. The
    // same silence during a write is told, as read is then false.
    return !(curLink == Link::Ethernet && read && !refused);
}

void DeviceSession::stepFailed(const QString &mcuUid, DeviceBlocks::Id block, int err, const QString &cause,
                               VirMbFunction::EFUNC func, bool refused)
{
    if (sender() != engine() || !isToBeTold(func, refused))
        return;
    CDLOG_WARN(TAG) << "step failed:" << cause;
    // Put off to the event loop, so that a receiver which opens a dialog does not hold up the
    // engine in the middle of its step. By then the link may be closed, hence the second test.
    QTimer::singleShot(0, this, [=] {
        if (isOpen())
            emit failure(mcuUid, block, err, cause, func, refused);
    });
}

DeviceSession::Operation DeviceSession::operation() const
{
    return curOp;
}

bool DeviceSession::isBusy() const
{
    const FleetEngine *now = engine();
    return curOp != Operation::None || (now && now->isRunning());
}

bool DeviceSession::isListing() const
{
    const FleetEngine *now = engine();
    return curOp == Operation::Search && now && now->isSearching();
}

Profile DeviceSession::factoryValues()
{
    return ProfileCodec::factoryDefaults();
}

const QHash<QString, DEV_INFO> &DeviceSession::modules() const
{
    return registry;
}

QStringList DeviceSession::moduleIds() const
{
    QStringList ids = registry.keys();
    // A QHash gives its keys in no fixed order; sorting keeps lists the same from call to call.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool DeviceSession::hasModule(const QString &mcuUid) const
{
    return registry.contains(mcuUid);
}

DEV_INFO DeviceSession::module(const QString &mcuUid) const
{
    const auto found = registry.constFind(mcuUid);
    if (found != registry.cend())
        return found.value();
    // An unknown module gives a blank entry that still carries the id asked for; hasModule() tells
    // the two apart.
    DEV_INFO blank;
    blank.mcuUid = mcuUid;
    return blank;
}

int DeviceSession::readsDone() const
{
    return done;
}

int DeviceSession::readsTotal() const
{
    return total;
}

void DeviceSession::clearRegistry()
{
    registry.clear();
    conflicts.clear();
    emit modulesCleared();
}

void DeviceSession::takeInfo(const DEV_INFO &info, quint32 blocks)
{
    if (sender() != engine() || info.mcuUid.isEmpty())
        return;
    // Until the restarted module named itself again, what failed says nothing new of it.
    if (curOp == Operation::Rejoin && !info.hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1))
        return;
    mergeInfo(info, blocks);
}

// Merges one report into the registry, touching only the blocks named in the mask. The entry is
// made on first sight, with a conflict noted earlier if there is one.
void DeviceSession::mergeInfo(const DEV_INFO &info, quint32 blocks)
{
    auto entry = registry.find(info.mcuUid);
    if (entry == registry.end()) {
        DEV_INFO fresh;
        fresh.mcuUid = info.mcuUid;
        const auto conflict = conflicts.constFind(info.mcuUid);
        if (conflict != conflicts.cend()) {
            fresh.inconsistent = true;
            fresh.inconsistency = conflict.value();
        }
        entry = registry.insert(info.mcuUid, fresh);
    }
    // The line is noted once; an entry that came from a scan keeps the settings it was found at.
    if (curLink == Link::Serial && entry->line.portName.isEmpty())
        entry->line = line;
    // A module that names itself again is up.
    if ((blocks & info.readBlocks & DeviceBlocks::of(DeviceBlocks::Device).bit()))
        entry->restarting = false;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        const quint32 bit = block.bit();
        if (!(blocks & bit))
            continue;
        // A block read now clears its older failed and absent marks. A block that fails now gets
        // its failed mark but keeps the values and the read mark of an earlier read, so known data
        // is not lost to one timeout.
        if (info.readBlocks & bit) {
            block.copy(info, &entry.value());
            entry->readBlocks |= bit;
            entry->failedBlocks &= ~bit;
            entry->absentBlocks &= ~bit;
        } else if (info.absentBlocks & bit) {
            entry->absentBlocks |= bit;
        } else if (info.failedBlocks & bit) {
            entry->failedBlocks |= bit;
        }
    }
    emit moduleUpdated(info.mcuUid, blocks);
}

void DeviceSession::engineModuleFinished(const FleetEngine::Result &result)
{
    if (sender() != engine() || curOp == Operation::None)
        return;
    // Done for every kind of operation, before the branches below return for scans and rejoins.
    journalEnd(result);
    if (curOp == Operation::Scan)
        return;
    if (curOp == Operation::Rejoin) {
        // Only noted here; engineFinished() acts on it once the engine has stopped and the next
        // look can begin.
        rejoined = result.ok;
        return;
    }
    if (curOp == Operation::Restart && result.ok) {
        const auto entry = registry.find(result.mcuUid);
        if (entry != registry.end()) {
            entry->restarting = true;
            emit moduleUpdated(result.mcuUid, 0);
        }
        if (curLink == Link::Ethernet) {
            // The value is a deadline on the session's own clock: a restart ending at 5000 ms is
            // given up at 5000 + restartRejoinMs. Serial links get no such look, and there the
            // mark goes when the module is next read.
            rejoins.insert(result.mcuUid, clock.elapsed() + restartRejoinMs);
            rejoinTimer.start();
        }
    }
    if (current)
        moduleEnded(current, result);
}

void DeviceSession::moduleEnded(SessionRun *run, const FleetEngine::Result &result)
{
    emit run->moduleFinished(result);
}

// An empty path turns the journal off, as journalEnd() then records nothing. The face is stored
// with each record as the one who asked.
void DeviceSession::setJournal(const QString &path, const QString &face)
{
    journal->setPath(path);
    journalFace = face;
}

QString DeviceSession::journalPath() const
{
    return journal->path();
}

void DeviceSession::flushJournal()
{
    journal->flush();
}

QString DeviceSession::addressOf(const DEV_INFO &entry, const FleetEngine::Result &result) const
{
    if (curLink == Link::Serial) {
        // Modules found by a scan may each have their own settings; without them the session's
        // current line is the address.
        const LineSettings &at = entry.line.portName.isEmpty() ? line : entry.line;
        return QStringLiteral("%1 %2 @%3").arg(at.portName, at.text()).arg(at.devAddr);
    }
    if (entry.hasBlock(VirMbFunction::R_ETH_CONF_V1))
        return AddrText::ipText(entry.ethConf.curIp);
    // A module reached by its id alone (a save, a restart, an apply of other blocks) told no address of its own.
    return result.ip.isEmpty() ? result.source : result.ip;
}

// Turns a module's result into a journal record. A read is kept only when it succeeded and asked
// for all blocks; a planned run is kept whether it succeeded or failed, unless it merely checked.
void DeviceSession::journalEnd(const FleetEngine::Result &result)
{
    const QString uid = result.mcuUid.toLower();
    // A module that never named itself is none the journal can keep.
    if (journal->path().isEmpty() || uid.isEmpty() || WritePlanner::isAllModulesId(uid))
        return;
    JournalRecord record;
    const WritePlan::Module *planned = nullptr;
    if (!current || current->kind() != SessionRun::Kind::Plan) {
        // A search, a read, a scan's reads, the look for a restarted module: what a partial read holds is no
        // configuration of the module.
        if (!result.ok || curReads != FleetEngine::AllBlocks)
            return;
        record.kind = JournalKind::Read;
        record.blocks = DeviceBlocks::keysOf(result.profile);
    } else {
        const WritePlan &plan = current->plan();
        if (plan.checkOnly)
            return;
        record.kind = kindOf(plan.task);
        // Over the serial line the plan's module may be the one at the line's address, whatever its id.
        for (const WritePlan::Module &m : plan.modules) {
            // With a single module in the plan the id is not compared, so a plan made for the
            // all-devices id still finds its module.
            if (m.mcuUid == uid || plan.modules.size() == 1)
                planned = &m;
        }
        if (planned) {
            record.blocks = DeviceBlocks::keysOf(planned->blocks);
            record.replaces = planned->replaces;
            // An apply read the blocks itself before it wrote them; otherwise the registry knew them when planned.
            record.before =
                DeviceBlocks::keysOf(result.before).isEmpty() ? DeviceBlocks::profileOf(planned->known) : result.before;
            record.hasBefore = !DeviceBlocks::keysOf(record.before).isEmpty();
        }
        // Without blocks there was nothing to read back, so a run with none is recorded as ok but
        // not as verified.
        record.verified = result.ok && !record.blocks.isEmpty();
    }
    const DEV_INFO entry = registry.value(uid);
    record.face = journalFace;
    record.uid = uid;
    // The name the module gave in this run goes first; the registry's is the fallback.
    record.model = MbConvert::modelText(result.identified ? result.commData : entry.commData);
    record.address = addressOf(entry, result);
    record.ok = result.ok;
    record.error = result.error;
    record.after = result.profile;
    journal->submit(record);
}

void DeviceSession::engineFinished()
{
    // A run ended by close() reports from the event loop, maybe after the next run began.
    FleetEngine *now = engine();
    if (sender() != now || curOp == Operation::None || now->isRunning())
        return;
    const Operation op = curOp;
    // Cleared ahead of the signals, so that receivers already find the session free. The local
    // copy decides what is reported.
    curOp = Operation::None;
    restoreOptions();
    const QList<FleetEngine::Result> results = now->results();
    if (op == Operation::Scan) {
        QStringList unread;
        for (const FleetEngine::Result &r : results) {
            if (!r.ok)
                unread << r.mcuUid;
        }
        emit finished(Operation::Scan, QString(), unread.isEmpty(),
                      unread.isEmpty() ? QString()
                                       : tr("not read completely: %1").arg(unread.join(QStringLiteral(", "))));
        return;
    }
    if (op == Operation::Rejoin) {
        const QString uid = opUid;
        // A failed look leaves the module on the list with its deadline unchanged, so it is tried
        // again until the time is up.
        if (rejoined) {
            rejoins.remove(uid);
            CDLOG_INFO(TAG) << "restarted module read again:" << uid;
            emit finished(Operation::Rejoin, uid, true, QString());
        } else if (clock.elapsed() >= rejoins.value(uid)) {
            giveUpRejoin(uid);
        }
        // Other modules may be waiting too, so the timer goes on until the list is empty.
        if (!rejoins.isEmpty())
            rejoinTimer.start();
        return;
    }
    if (op == Operation::Search) {
        const int complete =
            int(std::count_if(results.cbegin(), results.cend(), [](const FleetEngine::Result &r) { return r.ok; }));
        // Ten modules of which eight were read completely give searchFinished(10, 8), and the
        // finished signal after it says not ok.
        emit searchFinished(results.size(), complete);
        emit finished(Operation::Search, QString(), complete == results.size(), QString());
    }
    endRun(results);
}

void DeviceSession::endRun(const QList<FleetEngine::Result> &results)
{
    SessionRun *run = current;
    // Let go of before finished() goes out, so that a receiver can start the next run without this
    // one standing in its place.
    current = nullptr;
    if (!run)
        return;
    // Over the serial line a module may have named itself only now.
    run->endResults = results;
    run->done = true;
    emit run->finished();
}

void DeviceSession::restoreOptions()
{
    // Does nothing when no options are saved, so close() may call it at any time and a second call
    // changes nothing.
    if (optionsOf)
        optionsOf->setOptions(savedOptions);
    optionsOf = nullptr;
}

void DeviceSession::markConflict(const QString &mcuUid, const QString &detail)
{
    const QString uid = mcuUid.toLower();
    CDLOG_WARN(TAG) << "module answers inconsistently:" << uid << detail;
    const auto entry = registry.find(uid);
    if (entry == registry.end()) {
        // The module is not listed yet; the detail waits here until mergeInfo() makes its entry,
        // and clearRegistry() drops it if that does not happen.
        conflicts.insert(uid, detail);
        return;
    }
    entry->inconsistent = true;
    entry->inconsistency = detail;
    emit moduleUpdated(uid, 0);
}
