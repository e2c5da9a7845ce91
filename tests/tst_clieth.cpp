// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/addrtext.h"
#include "prj/profile/profilecodec.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/netns.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// confdev-cli in one namespace, simulated modules in another, joined by a veth pair: the fleet commands
// as an integrator runs them on a segment of modules fresh from the factory.
class TestCliEth : public QObject
{
    Q_OBJECT

private slots:
    // Runs confdev-cli as a separate process against simulated modules and checks its exit status,
    // its output and the writes the simulators print. Qt Test calls init() and cleanup() around
    // each test and data row, so each has namespaces and a folder of its own. A test starts its
    // modules with startModules(), runs the program with cli() and asks writesOf() what reached a
    // module. The helpers use net, pc, mod and dir, so they work only after init() has succeeded.
    void init();
    void cleanup();
    void searchMarksConflicts();
    void searchOnTerminalCountsFound();
    void writeAllGivesEachItsAddressDespiteLoss();
    void rangeBeyondSubnetWritesNothing();
    void silentModuleFailsOthersSucceed();
    void secondCliOnTheHostIsRefused();
    void raceLoserNamesTheWinner();
    void lateBinderGetsNoDatagramWhileFactsRuns();
    void moduleAnsweredForByAnotherHostFails_data();
    void moduleAnsweredForByAnotherHostFails();
    void applySiteWritesOnlyWhatDiffers();
    void applyRefusesBeforeWriting_data();
    void applyRefusesBeforeWriting();
    void factsBackupRestoreAndReplace();
    void factsTableOneLineAModule();
    void allModulesAnswerIsNoModule();
    void rangeOntoAddressInUseWritesNothing();

private:
    // confdev-devsim --udp args in the module namespace (or ns), once it serves.
    QProcess *startModules(const QStringList &args, const QString &ns = QString());
    // confdev-cli args in the PC namespace, to its end: the exit status, stdout in *out, stderr in *err.
    int cli(const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr);
    // The factory defaults as a profile. It shares the name site.json with siteFile(), so the
    // later of the two calls in a test replaces the file of the earlier one.
    QString defaultsFile();
    // A profile of the factory Ethernet block alone.
    QString ethFile();
    // A site file of the factory Ethernet block (with defaultsIp) as defaults and these module entries.
    QString siteFile(const QJsonObject &modules, const QString &defaultsIp = QStringLiteral("192.168.1.30"));
    // What sim printed on stdout since the last call: its writes and commands, without their values.
    static QStringList writesOf(QProcess *sim);

    // A pointer, like dir, because both are made anew for each test; null in between.
    NetNs *net = nullptr;
    QString pc;
    QString mod;
    QTemporaryDir *dir = nullptr;
};

void TestCliEth::init()
{
    // This comes before anything is created: without the rights for namespaces the test ends here,
    // as a skip or, under CI, as a failure.
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = new NetNs;
    // Fills pc and mod with the names of the two namespaces that the helpers use by default.
    QVERIFY2(net->addPcSegment(&pc, &mod), qPrintable(net->lastError()));
    dir = new QTemporaryDir;
}

// Deleting null does nothing, so this also suits a run in which init() stopped before it created
// anything. The pointers are cleared so that the next init() starts from the same state.
void TestCliEth::cleanup()
{
    delete net;
    net = nullptr;
    delete dir;
    dir = nullptr;
}

QProcess *TestCliEth::startModules(const QStringList &args, const QString &ns)
{
    QProcess *sim =
        net->start(ns.isEmpty() ? mod : ns, QStringLiteral(CONFDEV_DEVSIM_PATH), QStringList { "--udp" } + args);
    // A simulator that does not get ready yields null, so QVERIFY(startModules(...)) ends the test
    // there instead of letting a later search come up short.
    return DevSimProcess::waitUntilReady(sim) ? sim : nullptr;
}

// The statuses the tests expect: 0 for success, 1 when a module failed, 2 when the request was
// refused before writing, 3 when the UDP port is taken. A result of -1 stands for a run that gave
// no status of its own.
int TestCliEth::cli(const QStringList &args, QByteArray *out, QByteArray *err)
{
    QProcess *p = net->start(pc, QStringLiteral(CONFDEV_CLI_PATH), args);
    // On a timeout *out and *err keep what they held before, so a caller that reuses its buffers
    // must check the status first.
    if (!p->waitForFinished(60000))
        return -1;
    if (out)
        *out = p->readAllStandardOutput();
    if (err)
        *err = p->readAllStandardError();
    // exitCode() means something only after a normal exit; a crash becomes -1 and cannot pass for
    // an expected status.
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
}

// Puts modules and defaultsIp in as they are, without checking them, so that a test can hand the
// program a site file it has to refuse, such as one with the address 300.1.1.1.
QString TestCliEth::siteFile(const QJsonObject &modules, const QString &defaultsIp)
{
    QJsonObject eth = ProfileCodec::toJsonObject(ProfileCodec::factoryDefaults(), false).value("eth").toObject();
    eth.insert("ip", defaultsIp);
    const QJsonObject site { { "format", "confdev-site" },
                             { "version", 1 },
                             { "defaults", QJsonObject { { "eth", eth } } },
                             { "modules", modules } };
    const QString path = dir->filePath("site.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(site).toJson()) < 0)
        return {};
    // f is destroyed on return, which flushes and closes it, so the program started next reads the
    // whole file.
    return path;
}

QStringList TestCliEth::writesOf(QProcess *sim)
{
    // A run ends with answers that come after its writes: what the module printed is in the pipe by then.
    QByteArray out;
    // Reads until 200 ms pass without output. What is read is gone from the pipe, so a call whose
    // result is dropped serves to forget earlier writes.
    do
        out += sim->readAllStandardOutput();
    while (sim->waitForReadyRead(200));
    QStringList lines = QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts);
    // Keeps the part before the first colon; a line without one, such as "command save", stays
    // whole.
    for (QString &line : lines)
        line = line.section(':', 0, 0);
    return lines;
}

QString TestCliEth::defaultsFile()
{
    const QString path = dir->filePath("site.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ProfileCodec::toJson(ProfileCodec::factoryDefaults(), false)) < 0)
        return {};
    return path;
}

QString TestCliEth::ethFile()
{
    // Only hasEth is set, so a write of this file concerns the Ethernet block and leaves the other
    // blocks of a module out of the test.
    Profile eth;
    eth.hasEth = true;
    eth.eth = ProfileCodec::factoryDefaults().eth;
    const QString path = dir->filePath("eth.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ProfileCodec::toJson(eth, false)) < 0)
        return {};
    return path;
}

void TestCliEth::searchMarksConflicts()
{
    QVERIFY(startModules({ "--modules", "2" }));
    QVERIFY(startModules({ "--mcu-id", "00112233445566778899aa01", "--mac", "00-12-34-56-78-01", "--ip", "192.168.1.40",
                           "--drop-can" }));
    QByteArray out;
    QByteArray err;
    QCOMPARE(cli({ "search", "--wait", "800", "--json" }, &out, &err), 0);
    // The pattern is anchored at both ends, so the summary must be the whole of stderr.
    QVERIFY2(QRegularExpression("\\Asearch: 3 found in \\d+\\.\\d s\n\\z").match(QString::fromUtf8(err)).hasMatch(),
             err.constData());
    const QJsonArray found = QJsonDocument::fromJson(out).array();
    QCOMPARE(found.size(), 3);
    // The results come in id order: 0011... stands before the twins, whose ids begin with 3a0c,
    // though it was started last.
    const QJsonObject alone = found.at(0).toObject();
    QCOMPARE(alone.value("uid").toString(), QStringLiteral("00112233445566778899aa01"));
    // Given with dashes, reported with colons.
    QCOMPARE(alone.value("mac").toString(), QStringLiteral("00:12:34:56:78:01"));
    QCOMPARE(alone.value("ip").toString(), QStringLiteral("192.168.1.40"));
    QCOMPARE(alone.value("mask").toString(), QStringLiteral("255.255.255.0"));
    // --drop-can shows here: the twins below list "can" as well.
    QCOMPARE(alone.value("interfaces").toArray(), QJsonArray({ "uart", "eth" }));
    QCOMPARE(alone.value("ipConflict").toBool(), false);
    for (int i = 1; i < 3; ++i) {
        const QJsonObject twin = found.at(i).toObject();
        QCOMPARE(twin.value("model").toString(), QStringLiteral("QV-IOM-100"));
        QCOMPARE(twin.value("ip").toString(), QStringLiteral("192.168.1.30"));
        QCOMPARE(twin.value("interfaces").toArray(), QJsonArray({ "uart", "can", "eth" }));
        QCOMPARE(twin.value("ipConflict").toBool(), true);
    }
}

// A search knows its total only when its window has ended: the terminal sees the modules found so far, on
// one line erased before the table.
void TestCliEth::searchOnTerminalCountsFound()
{
    QVERIFY(startModules({ "--modules", "2" }));
    // script runs the command on a pseudo-terminal, so the program finds a terminal where a pipe
    // would be otherwise. --return passes on the program's exit status, and the typescript goes to
    // /dev/null.
    QProcess *p = net->start(pc, QStringLiteral("script"),
                             { "--quiet", "--return", "--command",
                               QStringLiteral("'%1' search --wait 800").arg(CONFDEV_CLI_PATH), "/dev/null" });
    QVERIFY(p->waitForFinished(60000));
    const QString shown = QString::fromUtf8(p->readAllStandardOutput());
    QCOMPARE(p->exitCode(), 0);
    // A carriage return and ESC [ K go back to the start of the line and erase it, so each count
    // overwrites the one before.
    QVERIFY2(shown.startsWith("\r\x1b[Ksearch: 0 found"), qPrintable(shown));
    // The last count is erased directly before the table's header, which starts with "uid".
    QVERIFY2(shown.contains("\r\x1b[Ksearch: 2 found\r\x1b[Kuid "), qPrintable(shown));
    // No "2/5" style of progress, since that would claim a total.
    QVERIFY2(!shown.contains(QRegularExpression("search: \\d+/")), qPrintable(shown));
    // The terminal turns the program's newline into \r\n, hence the \r here.
    QVERIFY2(shown.contains(QRegularExpression("\nsearch: 2 found in \\d+\\.\\d s\r\n\\z")), qPrintable(shown));
}

void TestCliEth::writeAllGivesEachItsAddressDespiteLoss()
{
    QVERIFY(startModules({ "--modules", "5", "--loss", "10", "--loss-seed", "7" }));
    QByteArray out;
    QCOMPARE(cli({ "write", defaultsFile(), "--all", "--ip-from", "192.168.1.50", "--wait", "800", "--json" }, &out),
             0);
    const QJsonArray results = QJsonDocument::fromJson(out).array();
    QCOMPARE(results.size(), 5);
    QStringList uids;
    for (int k = 0; k < 5; ++k) {
        const QJsonObject r = results.at(k).toObject();
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        QCOMPARE(r.value("ip").toString(), QStringLiteral("192.168.1.%1").arg(50 + k));
        uids << r.value("uid").toString();
    }
    QStringList sorted = uids;
    sorted.sort();
    // Together with the loop above this ties the addresses to the id order, not to the order in
    // which the answers came in.
    QCOMPARE(uids, sorted);

    // What the last module holds now, read again from the module.
    QCOMPARE(cli({ "read", "--uid", uids.last(), "--json" }, &out), 0);
    Profile read;
    QStringList errors;
    QVERIFY2(ProfileCodec::fromJson(out, &read, &errors), qPrintable(errors.join('\n')));
    QCOMPARE(AddrText::ipText(read.eth.ip), QStringLiteral("192.168.1.54"));
    // The new address is stored, while the module still runs on the old one: ip and curIp differ
    // after a write.
    QCOMPARE(AddrText::ipText(read.eth.curIp), QStringLiteral("192.168.1.30"));
}

void TestCliEth::rangeBeyondSubnetWritesNothing()
{
    QProcess *sim = startModules({ "--modules", "3" });
    QVERIFY(sim);
    // Three modules from .254 would need .254, .255 and an address outside the /24 network, so the
    // whole range is refused, including the part that would fit.
    QCOMPARE(cli({ "write", defaultsFile(), "--all", "--ip-from", "192.168.1.254", "--wait", "500" }), 2);
    // From .250 the range ends at .252 and is accepted; here it is --dry-run that keeps the writes
    // away.
    QCOMPARE(cli({ "write", defaultsFile(), "--all", "--ip-from", "192.168.1.250", "--wait", "500", "--dry-run" }), 0);
    // Gives a stray write time to arrive from the simulator before its output is checked to be
    // empty.
    QTest::qWait(300);
    QCOMPARE(sim->readAllStandardOutput(), QByteArray());
}

void TestCliEth::silentModuleFailsOthersSucceed()
{
    // Without arguments the simulator is one module with the id 3a0c1b2d4e5f60718293a4b5.
    QProcess *answering = startModules({});
    QVERIFY(answering);
    QVERIFY(startModules({ "--mcu-id", "00112233445566778899aa01", "--silent" }));
    QByteArray out;
    QByteArray err;
    // One failure among several modules makes the status 1, yet the other module is still served.
    // The silent module's id is given in capitals and second; the results show it in lower case
    // and first.
    QCOMPARE(
        cli({ "save", "--uid", "3a0c1b2d4e5f60718293a4b5", "--uid", "00112233445566778899AA01", "--json" }, &out, &err),
        1);
    QVERIFY2(QRegularExpression("\\Asave: 1 succeeded, 1 failed in \\d+\\.\\d s\n\\z")
                 .match(QString::fromUtf8(err))
                 .hasMatch(),
             err.constData());
    const QJsonArray results = QJsonDocument::fromJson(out).array();
    QCOMPARE(results.size(), 2);
    QCOMPARE(results.at(0).toObject().value("uid").toString(), QStringLiteral("00112233445566778899aa01"));
    QCOMPARE(results.at(0).toObject().value("ok").toBool(), false);
    QCOMPARE(results.at(0).toObject().value("error").toString(),
             QStringLiteral("no module with this id answered the search"));
    QCOMPARE(results.at(1).toObject().value("ok").toBool(), true);
    QByteArray heard;
    // Each read empties the pipe, so the pieces are collected in heard until the text is complete;
    // a line split over two reads is still found.
    QTRY_VERIFY2((heard += answering->readAllStandardOutput()).contains("command save"), heard.constData());
}

void TestCliEth::secondCliOnTheHostIsRefused()
{
    QVERIFY(startModules({}));
    // The long window keeps the port taken while the second program starts and fails.
    QProcess *first = net->start(pc, QStringLiteral(CONFDEV_CLI_PATH), { "search", "--wait", "3000", "--json" });
    // It holds the port once its socket on 52445 (0xCCDD) is in the namespace's table.
    QTRY_VERIFY_WITH_TIMEOUT(net->exec(pc, { "grep", "-q", ":CCDD ", "/proc/net/udp" }), 20000);
    QByteArray err;
    QCOMPARE(cli({ "search", "--wait", "200" }, nullptr, &err), 3);
    QVERIFY2(err.startsWith("confdev-cli: UDP port 52445 is in use by confdev-cli (pid "), err.constData());
    // One line: the refusal is not followed by further errors.
    QCOMPARE(err.count('\n'), 1);
    // The first one got every answer.
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
    const QJsonArray found = QJsonDocument::fromJson(first->readAllStandardOutput()).array();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).toObject().value("ip").toString(), QStringLiteral("192.168.1.30"));
}

// Two started at once: the loser names the winner, though the winner binds the port twice as it opens its link.
void TestCliEth::raceLoserNamesTheWinner()
{
    QVERIFY(startModules({}));
    // Which process wins and how closely they meet varies, so one round would prove little.
    const int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        QProcess *a = net->start(pc, QStringLiteral(CONFDEV_CLI_PATH), { "search", "--wait", "200" });
        QProcess *b = net->start(pc, QStringLiteral(CONFDEV_CLI_PATH), { "search", "--wait", "200" });
        QVERIFY(a->waitForFinished(30000) && b->waitForFinished(30000));
        // If a did not lose, b is taken for the loser; the next check shows whether that holds.
        QProcess *loser = a->exitCode() == 3 ? a : b;
        // One refusal and one success add up to 3 + 0. Two refusals would give 6 and two successes
        // 0, so both kinds of wrong outcome fail here.
        QCOMPARE(loser->exitCode() + (loser == a ? b : a)->exitCode(), 3);
        const QByteArray err = loser->readAllStandardError();
        QVERIFY2(err.startsWith("confdev-cli: UDP port 52445 is in use by confdev-cli (pid "),
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromUtf8(err))));
    }
}

void TestCliEth::lateBinderGetsNoDatagramWhileFactsRuns()
{
    // Enough modules to keep facts busy through the twelve bind attempts below (2 users, 2
    // addresses, 3 option sets).
    const int modules = 200;
    QVERIFY(startModules({ "--modules", QString::number(modules), "--quiet" }));
    // A copy of the binder any user may run, wherever this tree lies.
    QTemporaryDir shared(QStringLiteral("/tmp/cdlatebinder.XXXXXX"));
    QVERIFY(shared.isValid());
    const QString binder = shared.filePath(QStringLiteral("latebinder"));
    QVERIFY(QFile::copy(QStringLiteral(CONFDEV_LATEBINDER_PATH), binder));
    // A QTemporaryDir is open to its owner alone; nobody needs to get into the folder as well as
    // to run the file.
    QVERIFY(QFile::setPermissions(shared.path(),
                                  QFile::permissions(shared.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther));
    QVERIFY(QFile::setPermissions(binder, QFile::permissions(binder) | QFileDevice::ExeOther));

    QProcess *facts = net->start(pc, QStringLiteral(CONFDEV_CLI_PATH), { "facts", "--all", "--json" });
    // The binder must come second. Before the program holds the port, a bind would succeed and say
    // nothing about the protection.
    QTRY_VERIFY_WITH_TIMEOUT(net->exec(pc, { "grep", "-q", ":CCDD ", "/proc/net/udp" }), 20000);
    // Linux lets sockets share a port through SO_REUSEPORT only within one user, so root, who also
    // runs the program here, is tried as well as a stranger.
    for (const char *user : { "root", "nobody" }) {
        for (const char *address : { "10.1.0.1", "0.0.0.0" }) {
            // Sharing needs the option on both sockets, so these rows show that the program's own
            // socket does not offer it while it works.
            for (const char *options : { "reuseaddr", "reuseport", "both" }) {
                QProcess *late = net->start(pc, QStringLiteral("runuser"),
                                            { "-u", user, "--", binder, address, "52445", options, "3000" });
                QVERIFY(late->waitForFinished(10000));
                const QByteArray said = late->readAllStandardOutput() + late->readAllStandardError();
                // The text is checked too, so that a binder that failed for another reason, such
                // as a missing file, does not count as refused.
                QVERIFY2(late->exitCode() == 1 && said.startsWith("refused: Address already in use"),
                         qPrintable(QStringLiteral("%1 on %2 with %3: %4").arg(user, address, options, said)));
            }
        }
    }
    // Refused while the program ran, and the program got every answer.
    QCOMPARE(facts->state(), QProcess::Running);
    QVERIFY(facts->waitForFinished(60000));
    QCOMPARE(facts->exitCode(), 0);
    const QJsonArray read = QJsonDocument::fromJson(facts->readAllStandardOutput()).array();
    QCOMPARE(read.size(), modules);
    for (const QJsonValue &module : read)
        QVERIFY2(module.toObject().value("ok").toBool(), qPrintable(module.toObject().value("uid").toString()));
}

void TestCliEth::moduleAnsweredForByAnotherHostFails_data()
{
    // Each row is the command itself, passed on as the first argument.
    QTest::addColumn<QString>("command");
    QTest::newRow("search") << "search";
    QTest::newRow("read") << "read";
    QTest::newRow("write") << "write";
}

void TestCliEth::moduleAnsweredForByAnotherHostFails()
{
    QFETCH(QString, command);
    // A second host on the segment answers in the module's name, and faster, with other values.
    const QString other = net->addNamespace("other");
    QVERIFY2(!other.isEmpty(), qPrintable(net->lastError()));
    // The PC gets a second link, so the genuine module and the other host are reached through
    // different interfaces.
    QVERIFY2(net->addLink(pc, "eth1", "10.2.0.1/24", other, "o0", "10.2.0.2/24"), qPrintable(net->lastError()));
    // The delay makes the genuine module the slower one, so taking the first answer would yield
    // the wrong values.
    QVERIFY(startModules({ "--delay", "50" }));
    // No --mcu-id is given, so this simulator has the same id as the one above.
    QVERIFY(startModules({ "--ip", "6.6.6.6" }, other));
    const QString uid = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
    // The commands differ in form: write needs a file, read and write name the module by id, and
    // search takes a waiting time.
    QStringList args { command };
    if (command == QLatin1String("write"))
        args << defaultsFile();
    if (command == QLatin1String("search"))
        args << "--wait"
             << "800";
    else
        args << "--uid" << uid;
    QByteArray out;
    QByteArray err;
    QCOMPARE(cli(args, &out, &err), 1);
    // Both streams are joined, so the checks hold whichever of them a command uses for its
    // message.
    const QByteArray said = out + err;
    // The text stops at "10." because both segments lie in that range; the test does not depend on
    // which sender is named first.
    QVERIFY2(said.contains("answers inconsistently: answers come from 10."), said.constData());
    // Neither its values nor another's pass for the module's.
    QVERIFY2(!said.contains("6.6.6.6"), said.constData());
    // No partial profile may appear on stdout, where a script would take it for the module's.
    if (command == QLatin1String("read"))
        QVERIFY2(out.isEmpty(), out.constData());
}

namespace {
// The ids the simulator gives its first three modules; they differ in the last byte alone (b5, b6,
// b7), so A, B, C is also the order of the results.
const QString UID_A = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
const QString UID_B = QStringLiteral("3a0c1b2d4e5f60718293a4b6");
const QString UID_C = QStringLiteral("3a0c1b2d4e5f60718293a4b7");

QJsonObject ethIp(const QString &ip)
{
    return QJsonObject { { "eth", QJsonObject { { "ip", ip } } } };
}

// The blocks of a facts entry or a profile: what a site file's defaults hold.
QJsonObject blocksOf(QJsonObject module)
{
    // These keys name a module, report a result or mark a file type, so they have no place among
    // defaults meant for several modules.
    for (const char *key : { "uid", "ok", "error", "device", "format", "version" })
        module.remove(key);
    // value() returns a copy, so the changed object has to be inserted again below.
    QJsonObject eth = module.value("eth").toObject();
    // The address in use is a reading, not a setting.
    eth.remove("curIp");
    module.insert("eth", eth);
    return module;
}
} // namespace

void TestCliEth::applySiteWritesOnlyWhatDiffers()
{
    QProcess *sim = startModules({ "--modules", "3" });
    QVERIFY(sim);
    // The site's defaults are what a module holds, with a client id of the site's; two modules get their own
    // address, one of them its own client id too.
    QByteArray out;
    QCOMPARE(cli({ "read", "--uid", UID_A, "--json" }, &out), 0);
    QJsonObject defaults = blocksOf(QJsonDocument::fromJson(out).object());
    // Changing a nested object takes the same three steps as in blocksOf(): take a copy, change
    // it, insert it.
    QJsonObject mqtt = defaults.value("mqtt").toObject();
    mqtt.insert("clientId", "site");
    defaults.insert("mqtt", mqtt);
    // The plan: A gets .50 and "line-a", B gets .51 and the default "site", and C, which has no
    // entry, keeps .30 and "client.sim".
    QJsonObject a = ethIp("192.168.1.50");
    a.insert("mqtt", QJsonObject { { "clientId", "line-a" } });
    const QJsonObject site { { "format", "confdev-site" },
                             { "version", 1 },
                             { "defaults", defaults },
                             { "modules", QJsonObject { { UID_A, a }, { UID_B, ethIp("192.168.1.51") } } } };
    const QString path = dir->filePath("site.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(site).toJson()) > 0);
    // Closed by hand, since f lives on while the program reads the file and buffered text would be
    // missing from it.
    f.close();
    // Reading A has written nothing, and the pipe is empty for the checks that follow.
    QVERIFY(writesOf(sim).isEmpty());

    // --check tells what would change and sends no write; the exact list of writes further down
    // would show one that slipped through.
    QCOMPARE(cli({ "apply", path, "--check", "--diff" }, &out), 0);
    QVERIFY2(out.contains(UID_A.toLatin1() + "  would change"), out.constData());
    QVERIFY2(out.contains("  eth.ip: 192.168.1.30 -> 192.168.1.51\n"), out.constData());
    QVERIFY2(out.contains("  mqtt.clientId: \"client.sim\" -> \"line-a\"\n"), out.constData());
    // Equal blocks are left out of the diff, and so is C, which the site file does not name.
    QVERIFY2(!out.contains("uart.") && !out.contains("can.") && !out.contains(UID_C.toLatin1()), out.constData());

    QCOMPARE(cli({ "apply", path, "--json" }, &out), 0);
    const QJsonArray results = QJsonDocument::fromJson(out).array();
    QCOMPARE(results.size(), 2);
    for (const QJsonValue &r : results) {
        QVERIFY2(r.toObject().value("ok").toBool(), qPrintable(r.toObject().value("error").toString()));
        QVERIFY(r.toObject().value("changed").toBool());
        // Both modules differ in MQTT: A through its own client id, B through the site's default.
        QCOMPARE(r.toObject().value("diff").toObject().keys(), QStringList({ "eth", "mqtt" }));
    }
    // Ethernet and the four MQTT blocks, then one save, for each of the two; serial and CAN were equal.
    QStringList expected = { "command save", "command save" };
    for (const char *line :
         { "write 0xA100 27", "write 0xA300 15", "write 0xA400 120", "write 0xA500 120", "write 0xA600 120" })
        expected << line << line;
    QStringList written = writesOf(sim);
    // The output of the two modules may be interleaved, so the lists are sorted. This checks which
    // writes happen and how often, not their order.
    written.sort();
    expected.sort();
    QCOMPARE(written, expected);

    // A second run finds the modules as the site wants them and must report no change.
    QCOMPARE(cli({ "apply", path, "--json" }, &out), 0);
    for (const QJsonValue &r : QJsonDocument::fromJson(out).array())
        QCOMPARE(r.toObject().value("changed").toBool(), false);
    QCOMPARE(cli({ "facts", "--uid", UID_A, "--uid", UID_B, "--uid", UID_C, "--json" }, &out), 0);
    // Covers the second apply as well as facts, since the pipe was last emptied before both.
    QVERIFY(writesOf(sim).isEmpty());
    const QJsonArray facts = QJsonDocument::fromJson(out).array();
    QCOMPARE(facts.size(), 3);
    const QStringList ips = { "192.168.1.50", "192.168.1.51", "192.168.1.30" };
    const QStringList clients = { "line-a", "site", "client.sim" };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(facts.at(i).toObject().value("eth").toObject().value("ip").toString(), ips.at(i));
        QCOMPARE(facts.at(i).toObject().value("mqtt").toObject().value("clientId").toString(), clients.at(i));
    }
}

void TestCliEth::applyRefusesBeforeWriting_data()
{
    // A row holds the site's module entries, the address in its defaults, further arguments and a
    // part of the expected message.
    QTest::addColumn<QJsonObject>("modules");
    QTest::addColumn<QString>("defaultsIp");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("error");
    // The message leads to the place in the file: the entry, the block and the field.
    QTest::newRow("address of an entry") << QJsonObject { { UID_A, ethIp("300.1.1.1") } } << "192.168.1.30"
                                         << QStringList()
                                         << "modules." + UID_A + ".eth.ip: 300.1.1.1 is not an IPv4 address";
    // Two entries contradict each other within the file, so the clash can be told without asking
    // the segment.
    QTest::newRow("two entries, one address")
        << QJsonObject { { UID_A, ethIp("192.168.1.50") }, { UID_B, ethIp("192.168.1.50") } } << "192.168.1.30"
        << QStringList()
        << "modules." + UID_B + ".eth.ip: 192.168.1.50 would be given to both " + UID_A + " and " + UID_B;
    // With --all the modules without an entry take the defaults' address .61. These are B, C and
    // 0011..., and the message names the first two by id.
    QTest::newRow("--all gives the defaults' new address to two others")
        << QJsonObject { { UID_A, ethIp("192.168.1.50") } } << "192.168.1.61"
        << QStringList { "--all", "--wait", "800" }
        << "defaults.eth.ip: 192.168.1.61 would be given to both 00112233445566778899aa01 and " + UID_B;
    // Here the file is consistent by itself; only the search shows that another module already
    // uses .77.
    QTest::newRow("an entry's address in use")
        << QJsonObject { { UID_A, ethIp("192.168.1.77") } } << "192.168.1.30" << QStringList { "--wait", "800" }
        << "modules." + UID_A + ".eth.ip: 192.168.1.77, planned for " + UID_A
            + ", is in use by 00112233445566778899aa01";
    // Without entries and without --uid or --all there is nothing to apply the defaults to.
    QTest::newRow("no module named, no target")
        << QJsonObject() << "192.168.1.30" << QStringList() << "names no module";
}

void TestCliEth::applyRefusesBeforeWriting()
{
    QFETCH(QJsonObject, modules);
    QFETCH(QString, defaultsIp);
    QFETCH(QStringList, extra);
    QFETCH(QString, error);
    QProcess *sim = startModules({ "--modules", "3" });
    QVERIFY(sim);
    // This module holds .77 for the row about an address in use, and it is the one further target
    // of the --all row.
    QProcess *other = startModules({ "--mcu-id", "00112233445566778899aa01", "--ip", "192.168.1.77" });
    QVERIFY(other);
    QByteArray err;
    // Status 2 tells a refusal before any write from status 1, where a module failed.
    QCOMPARE(cli(QStringList { "apply", siteFile(modules, defaultsIp) } + extra, nullptr, &err), 2);
    QVERIFY2(err.contains(error.toUtf8()), err.constData());
    // Both simulators are asked, so a partial write to one of them would show as well.
    QCOMPARE(writesOf(sim), QStringList());
    QCOMPARE(writesOf(other), QStringList());
}

void TestCliEth::factsBackupRestoreAndReplace()
{
    // Each module leaves its first read of MQTT block 2 unanswered: the four blocks are read again, and the
    // first try's later answers, which come only once the port has given that read up, must not pass
    // for the second try's.
    QProcess *sim = startModules({ "--modules", "2", "--drop-first", "0xA400" });
    QVERIFY(sim);
    QByteArray out;
    QCOMPARE(cli({ "facts", "--wait", "800", "--json" }, &out), 0);
    const QJsonArray facts = QJsonDocument::fromJson(out).array();
    QCOMPARE(facts.size(), 2);
    const QJsonObject first = facts.at(0).toObject();
    QCOMPARE(first.value("uid").toString(), UID_A);
    QCOMPARE(first.value("device").toObject().value("model").toString(), QStringLiteral("QV-IOM-100"));
    QCOMPARE(first.value("eth").toObject().value("curIp").toString(), QStringLiteral("192.168.1.30"));
    // The password is present as null: facts shows that the field exists without giving its value.
    QVERIFY(first.value("mqtt").toObject().value("password").isNull());
    QVERIFY(!out.contains("password.sim"));

    const QString backup = dir->filePath("backup");
    // --show-secrets puts the real password into the files, which the permission check below takes
    // into account.
    QCOMPARE(cli({ "backup", "--all", "--wait", "800", "-o", backup, "--show-secrets" }), 0);
    QCOMPARE(QDir(backup).entryList(QDir::Files), QStringList({ UID_A + ".json", UID_B + ".json" }));
    const QString fileA = QDir(backup).filePath(UID_A + ".json");
    // Neither the group nor others may read a file that holds a password.
    QCOMPARE(QFile(fileA).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    QFile a(fileA);
    QVERIFY(a.open(QIODevice::ReadOnly) && a.readAll().contains("\"password.sim\""));

    // A changed module is given back what it held; the other one is left as it is.
    QCOMPARE(cli({ "apply", siteFile({ { UID_A, ethIp("192.168.1.77") } }) }), 0);
    // Forgets the writes of the apply above, so that the list checked later belongs to restore
    // alone.
    writesOf(sim);
    QCOMPARE(cli({ "restore", backup, "--json" }, &out), 0);
    const QJsonArray restored = QJsonDocument::fromJson(out).array();
    QCOMPARE(restored.size(), 2);
    const QJsonObject diff = restored.at(0).toObject().value("diff").toObject();
    // Out of a complete backup just the block that differs appears.
    QCOMPARE(diff.keys(), QStringList { "eth" });
    // The whole object is compared, so a second changed Ethernet field would fail the test.
    QCOMPARE(diff.value("eth").toObject().value("ip").toObject(),
             QJsonObject({ { "before", "192.168.1.77" }, { "after", "192.168.1.30" } }));
    QCOMPARE(restored.at(1).toObject().value("changed").toBool(), false);
    // B adds no line, and for A the save comes after the write. With one module writing, the order
    // can be checked too.
    QCOMPARE(writesOf(sim), QStringList({ "write 0xA100 27", "command save" }));

    // A replacement module with another id takes its predecessor's file, once the predecessor has left the segment.
    sim->kill();
    // kill() does not wait; the old module must have ended before the new one is searched for.
    sim->waitForFinished();
    const QString replacement = QStringLiteral("00112233445566778899aa01");
    QProcess *newSim = startModules({ "--mcu-id", replacement, "--ip", "192.168.1.40" });
    QVERIFY(newSim);
    // The file is a single module's profile; --uid directs it to a module other than the one it
    // was read from.
    QCOMPARE(cli({ "apply", fileA, "--uid", replacement, "--diff" }, &out), 0);
    QVERIFY2(out.contains(replacement.toLatin1() + "  changed")
                 && out.contains("  eth.ip: 192.168.1.40 -> 192.168.1.30\n"),
             out.constData());
    // The replacement already holds the same MQTT settings, so that block must not appear as
    // changed.
    QVERIFY2(!out.contains("mqtt."), out.constData());
}

// For a person, facts is one line a module; --long lists every field, under each module's id.
void TestCliEth::factsTableOneLineAModule()
{
    QVERIFY(startModules({ "--modules", "2" }));
    QByteArray out;
    QCOMPARE(cli({ "facts", "--wait", "800" }, &out), 0);
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    // A header and two rows.
    QCOMPARE(lines.size(), 3);
    // simplified() reduces the padding between the columns to single spaces, so the test does not
    // depend on their widths.
    QCOMPARE(lines.at(0).simplified(), QStringLiteral("uid model mac ip serial can mqtt error"));
    for (int i = 0; i < 2; ++i) {
        const QString row = lines.at(1 + i);
        // The two spaces after the id show that the column ends there.
        QVERIFY2(row.startsWith((i == 0 ? UID_A : UID_B) + "  "), qPrintable(row));
        for (const QString &cell : { QStringLiteral("QV-IOM-100"), QStringLiteral("192.168.1.30"),
                                     QStringLiteral("9600 8N1 address 1"), QStringLiteral("500 kbit/s address 1") })
            QVERIFY2(row.contains(cell), qPrintable(row + " lacks " + cell));
    }

    QCOMPARE(cli({ "facts", "--uid", UID_A, "--long" }, &out), 0);
    const QStringList all = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(all.first(), UID_A + ":");
    // The field must start its line and be followed by a blank, so that a longer name with the
    // same beginning is not counted. escape() keeps the dot literal.
    for (const QString &field : { QStringLiteral("uart.baud"), QStringLiteral("eth.curIp"),
                                  QStringLiteral("can.baudKbps"), QStringLiteral("mqtt.serverAddr") })
        QCOMPARE(all.filter(QRegularExpression("^" + QRegularExpression::escape(field) + "\\s")).size(), 1);
    // The long listing has the MQTT fields too and still must not give the password away.
    QVERIFY(!out.contains("password.sim"));
}

// A host on the segment that answers the search with the all-modules id (a module whose id was never set): it
// is no module. It is never listed, nothing is sent to it, and the modules are written each as itself.
void TestCliEth::allModulesAnswerIsNoModule()
{
    QProcess *sim = startModules({ "--modules", "3" });
    QVERIFY(sim);
    const QString rogue = net->addNamespace("rogue");
    QVERIFY2(!rogue.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth1", "10.7.0.1/24", rogue, "r0", "10.7.0.7/24"), qPrintable(net->lastError()));
    // Twelve id bytes, all 0xFF.
    const QString all = QStringLiteral("ffffffffffffffffffffffff");
    QProcess *anyone = startModules({ "--mcu-id", all, "--mac", "00-12-34-56-78-ff" }, rogue);
    QVERIFY(anyone);

    QByteArray out;
    QByteArray err;
    QCOMPARE(cli({ "search", "--wait", "800", "--json" }, &out, &err), 0);
    QCOMPARE(QJsonDocument::fromJson(out).array().size(), 3);
    QVERIFY2(!out.contains(all.toLatin1()), out.constData());
    // The answer is dropped but not in silence: the warning names its sender, so that the host can
    // be found.
    QVERIFY2(err.contains("an answer with the all-modules id from 10.7.0.7"), err.constData());

    QCOMPARE(cli({ "write", ethFile(), "--all", "--ip-from", "192.168.1.50", "--wait", "800", "--json" }, &out, &err),
             0);
    const QJsonArray results = QJsonDocument::fromJson(out).array();
    QCOMPARE(results.size(), 3);
    // A write addressed to the id the rogue claims would have been printed by it.
    QCOMPARE(writesOf(anyone), QStringList());
    // One Ethernet write for each of the three modules; a module that also took its neighbours'
    // writes would raise the count.
    QCOMPARE(writesOf(sim).count("write 0xA100 27"), 3);
    // Each module holds the address planned for it, none that of a fourth.
    QCOMPARE(cli({ "facts", "--all", "--wait", "800", "--json" }, &out), 0);
    QStringList ips;
    for (const QJsonValue &module : QJsonDocument::fromJson(out).array())
        ips << module.toObject().value("eth").toObject().value("ip").toString();
    QCOMPARE(ips, QStringList({ "192.168.1.50", "192.168.1.51", "192.168.1.52" }));

    // Named, it is refused before anything is sent.
    QCOMPARE(cli({ "write", ethFile(), "--uid", all.toUpper() }, nullptr, &err), 2);
    QVERIFY2(err.contains("the all-modules id names no module"), err.constData());
    QTest::qWait(300);
    QCOMPARE(writesOf(sim), QStringList());
    QCOMPARE(writesOf(anyone), QStringList());
}

// A range of addresses one of which another module uses: refused with status 2, nothing written to anyone.
void TestCliEth::rangeOntoAddressInUseWritesNothing()
{
    QProcess *sim = startModules({ "--modules", "3" });
    QVERIFY(sim);
    const QString other = QStringLiteral("00112233445566778899aa01");
    // The planned range is .50 for A, .51 for B and .52 for C, so this module stands in the way of
    // the last one.
    QProcess *using52 = startModules({ "--mcu-id", other, "--ip", "192.168.1.52" });
    QVERIFY(using52);
    QByteArray err;
    // The module in the way is not among the targets, so the program must learn of it from the
    // search.
    QCOMPARE(cli({ "write", ethFile(), "--uid", UID_A, "--uid", UID_B, "--uid", UID_C, "--ip-from", "192.168.1.50",
                   "--wait", "800" },
                 nullptr, &err),
             2);
    // The message names the address, the module it was meant for and the one that has it.
    QVERIFY2(err.contains(("eth.ip: 192.168.1.52, planned for " + UID_C + ", is in use by " + other).toUtf8()),
             err.constData());
    // The same with a single target, where the very first address of the range is taken.
    QCOMPARE(cli({ "write", ethFile(), "--uid", UID_A, "--ip-from", "192.168.1.52", "--wait", "800" }, nullptr, &err),
             2);
    QTest::qWait(300);
    // A and B had free addresses and still must not have been written: the plan is carried out as
    // a whole or not at all.
    QCOMPARE(writesOf(sim), QStringList());
    QCOMPARE(writesOf(using52), QStringList());
}

// Runs on a QCoreApplication, so no display is needed. The .moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCliEth)
#include "tst_clieth.moc"
