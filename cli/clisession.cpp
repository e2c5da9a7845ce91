// SPDX-License-Identifier: Apache-2.0
#include "cli/clisession.h"

#include "cli/clihistory.h"
#include "cli/clireplace.h"
#include "cli/clireport.h"
#include "cli/mqttcheckcommand.h"
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/serialportfault.h"
#include "platform/safefile.h"
#include "prj/device/deviceblocks.h"
#include "prj/journal/journal.h"
#include "prj/modbus/addrtext.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"
#include "prj/profile/sitestate.h"
#include "prj/session/devicesession.h"
#include "prj/session/sessionrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>

namespace {

void printOut(const QByteArray &bytes)
{
    CliOutput::print(bytes);
}

// The blocks (bits) of a profile: what a search reads of the segment's modules before a plan of them, for
// their addresses and identities.
quint32 bitsOf(const Profile &p)
{
    // inProfile is a pointer to the member of Profile that tells whether the block is there, so
    // one loop serves all blocks. A block that is not writable adds no bit, even when the profile
    // holds it.
    quint32 bits = 0;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (block.writable && p.*block.inProfile)
            bits |= block.bit();
    }
    return bits;
}

// rendered and parsed: what the plan gives each module, as the results of modules it reached none of.
QList<FleetEngine::Result> plannedResults(const WritePlan &plan)
{
    QList<FleetEngine::Result> results;
    for (const WritePlan::Module &m : plan.modules) {
        FleetEngine::Result r;
        r.mcuUid = m.mcuUid;
        // Nothing was attempted, so nothing can have failed; printStates then treats these like
        // modules that were read.
        r.ok = true;
        r.profile = m.blocks;
        results.append(r);
    }
    return results;
}

// 0 when every module succeeded, else 1.
int exitStatus(const QList<FleetEngine::Result> &results)
{
    // An empty list gives 0, so a caller for which no module at all is a failure has to test for
    // that itself.
    for (const FleetEngine::Result &r : results) {
        if (!r.ok)
            return 1;
    }
    return 0;
}

} // namespace

CliSession::CliSession(const CliArguments &arguments, QObject *parent)
    : QObject(parent)
    , args(arguments)
{
}

// Defined here because destroying the session's unique_ptr needs the complete DeviceSession, which
// this file includes.
CliSession::~CliSession() = default;

// Messages go to stderr, so that stdout holds nothing but the records a script parses.
void CliSession::complain(const QString &message) const
{
    std::fprintf(stderr, "confdev-cli: %s\n", qPrintable(message));
}

int CliSession::runDefaults()
{
    return printProfile(ProfileCodec::factoryDefaults());
}

// With an output file the profile is written there as JSON, whether or not --json was given, and
// nothing is printed. The write is also told whether the text holds a secret, which depends on
// showSecrets as the text itself does.
int CliSession::printProfile(const Profile &profile)
{
    if (!args.output.isEmpty()) {
        QString error;
        if (!ProfileFile::write(args.output, ProfileCodec::toJson(profile, args.showSecrets),
                                ProfileCodec::holdsSecret(profile, args.showSecrets), &error)) {
            complain(error);
            return 2;
        }
        return 0;
    }
    printOut(args.json ? ProfileCodec::toJson(profile, args.showSecrets)
                       : CliOutput::profileTable(profile, args.showSecrets).toUtf8());
    return 0;
}

// Gathers what CliOutput needs to name modules. Over Ethernet it stays at its defaults, with an
// empty port. The addresses are those findTargets stored, so with ids on a serial line it is
// complete only after the scan.
CliOutput::SerialLine CliSession::serialLine() const
{
    CliOutput::SerialLine line;
    if (!args.serial)
        return line;
    line.port = args.portName;
    line.address = args.address;
    line.byId = args.scanForUids();
    line.addresses = scannedAddresses;
    return line;
}

void CliSession::summarize(const QList<Result> &results)
{
    const int succeeded = int(std::count_if(results.begin(), results.end(), [](const Result &r) { return r.ok; }));
    progress.summary(succeeded, results.size() - succeeded);
}

// Sorts each module into one of three groups, so that the numbers add up to the results: 40
// results with 1 failed and 3 changed leave 36 unchanged. A failed module counts as failed only,
// even when its changed flag is set.
void CliSession::summarizeChanges(const QList<Result> &results)
{
    int changed = 0;
    int failed = 0;
    for (const Result &r : results) {
        failed += r.ok ? 0 : 1;
        changed += r.ok && r.changed ? 1 : 0;
    }
    // Kept for run, which turns it into the exit status 2 of the detailed exit code.
    changesFound = changed > 0;
    progress.changeSummary(changed, int(results.size()) - changed - failed, failed, args.check);
}

int CliSession::printResults(const QList<Result> &results)
{
    printOut(args.json ? CliOutput::resultsJson(results, serialLine())
                       : CliOutput::resultsTable(results, serialLine()).toUtf8());
    return exitStatus(results);
}

// Shared by openInterface and scan. The attempts, the timeout and the journal are set before any
// run is started on the session.
void CliSession::makeSession()
{
    session = std::make_unique<DeviceSession>();
    session->setRunOptions({ args.attempts, args.timeoutMs });
    session->setJournal(args.journal, args.face);
    // A journal that cannot be written stops nothing; each cause is told once.
    connect(session.get(), &DeviceSession::journalFailed, this, [this](const QString &error) {
        // The causes already told are kept as texts, so a full disk met at every module gives one
        // message instead of one per module.
        if (!journalErrors.contains(error))
            complain(tr("the journal could not be written: %1").arg(error));
        journalErrors.insert(error);
    });
}

// Makes the session and, unless a scan is going to do it, opens the link. A missing network
// interface, a UDP port in use and a serial port that does not open all return 3.
int CliSession::openInterface()
{
    if (!args.serial && !DeviceSession::hasEthernetInterface()) {
        complain(tr("no IPv4 network interface with a broadcast address"));
        return 3;
    }
    makeSession();
    // Connected before the link is opened, so that an answer arriving early is reported too.
    connect(session.get(), &DeviceSession::allModulesAnswer, this, [this](const QString &source) {
        complain(tr("an answer with the all-modules id from %1: a module whose id was never set, or a host that "
                    "answers for every module; it is not listed and nothing is sent to it")
                     .arg(source.isEmpty() ? tr("an unknown address") : source));
    });
    // The scan that finds the modules opens the line, at each module's settings in turn.
    if (args.scanForUids())
        return 0;
    if (!args.serial) {
        if (!session->openEthernet()) {
            const QString holder = session->ethernetHolder();
            complain(tr("UDP port %1 is in use by %2; two programs on it would split the modules' answers")
                         .arg(ModbusPortForUdpBroadcast::localPort)
                         .arg(holder.isEmpty() ? tr("another program") : holder));
            return 3;
        }
        return 0;
    }
    // As the window connects: the ASCII-to-RTU switch, the module's settle time, then the Modbus master.
    LineSettings line;
    line.portName = args.portName;
    line.baud = args.baud;
    line.parity = args.parity;
    line.stopBits = args.stopBits;
    line.devAddr = uchar(args.address);
    SerialPortFault fault;
    QEventLoop loop;
    // Opening a serial line is answered by a signal, and the local loop turns that into a wait
    // which either outcome ends. The loop is the receiver of both connections, so they vanish with
    // it and the references to fault and loop cannot be used after this call.
    connect(session.get(), &DeviceSession::linkOpened, &loop, &QEventLoop::quit);
    connect(session.get(), &DeviceSession::openFailed, &loop, [&](const SerialPortFault &cause) {
        fault = cause;
        loop.quit();
    });
    session->openSerial(line);
    loop.exec();
    // The session's link decides the outcome; fault has been filled when openFailed was what ended
    // the loop.
    if (session->link() != DeviceSession::Link::Serial) {
        complain(CliOutput::openFailure(fault));
        return 3;
    }
    return 0;
}

// Turns an asynchronous run into a call that returns its results. It begins the step on the
// progress line and erases it at the end, but prints no summary: the caller does that, often after
// its output. A null run means that the session could not start it; that gives a message and an
// empty list.
QList<FleetEngine::Result> CliSession::wait(SessionRun *run, const QString &what, bool search)
{
    if (!run) {
        complain(tr("%1: the interface is busy or closed").arg(what));
        return {};
    }
    progress.begin(what, search);
    connect(run, &SessionRun::progress, this, [this](int done, int total) { progress.update(done, total); });
    QEventLoop loop;
    connect(run, &SessionRun::finished, &loop, &QEventLoop::quit);
    // A run may have finished before this point; its signal would not come again and the loop
    // would not end.
    if (!run->isFinished())
        loop.exec();
    progress.clear();
    // The results are copied out before the run is given up. deleteLater removes it when control
    // is back in an event loop, not while its own signal may still be on the stack.
    const QList<Result> results = run->results();
    run->deleteLater();
    return results;
}

QList<FleetEngine::Result> CliSession::searchSegment(quint32 reads)
{
    // As the session searches for the window, so that both find the same modules on a lossy segment.
    return wait(session->search(args.waitMs, reads), tr("search"), true);
}

// The Ethernet block is read with the search, since the output lists addresses. Finding nothing is
// told on stderr but gives 0, as no result has failed.
int CliSession::search()
{
    const QList<Result> found = searchSegment(DeviceBlocks::of(DeviceBlocks::Eth).bit());
    if (found.isEmpty())
        complain(tr("no module answered the search"));
    printOut(args.json ? CliOutput::searchJson(found) : CliOutput::searchTable(found).toUtf8());
    summarize(found);
    return exitStatus(found);
}

// Scans the line and appends the modules in the order they were found. False means that the port
// could not be opened, with status 3. A scan that broke off later returns true with status 1, so
// that the caller can still use what was found. With wanted ids the scan is cancelled as soon as
// the last of them answers; with an empty list it runs to its end.
bool CliSession::scanLine(const QStringList &wanted, QList<LineScanner::Found> *found, int *status)
{
    LineScanner::Options options;
    options.portName = args.portName;
    options.plan = args.scanPlan;
    options.firstOnly = args.firstOnly;
    options.asciiSwitch = args.asciiSwitch;
    QSet<QString> left;
    // Lower case, because the ids are compared with those the session reports.
    for (const QString &uid : wanted)
        left.insert(uid.toLower());
    QStringList order;
    bool ok = false;
    QString error;
    QEventLoop loop;
    const QString what = tr("scan");
    progress.begin(what, true);
    // The connections are kept because their receiver is this object, which outlives the call,
    // while the lambdas refer to locals of this function. They have to be disconnected before it
    // returns.
    const QList<QMetaObject::Connection> watching = {
        connect(session.get(), &DeviceSession::scanProgress, this,
                [this, what](const LineScanner::Progress &p) { progress.show(CliOutput::scanProgressText(what, p)); }),
        connect(session.get(), &DeviceSession::moduleUpdated, this,
                [&](const QString &uid) {
                    // The signal may come for something other than a scan, and more than once for
                    // the same module; a module is taken once, at its first report.
                    if (session->operation() != DeviceSession::Operation::Scan || order.contains(uid))
                        return;
                    // An id that was not asked for leaves the set unchanged, so it cannot end the
                    // scan; the same holds for every id when nothing was asked for.
                    order.append(uid);
                    // Every module asked for is found: the rest of the line is not needed.
                    if (left.remove(uid) && left.isEmpty())
                        session->cancel();
                }),
        connect(session.get(), &DeviceSession::finished, &loop,
                [&](DeviceSession::Operation op, const QString &, bool done, const QString &why) {
                    ok = done;
                    error = why;
                    if (op == DeviceSession::Operation::Scan)
                        loop.quit();
                }),
    };
    // When the scan does not start there is nothing to wait for; ok stays false, and the checks
    // below tell why.
    if (session->scanLine(options, false))
        loop.exec();
    for (const QMetaObject::Connection &c : watching)
        disconnect(c);
    progress.clear();
    // A port name in the fault is the sign that opening failed; a scan that stopped for another
    // reason leaves it empty.
    const SerialPortFault fault = session->scanFault();
    if (!fault.portName.isEmpty()) {
        complain(CliOutput::openFailure(fault));
        *status = 3;
        return false;
    }
    // The details are taken from the session after the scan, so they hold what it knew of each
    // module at the end, not at its first report.
    for (const QString &uid : qAsConst(order)) {
        const DEV_INFO info = session->module(uid);
        found->append({ uid, info.line, info.commData });
    }
    // A scan ended once every module asked for was found is no failure.
    if (!ok && !(wanted.size() > 0 && left.isEmpty())) {
        complain(tr("%1: the scan did not go through: %2").arg(args.portName, error));
        *status = 1;
    }
    return true;
}

// Does not go through openInterface, as the scanner opens the line itself at each of the settings
// it tries. Modules found before a scan broke off are still printed, and the status 1 is kept.
int CliSession::scan()
{
    makeSession();
    QList<LineScanner::Found> found;
    int status = 0;
    if (!scanLine({}, &found, &status))
        return status;
    if (found.isEmpty())
        complain(tr("no module answered on %1").arg(args.portName));
    printOut(args.json ? CliOutput::scanJson(found) : CliOutput::scanTable(found).toUtf8());
    const qint64 noise = session->scanNoiseBytes();
    // The failed count is 0 because a found module carries no result of its own. An empty note
    // adds nothing to the summary line.
    progress.summary(found.size(), 0, noise > 0 ? CliOutput::noiseText(noise) : QString());
    return status;
}

// Turns the command line into the ids a run is given, in one of four ways: ids looked for by a
// scan, the one module at a serial address, ids taken as they stand over Ethernet, or whatever a
// search finds. False means that there is nothing to run on, with the exit status in status. The
// blocks in reads matter for the search alone.
bool CliSession::findTargets(quint32 reads, QStringList *targets, int *status)
{
    if (args.scanForUids()) {
        QList<LineScanner::Found> found;
        if (!scanLine(args.uids, &found, status))
            return false;
        QStringList uids;
        for (const QString &uid : args.uids)
            uids << uid.toLower();
        // Sorted, so that the output does not depend on the order in which the ids were given or
        // found.
        std::sort(uids.begin(), uids.end());
        for (const QString &uid : qAsConst(uids)) {
            const auto module = std::find_if(found.cbegin(), found.cend(),
                                             [&uid](const LineScanner::Found &f) { return f.mcuUid == uid; });
            if (module == found.cend()) {
                complain(tr("%1: module %2 not found by the scan").arg(args.portName, uid));
                // The others go on without it; run later turns a status of 0 into 1 because of
                // this flag.
                someNotFound = true;
                continue;
            }
            targets->append(uid);
            // serialLine passes these on, so that each module is named with the address it
            // answered at.
            scannedAddresses.insert(uid, module->line.devAddr);
        }
        if (targets->isEmpty()) {
            *status = 1;
            return false;
        }
        return true;
    }
    // The module at the line's address, whatever id it names itself by.
    if (args.serial) {
        targets->append(VirModbusPort::allDevicesUid);
        return true;
    }
    if (!args.all) {
        for (const QString &uid : qAsConst(args.uids))
            targets->append(uid.toLower());
        std::sort(targets->begin(), targets->end());
        return true;
    }
    const QList<Result> found = searchSegment(reads);
    if (found.isEmpty()) {
        complain(tr("no module answered the search"));
        summarize(found);
        *status = 1;
        return false;
    }
    // Every module that was found becomes a target, also one whose blocks could not be read during
    // the search.
    for (const Result &r : found)
        targets->append(r.mcuUid);
    return true;
}

// Fills what all plans have in common; the caller adds the profiles. It also works before a
// session exists: the segment then holds at most the entry for the line's module.
WritePlanner::Request CliSession::requestFor(WritePlan::Task task, const QStringList &targets) const
{
    WritePlanner::Request request;
    request.task = task;
    request.targets = targets;
    request.save = args.save;
    request.checkOnly = args.check;
    if (session)
        request.segment = session->modules();
    // The line's module is reached by its address, whatever its id.
    if (args.serial && !args.scanForUids()) {
        // The entry is made from the command line alone, under the id that findTargets uses for
        // this module. A write to a serial address can therefore be planned before the port is
        // opened.
        DEV_INFO lineModule;
        lineModule.mcuUid = VirModbusPort::allDevicesUid;
        lineModule.line.portName = args.portName;
        lineModule.line.devAddr = uchar(args.address);
        request.segment.insert(lineModule.mcuUid.toLower(), lineModule);
    }
    return request;
}

// Runs the planner and tells every problem it found, not just the first. When the outcome is not
// ok it returns 2 and leaves planned untouched. Skipped modules are told as well but do not change
// the status.
int CliSession::plan(const WritePlanner::Request &request, WritePlan *planned,
                     const std::function<QString(const WritePlanner::Problem &)> &pathOf)
{
    const WritePlanner::Outcome outcome = WritePlanner::plan(request);
    for (const WritePlanner::Problem &p : outcome.problems) {
        switch (p.kind) {
        case WritePlanner::Problem::Kind::AllModulesId:
            complain(p.mcuUid + QStringLiteral(": ") + p.text);
            break;
        case WritePlanner::Problem::Kind::NoBlock:
            complain(tr("%1: no block to write to module %2").arg(args.file, p.mcuUid));
            break;
        case WritePlanner::Problem::Kind::BadRange:
            complain(p.text);
            break;
        default:
            // pathOf says where in the file the faulty value stands: for a site file that depends
            // on the module as well as the field, for a single profile the field is enough.
            complain(args.file + QStringLiteral(": ") + pathOf(p) + QStringLiteral(": ") + p.text);
            break;
        }
    }
    for (const WritePlanner::Problem &p : outcome.skipped)
        complain(tr("module %1: %2").arg(p.mcuUid, p.text));
    if (!outcome.ok())
        return 2;
    *planned = outcome.plan;
    return 0;
}

// Reads a file or standard input and hands the text to parse, which returns false with its
// messages in the list. Both kinds of failure are told here and give 2, so callers only pass the
// status on.
int CliSession::readFile(const QString &path, const std::function<bool(const QByteArray &, QStringList *)> &parse) const
{
    QByteArray text;
    QString error;
    // FILE - comes from standard input, under the name its sender knows it by.
    const bool piped = path == QLatin1String("-");
    // The name given for standard input is used in the messages only; whether to read it depends
    // on the path being "-".
    const QString name = piped && !args.stdinName.isEmpty() ? args.stdinName : path;
    if (!(piped ? ProfileFile::readStandardInput(name, &text, &error) : ProfileFile::read(path, &text, &error))) {
        complain(error);
        return 2;
    }
    QStringList errors;
    if (!parse(text, &errors)) {
        for (const QString &e : qAsConst(errors))
            complain(name + QStringLiteral(": ") + e);
        return 2;
    }
    return 0;
}

int CliSession::loadProfile(Profile *wanted)
{
    if (const int status = readFile(args.file, [wanted](const QByteArray &text, QStringList *errors) {
            return ProfileCodec::fromJson(text, wanted, errors);
        }))
        return status;
    // A file can be valid and still hold no block; it is refused here, before any module is
    // contacted.
    if (DeviceBlocks::keysOf(*wanted).isEmpty()) {
        complain(tr("%1: no block to write").arg(args.file));
        return 2;
    }
    // The first address alone can be checked before the number of modules is known.
    QString error;
    // Checked as a range of one module. The planner gets the first address again through the
    // request, once the targets are known, and reports a bad range itself.
    if (args.hasIpFrom && !WritePlanner::checkRange(*wanted, args.ipFrom, 1, &error)) {
        complain(args.file + QStringLiteral(": ") + error);
        return 2;
    }
    return 0;
}

int CliSession::printPlan(const WritePlan &plan)
{
    QList<CliOutput::PlannedWrite> lines;
    for (const WritePlan::Module &m : plan.modules) {
        const Profile &p = m.blocks;
        // The address column is filled only when the plan writes the Ethernet block; other plans
        // leave the module's address as it is.
        lines.append(
            { m.mcuUid, p.hasEth ? AddrText::ipText(p.eth.ip) : QString(), DeviceBlocks::keysOf(p), args.save });
    }
    printOut(args.json ? CliOutput::planJson(lines, serialLine()) : CliOutput::planTable(lines, serialLine()).toUtf8());
    return 0;
}

int CliSession::loadSite(Site *site)
{
    // apply's states give meaning to a field a block leaves out; a check of the settings needs each one.
    const ProfileCodec::Blocks blocks =
        args.command == CliArguments::Command::Apply ? ProfileCodec::Blocks::Partial : ProfileCodec::Blocks::Whole;
    if (const int status = readFile(args.file, [site, blocks](const QByteArray &text, QStringList *errors) {
            return SiteFile::fromJson(text, site, errors, blocks);
        }))
        return status;
    // Defaults without a module entry are enough, as the modules may come from the command line;
    // entries without defaults are enough too.
    if (DeviceBlocks::keysOf(site->defaults).isEmpty() && site->modules.isEmpty()) {
        complain(tr("%1: no block to write").arg(args.file));
        return 2;
    }
    return 0;
}

// Builds a site from a folder with one file per module. Each file is looked at even after one has
// failed, so that one run tells all that is wrong; the status then stays non-zero and the caller
// uses none of them.
int CliSession::loadBackups(Site *site)
{
    QString error;
    if (!SafeFile::checkFolder(args.file, false, &error)) {
        complain(error);
        return 2;
    }
    const QDir dir(args.file);
    const QStringList files = dir.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
    if (!dir.exists() || files.isEmpty()) {
        complain(tr("%1: no <uid>.json file of a backup").arg(args.file));
        return 2;
    }
    int status = 0;
    for (const QString &name : files) {
        const QString path = dir.filePath(name);
        // The file name gives the module its id, in lower case: "AB12.json" stands for "ab12".
        const QString uid = QFileInfo(name).completeBaseName().toLower();
        Profile profile;
        if (!SiteFile::isModuleId(uid)) {
            complain(tr("%1: not named <uid>.json by a module id").arg(path));
            status = 2;
        } else if (const int read = readFile(path, [&profile](const QByteArray &text, QStringList *errors) {
                       return ProfileCodec::fromJson(text, &profile, errors);
                   })) {
            status = read;
        } else if (profile.hasDevice && profile.uid.toLower() != uid) {
            // A profile with a device block must name the module its file is named after, or one
            // module would get another's settings. Without that block the file name alone decides.
            complain(tr("%1: holds module %2, not the one the file is named after").arg(path, profile.uid));
            status = 2;
        } else if (DeviceBlocks::keysOf(profile).isEmpty()) {
            complain(tr("%1: no block to write").arg(path));
            status = 2;
        } else {
            site->modules.insert(uid, profile);
        }
    }
    return status;
}

// Loads what is wanted from an event, a backup folder or a site file, plans it, opens the
// interface, settles the targets and runs the plan. States that need no module leave on the way:
// rendered and parsed end with the first plan. gathered leaves before any plan and becomes a read.
int CliSession::runApply()
{
    const bool restore = args.command == CliArguments::Command::Restore;
    // A backup folder gives each module back what it held, or is read into a site file (parsed).
    const bool backups = restore || args.state == SiteState::State::Parsed;
    Site site;
    if (restore && args.event) {
        if (const int status = loadEvent(&site))
            return status;
    } else if (!args.file.isEmpty()) {
        if (const int status = backups ? loadBackups(&site) : loadSite(&site))
            return status;
    }
    // Comes before the secrets, the reads and the plan, so that all of them work on the same site.
    site = SiteState::wanted(site, args.state);
    QStringList errors;
    // The passwords come from the environment, which keeps them out of the site file and the
    // command line. A failure here ends the run before anything is opened.
    if (args.secretsFromEnv
        && !SiteState::setSecrets(&site, qEnvironmentVariable("CONFDEV_MQTT_PASSWORD", QString()),
                                  qEnvironmentVariable("CONFDEV_DEVICE_SECRET", QString()), &errors)) {
        for (const QString &e : qAsConst(errors))
            complain(QStringLiteral("--secrets-from-env: ") + e);
        return 2;
    }
    if (args.noTarget() && site.modules.isEmpty()) {
        complain(tr("apply: %1 names no module: give --serial PORT, --uid ID or --all.").arg(args.file));
        return 2;
    }
    // Only the ids of the site are used here; the values in the file play no part in a reading.
    if (args.state == SiteState::State::Gathered)
        return runRead(site.modules.keys());
    QStringList named;
    for (const QString &uid : args.noTarget() ? site.modules.keys() : args.uids)
        named << uid.toLower();
    // The union over the whole site: with eth in the defaults and mqtt in one module's entry, the
    // search reads both blocks of every module.
    quint32 reads = bitsOf(site.defaults);
    for (const Profile &p : qAsConst(site.modules))
        reads |= bitsOf(p);
    const WritePlan::Task task = backups ? WritePlan::Task::Restore : WritePlan::Task::Apply;
    const auto sitePath = [&site](const WritePlanner::Problem &p) { return SiteFile::pathOf(site, p.mcuUid, p.field); };
    // A function, because the plan may be made twice: once before the interface is open, and again
    // when the session knows the modules.
    const auto requestOf = [&](const QStringList &targets) {
        WritePlanner::Request request = requestFor(task, targets);
        request.perModule = site.modules;
        request.profile = site.defaults;
        return request;
    };
    // A restore gives back what each module held: it needs nothing of the segment and is planned before
    // anything is opened. rendered and parsed reach no module: the plan is their answer.
    const bool byIds = !args.serial && !args.all;
    if ((restore && byIds) || SiteState::offline(args.state)) {
        // For a restore this plan is dropped again. It serves to refuse a bad backup while nothing
        // has been opened; the plan that is run is made further down.
        WritePlan offline;
        if (const int status = plan(requestOf(named), &offline, sitePath))
            return status;
        if (SiteState::offline(args.state))
            return printStates(plannedResults(offline));
    }
    if (const int status = openInterface())
        return status;
    QStringList targets;
    QSet<QString> optional;
    if (args.serial) {
        int status = 0;
        if (!findTargets(0, &targets, &status))
            return status;
        // A line opened by address has so far only the all-devices id as its target, which matches
        // no entry of a site.
        if (!args.scanForUids() && !site.modules.isEmpty()) {
            // The module's entry is the one of the id the module tells.
            const QList<Result> identified = wait(session->read({ VirModbusPort::allDevicesUid }, 0), tr("identify"));
            const Result r = identified.value(0);
            if (!r.ok) {
                complain(CliOutput::moduleName(r.mcuUid, serialLine()) + QStringLiteral(": ") + r.error);
                return 1;
            }
            // From here on the module goes by the id it gave, so the planner finds its entry in
            // the site.
            targets = QStringList { r.mcuUid };
        }
    } else if (restore) {
        targets = named;
    } else {
        // What the segment holds: the addresses and identities the plan is checked against, and the modules
        // of --all. Those the file names but the search missed are tried by their ids: an answer lost to the
        // search is no failure of theirs.
        const QList<Result> found = searchSegment(reads);
        if (args.all) {
            for (const Result &r : found) {
                targets << r.mcuUid;
                // A module that was found by --all without an entry in the file is marked
                // optional, which lets the planner tell it from those the file names.
                if (!site.modules.contains(r.mcuUid))
                    optional.insert(r.mcuUid);
            }
            // With --all there are no ids from the command line, so the site's own take their
            // place and those the search missed are added below.
            named = site.modules.keys();
        }
        for (const QString &uid : qAsConst(named)) {
            // Keeps a module that was both named and found from being planned twice.
            if (!targets.contains(uid))
                targets << uid;
        }
    }
    // Planned against the opened session, whose modules requestFor passes on as the segment.
    WritePlanner::Request request = requestOf(targets);
    request.optional = optional;
    WritePlan planned;
    if (const int status = plan(request, &planned, sitePath))
        return status;
    const QString step = args.check ? tr("check") : restore ? tr("restore") : tr("apply");
    return printApplied(wait(session->run(planned), step));
}

// Shared with CliReplace::run. The summary has to follow wait directly, as it names the step begun
// last; it also sets changesFound.
int CliSession::printApplied(const QList<Result> &results)
{
    printOut(args.json
                 ? CliOutput::applyJson(results, args.showSecrets, serialLine())
                 : CliOutput::applyTable(results, args.check, args.diff, args.showSecrets, serialLine()).toUtf8());
    summarizeChanges(results);
    return exitStatus(results);
}

int CliSession::loadEvent(Site *site)
{
    Journal journal;
    Profile state;
    QString error;
    // The three calls run in turn and stop at the first that fails. The missing file is the case
    // without an error text, for which the message is made below.
    if (!QFileInfo::exists(args.journal) || !journal.open(args.journal, &error)
        || !journal.stateAfter(args.event, &state, &error)) {
        complain(error.isEmpty() ? tr("%1: no journal").arg(args.journal) : error);
        return 2;
    }
    QStringList secrets;
    // These secrets cannot be given back, so the user is told of each and the restore goes on
    // without them. Failing to find out about them does end it.
    if (!journal.secretsChangedSince(args.event, &secrets, &error)) {
        complain(error);
        return 2;
    }
    for (const QString &field : qAsConst(secrets))
        complain(
            tr("note: %1 after event %2 is not on record: %3 keeps its own").arg(field).arg(args.event).arg(state.uid));
    // The site gets this one module, so the rest of runApply handles an event like a backup folder
    // with a single file.
    site->modules.insert(state.uid, state);
    return 0;
}

// Serves read, facts, backup and the gathered state of apply. They differ in where the result
// goes: one profile, a table of facts, a file per module, or a site file. Whatever can be refused
// without a module is checked before the interface is opened. named is used when the command line
// gives no target.
int CliSession::runRead(const QStringList &named)
{
    const bool backup = args.command == CliArguments::Command::Backup;
    const bool gathered = args.command == CliArguments::Command::Apply;
    // Only read is left out: it handles a single module and takes the first result.
    const bool many = backup || gathered || args.command == CliArguments::Command::Facts;
    // Checking, nothing is written: not even the folder is made, and a missing one holds no file to compare.
    const QFileInfo folder(args.output);
    QString folderError;
    // A link whose target is missing does not exist for exists(), but isSymLink() still sees it,
    // so it is checked even with --check. The second argument of checkFolder allows the folder to
    // be made, which --check forbids.
    if (backup && args.output != QLatin1String("-") && (!args.check || folder.exists() || folder.isSymLink())
        && !SafeFile::checkFolder(args.output, !args.check, &folderError)) {
        complain(folderError);
        return 2;
    }
    // The profile file is written after the module has been read; a place it cannot go is known now.
    if (!many && !args.output.isEmpty()) {
        QString error;
        if (!ProfileFile::canWrite(args.output, &error)) {
            complain(error);
            return 2;
        }
    }
    if (const int status = openInterface())
        return status;
    QStringList targets;
    int status = 0;
    // gathered without a target: the modules the file names.
    if (args.noTarget())
        targets = named;
    else if (!findTargets(0, &targets, &status))
        return status;
    const QString what = backup ? tr("backup") : gathered ? tr("gather") : many ? tr("facts") : tr("read");
    QList<Result> results = wait(session->read(targets), what);
    if (!many) {
        const Result r = results.value(0);
        if (!r.ok) {
            complain(CliOutput::moduleName(r.mcuUid, serialLine()) + QStringLiteral(": ") + r.error);
            summarize(results);
            return 1;
        }
        // The profile on stdout, the summary on stderr.
        if (args.output.isEmpty()) {
            // Printed before the summary, so that a reader who sees both streams gets the closing
            // line last.
            status = printProfile(r.profile);
            summarize(results);
            return status;
        }
        // The profile goes to the file here; stdout then gets the module's result in its place.
        if (const int written = printProfile(r.profile))
            return written;
        status = printResults(results);
        summarize(results);
        return status;
    }
    if (backup) {
        // The results are changed in the call: a file that could not be written makes its module a
        // failed one. They must be summarized afterwards, not before.
        status = writeBackups(&results);
        // Into a folder each file is changed or left as it was, as apply's modules are.
        if (args.output == QLatin1String("-"))
            summarize(results);
        else
            summarizeChanges(results);
        return status;
    }
    if (gathered) {
        status = printStates(results);
    } else {
        printOut(args.json ? CliOutput::factsJson(results, serialLine())
                           : CliOutput::factsTable(results, serialLine(), args.longTable).toUtf8());
        status = exitStatus(results);
    }
    summarize(results);
    return status;
}

// Either gives the texts in the output ("-") or brings one file per module up to date in the
// folder, then prints one row or record per module.
int CliSession::writeBackups(QList<Result> *results)
{
    const bool toResults = args.output == QLatin1String("-");
    // A file that holds the module as it is stays untouched; --check only tells which would change.
    QHash<QString, QByteArray> texts;
    for (Result &r : *results) {
        const QByteArray text = ProfileCodec::toJson(r.profile, args.showSecrets);
        // Without a folder there is no file to compare with, so every module counts as changed;
        // with one, update sets the flag.
        r.changed = toResults;
        if (r.ok && toResults)
            texts.insert(r.mcuUid, text);
        else if (r.ok)
            r.ok = ProfileFile::update(QDir(args.output).filePath(r.mcuUid + QStringLiteral(".json")), text,
                                       ProfileCodec::holdsSecret(r.profile, args.showSecrets), args.check, &r.changed,
                                       &r.error);
    }
    // The table says of each file whether it changed, or with --check whether it would.
    printOut(args.json ? CliOutput::backupJson(*results, toResults ? QString() : args.output, texts, serialLine())
                       : CliOutput::applyTable(*results, args.check, false, false, serialLine()).toUtf8());
    return exitStatus(*results);
}

// In JSON each failed module carries its error in its own record. A site file has no place for
// one, so without --json the failures go to stderr and only the modules that succeeded are
// printed.
int CliSession::printStates(const QList<Result> &results)
{
    const QString key = SiteState::name(args.state);
    if (args.json) {
        printOut(CliOutput::statesJson(results, key, args.showSecrets, serialLine()));
        return exitStatus(results);
    }
    for (const Result &r : results) {
        if (!r.ok)
            complain(CliOutput::moduleName(r.mcuUid, serialLine()) + QStringLiteral(": ") + r.error);
    }
    printOut(CliOutput::siteText(results, args.showSecrets));
    return exitStatus(results);
}

// Collects modules and their settings in the command, then runs them all at once. The settings
// come from the one profile on the command line, from a site file, or from the modules themselves;
// the interface is opened only when modules have to be searched for or read.
int CliSession::runMqttCheck()
{
    MqttCheckCommand command(args);
    const bool bySite = !args.file.isEmpty();
    if (args.noTarget() && !bySite)
        return command.checkProfile();
    Site site;
    if (bySite) {
        if (const int status = loadSite(&site))
            return status;
        if (args.noTarget() && site.modules.isEmpty()) {
            complain(tr("mqtt-check: %1 names no module: give --uid ID or --all.").arg(args.file));
            return 2;
        }
    }
    // A module without an mqtt block still gets an entry that says why it was not checked, so that
    // it does not drop out of the output.
    const auto addFromSite = [&](const QString &name, const QString &uid) {
        const Profile blocks = SiteFile::profileFor(site, uid);
        if (blocks.hasMqtt)
            command.addModule(name, uid, blocks);
        else
            command.addUnchecked(name, tr("%1 gives it no mqtt block").arg(args.file));
    };
    // The site's settings of the modules it names, or of those given by id, need nothing of the segment.
    if (bySite && !args.all) {
        // The ids serve as names here too, as no module has been contacted.
        for (const QString &uid : args.noTarget() ? site.modules.keys() : args.uids)
            addFromSite(uid.toLower(), uid.toLower());
        return command.run();
    }
    if (const int status = openInterface())
        return status;
    // With a site file the search only names the modules; their settings are the site's.
    const quint32 reads = bySite ? 0 : DeviceBlocks::of(DeviceBlocks::Mqtt).bit();
    QList<Result> results;
    if (args.all) {
        // Does not go through findTargets: the search already brings the settings, so a second
        // reading is saved, and an empty search does not end the command while the site still
        // names modules.
        results = searchSegment(reads);
    } else {
        QStringList targets;
        int status = 0;
        if (!findTargets(reads, &targets, &status))
            return status;
        results = wait(session->read(targets, reads), tr("read"));
    }
    QSet<QString> found;
    for (const Result &r : qAsConst(results)) {
        const QString name = CliOutput::moduleName(r.mcuUid, serialLine());
        // Noted for failed modules as well, or the loop below would add them a second time.
        found.insert(r.mcuUid);
        if (bySite)
            addFromSite(name, r.mcuUid);
        else if (r.ok)
            command.addModule(name, r.mcuUid, r.profile);
        else
            command.addFailure(name, r.error);
    }
    // A module of the site that the search missed may still publish: its own settings are the site's.
    for (const QString &uid : site.modules.keys()) {
        // Does something only with a site file and --all: without a file the site is empty, and a
        // file without --all has returned above.
        if (!found.contains(uid))
            addFromSite(uid, uid);
    }
    if (args.all && results.isEmpty() && site.modules.isEmpty())
        complain(tr("no module answered the search"));
    return command.run();
}

// Write, save and restart share this path: a plan, an optional dry run, then the run. The plan is
// made before anything is opened when it needs no knowledge of the segment, otherwise after a
// search; --dry-run stops behind whichever plan is enough.
int CliSession::runPlanned()
{
    WritePlan::Task task = WritePlan::Task::Write;
    QString what = tr("write");
    if (args.command == CliArguments::Command::Save) {
        task = WritePlan::Task::Save;
        what = tr("save");
    } else if (args.command == CliArguments::Command::Restart) {
        task = WritePlan::Task::Restart;
        what = tr("restart");
    }
    // Stays empty for save and restart, which have no file to load.
    Profile wanted;
    if (task == WritePlan::Task::Write) {
        if (const int status = loadProfile(&wanted))
            return status;
    }
    const auto field = [](const WritePlanner::Problem &p) { return p.field; };
    const auto requestOf = [&](const QStringList &targets) {
        WritePlanner::Request request = requestFor(task, targets);
        request.profile = wanted;
        request.assignIp = args.hasIpFrom;
        request.ipFrom = args.ipFrom;
        return request;
    };
    // Over Ethernet a plan that writes an address, or identities to several modules, is checked against what a
    // search finds of the segment; any other plan of modules named by their ids before anything is opened.
    QStringList targets;
    for (const QString &uid : qAsConst(args.uids))
        targets << uid.toLower();
    const bool byIds = !args.serial && !args.all;
    // For one id, a profile with only mqtt needs no search, but one with eth does; with two ids
    // any write does. A serial line and the tasks save and restart do not search here.
    const bool learn =
        !args.serial && task == WritePlan::Task::Write && (wanted.hasEth || args.all || targets.size() > 1);
    // The module of the line is planned by its address, whatever its id.
    const bool lineModule = args.serial && !args.scanForUids();
    if ((byIds || lineModule) && !learn) {
        WritePlan offline;
        if (const int status =
                plan(requestOf(lineModule ? QStringList { VirModbusPort::allDevicesUid } : targets), &offline, field))
            return status;
        // A dry run that needs no search ends here, with neither a port nor a socket opened.
        // Without --dry-run this plan has served to refuse a bad request early.
        if (args.dryRun) {
            const int status = printPlan(offline);
            progress.planSummary(what, offline.modules.size());
            return status;
        }
    }
    if (const int status = openInterface())
        return status;
    QList<Result> found;
    if (learn) {
        // Also done when the modules are given by id: the targets then stay as they are, and the
        // search fills the session's modules, which the next plan gets as its segment.
        found = searchSegment(bitsOf(wanted));
        if (args.all) {
            targets.clear();
            for (const Result &r : qAsConst(found))
                targets << r.mcuUid;
            if (targets.isEmpty()) {
                complain(tr("no module answered the search"));
                summarize(found);
                return 1;
            }
        }
    } else if (!byIds) {
        // Left for this branch are a serial line, with or without ids, and save or restart with
        // --all over Ethernet.
        int status = 0;
        if (!findTargets(0, &targets, &status))
            return status;
    }
    WritePlan planned;
    // Made again even after an early plan, because the targets and the session's modules are known
    // only now.
    if (const int status = plan(requestOf(targets), &planned, field))
        return status;
    if (args.dryRun) {
        printPlan(planned);
        // A plan for the modules a search found ends with what the search found.
        if (args.all)
            summarize(found);
        else
            progress.planSummary(what, planned.modules.size());
        return 0;
    }
    const QList<Result> results = wait(session->run(planned), what);
    const int status = printResults(results);
    summarize(results);
    return status;
}

// Settles the exit status. With the detailed exit code any failure becomes 1, so a port that did
// not open gives 1 instead of 3; without a failure it is 2 when something changed and 0 when not.
int CliSession::run()
{
    int status = runCommand();
    // Every module's end is in the journal, or its failure told, before the program ends.
    if (session)
        session->flushJournal();
    // A module named by its id that the scan did not find has failed.
    if (someNotFound && status == 0)
        status = 1;
    // As terraform plan -detailed-exitcode: 2 means changes, so no failure may say 2.
    if (args.detailedExitCode)
        return status != 0 ? 1 : changesFound ? 2 : 0;
    return status;
}

// Sends each command to its own method, which opens the interface itself if it needs one. Search
// is the exception and has it opened here.
int CliSession::runCommand()
{
    switch (args.command) {
    case CliArguments::Command::Scan:
        return scan();
    case CliArguments::Command::Defaults:
        return runDefaults();
    case CliArguments::Command::Apply:
    case CliArguments::Command::Restore:
        return runApply();
    case CliArguments::Command::MqttCheck:
        return runMqttCheck();
    case CliArguments::Command::Read:
    case CliArguments::Command::Facts:
    case CliArguments::Command::Backup:
        return runRead();
    case CliArguments::Command::Search:
        if (const int status = openInterface())
            return status;
        return search();
    case CliArguments::Command::History:
        // History, like report and defaults, makes no session, so run has no journal to flush
        // after it.
        return CliHistory(args).run();
    case CliArguments::Command::Replace:
        return CliReplace(this).run();
    case CliArguments::Command::Report:
        return CliReport(args).run();
    case CliArguments::Command::Write:
    case CliArguments::Command::Save:
    case CliArguments::Command::Restart:
        // Write, save and restart leave the switch for runPlanned, which tells them apart by the
        // command again.
        break;
    }
    return runPlanned();
}
