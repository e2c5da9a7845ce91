// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/fleetengine.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "confdevlog.h"
#include "prj/modbus/addrtext.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/sitestate.h"

#include <QModbusDevice>

#include <algorithm>

namespace {

// Takes a list of modules through one task, each by its own chain of steps. enterStep fills a
// step's requests and sends them, replies and the tick end them, and advance picks the next step
// once none is left. pump starts waiting modules up to the parallel limit; finishModule records an
// outcome, gives the place back and pumps again. Over Ethernet a step's requests go out together,
// on a serial line one after the other. A run changes settings of the port and of the function
// object, and finishRun puts them back before finished is emitted.
const char *const TAG = "FleetEngine";

// Case is ignored because ids arrive here both as start lowercased them and as a reply carried
// them.
bool isAllModulesId(const QString &mcuUid)
{
    return mcuUid.compare(VirModbusPort::allDevicesUid, Qt::CaseInsensitive) == 0;
}
// Deadlines, settling and the search are looked at only on a tick, so each takes effect up to
// about one tick late.
constexpr int TICK_MS = 10;
// Over Ethernet the port ends every request it was given; this bounds the wait for one it never will
// (its interface closed under the run), beyond the time its sends and its place in the queue can take.
constexpr int PORT_END_SLACK_MS = 10000;

} // namespace

FleetEngine::FleetEngine(VirMbFunction *function, VirModbusPort *modbusPort, Transport transport, QObject *parent)
    : QObject(parent)
    , func(function)
    , via(transport)
{
    if (via == Transport::Serial) {
        // The line's own time-out and retry bound every request; a second one here would overlap it.
        opts.requestTimeoutMs = 0;
        // The engine repeats on top of the line's own retry: a request that timed out, or a read
        // that ended without a valid block, goes out at most twice.
        opts.attempts = 2;
        // moduleOf finds the module of a serial answer by its active flag, so a second active
        // module would mix up their answers.
        opts.parallelModules = 1;
    }
    // Null for any other kind of port; beginRun and restorePort then leave the port's tries and
    // time-out alone.
    udpPort = qobject_cast<ModbusPortForUdpBroadcast *>(modbusPort);
    qRegisterMetaType<FleetEngine::Result>();
    tick.setInterval(TICK_MS);
    connect(&tick, &QTimer::timeout, this, &FleetEngine::onTick);
    if (function)
        connect(function, &VirMbFunction::replied, this, &FleetEngine::onReply);
    if (modbusPort)
        connect(modbusPort, &VirModbusPort::mbConflict_sig, this, &FleetEngine::onConflict);
}

// A run cut short by destruction never reaches finishRun, so its two restores are done here as
// well. After a finished run both do nothing: portTries is 0 and running is false.
FleetEngine::~FleetEngine()
{
    // The port may be gone already: a window releases its function objects before its dialogs.
    restorePort();
    if (running && writesBlocks() && func)
        func->setSaveAfterWrite(savedSaveAfterWrite);
}

// The function is called before the first request to a serial module whose target names a port.
// When it returns false, that module alone fails and the run goes on.
void FleetEngine::setLineSwitch(std::function<bool(const LineSettings &)> lineSwitch)
{
    switchLine = std::move(lineSwitch);
}

// Replaces the serial values the constructor set as well, so a caller on a serial line has to
// start from options() to keep the single active module and the zero request time-out.
void FleetEngine::setOptions(const Options &options)
{
    opts = options;
}

FleetEngine::Options FleetEngine::options() const
{
    return opts;
}

FleetEngine::Transport FleetEngine::transport() const
{
    return via;
}

bool FleetEngine::isRunning() const
{
    return running;
}

bool FleetEngine::isSearching() const
{
    return running && searching;
}

// Follows order: the sequence given to start, or sorted by id once a search has listed its
// modules. Modules still waiting or under way are included with what they hold so far.
QList<FleetEngine::Result> FleetEngine::results() const
{
    QList<Result> list;
    for (const QString &uid : order)
        list.append(modules.value(uid).result);
    return list;
}

void FleetEngine::beginRun(Task what)
{
    task = what;
    modules.clear();
    order.clear();
    doneCount = 0;
    readDone = 0;
    readTotal = 0;
    running = true;
    searching = false;
    // The port sends each request as often and waits as long as this run's options say.
    if (udpPort && opts.requestTimeoutMs > 0) {
        // Kept for restorePort. A request time-out of 0 means that the line times its requests
        // itself, and then the port is not touched.
        portTries = udpPort->requestTries();
        portTimeoutMs = udpPort->requestTimeout();
        udpPort->setRequestTries(opts.attempts);
        udpPort->setRequestTimeout(opts.requestTimeoutMs);
    }
    clock.start();
    tick.start();
}

// A portTries above 0 marks settings that were changed and not yet put back. Clearing it makes a
// second call harmless and keeps old values from overwriting newer ones.
void FleetEngine::restorePort()
{
    if (udpPort && portTries > 0) {
        udpPort->setRequestTries(portTries);
        udpPort->setRequestTimeout(portTimeoutMs);
    }
    portTries = 0;
}

void FleetEngine::start(Task what, const QList<Target> &targets)
{
    if (running) {
        CDLOG_WARN(TAG) << "start refused: a run is on";
        return;
    }
    CDLOG_INFO(TAG) << "start task" << int(what) << "modules" << targets.size();
    beginRun(what);
    for (Target target : targets) {
        // Module ids are compared as the modules send them; over the serial line the id is only passed along.
        if (via == Transport::Ethernet)
            target.mcuUid = target.mcuUid.toLower();
        // The first target with an id wins. Over Ethernet "AB01" and "ab01" are one module by now;
        // on a serial line they stay two.
        if (modules.contains(target.mcuUid))
            continue;
        order.append(target.mcuUid);
        modules.insert(target.mcuUid, moduleFor(target));
    }
    // With saving after each write switched off for the run, the blocks are saved by one command
    // of their own in Step::Save, and only if opts.save asks for it.
    if (writesBlocks()) {
        savedSaveAfterWrite = func->saveAfterWrite();
        func->setSaveAfterWrite(false);
    }
    pump();
    // An empty list gives pump nothing to do and no module would ever end the run; here 0 done of
    // 0 modules ends it.
    if (running && doneCount == modules.size())
        finishRun();
}

// Modules are not known beforehand: every new answer to the broadcast becomes a module through
// addFound, and onTick repeats the broadcast until waitMs is over. reads holds the bits of the
// blocks to read from each module found; 0 only lists them.
void FleetEngine::search(int waitMs, quint32 reads)
{
    if (running) {
        CDLOG_WARN(TAG) << "search refused: a run is on";
        return;
    }
    CDLOG_INFO(TAG) << "search wait" << waitMs << "reads" << Qt::hex << reads;
    // start does not clear the conflicts, so a module that answered inconsistently during a search
    // is still held back by the runs after it. Only a new search forgets them.
    conflicts.clear();
    refusedSearch.clear();
    allModulesSources.clear();
    beginRun(Task::Read);
    searching = true;
    searchReads = reads;
    searchWaitMs = waitMs;
    searchIntervalMs = opts.searchRepeatMs;
    lastSearchMs = 0;
    broadcastSearch();
}

// The number of known modules and the set of answers belong to one broadcast and are reset
// together; onTick compares them to tell whether the segment has gone quiet.
void FleetEngine::broadcastSearch()
{
    knownAtBroadcast = modules.size();
    answeredBroadcast.clear();
    func->readDevCommData(VirModbusPort::allDevicesUid);
}

// An identified target brings its device data along, so the block is marked as read here and
// Step::Identify sends nothing for it. A conflict noted earlier is carried over and makes pump
// finish the module unsent.
FleetEngine::Module FleetEngine::moduleFor(const Target &target) const
{
    Module m;
    m.target = target;
    m.result.mcuUid = target.mcuUid;
    m.result.identified = target.identified;
    m.result.commData = target.commData;
    m.info.mcuUid = target.mcuUid;
    m.info.commData = target.commData;
    if (target.identified)
        m.info.markBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    m.reads = target.reads;
    m.conflict = conflicts.value(target.mcuUid);
    return m;
}

FleetEngine::Module *FleetEngine::moduleOf(const QString &mcuUid)
{
    // One module at a time on a serial line: its answers carry whatever id the request was made with.
    if (via == Transport::Serial) {
        for (Module &m : modules) {
            if (m.active)
                return &m;
        }
        return nullptr;
    }
    auto found = modules.find(mcuUid.toLower());
    return found == modules.end() ? nullptr : &found.value();
}

// Modules already begun run to their end, while waiting ones leave the run and its results. With
// 10 targets, 3 done and 2 active, progress becomes 3 of 5. While a search is still listening this
// does nothing; abort ends it.
void FleetEngine::cancel()
{
    if (!running || searching)
        return;
    QList<QString> started;
    for (const QString &uid : qAsConst(order)) {
        const Module &m = modules.value(uid);
        // A settling module is no longer active, yet its requests were all answered, so it has to
        // stay and be reported.
        if (m.active || m.step == Step::Done || m.step == Step::Settle)
            started.append(uid);
        else
            modules.remove(uid);
    }
    CDLOG_INFO(TAG) << "cancelled, modules left out" << order.size() - started.size();
    order = started;
    emit progress(doneCount, modules.size());
    if (running && doneCount == modules.size())
        finishRun();
}

// Ends the run at once, without a moduleFinished for the modules under way. Answers still to come
// are dropped by onReply, because running is false by then.
void FleetEngine::abort()
{
    if (!running)
        return;
    CDLOG_INFO(TAG) << "aborted after" << clock.elapsed() << "ms";
    for (Module &m : modules) {
        m.requests.clear();
        m.active = false;
    }
    finishRun();
}

void FleetEngine::pump()
{
    int active = 0;
    for (const Module &m : qAsConst(modules))
        active += m.active ? 1 : 0;
    for (const QString &uid : qAsConst(order)) {
        if (active >= opts.parallelModules || !running)
            break;
        Module &m = modules[uid];
        if (m.active || m.step == Step::Done || m.step == Step::Settle)
            continue;
        m.active = true;
        // Not lowered when a module is finished on the spot below. finishModule calls pump again,
        // and that inner call counts afresh and fills the free place.
        ++active;
        if (via == Transport::Ethernet && isAllModulesId(uid)) {
            // Every module takes a request to this id as its own.
            Failure failure;
            failure.why = Failure::Why::AllModulesId;
            failure.nothingSent = true;
            finishModule(&m, false, tr("the all-modules id names no module: nothing sent"), failure);
            continue;
        }
        if (!m.conflict.isEmpty()) {
            // Known from the search: whatever it answered could be another host's.
            Failure failure;
            failure.why = Failure::Why::Inconsistent;
            failure.nothingSent = true;
            finishModule(&m, false, tr("nothing sent"), failure);
            continue;
        }
        if (via == Transport::Serial && !m.target.line.portName.isEmpty() && switchLine) {
            // From the event loop: this may run inside the port's completion of the last request, and
            // opening the line again replaces the client that completed it.
            QMetaObject::invokeMethod(
                this, [this, uid] { beginOnLine(uid); }, Qt::QueuedConnection);
            continue;
        }
        enterStep(&m, Step::Identify);
    }
}

// The run may have been aborted or replaced since pump queued this call. Only a module that is
// still active in Identify with no request out is begun, so a stale call cannot send its first
// request twice.
void FleetEngine::beginOnLine(const QString &uid)
{
    const auto found = modules.find(uid);
    if (!running || found == modules.end() || !found->active || found->step != Step::Identify
        || !found->requests.isEmpty())
        return;
    Module &m = found.value();
    const LineSettings line = m.target.line;
    if (!switchLine(line)) {
        finishModule(&m, false, tr("cannot open %1 at %2").arg(line.portName, line.text()));
        return;
    }
    enterStep(&m, Step::Identify);
}

// Judged by the interface mask in the device data, so the answer means something only once the
// module is identified.
bool FleetEngine::hasBlock(const Module &m, DeviceBlocks::Id block) const
{
    return DeviceBlocks::of(block).isIn(m.result.commData.commIfMask);
}

bool FleetEngine::writesBlocks() const
{
    return task == Task::Write || task == Task::Apply;
}

QString FleetEngine::wantedIp(const Module &m) const
{
    return m.target.profile.hasEth ? AddrText::ipText(m.target.profile.eth.ip) : QString();
}

// Lists the start addresses whose completions the request waits for, in the order they must come;
// endRequest matches against this list. A save or restart waits for the command register alone, a
// block for each of its register blocks.
void FleetEngine::addRequest(Module *m, Op op, DeviceBlocks::Id block)
{
    Request r;
    r.op = op;
    r.block = block;
    if (op == Op::Save || op == Op::Restart) {
        r.blocks = { VirMbFunction::DEV_CMD_REG.startAddr };
    } else {
        for (const MB_REG_BLOCK &reg : DeviceBlocks::of(block).registers)
            r.blocks.append(reg.startAddr);
    }
    m->requests.append(r);
}

QString FleetEngine::noAnswerText(const Module &m, const Request &r, int attempts) const
{
    // A module named by its id that never named itself is none the segment has, as far as can be told.
    if (via == Transport::Ethernet && m.step == Step::Identify)
        return tr("no module with this id answered the search");
    return tr("%1: no answer after %2 attempts").arg(whatOf(r)).arg(attempts);
}

QString FleetEngine::whatOf(const Request &r)
{
    switch (r.op) {
    case Op::Save:
        return QStringLiteral("save");
    case Op::Restart:
        return QStringLiteral("restart");
    case Op::Read:
        return QString::fromLatin1(DeviceBlocks::of(r.block).stepName) + QStringLiteral(" read");
    case Op::Write:
        break;
    }
    return QString::fromLatin1(DeviceBlocks::of(r.block).stepName) + QStringLiteral(" write");
}

// For a save or restart the block is just the Device that enterStep passed along; the step tells
// what failed.
FleetEngine::Failure FleetEngine::failureOf(const Request &r, Failure::Why why)
{
    Failure failure;
    failure.why = why;
    failure.block = r.block;
    switch (r.op) {
    case Op::Read:
        failure.step = Failure::Step::Read;
        break;
    case Op::Write:
        failure.step = Failure::Step::Write;
        break;
    case Op::Save:
        failure.step = Failure::Step::Save;
        break;
    case Op::Restart:
        failure.step = Failure::Step::Restart;
        break;
    }
    return failure;
}

// False means that the port times and repeats the request itself: the engine's deadline is then
// only a backstop, and requestDone takes a reported time-out as final.
bool FleetEngine::engineRepeats(const Request &r) const
{
    // Over Ethernet the device data read is a search frame, which the port neither times nor repeats.
    return via == Transport::Serial || (r.op == Op::Read && r.block == DeviceBlocks::Device);
}

// Over Ethernet errors 1 and 2 stand for an exception answer. On a serial line the same numbers
// are QModbusDevice::ReadError and WriteError, faults of the line, so there the exception flag
// decides.
bool FleetEngine::refusedBy(const Request &r) const
{
    return via == Transport::Ethernet ? (r.err == 1 || r.err == 2) : r.exception;
}

// A step without requests goes straight on through advance, so one call can pass several steps: an
// identified module in a Read task moves from Identify to its block reads at once. The module may
// even be finished when this returns.
void FleetEngine::enterStep(Module *m, Step step)
{
    m->step = step;
    m->requests.clear();
    const Profile &wanted = m->target.profile;
    switch (step) {
    case Step::Identify:
        if (!m->result.identified)
            addRequest(m, Op::Read, DeviceBlocks::Device);
        break;
    case Step::PreRead:
        if (task != Task::Apply) {
            // A secret left out of the profile keeps the module's value, which must be read to be written again.
            if (wanted.hasMqtt
                && ((wanted.mqtt.type == 0 && wanted.keepPassword)
                    || (wanted.mqtt.type == 1 && wanted.keepDeviceSecret)))
                addRequest(m, Op::Read, DeviceBlocks::Mqtt);
            break;
        }
        // Apply: every wanted block, to compare.
        [[fallthrough]];
    case Step::Write:
    case Step::Verify:
        // In an Apply run, compare has by Write and Verify cleared the flags of the blocks that
        // are equal, so the same loop then covers only those that differ.
        for (DeviceBlocks::Id id : DeviceBlocks::writeOrder()) {
            if (wanted.*DeviceBlocks::of(id).inProfile)
                addRequest(m, step == Step::Write ? Op::Write : Op::Read, id);
        }
        break;
    case Step::Save:
        addRequest(m, Op::Save, DeviceBlocks::Device);
        break;
    case Step::Command:
        addRequest(m, task == Task::Save ? Op::Save : Op::Restart, DeviceBlocks::Device);
        break;
    case Step::Read:
        // Bits in reads for blocks the module lacks have no effect, since configBlocks leaves
        // those blocks out.
        for (const DeviceBlocks::Block *block : DeviceBlocks::configBlocks(m->result.commData.commIfMask)) {
            if (m->reads & block->bit())
                addRequest(m, Op::Read, block->id);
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
    // countRead tests for the same steps. The two conditions have to stay alike, or readDone and
    // readTotal would count different requests.
    if (step == Step::Read || (step == Step::Identify && task == Task::Read)) {
        int blocks = 0;
        for (const Request &r : qAsConst(m->requests))
            blocks += r.blocks.size();
        addReadTotal(blocks);
    }
    // One at a time on a serial line, so that a failed block stops the rest before they go out.
    if (via == Transport::Serial) {
        sendNext(m);
        return;
    }
    for (Request &r : m->requests)
        send(m, &r);
}

// An attempt of 0 marks a request that never went out. Finished ones are removed from the list, so
// the first such request is the next in order.
void FleetEngine::sendNext(Module *m)
{
    for (Request &r : m->requests) {
        if (r.attempt == 0) {
            send(m, &r);
            return;
        }
    }
}

// Starts an attempt with everything the last one gathered wiped, so that old completions cannot
// add up with new ones. Only counted survives, which keeps a repeated read from being counted
// twice in the progress.
void FleetEngine::send(Module *m, Request *r)
{
    ++r->attempt;
    r->seen.clear();
    r->err = 0;
    r->exception = false;
    r->exceptionCode = 0;
    r->decoded = false;
    const qint64 now = clock.elapsed();
    m->lastSendMs = now;
    // Without a request time-out, operationTimeoutMs bounds the whole request, and 0 there means
    // no deadline. With 3 attempts of 1000 ms, a request the engine repeats gets 1000 ms each
    // time, while one the port repeats gets 3 * 1000 + 10000 = 13000 ms in all.
    if (opts.requestTimeoutMs <= 0)
        r->deadline = opts.operationTimeoutMs > 0 ? now + opts.operationTimeoutMs : 0;
    else if (engineRepeats(*r))
        r->deadline = now + opts.requestTimeoutMs;
    else
        r->deadline = now + qint64(opts.attempts) * opts.requestTimeoutMs + PORT_END_SLACK_MS;
    const QString uid = m->target.mcuUid;
    const DeviceBlocks::Block &block = DeviceBlocks::of(r->block);
    int ret = 0;
    switch (r->op) {
    case Op::Read:
        ret = (func->*block.read)(uid);
        break;
    case Op::Write:
        ret = block.write(func, m->target.profile, uid);
        break;
    case Op::Save:
        ret = func->saveDevConf(uid);
        break;
    case Op::Restart:
        ret = func->resetDev(uid);
        break;
    }
    // The refusal is only noted, and the next tick fails the request. Failing it here could clear
    // the request list while enterStep is still looping over it.
    if (ret != 0)
        r->err = -1;
}

// Drives what no reply drives: the search's broadcasts and its end, the end of settling, and
// deadlines. No broadcast goes out in the last half repeat interval, which would leave its answers
// little time: with a wait of 3000 ms and a repeat of 1000 ms, none from 2500 ms on.
void FleetEngine::onTick()
{
    const qint64 now = clock.elapsed();
    if (searching) {
        if (now >= searchWaitMs) {
            searching = false;
            // Modules not yet begun are taken in this order from now on, and the results come
            // sorted by id however the answers arrived.
            std::sort(order.begin(), order.end());
            CDLOG_INFO(TAG) << "search listed" << modules.size() << "modules";
            emit listed(modules.size());
            if (!running)
                return;
            if (doneCount == modules.size()) {
                finishRun();
                return;
            }
        } else if (now - lastSearchMs >= searchIntervalMs && now < searchWaitMs - opts.searchRepeatMs / 2) {
            // Every module known answered the last broadcast and none was new: the segment loses nothing,
            // and each further broadcast only brings the same answers again, so they come less and less often.
            const bool quiet = knownAtBroadcast > 0 && modules.size() == knownAtBroadcast
                && answeredBroadcast.size() >= knownAtBroadcast;
            // With a repeat of 500 ms the pauses grow to 1000 and 2000 ms while all stays quiet;
            // one new module or one missing answer brings back 500. The first repeat cannot be
            // quiet, because nothing was known when the first broadcast went out.
            searchIntervalMs = quiet ? searchIntervalMs * 2 : opts.searchRepeatMs;
            lastSearchMs = now;
            broadcastSearch();
        }
    }
    for (auto it = modules.begin(); it != modules.end() && running; ++it) {
        Module &m = it.value();
        // The step is still Settle when finishModule is called, which keeps it from settling a
        // second time.
        if (m.step == Step::Settle && now >= m.settleUntilMs) {
            finishModule(&m, true, QString());
            continue;
        }
        if (!m.active)
            continue;
        for (int i = 0; i < m.requests.size(); ++i) {
            Request &r = m.requests[i];
            if (r.err == -1) {
                failRequest(&m, i, tr("%1: the port refused the request").arg(whatOf(r)),
                            failureOf(r, Failure::Why::PortRefused));
                // failRequest has removed the request or cleared the list, so the index no longer
                // holds. Any other overdue request is seen on the next tick.
                break;
            }
            if (r.deadline == 0 || now < r.deadline)
                continue;
            if (opts.requestTimeoutMs <= 0) {
                Failure failure = failureOf(r, Failure::Why::NotEnded);
                failure.seconds = opts.operationTimeoutMs / 1000;
                failRequest(&m, i, tr("%1: not ended within %2 s").arg(whatOf(r)).arg(failure.seconds), failure);
                break;
            }
            if (engineRepeats(r) && r.attempt < opts.attempts) {
                CDLOG_INFO(TAG) << "again" << whatOf(r) << m.target.mcuUid << "attempt" << r.attempt + 1;
                send(&m, &r);
                continue;
            }
            Failure failure = failureOf(r, Failure::Why::NoAnswer);
            // The port's repeats are not counted in r.attempt, which stays 1 for them, so the
            // number the port was set to is reported.
            failure.attempts = engineRepeats(r) ? r.attempt : opts.attempts;
            failRequest(&m, i, noAnswerText(m, r, failure.attempts), failure);
            break;
        }
    }
}

void FleetEngine::addFound(const VirMbFunction::Reply &reply)
{
    // A module answering the search: known from now on, and read when its turn comes.
    const QString uid = reply.mcuUid.toLower();
    Target target;
    target.mcuUid = uid;
    target.identified = true;
    target.commData = reply.records.commData;
    Module m = moduleFor(target);
    m.reads = searchReads;
    m.lastSendMs = clock.elapsed();
    order.append(uid);
    modules.insert(uid, m);
    Module &added = modules[uid];
    const int deviceBlocks = DeviceBlocks::of(DeviceBlocks::Device).registers.size();
    // The answer to the search already brought the device data, so its register blocks enter the
    // total and the done count together.
    addReadTotal(deviceBlocks);
    readDone += deviceBlocks;
    emit moduleUpdated(added.info, DeviceBlocks::of(DeviceBlocks::Device).bit());
    if (!running)
        return;
    if (searchReads != 0) {
        pump();
    } else {
        // With nothing left to read the module skips the steps. finishModule still lets it settle
        // when a request time-out is set, until the search ends at the earliest, so a
        // contradicting answer can yet turn up.
        added.active = true;
        finishModule(&added, true, QString());
    }
}

// No module is created and no count changes here. If the same id later gives a valid answer,
// addFound still takes it in.
void FleetEngine::noteSearchRefused(const VirMbFunction::Reply &reply)
{
    // A module that refuses the search (or names itself with a block of another kind) is there all the same:
    // nobody would learn of it otherwise. Each broadcast brings its answer again; it is told once.
    const QString uid = reply.mcuUid.toLower();
    if (modules.contains(uid) || refusedSearch.contains(uid))
        return;
    refusedSearch.insert(uid);
    const bool refused = reply.err == 1 || reply.err == 2;
    const QString why = reply.err == -1 ? tr("device read: the answer is no device data block of these modules")
                                        : tr("device read: the module answered with an exception");
    CDLOG_WARN(TAG) << "search answer of" << uid << "failed with" << reply.err;
    emit stepFailed(uid, DeviceBlocks::Device, reply.err, why, VirMbFunction::R_DEV_COMM_DATA_A000_V1, refused);
}

// The announcement is handled before the end of the request, because requestDone relies on the
// decoded mark it sets. When takeAnnounced returns false, the reply must not end any request.
// running is tested again since a slot may have aborted the run in between.
void FleetEngine::onReply(const VirMbFunction::Reply &reply)
{
    if (!running)
        return;
    if (reply.announced && !takeAnnounced(reply))
        return;
    if (running)
        endRequest(reply);
}

bool FleetEngine::takeAnnounced(const VirMbFunction::Reply &reply)
{
    const DeviceBlocks::Block *block = DeviceBlocks::ofFunction(reply.func);
    const bool deviceRead = block && block->id == DeviceBlocks::Device;
    if (searching && deviceRead && reply.err != 0) {
        noteSearchRefused(reply);
        return false;
    }
    // Failures arrive with the end of their request; a write's and a command's end say all there is.
    if (!block || reply.err != 0 || reply.func != block->readFunc)
        return true;
    if (deviceRead && isAllModulesId(reply.mcuUid)) {
        // No module's id: a request to it would reach every module.
        if (searching && !allModulesSources.contains(reply.request.source)) {
            allModulesSources.insert(reply.request.source);
            CDLOG_WARN(TAG) << "search answer with the all-modules id from" << reply.request.source;
            emit allModulesAnswer(reply.request.source);
        }
        return false;
    }
    if (searching && deviceRead) {
        const QString uid = reply.mcuUid.toLower();
        // Noted for modules already known too, as the quiet test in onTick needs every one of them
        // to have answered this broadcast.
        answeredBroadcast.insert(uid);
        if (!modules.contains(uid)) {
            addFound(reply);
            return false;
        }
    }
    Module *m = moduleOf(reply.mcuUid);
    if (!m || !m->active)
        return true;
    for (Request &r : m->requests) {
        if (r.op != Op::Read || r.block != block->id)
            continue;
        if (deviceRead) {
            m->result.commData = reply.records.commData;
            m->result.mcuUid = reply.mcuUid.toLower();
            m->result.identified = true;
        } else if (block->id == DeviceBlocks::Mqtt
                   && (r.seen.size() != 3 || r.seen.first() != VirMbFunction::MQTT_CONF_REG[0].startAddr)) {
            // The record is whole only when blocks 1 to 3 of this attempt came before block 4, block 1 first:
            // a lost block would leave the fields of an earlier or a default record in it.
            return true;
        }
        block->copy(reply.records, &m->info);
        // Without this mark requestDone takes the completed read for one that brought no valid
        // block and repeats or fails it.
        r.decoded = true;
        return true;
    }
    return true;
}

// Assigns a completion to the first request of the same direction whose next expected address it
// carries. A read of blocks at 100 and 120 accepts 100 first and then 120; if 120 comes first, it
// is ignored.
void FleetEngine::endRequest(const VirMbFunction::Reply &reply)
{
    const MB_DATA &curMbData = reply.request;
    Module *m = moduleOf(reply.portUid);
    if (!m || !m->active)
        return;
    const quint16 start = quint16(curMbData.unit.startAddress());
    for (int i = 0; i < m->requests.size(); ++i) {
        Request &r = m->requests[i];
        const bool read = r.op == Op::Read;
        // A module's completions come in the order of its requests; one out of turn is the tail of an
        // earlier attempt and would pass for this attempt's block.
        if (read != (curMbData.rw == 1) || r.blocks.value(r.seen.size()) != start)
            continue;
        r.seen.append(start);
        // The port may have sent it again until now: the settling counts from its last send.
        m->lastSendMs = clock.elapsed();
        // An error in one register block holds for the whole request; a later good completion does
        // not clear it.
        if (curMbData.err != 0)
            r.err = curMbData.err;
        if (!curMbData.source.isEmpty())
            m->result.source = curMbData.source;
        r.exception = r.exception || curMbData.exceptionCode != 0;
        if (curMbData.exceptionCode != 0)
            r.exceptionCode = curMbData.exceptionCode;
        if (read) {
            countRead(m, &r, 1);
        } else if (curMbData.err == 0) {
            // Confirmed register blocks are remembered per module and across attempts, so that
            // storedText can name the parts that arrived when a later one fails.
            if (r.op == Op::Save)
                m->saved = true;
            else if (r.op == Op::Write && !m->stored.contains(start))
                m->stored.append(start);
        }
        // The request is judged only when all its register blocks have completed, the failed ones
        // included.
        if (r.seen.size() == r.blocks.size())
            requestDone(m, i);
        return;
    }
}

// The first detail for an id is the one kept, also between runs. A module under way or settling
// fails at once, while a waiting one only gets the mark and is finished by pump when its turn
// comes.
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
        // Neither doneCount nor moduleFinished is repeated, so the module stays counted once and
        // the change shows only in results().
        m->result.ok = false;
        m->result.error = tr("answers inconsistently: %1").arg(m->conflict);
        m->result.failure = Failure();
        m->result.failure.why = Failure::Why::Inconsistent;
        m->result.failure.detail = m->conflict;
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

// Fills the text and the failure in one pass, so both tell the same. On a serial line, with uart
// confirmed, eth not, one register block each and a save asked for, the text is "stored: uart; not
// stored: eth; not saved".
QString FleetEngine::storedText(const Module &m, Failure *failure) const
{
    const Profile &wanted = m.target.profile;
    QStringList stored;
    QStringList missing;
    // In the order of the write step; a block of several register blocks by each of them.
    for (DeviceBlocks::Id id : DeviceBlocks::writeOrder()) {
        const DeviceBlocks::Block &block = DeviceBlocks::of(id);
        if (!(wanted.*block.inProfile))
            continue;
        const int parts = block.registers.size();
        for (int i = 0; i < parts; ++i) {
            const QString key = QString::fromLatin1(block.profileKey);
            // The second of four register blocks under the key mqtt is named "mqtt 2/4"; a block
            // with a single one goes by its key alone.
            const QString name = parts == 1 ? key : QStringLiteral("%1 %2/%3").arg(key).arg(i + 1).arg(parts);
            const bool confirmed = m.stored.contains(block.registers.at(i).startAddr);
            (confirmed ? stored : missing) << name;
            Failure::Part part;
            part.block = id;
            part.index = i;
            part.count = parts;
            (confirmed ? failure->stored : failure->notStored) << part;
        }
    }
    QStringList text;
    text << (stored.isEmpty() ? tr("nothing stored") : tr("stored: %1").arg(stored.join(QStringLiteral(", "))));
    // Over Ethernet the other blocks went out at the same time; only their answers are missing.
    if (!missing.isEmpty())
        text << (via == Transport::Serial ? tr("not stored: %1") : tr("not confirmed: %1"))
                    .arg(missing.join(QStringLiteral(", ")));
    if (opts.save)
        text << (m.saved ? tr("saved") : tr("not saved"));
    failure->halfWritten = true;
    failure->unconfirmed = via == Transport::Ethernet;
    failure->saveAsked = opts.save;
    failure->saved = m.saved;
    return text.join(QStringLiteral("; "));
}

// Decides what a completed request means: an MQTT block the module refuses in a Read task is noted
// as absent, an error or a missing record is repeated or failed, and a good read is passed on. A
// write or command without error needs nothing more and is dropped.
void FleetEngine::requestDone(Module *m, int index)
{
    Request &r = m->requests[index];
    const DeviceBlocks::Block &block = DeviceBlocks::of(r.block);
    const bool exception = refusedBy(r);
    const bool noAnswer = r.err == QModbusDevice::TimeoutError;
    const bool read = r.op == Op::Read;
    if (read && r.block == DeviceBlocks::Mqtt && exception && task == Task::Read) {
        // A module without an MQTT client refuses the blocks; its profile has no MQTT block.
        m->info.absentBlocks |= block.bit();
        // False means that a slot ended the run. Its requests are cleared by then, so index must
        // not be used any more.
        if (!noteInfo(m, block.bit()))
            return;
    } else if (r.err != 0 || (read && !r.decoded)) {
        // An error of 0 here can only be a read without a valid record, which is repeated on both
        // transports. A time-out is repeated only where the port does not do it, and exceptions
        // and line errors fail at once.
        const bool again = r.err == 0 || (noAnswer && engineRepeats(r));
        if (again && r.attempt < opts.attempts) {
            send(m, &r);
            return;
        }
        QString why;
        Failure failure;
        if (r.err == 0) {
            failure = failureOf(r, Failure::Why::NoValidBlock);
            failure.attempts = r.attempt;
            why = tr("no valid block after %1 attempts").arg(r.attempt);
        } else if (noAnswer) {
            failure = failureOf(r, Failure::Why::NoAnswer);
            failure.attempts = engineRepeats(r) ? r.attempt : opts.attempts;
            failRequest(m, index, noAnswerText(*m, r, failure.attempts), failure);
            return;
        } else if (exception) {
            failure = failureOf(r, Failure::Why::Exception);
            failure.code = r.exceptionCode;
            why = tr("the module answered with an exception");
        } else {
            const bool protocol = r.err == QModbusDevice::ProtocolError;
            failure = failureOf(r,
                                !protocol  ? Failure::Why::LineError
                                    : read ? Failure::Why::BadAnswer
                                           : Failure::Why::WrongEcho);
            failure.code = r.err;
            why = lineErrorText(r.err, !read);
        }
        failRequest(m, index, whatOf(r) + QStringLiteral(": ") + why, failure);
        return;
    } else if (read) {
        m->info.markBlock(block.readFunc);
        m->info.failedBlocks &= ~block.bit();
        if (!noteInfo(m, block.bit()))
            return;
    }
    dropRequest(m, index);
}

// The last request to go moves the module to its next step. With others left, only a serial line
// has something to send, since over Ethernet they are already out.
void FleetEngine::dropRequest(Module *m, int index)
{
    m->requests.removeAt(index);
    if (m->requests.isEmpty())
        advance(m);
    else if (via == Transport::Serial)
        sendNext(m);
}

// A failure during Step::Read costs only that block, and the module reads on; in any other step it
// finishes the module.
void FleetEngine::failRequest(Module *m, int index, const QString &why, const Failure &failure)
{
    Request &r = m->requests[index];
    const DeviceBlocks::Block &block = DeviceBlocks::of(r.block);
    // The register blocks that will not come any more count as done, or readDone would never reach
    // readTotal.
    if (r.op == Op::Read)
        countRead(m, &r, r.blocks.size());
    const bool readOn = m->step == Step::Read;
    if (readOn)
        m->info.failedBlocks |= block.bit();
    VirMbFunction::EFUNC function = VirMbFunction::W_DEV_CMD_V1;
    if (r.op == Op::Read)
        function = block.readFunc;
    else if (r.op == Op::Write)
        function = block.writeFunc;
    emit stepFailed(m->result.mcuUid, r.block, r.err, why, function, refusedBy(r));
    if (!running)
        return;
    if (!readOn) {
        finishModule(m, false, why, failure);
        return;
    }
    // The other blocks of the module are read all the same; the first failure is its error.
    if (m->readError.isEmpty()) {
        m->readError = why;
        m->readFailure = failure;
    }
    if (noteInfo(m, block.bit()))
        dropRequest(m, index);
}

// Adds no more than the request has left: with 1 of 4 register blocks counted, a failure asks for
// 4 and adds min(4, 4 - 1) = 3.
void FleetEngine::countRead(Module *m, Request *r, int blocks)
{
    if (m->step != Step::Read && !(m->step == Step::Identify && task == Task::Read))
        return;
    const int counted = qMin(blocks, r->blocks.size() - r->counted);
    if (counted <= 0)
        return;
    r->counted += counted;
    readDone += counted;
    emit readProgress(readDone, readTotal);
}

// The total grows as modules enter their reading steps, so the share done can fall during a run.
void FleetEngine::addReadTotal(int blocks)
{
    readTotal += blocks;
    emit readProgress(readDone, readTotal);
}

bool FleetEngine::noteInfo(Module *m, quint32 blocks)
{
    m->info.mcuUid = m->result.mcuUid;
    emit moduleUpdated(m->info, blocks);
    return running;
}

// Called when a step has no request left. Write and Apply go through Identify, PreRead, Write,
// Save if asked for, and Verify; Read goes from Identify to Read; the other tasks go from Identify
// to Command.
void FleetEngine::advance(Module *m)
{
    Profile &wanted = m->target.profile;
    switch (m->step) {
    case Step::Identify:
        if (!m->target.identified) {
            m->info.commData = m->result.commData;
            m->info.markBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1);
        }
        if (writesBlocks()) {
            // All wanted blocks are checked before the first write, so a missing interface fails
            // the module while its configuration is still untouched.
            for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
                if (block.writable && wanted.*block.inProfile && !hasBlock(*m, block.id)) {
                    Failure failure;
                    failure.why = Failure::Why::NoInterface;
                    failure.step = Failure::Step::Write;
                    failure.block = block.id;
                    finishModule(m, false,
                                 tr("%1: the module has no %2")
                                     .arg(QLatin1String(block.stepName), QLatin1String(block.interfaceName)),
                                 failure);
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
                wanted.mqtt.password = m->info.mqttConf.password;
            if (wanted.keepDeviceSecret)
                wanted.mqtt.deviceSecret = m->info.mqttConf.deviceSecret;
            wanted.keepPassword = false;
            wanted.keepDeviceSecret = false;
        }
        enterStep(m, Step::Write);
        return;
    case Step::Write:
        // The save goes out before the read-back, so a difference that Verify finds is in a module
        // that has already been told to save.
        enterStep(m, opts.save ? Step::Save : Step::Verify);
        return;
    case Step::Save:
        enterStep(m, Step::Verify);
        return;
    case Step::Verify: {
        // Apply read back the written blocks only; the others are as compared.
        m->result.profile = recordsOf(*m, task == Task::Apply ? m->result.profile : wanted);
        const QStringList diffs = ProfileCodec::differences(wanted, m->result.profile);
        if (diffs.isEmpty()) {
            finishModule(m, true, QString());
            return;
        }
        Failure failure;
        failure.why = Failure::Why::ReadBackDiffers;
        failure.step = Failure::Step::Read;
        failure.differs = ProfileDiff::compare(wanted, m->result.profile);
        finishModule(m, false, tr("read-back differs: %1").arg(diffs.join(QStringLiteral("; "))), failure);
        return;
    }
    case Step::Read:
        m->info.mcuUid = m->result.mcuUid;
        // Built even when a block failed, so the result carries the blocks that did arrive beside
        // the first error.
        m->result.profile = DeviceBlocks::profileOf(m->info);
        finishModule(m, m->readError.isEmpty(), m->readError, m->readFailure);
        return;
    case Step::Command:
    case Step::Settle:
    case Step::Done:
        finishModule(m, true, QString());
        return;
    }
}

// Takes only the presence flags from blocks; the values come from the records in m.info, so every
// block named must have been read before.
Profile FleetEngine::recordsOf(const Module &m, const Profile &blocks)
{
    Profile p;
    for (DeviceBlocks::Id id : DeviceBlocks::writeOrder()) {
        const DeviceBlocks::Block &block = DeviceBlocks::of(id);
        if (blocks.*block.inProfile)
            block.toProfile(m.info, &p);
    }
    return p;
}

// Decides whether an Apply run writes to the module. False means the module is already finished
// here, so the caller must not go on with it.
bool FleetEngine::compare(Module *m)
{
    Profile &wanted = m->target.profile;
    m->result.profile = recordsOf(*m, wanted);
    // Verify later replaces result.profile with the read-back; this copy keeps the state the
    // module was found in.
    m->result.before = m->result.profile;
    // The fields the file leaves to the module are written back as the module holds them.
    QStringList errors;
    if (!SiteState::keptFrom(wanted, m->result.profile, &wanted, &errors)) {
        finishModule(m, false,
                     tr("a field left to the module holds what cannot be written back: %1")
                         .arg(errors.join(QStringLiteral("; "))));
        return false;
    }
    m->result.diff = ProfileDiff::compare(wanted, m->result.profile);
    m->result.changed = !m->result.diff.isEmpty();
    // A check ends as a success with changed and diff filled in, so the result shows what differs
    // without a write.
    if (!m->result.changed || opts.checkOnly) {
        finishModule(m, true, QString());
        return false;
    }
    // Only the blocks that differ are written and read back.
    const QStringList differ = ProfileDiff::blocksOf(m->result.diff);
    for (DeviceBlocks::Id id : DeviceBlocks::writeOrder()) {
        const DeviceBlocks::Block &block = DeviceBlocks::of(id);
        // If uart and eth are wanted and only eth differs, the uart flag is cleared, and Write and
        // Verify pass that block by.
        wanted.*block.inProfile = differ.contains(QLatin1String(block.profileKey));
    }
    return true;
}

void FleetEngine::finishModule(Module *m, bool ok, const QString &error)
{
    finishModule(m, ok, error, Failure());
}

// Every module's outcome passes through here. A conflict turns a success into a failure and
// replaces the cause, and a success over Ethernet may have to settle before it is told. Slots of
// the signals can end the run, hence the repeated tests of running.
void FleetEngine::finishModule(Module *m, bool ok, const QString &error, const Failure &failure)
{
    QString why = error;
    Failure parts = ok ? Failure() : failure;
    if (!m->conflict.isEmpty()) {
        ok = false;
        why = tr("answers inconsistently: %1").arg(m->conflict)
            + (error.isEmpty() ? QString() : QStringLiteral("; ") + error);
        // What the module's answers said cannot be taken as the module's: the inconsistency is the cause.
        const bool nothingSent = parts.nothingSent;
        parts = Failure();
        parts.why = Failure::Why::Inconsistent;
        parts.detail = m->conflict;
        parts.nothingSent = nothingSent;
    }
    if (ok && via == Transport::Ethernet && opts.requestTimeoutMs > 0 && m->step != Step::Settle) {
        // The module's own answer to its last request may still come and contradict one that beat it.
        const qint64 until = qMax<qint64>(m->lastSendMs + opts.requestTimeoutMs, searching ? searchWaitMs : 0);
        // With the last send at 2000 ms and a time-out of 1000 ms the module settles until 3000
        // ms; in a search that lasts until 5000 ms, until 5000 ms.
        if (clock.elapsed() < until) {
            m->step = Step::Settle;
            m->settleUntilMs = until;
            // A settling module gives up its place so that others can start, but it is not counted
            // as done yet.
            m->active = false;
            m->requests.clear();
            pump();
            return;
        }
    }
    // Must come before the step becomes Done, because the step tells whether part of the profile
    // may already be in the module.
    if (!ok && writesBlocks() && (m->step == Step::Write || m->step == Step::Save))
        why += QStringLiteral("; ") + storedText(*m, &parts);
    m->step = Step::Done;
    m->active = false;
    m->requests.clear();
    m->result.ok = ok;
    m->result.error = why;
    m->result.failure = parts;
    // With an Ethernet block to write, the address is the profile's, whatever the outcome. Where
    // compare dropped that block as equal, the address the module reported as current is used.
    if (writesBlocks() && m->target.profile.hasEth)
        m->result.ip = wantedIp(*m);
    else if (m->result.profile.hasEth)
        m->result.ip = AddrText::ipText(m->result.profile.eth.curIp);
    if (!ok)
        CDLOG_WARN(TAG) << "module" << m->result.mcuUid << "failed:" << why;
    ++doneCount;
    emit moduleFinished(m->result);
    if (!running)
        return;
    emit progress(doneCount, modules.size());
    if (!running)
        return;
    // During a search all modules known so far may be done while others have yet to answer; the
    // run then goes on, and onTick makes this test when the search ends.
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
    searching = false;
    tick.stop();
    restorePort();
    if (writesBlocks() && func)
        func->setSaveAfterWrite(savedSaveAfterWrite);
    // Emitted from the event loop, after the calls that led here have returned, so a slot can
    // start the next run without finding this one still on the stack.
    QTimer::singleShot(0, this, &FleetEngine::finished);
}
