// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "prj/device/deviceblocks.h"
#include "prj/modbus/addrtext.h"
#include "prj/plan/writeplanner.h"
#include "prj/profile/profilecodec.h"
#include "prj/session/devicesession.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/netns.h"
#include "tests/support/ptypair.h"
#include "tests/support/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Generous: a search lists for 1400 ms and reads on; the simulated segment answers within milliseconds.
const int operationTimeoutMs = 30000;
const QString firstId = QStringLiteral("d5d5d5d5d5d5d5d5d5d5d500");

// Every block a simulated module has: device data, serial, CAN, Ethernet, MQTT.
quint32 allBlocks()
{
    quint32 bits = 0;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all())
        bits |= block.bit();
    return bits;
}

} // namespace

// The device session over simulated modules: a lossy Ethernet segment in namespaces of its own (the session
// runs in the PC's), and a serial line over a pty pair.
class TestDeviceSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchReadsEveryModuleDespiteLoss();
    void cliAndSessionFindTheSame();
    void writeDoneOnlyWhenReadBackMatches_data();
    void writeDoneOnlyWhenReadBackMatches();
    void inconsistentModuleWriteNotVerified();
    void ethernetPortHeldOnlyWhileEthernetOpen();

private:
    void buildSegment();
    // confdev-devsim --udp args in the module namespace, once it serves.
    QProcess *startModules(const QStringList &args);
    // Opens the Ethernet link in the PC namespace (the session binds its sockets there) and searches.
    void searchEthernet();
    // confdev-cli search in the PC namespace: its exit status, and what it said on standard error.
    int cliSearch(QByteArray *err);
    // Plans blocks for the module and runs the plan to its end: its one result.
    FleetEngine::Result write(const QString &mcuUid, const Profile &blocks);

    std::unique_ptr<NetNs> net;
    QString pc;
    QString mod;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<PtyPair> line;
    std::unique_ptr<DevSimProcess> sim;
};

void TestDeviceSession::init()
{
    qRegisterMetaType<DeviceSession::Operation>();
}

void TestDeviceSession::cleanup()
{
    session.reset();
    sim.reset();
    line.reset();
    net.reset();
}

void TestDeviceSession::buildSegment()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = std::make_unique<NetNs>();
    pc = net->addNamespace("pc");
    mod = net->addNamespace("mod");
    QVERIFY2(!pc.isEmpty() && !mod.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth0", "10.63.0.1/24", mod, "m0", "10.63.0.2/24"), qPrintable(net->lastError()));
    QVERIFY2(net->enter(pc), qPrintable(net->lastError()));
}

QProcess *TestDeviceSession::startModules(const QStringList &args)
{
    QProcess *p = net->start(mod, QStringLiteral(CONFDEV_DEVSIM_PATH), QStringList { "--udp", "--quiet" } + args);
    return DevSimProcess::waitUntilReady(p) ? p : nullptr;
}

void TestDeviceSession::searchEthernet()
{
    session = std::make_unique<DeviceSession>();
    QSignalSpy finished(session.get(), &DeviceSession::finished);
    session->openEthernet();
    QCOMPARE(session->link(), DeviceSession::Link::Ethernet);
    QVERIFY(session->search());
    QVERIFY(!session->search());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, operationTimeoutMs);
    QCOMPARE(finished.first().at(0).value<DeviceSession::Operation>(), DeviceSession::Operation::Search);
}

FleetEngine::Result TestDeviceSession::write(const QString &mcuUid, const Profile &blocks)
{
    WritePlanner::Request request;
    request.targets = QStringList { mcuUid };
    request.segment = session->modules();
    request.profile = blocks;
    const WritePlanner::Outcome outcome = WritePlanner::plan(request);
    SessionRun *run = outcome.ok() ? session->run(outcome.plan) : nullptr;
    if (!run)
        return {};
    QSignalSpy finished(run, &SessionRun::finished);
    finished.wait(operationTimeoutMs);
    return run->results().value(0);
}

int TestDeviceSession::cliSearch(QByteArray *err)
{
    QProcess *cli = net->start(pc, QStringLiteral(CONFDEV_CLI_PATH), { "search", "--wait", "300" });
    if (!cli->waitForFinished(60000))
        return -1;
    *err = cli->readAllStandardError();
    return cli->exitCode();
}

void TestDeviceSession::searchReadsEveryModuleDespiteLoss()
{
    buildSegment();
    // Skipped or failed inside the helper, which cannot end this test itself.
    if (!net || QTest::currentTestFailed())
        return;
    const int n = 40;
    QVERIFY(
        startModules({ "--modules", QString::number(n), "--mcu-id", firstId, "--loss", "30", "--loss-seed", "23" }));
    session = std::make_unique<DeviceSession>();
    QSignalSpy listed(session.get(), &DeviceSession::searchListed);
    QSignalSpy finished(session.get(), &DeviceSession::finished);
    QSignalSpy updated(session.get(), &DeviceSession::moduleUpdated);
    session->openEthernet();
    QVERIFY(session->search());
    QVERIFY(session->isListing());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, operationTimeoutMs);

    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().at(0).toInt(), n);
    QVERIFY2(finished.first().at(2).toBool(), "a module was not read completely");
    QCOMPARE(session->modules().size(), n);
    for (const DEV_INFO &info : session->modules()) {
        QCOMPARE(info.readBlocks, allBlocks());
        QCOMPARE(info.failedBlocks, 0u);
        QCOMPARE(AddrText::ipText(info.ethConf.curIp), QStringLiteral("192.168.1.30"));
        QCOMPARE(info.mqttConf.userName, QStringLiteral("user.sim"));
    }
    // The blocks came one by one, as they arrived: at least one update per block of every module.
    QVERIFY(updated.size() >= n * DeviceBlocks::all().size());
    QCOMPARE(session->readsDone(), session->readsTotal());
    QCOMPARE(session->readsTotal(), n * DeviceBlocks::registerBlocks(allBlocks()));
}

void TestDeviceSession::cliAndSessionFindTheSame()
{
    buildSegment();
    // Skipped or failed inside the helper, which cannot end this test itself.
    if (!net || QTest::currentTestFailed())
        return;
    QVERIFY(startModules({ "--modules", "12", "--mcu-id", firstId, "--loss", "10", "--loss-seed", "5" }));
    QVERIFY(startModules({ "--mcu-id", "00112233445566778899aa01", "--ip", "192.168.1.40", "--drop-can" }));

    QProcess *cli = net->start(pc, QStringLiteral(CONFDEV_CLI_PATH), { "search", "--json" });
    QVERIFY(cli->waitForFinished(60000));
    QCOMPARE(cli->exitCode(), 0);
    QMap<QString, QString> byCli;
    for (const QJsonValue &v : QJsonDocument::fromJson(cli->readAllStandardOutput()).array())
        byCli.insert(v.toObject().value("uid").toString(), v.toObject().value("ip").toString());

    searchEthernet();
    QMap<QString, QString> bySession;
    for (const DEV_INFO &info : session->modules())
        bySession.insert(info.mcuUid, AddrText::ipText(info.ethConf.curIp));
    QCOMPARE(bySession.size(), 13);
    QCOMPARE(bySession, byCli);
    QCOMPARE(session->moduleIds(), byCli.keys());
}

void TestDeviceSession::writeDoneOnlyWhenReadBackMatches_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("stores");
    QTest::newRow("Ethernet, stored") << false << true;
    QTest::newRow("Ethernet, echoed but not stored") << false << false;
    QTest::newRow("serial, stored") << true << true;
    QTest::newRow("serial, echoed but not stored") << true << false;
}

// A module that acknowledges a write yet keeps its old values must not be reported as written.
void TestDeviceSession::writeDoneOnlyWhenReadBackMatches()
{
    QFETCH(bool, serial);
    QFETCH(bool, stores);
    const QStringList faults = stores ? QStringList() : QStringList { "--ignore-writes" };
    if (serial) {
        line = std::make_unique<PtyPair>();
        QVERIFY2(line->start(), "socat pty pair");
        sim = std::make_unique<DevSimProcess>();
        QVERIFY(sim->startSerial(line->farEnd(), faults));
        session = std::make_unique<DeviceSession>();
        QSignalSpy opened(session.get(), &DeviceSession::linkOpened);
        LineSettings settings;
        settings.portName = line->nearEnd();
        QVERIFY(session->openSerial(settings));
        QCOMPARE(session->link(), DeviceSession::Link::Opening);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, operationTimeoutMs);
        QSignalSpy finished(session.get(), &DeviceSession::finished);
        QVERIFY(session->search());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, operationTimeoutMs);
    } else {
        buildSegment();
        // Skipped or failed inside the helper, which cannot end this test itself.
        if (!net || QTest::currentTestFailed())
            return;
        QVERIFY(startModules(QStringList { "--mcu-id", firstId } + faults));
        searchEthernet();
    }
    QCOMPARE(session->modules().size(), 1);
    const QString uid = session->moduleIds().first();
    QCOMPARE(session->module(uid).uartConf.devAddr, 1u);

    Profile blocks;
    DeviceBlocks::of(DeviceBlocks::Uart).toProfile(session->module(uid), &blocks);
    blocks.uart.devAddr = 7;
    const FleetEngine::Result result = write(uid, blocks);
    QCOMPARE(result.mcuUid, uid);
    QCOMPARE(result.ok, stores);
    if (stores)
        QCOMPARE(result.error, QString());
    else
        QCOMPARE(result.error, QStringLiteral("read-back differs: uart.devAddr: wrote 7, read 1"));
    // The registry holds what the module holds now.
    QCOMPARE(session->module(uid).uartConf.devAddr, stores ? 7u : 1u);
}

// A module whose answers the port found not to be all its own: marked, and a write to it is not verified.
void TestDeviceSession::inconsistentModuleWriteNotVerified()
{
    buildSegment();
    // Skipped or failed inside the helper, which cannot end this test itself.
    if (!net || QTest::currentTestFailed())
        return;
    // A second host on another link answers in the module's name.
    const QString other = net->addNamespace("other");
    QVERIFY2(!other.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth1", "10.64.0.1/24", other, "o0", "10.64.0.2/24"), qPrintable(net->lastError()));
    QVERIFY(startModules({ "--mcu-id", firstId }));
    QProcess *impostor = net->start(other, QStringLiteral(CONFDEV_DEVSIM_PATH),
                                    { "--udp", "--quiet", "--mcu-id", firstId, "--ip", "6.6.6.6" });
    QVERIFY(DevSimProcess::waitUntilReady(impostor));
    searchEthernet();
    QVERIFY(session->module(firstId).inconsistent);

    Profile blocks;
    DeviceBlocks::of(DeviceBlocks::Can).toProfile(session->module(firstId), &blocks);
    const FleetEngine::Result result = write(firstId, blocks);
    QCOMPARE(result.ok, false);
    QVERIFY2(result.error.startsWith(QStringLiteral("answers inconsistently: answers come from 10.6"))
                 && result.error.endsWith(QStringLiteral("; nothing sent")),
             qPrintable(result.error));
}

// A session takes the PC's end of the Ethernet port only while its Ethernet link is open: a window left
// idle, or on a serial line, does not keep confdev-cli from searching the segment.
void TestDeviceSession::ethernetPortHeldOnlyWhileEthernetOpen()
{
    buildSegment();
    // Skipped or failed inside the helper, which cannot end this test itself.
    if (!net || QTest::currentTestFailed())
        return;
    QVERIFY(startModules({ "--mcu-id", firstId }));
    line = std::make_unique<PtyPair>();
    QVERIFY2(line->start(), "socat pty pair");
    sim = std::make_unique<DevSimProcess>();
    QVERIFY(sim->startSerial(line->farEnd()));
    const QByteArray heldBy = "is in use by "
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15).toUtf8() + " (pid "
        + QByteArray::number(QCoreApplication::applicationPid()) + ")";
    QByteArray err;

    session = std::make_unique<DeviceSession>();
    QCOMPARE(cliSearch(&err), 0);

    QSignalSpy opened(session.get(), &DeviceSession::linkOpened);
    LineSettings settings;
    settings.portName = line->nearEnd();
    QVERIFY(session->openSerial(settings));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, operationTimeoutMs);
    QCOMPARE(session->link(), DeviceSession::Link::Serial);
    QCOMPARE(cliSearch(&err), 0);

    QVERIFY(session->openEthernet());
    QCOMPARE(cliSearch(&err), 3);
    QVERIFY2(err.contains(heldBy), err.constData());

    session->close();
    QCOMPARE(cliSearch(&err), 0);
    // Taken again, and let go again when the link switches to the serial line.
    QVERIFY(session->openEthernet());
    QCOMPARE(cliSearch(&err), 3);
    QVERIFY(session->openSerial(settings));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 3, operationTimeoutMs);
    QCOMPARE(cliSearch(&err), 0);
}

QTEST_GUILESS_MAIN(TestDeviceSession)
#include "tst_devicesession.moc"
