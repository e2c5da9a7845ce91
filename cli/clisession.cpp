// SPDX-License-Identifier: Apache-2.0
#include "cli/clisession.h"

#include "cli/mqttcheckcommand.h"
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/serialportfault.h"
#include "prj/device/deviceblocks.h"
#include "prj/fleet/iprange.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"
#include "prj/session/devicesession.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>

namespace {

void printOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QStringList blocksOf(const Profile &p)
{
    QStringList blocks;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (block.writable && p.*block.inProfile)
            blocks << QString::fromLatin1(block.profileKey);
    }
    return blocks;
}

void sortById(QList<FleetEngine::Target> *targets)
{
    std::sort(targets->begin(), targets->end(),
              [](const FleetEngine::Target &a, const FleetEngine::Target &b) { return a.mcuUid < b.mcuUid; });
}

// 0 when every module succeeded, else 1.
int exitStatus(const QList<FleetEngine::Result> &results)
{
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

CliSession::~CliSession() = default;

void CliSession::complain(const QString &message) const
{
    std::fprintf(stderr, "confdev-cli: %s\n", qPrintable(message));
}

int CliSession::runDefaults()
{
    return printProfile(ProfileCodec::factoryDefaults());
}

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

void CliSession::summarize(const QList<FleetEngine::Result> &results)
{
    const int succeeded =
        int(std::count_if(results.begin(), results.end(), [](const FleetEngine::Result &r) { return r.ok; }));
    progress.summary(succeeded, results.size() - succeeded);
}

int CliSession::printResults(const QList<FleetEngine::Result> &results)
{
    printOut(args.json ? CliOutput::resultsJson(results, serialLine())
                       : CliOutput::resultsTable(results, serialLine()).toUtf8());
    return exitStatus(results);
}

int CliSession::openInterface()
{
    if (!args.serial && !DeviceSession::hasEthernetInterface()) {
        complain(tr("no IPv4 network interface with a broadcast address"));
        return 3;
    }
    session = std::make_unique<DeviceSession>();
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
        engine = session->engine();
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
    connect(session.get(), &DeviceSession::linkOpened, &loop, &QEventLoop::quit);
    connect(session.get(), &DeviceSession::openFailed, &loop, [&](const SerialPortFault &cause) {
        fault = cause;
        loop.quit();
    });
    session->openSerial(line);
    loop.exec();
    if (session->link() != DeviceSession::Link::Serial) {
        complain(CliOutput::openFailure(fault));
        return 3;
    }
    engine = session->engine();
    return 0;
}

QList<FleetEngine::Result> CliSession::runEngine(const std::function<void()> &begin, const QString &what, bool search)
{
    progress.begin(what, search);
    const QMetaObject::Connection shown =
        connect(engine, &FleetEngine::progress, this, [this](int done, int total) { progress.update(done, total); });
    QEventLoop loop;
    connect(engine, &FleetEngine::finished, &loop, &QEventLoop::quit);
    begin();
    if (engine->isRunning())
        loop.exec();
    disconnect(shown);
    progress.clear();
    return engine->results();
}

QList<FleetEngine::Result> CliSession::searchSegment(FleetEngine::SearchReads reads)
{
    // As the session searches for the window, so that both find the same modules on a lossy segment.
    const FleetEngine::Options before = engine->options();
    engine->setOptions(DeviceSession::readOptions(before));
    const QList<FleetEngine::Result> found =
        runEngine([this, reads] { engine->search(args.waitMs, reads); }, tr("search"), true);
    engine->setOptions(before);
    return found;
}

int CliSession::search()
{
    const QList<FleetEngine::Result> found = searchSegment(FleetEngine::SearchReads::Ethernet);
    if (found.isEmpty())
        complain(tr("no module answered the search"));
    printOut(args.json ? CliOutput::searchJson(found) : CliOutput::searchTable(found).toUtf8());
    summarize(found);
    return exitStatus(found);
}

bool CliSession::scanLine(const QStringList &wanted, QList<LineScanner::Found> *found, int *status)
{
    LineScanner::Options options;
    options.portName = args.portName;
    options.plan = args.scanPlan;
    options.firstOnly = args.firstOnly;
    options.asciiSwitch = args.asciiSwitch;
    QSet<QString> left;
    for (const QString &uid : wanted)
        left.insert(uid.toLower());
    QStringList order;
    bool ok = false;
    QString error;
    QEventLoop loop;
    const QString what = tr("scan");
    progress.begin(what, true);
    const QList<QMetaObject::Connection> watching = {
        connect(session.get(), &DeviceSession::scanProgress, this,
                [this, what](const LineScanner::Progress &p) { progress.show(CliOutput::scanProgressText(what, p)); }),
        connect(session.get(), &DeviceSession::moduleUpdated, this,
                [&](const QString &uid) {
                    if (session->operation() != DeviceSession::Operation::Scan || order.contains(uid))
                        return;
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
    if (session->scanLine(options, false))
        loop.exec();
    for (const QMetaObject::Connection &c : watching)
        disconnect(c);
    progress.clear();
    const SerialPortFault fault = session->scanFault();
    if (!fault.portName.isEmpty()) {
        complain(CliOutput::openFailure(fault));
        *status = 3;
        return false;
    }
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

int CliSession::scan()
{
    session = std::make_unique<DeviceSession>();
    QList<LineScanner::Found> found;
    int status = 0;
    if (!scanLine({}, &found, &status))
        return status;
    if (found.isEmpty())
        complain(tr("no module answered on %1").arg(args.portName));
    printOut(args.json ? CliOutput::scanJson(found) : CliOutput::scanTable(found).toUtf8());
    progress.summary(found.size(), 0);
    return status;
}

bool CliSession::findTargets(QList<FleetEngine::Target> *targets, int *status)
{
    if (args.scanForUids()) {
        QList<LineScanner::Found> found;
        if (!scanLine(args.uids, &found, status))
            return false;
        QStringList uids;
        for (const QString &uid : args.uids)
            uids << uid.toLower();
        std::sort(uids.begin(), uids.end());
        for (const QString &uid : qAsConst(uids)) {
            const auto module = std::find_if(found.cbegin(), found.cend(),
                                             [&uid](const LineScanner::Found &f) { return f.mcuUid == uid; });
            if (module == found.cend()) {
                complain(tr("%1: module %2 not found by the scan").arg(args.portName, uid));
                someNotFound = true;
                continue;
            }
            FleetEngine::Target t;
            t.mcuUid = uid;
            t.identified = true;
            t.commData = module->commData;
            t.line = module->line;
            targets->append(t);
            scannedAddresses.insert(uid, module->line.devAddr);
        }
        if (targets->isEmpty()) {
            *status = 1;
            return false;
        }
        engine = session->engine();
        return true;
    }
    if (args.serial) {
        FleetEngine::Target t;
        t.mcuUid = VirModbusPort::allDevicesUid;
        targets->append(t);
        return true;
    }
    if (!args.all) {
        QStringList uids = args.uids;
        std::sort(uids.begin(), uids.end(),
                  [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
        for (const QString &uid : qAsConst(uids)) {
            FleetEngine::Target t;
            t.mcuUid = uid.toLower();
            targets->append(t);
        }
        return true;
    }
    const QList<FleetEngine::Result> found = searchSegment(FleetEngine::SearchReads::None);
    if (found.isEmpty()) {
        complain(tr("no module answered the search"));
        summarize(found);
        *status = 1;
        return false;
    }
    for (const FleetEngine::Result &r : found) {
        FleetEngine::Target t;
        t.mcuUid = r.mcuUid;
        t.identified = true;
        t.commData = r.commData;
        targets->append(t);
    }
    return true;
}

int CliSession::readFile(const QString &path, const std::function<bool(const QByteArray &, QStringList *)> &parse) const
{
    QByteArray text;
    QString error;
    if (!ProfileFile::read(path, &text, &error)) {
        complain(error);
        return 2;
    }
    QStringList errors;
    if (!parse(text, &errors)) {
        for (const QString &e : qAsConst(errors))
            complain(path + QStringLiteral(": ") + e);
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
    QString error;
    if (blocksOf(*wanted).isEmpty()) {
        complain(tr("%1: no block to write").arg(args.file));
        return 2;
    }
    if (!args.hasIpFrom)
        return 0;
    if (!wanted->hasEth) {
        complain(tr("--ip-from: %1 has no eth block to carry the address").arg(args.file));
        return 2;
    }
    if (wanted->eth.dhcpEn) {
        complain(tr("--ip-from: eth.dhcpEn is true in %1, so the modules would not use the address").arg(args.file));
        return 2;
    }
    // The first address alone can be checked before the number of modules is known.
    if (!IpRange::check(args.ipFrom, 1, wanted->eth.mask, &error)) {
        complain(error);
        return 2;
    }
    return 0;
}

QList<FleetEngine::Target> CliSession::namedTargets() const
{
    QList<FleetEngine::Target> targets;
    FleetEngine::Target t;
    if (args.serial && !args.scanForUids()) {
        t.mcuUid = VirModbusPort::allDevicesUid;
        targets.append(t);
    }
    for (const QString &uid : qAsConst(args.uids)) {
        t.mcuUid = uid.toLower();
        targets.append(t);
    }
    sortById(&targets);
    return targets;
}

int CliSession::printPlan(const QList<FleetEngine::Target> &targets)
{
    QList<CliOutput::PlannedWrite> plan;
    for (const FleetEngine::Target &t : targets) {
        const Profile &p = t.profile;
        plan.append({ t.mcuUid, p.hasEth ? ProfileCodec::ipText(p.eth.ip) : QString(), blocksOf(p), args.save });
    }
    printOut(args.json ? CliOutput::planJson(plan, serialLine()) : CliOutput::planTable(plan, serialLine()).toUtf8());
    // A plan for the modules a search found ends with what the search found.
    if (args.all)
        summarize(engine->results());
    return 0;
}

int CliSession::loadSite(Site *site)
{
    if (const int status = readFile(args.file, [site](const QByteArray &text, QStringList *errors) {
            return SiteFile::fromJson(text, site, errors);
        }))
        return status;
    if (blocksOf(site->defaults).isEmpty() && site->modules.isEmpty()) {
        complain(tr("%1: no block to write").arg(args.file));
        return 2;
    }
    return 0;
}

int CliSession::loadBackups(Site *site)
{
    const QDir dir(args.file);
    const QStringList files = dir.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
    if (!dir.exists() || files.isEmpty()) {
        complain(tr("%1: no <uid>.json file of a backup").arg(args.file));
        return 2;
    }
    int status = 0;
    for (const QString &name : files) {
        const QString path = dir.filePath(name);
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
            complain(tr("%1: holds module %2, not the one the file is named after").arg(path, profile.uid));
            status = 2;
        } else if (blocksOf(profile).isEmpty()) {
            complain(tr("%1: no block to write").arg(path));
            status = 2;
        } else {
            site->modules.insert(uid, profile);
        }
    }
    return status;
}

int CliSession::plan(const Site &site, const QList<FleetEngine::Target> &found, const QSet<QString> &named,
                     QList<FleetEngine::Target> *targets)
{
    QStringList uids;
    for (FleetEngine::Target t : found) {
        t.profile = SiteFile::profileFor(site, t.mcuUid);
        if (blocksOf(t.profile).isEmpty()) {
            if (!named.contains(t.mcuUid))
                continue;
            complain(tr("%1: no block to write to module %2").arg(args.file, t.mcuUid));
            return 2;
        }
        uids.append(t.mcuUid);
        targets->append(t);
    }
    const QStringList conflicts =
        args.command == CliArguments::Command::Restore ? QStringList() : SiteFile::addressConflicts(site, uids);
    for (const QString &conflict : conflicts)
        complain(args.file + QStringLiteral(": ") + conflict);
    return conflicts.isEmpty() ? 0 : 2;
}

int CliSession::runApply()
{
    Site site;
    if (const int status = args.command == CliArguments::Command::Restore ? loadBackups(&site) : loadSite(&site))
        return status;
    if (args.noTarget() && site.modules.isEmpty()) {
        complain(tr("apply: %1 names no module: give --serial PORT, --uid ID or --all.").arg(args.file));
        return 2;
    }
    QSet<QString> named;
    QList<FleetEngine::Target> found;
    for (const QString &uid : args.noTarget() ? site.modules.keys() : args.uids) {
        FleetEngine::Target t;
        t.mcuUid = uid.toLower();
        named.insert(t.mcuUid);
        found.append(t);
    }
    sortById(&found);
    // Modules by id are checked before anything is sent; a search's or the line's only once they answered.
    QList<FleetEngine::Target> targets;
    if (!args.serial && !args.all) {
        if (const int status = plan(site, found, named, &targets))
            return status;
    }
    if (const int status = openInterface())
        return status;
    if (args.scanForUids()) {
        int status = 0;
        QList<FleetEngine::Target> scanned;
        if (!findTargets(&scanned, &status))
            return status;
        if (const int planned = plan(site, scanned, named, &targets))
            return planned;
    } else if (args.serial) {
        FleetEngine::Target line;
        line.mcuUid = VirModbusPort::allDevicesUid;
        if (!site.modules.isEmpty()) {
            // The module's entry is the one of the id the module tells.
            const FleetEngine::Result identified =
                runEngine([&] { engine->start(FleetEngine::Task::Read, { line }); }, tr("identify")).first();
            if (!identified.ok) {
                complain(CliOutput::moduleName(identified.mcuUid, serialLine()) + QStringLiteral(": ")
                         + identified.error);
                return 1;
            }
            line.mcuUid = identified.mcuUid;
            line.identified = true;
            line.commData = identified.commData;
        }
        named.insert(line.mcuUid);
        if (const int status = plan(site, { line }, named, &targets))
            return status;
    } else if (args.all) {
        int status = 0;
        QList<FleetEngine::Target> searched;
        if (!findTargets(&searched, &status))
            return status;
        // The modules the file names but the search missed are tried by their ids: an answer lost to the
        // search is no failure of theirs.
        named = QSet<QString>(site.modules.keyBegin(), site.modules.keyEnd());
        QSet<QString> missed = named;
        for (const FleetEngine::Target &t : qAsConst(searched))
            missed.remove(t.mcuUid);
        for (const QString &uid : qAsConst(missed)) {
            FleetEngine::Target t;
            t.mcuUid = uid;
            searched.append(t);
        }
        sortById(&searched);
        if (const int planned = plan(site, searched, named, &targets))
            return planned;
    }

    FleetEngine::Options options = engine->options();
    options.checkOnly = args.check;
    engine->setOptions(options);
    const QList<FleetEngine::Result> results =
        runEngine([&] { engine->start(FleetEngine::Task::Apply, targets); }, args.check ? tr("check") : tr("apply"));
    printOut(args.json
                 ? CliOutput::applyJson(results, args.showSecrets, serialLine())
                 : CliOutput::applyTable(results, args.check, args.diff, args.showSecrets, serialLine()).toUtf8());
    summarize(results);
    return exitStatus(results);
}

int CliSession::runInventory()
{
    const bool backup = args.command == CliArguments::Command::Backup;
    if (backup && (!QDir().mkpath(args.output) || !QFileInfo(args.output).isWritable())) {
        complain(tr("%1: cannot be written").arg(args.output));
        return 2;
    }
    if (const int status = openInterface())
        return status;
    QList<FleetEngine::Target> targets;
    int status = 0;
    if (!findTargets(&targets, &status))
        return status;
    QList<FleetEngine::Result> results =
        runEngine([&] { engine->start(FleetEngine::Task::Read, targets); }, backup ? tr("backup") : tr("facts"));
    if (backup) {
        for (FleetEngine::Result &r : results) {
            QString error;
            if (r.ok
                && !ProfileFile::write(QDir(args.output).filePath(r.mcuUid + QStringLiteral(".json")),
                                       ProfileCodec::toJson(r.profile, args.showSecrets),
                                       ProfileCodec::holdsSecret(r.profile, args.showSecrets), &error)) {
                r.ok = false;
                r.error = error;
            }
        }
        status = printResults(results);
    } else {
        printOut(args.json ? CliOutput::factsJson(results, serialLine())
                           : CliOutput::factsTable(results, serialLine()).toUtf8());
        status = exitStatus(results);
    }
    summarize(results);
    return status;
}

int CliSession::run()
{
    const int status = runCommand();
    // A module named by its id that the scan did not find has failed.
    return someNotFound && status == 0 ? 1 : status;
}

int CliSession::runCommand()
{
    if (args.command == CliArguments::Command::MqttCheck && args.noTarget())
        return MqttCheckCommand(args).checkProfile();
    if (args.command == CliArguments::Command::Scan)
        return scan();
    if (args.command == CliArguments::Command::Defaults)
        return runDefaults();
    if (args.command == CliArguments::Command::Apply || args.command == CliArguments::Command::Restore)
        return runApply();
    if (args.command == CliArguments::Command::Facts || args.command == CliArguments::Command::Backup)
        return runInventory();

    Profile wanted;
    if (args.command == CliArguments::Command::Write) {
        if (const int status = loadProfile(&wanted))
            return status;
    }
    // The profile file is written after the module has been read; a place it cannot go is known now.
    if (!args.output.isEmpty()) {
        QString error;
        if (!ProfileFile::canWrite(args.output, &error)) {
            complain(error);
            return 2;
        }
    }

    // A dry run to named modules needs no interface; one to --all needs the search.
    const bool plannedOffline = args.command == CliArguments::Command::Write && args.dryRun && !args.all;
    QList<FleetEngine::Target> targets;
    if (plannedOffline) {
        targets = namedTargets();
    } else {
        if (const int status = openInterface())
            return status;
        if (args.command == CliArguments::Command::Search)
            return search();
        int status = 0;
        if (!findTargets(&targets, &status))
            return status;
    }

    FleetEngine::Task task = FleetEngine::Task::Read;
    QString what = tr("read");
    switch (args.command) {
    case CliArguments::Command::Write: {
        QString error;
        if (args.hasIpFrom && !IpRange::check(args.ipFrom, targets.size(), wanted.eth.mask, &error)) {
            complain(error);
            return 2;
        }
        for (int k = 0; k < targets.size(); ++k) {
            targets[k].profile = wanted;
            if (args.hasIpFrom)
                targets[k].profile.eth.ip = IpRange::nth(args.ipFrom, k);
        }
        if (args.dryRun)
            return printPlan(targets);
        task = FleetEngine::Task::Write;
        what = tr("write");
        break;
    }
    case CliArguments::Command::Save:
        task = FleetEngine::Task::Save;
        what = tr("save");
        break;
    case CliArguments::Command::Restart:
        task = FleetEngine::Task::Restart;
        what = tr("restart");
        break;
    default:
        break;
    }
    FleetEngine::Options options = engine->options();
    options.save = args.save;
    engine->setOptions(options);
    const QList<FleetEngine::Result> results = runEngine([&] { engine->start(task, targets); }, what);

    if (task == FleetEngine::Task::Read) {
        const FleetEngine::Result &r = results.first();
        if (!r.ok) {
            complain(CliOutput::moduleName(r.mcuUid, serialLine()) + QStringLiteral(": ") + r.error);
            return 1;
        }
        if (args.command == CliArguments::Command::MqttCheck)
            return MqttCheckCommand(args).checkModule(r.profile, CliOutput::moduleName(r.mcuUid, serialLine()));
        if (args.output.isEmpty())
            return printProfile(r.profile);
        if (const int status = printProfile(r.profile))
            return status;
    }
    const int status = printResults(results);
    summarize(results);
    return status;
}
