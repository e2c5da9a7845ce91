// SPDX-License-Identifier: Apache-2.0
// The device session's scan of an RS-485 line over the simulated bus: several modules found at their own
// addresses and line settings and then read and written there, a scan that ends at its first module or
// when cancelled, and a line whose garbage never lists a module.
#include "prj/device/deviceblocks.h"
#include "prj/plan/writeplanner.h"
#include "prj/session/devicesession.h"
#include "tests/support/devsimprocess.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Generous: the simulated bus answers at once, and a silent address costs its first-byte time-out.
const int scanTimeoutMs = 60000;

// The plan of the lists as a user writes them; an empty text keeps the default list.
LineScanPlan planOf(const QString &bauds, const QString &parities, const QString &stopBits, const QString &addresses)
{
    LineScanPlan plan;
    QString error;
    if (!bauds.isEmpty())
        plan.setBauds(bauds, &error);
    if (!parities.isEmpty())
        plan.setParities(parities, &error);
    if (!stopBits.isEmpty())
        plan.setStopBits(stopBits, &error);
    if (!addresses.isEmpty())
        plan.setAddresses(addresses, &error);
    return plan;
}

// The simulator's id of the module at place n among the --bus-module options.
QString idOfPlace(int place)
{
    return QStringLiteral("3a0c1b2d4e5f60718293%1").arg(0xa4b5 + place, 4, 16, QLatin1Char('0'));
}

} // namespace

class TestLineScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void threeModulesFoundAndEachConfiguredAtItsOwnAddress();
    void foundOnlyWhereAndHowItAnswers_data();
    void foundOnlyWhereAndHowItAnswers();
    void cancelEndsWithinOneProbe_data();
    void cancelEndsWithinOneProbe();
    void garbageNeverListsAModule();
    void noisyLineScanFindsAndReadsItsModules();

private:
    // Scans with options (port: the bus) and waits for the end; false when it never ended.
    bool scan(LineScanner::Options options, bool readFound);
    bool finishedOk() const;
    // Waits for the end of the session's operation under way.
    bool waitFinished(int before);

    std::unique_ptr<QTemporaryDir> dir;
    QString link;
    std::unique_ptr<DevSimProcess> sim;
    std::unique_ptr<DeviceSession> session;
    QList<LineScanner::Progress> probes;
    QList<QVariantList> ends;
};

void TestLineScan::init()
{
    qRegisterMetaType<DeviceSession::Operation>();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The link's name names the serial-port lock file, so it is unique to this process.
    link = dir->filePath(QStringLiteral("ttyCD%1scan").arg(QCoreApplication::applicationPid()));
    sim = std::make_unique<DevSimProcess>();
    session = std::make_unique<DeviceSession>();
    probes.clear();
    ends.clear();
    connect(session.get(), &DeviceSession::scanProgress, this,
            [this](const LineScanner::Progress &p) { probes.append(p); });
    connect(session.get(), &DeviceSession::finished, this,
            [this](DeviceSession::Operation op, const QString &uid, bool ok, const QString &error) {
                ends.append({ int(op), uid, ok, error });
            });
}

void TestLineScan::cleanup()
{
    session.reset();
    sim.reset();
    dir.reset();
}

bool TestLineScan::waitFinished(int before)
{
    QElapsedTimer clock;
    clock.start();
    while (ends.size() == before && clock.elapsed() < scanTimeoutMs)
        QTest::qWait(10);
    return ends.size() > before;
}

bool TestLineScan::scan(LineScanner::Options options, bool readFound)
{
    options.portName = link;
    const int before = ends.size();
    if (!session->scanLine(options, readFound))
        return false;
    return waitFinished(before) && ends.last().at(0).toInt() == int(DeviceSession::Operation::Scan);
}

bool TestLineScan::finishedOk() const
{
    return !ends.isEmpty() && ends.last().at(2).toBool();
}

void TestLineScan::threeModulesFoundAndEachConfiguredAtItsOwnAddress()
{
    QVERIFY(sim->startBus(
        link, { "--bus-module", "addr=1", "--bus-module", "addr=17,model=QV-IOM-217", "--bus-module", "addr=200" }));
    LineScanner::Options options;
    options.plan = planOf("9600", "none", "1", QString());
    QVERIFY(scan(options, true));
    QVERIFY2(finishedOk(), qPrintable(ends.last().at(3).toString()));
    QCOMPARE(probes.size(), 247);

    const int units[] = { 1, 17, 200 };
    QCOMPARE(session->moduleIds(), QStringList({ idOfPlace(0), idOfPlace(1), idOfPlace(2) }));
    quint32 every = 0;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all())
        every |= block.bit();
    for (int place = 0; place < 3; ++place) {
        const DEV_INFO info = session->module(idOfPlace(place));
        QCOMPARE(int(info.line.devAddr), units[place]);
        QCOMPARE(info.line.baud, 9600);
        QCOMPARE(info.line.portName, link);
        // Read after the scan, at its own address: the serial block names it.
        QCOMPARE(info.readBlocks, every);
        QCOMPARE(int(info.uartConf.devAddr), units[place]);
    }
    QCOMPARE(QByteArray(session->module(idOfPlace(1)).commData.model), QByteArray("QV-IOM-217"));
    QCOMPARE(session->link(), DeviceSession::Link::Serial);

    // Each module written at its own address: the CAN node address 30 + its place, read back and compared.
    for (int place = 0; place < 3; ++place) {
        Profile can;
        can.hasCan = true;
        can.can = session->module(idOfPlace(place)).canConf;
        can.can.devAddr = quint16(30 + place);
        WritePlanner::Request request;
        request.targets = QStringList { idOfPlace(place) };
        request.segment = session->modules();
        request.profile = can;
        const WritePlanner::Outcome outcome = WritePlanner::plan(request);
        QVERIFY(outcome.ok());
        SessionRun *run = session->run(outcome.plan);
        QVERIFY(run);
        QSignalSpy done(run, &SessionRun::finished);
        QVERIFY(done.wait(scanTimeoutMs));
        QCOMPARE(run->results().size(), 1);
        QVERIFY2(run->results().first().ok, qPrintable(run->results().first().error));
        QCOMPARE(int(session->module(idOfPlace(place)).canConf.devAddr), 30 + place);
    }
    QStringList canWrites;
    for (const QString &line : sim->lines()) {
        if (line.contains("write 0xA200"))
            canWrites << line.section(':', 0, 0);
    }
    QCOMPARE(canWrites, QStringList({ "unit 1", "unit 17", "unit 200" }));
}

void TestLineScan::foundOnlyWhereAndHowItAnswers_data()
{
    QTest::addColumn<QString>("busModule");
    QTest::addColumn<QString>("bauds");
    QTest::addColumn<QString>("parities");
    QTest::addColumn<bool>("firstOnly");
    QTest::addColumn<bool>("asciiSwitch");
    // The setting the module is found at, empty for none, and the probes the scan sends.
    QTest::addColumn<QString>("foundAt");
    QTest::addColumn<int>("probeCount");

    const QString changed = QStringLiteral("addr=5,baud=19200,parity=even");
    QTest::newRow("19200 8E1 not in the plan") << changed << "9600,38400"
                                               << "none,even,odd" << false << false << QString() << 60;
    // Settings in order: 9600, 19200, 38400 8N1, then 8E1: found at the 5th of 9, probe 45 of 90.
    QTest::newRow("19200 8E1, the scan ends there") << changed << "9600,19200,38400"
                                                    << "none,even,odd" << true << false << "19200 8E1" << 45;
    QTest::newRow("19200 8E1, the scan goes on") << changed << "9600,19200,38400"
                                                 << "none,even,odd" << false << false << "19200 8E1" << 90;
    const QString ascii = QStringLiteral("addr=5,proto=ascii");
    QTest::newRow("ASCII module, no switch") << ascii << "9600"
                                             << "none" << false << false << QString() << 10;
    QTest::newRow("ASCII module, the switch before each probe") << ascii << "9600"
                                                                << "none" << false << true << "9600 8N1" << 10;
}

void TestLineScan::foundOnlyWhereAndHowItAnswers()
{
    QFETCH(QString, busModule);
    QFETCH(QString, bauds);
    QFETCH(QString, parities);
    QFETCH(bool, firstOnly);
    QFETCH(bool, asciiSwitch);
    QFETCH(QString, foundAt);
    QFETCH(int, probeCount);
    QVERIFY(sim->startBus(link, { "--bus-module", busModule }));
    LineScanner::Options options;
    options.plan = planOf(bauds, parities, "1", "1-10");
    options.firstOnly = firstOnly;
    options.asciiSwitch = asciiSwitch;
    QVERIFY(scan(options, false));
    QVERIFY(finishedOk());
    QCOMPARE(probes.size(), probeCount);
    QCOMPARE(probes.last().total, options.plan.probeCount());
    if (foundAt.isEmpty()) {
        QVERIFY(session->moduleIds().isEmpty());
        QCOMPARE(session->link(), DeviceSession::Link::Closed);
        return;
    }
    QCOMPARE(session->moduleIds(), QStringList({ idOfPlace(0) }));
    const DEV_INFO info = session->module(idOfPlace(0));
    QCOMPARE(info.line.text(), foundAt);
    QCOMPARE(int(info.line.devAddr), 5);
    // Not read: only its device data is known.
    QCOMPARE(info.readBlocks, DeviceBlocks::of(DeviceBlocks::Device).bit());
    // Each probe tells the modules found before it.
    QCOMPARE(probes.last().found, firstOnly ? 0 : 1);
}

void TestLineScan::cancelEndsWithinOneProbe_data()
{
    QTest::addColumn<bool>("asciiSwitch");
    QTest::addColumn<int>("cancelAt");
    QTest::newRow("probes only") << false << 20;
    QTest::newRow("the switch before each probe") << true << 3;
}

void TestLineScan::cancelEndsWithinOneProbe()
{
    QFETCH(bool, asciiSwitch);
    QFETCH(int, cancelAt);
    QVERIFY(sim->startBus(link, { "--line-rate", "--bus-module", "addr=200" }));
    connect(session.get(), &DeviceSession::scanProgress, this, [&](const LineScanner::Progress &p) {
        if (p.index == cancelAt)
            session->cancel();
    });
    LineScanner::Options options;
    options.asciiSwitch = asciiSwitch;
    QVERIFY(scan(options, true));
    // The probe under way when the cancel came was the last one.
    QCOMPARE(probes.size(), cancelAt);
    QVERIFY(!finishedOk());
    QCOMPARE(ends.last().at(3).toString(), QStringLiteral("cancelled"));
    QCOMPARE(session->link(), DeviceSession::Link::Closed);
    QVERIFY(!session->isBusy());
}

void TestLineScan::garbageNeverListsAModule()
{
    // Noise after every frame that no module answers; a module at other settings hears every frame as
    // garbage; the one module at these settings answers at 17.
    QVERIFY(sim->startBus(
        link, { "--line-rate", "--bus-noise", "--bus-module", "addr=17", "--bus-module", "addr=18,baud=19200" }));
    LineScanner::Options options;
    options.plan = planOf("9600", "none", "1", "1-30");
    QVERIFY(scan(options, false));
    QVERIFY(finishedOk());
    QCOMPARE(probes.size(), 30);
    QCOMPARE(session->moduleIds(), QStringList({ idOfPlace(0) }));
    QCOMPARE(int(session->module(idOfPlace(0)).line.devAddr), 17);
}

void TestLineScan::noisyLineScanFindsAndReadsItsModules()
{
    // Garbage between the frames at about a tenth of the line's capacity, already waiting when the line opens.
    QVERIFY(sim->startBus(link,
                          { "--line-rate", "--quiet", "--bus-noise-rate", "87", "--bus-module", "addr=1",
                            "--bus-module", "addr=17", "--bus-module", "addr=30,baud=19200" }));
    QTest::qWait(300);
    LineScanner::Options options;
    options.plan = planOf("9600,19200", "none", "1", "1-30");
    QVERIFY(scan(options, true));
    QVERIFY2(finishedOk(), qPrintable(ends.last().at(3).toString()));
    QCOMPARE(probes.size(), 60);
    QCOMPARE(session->moduleIds(), QStringList({ idOfPlace(0), idOfPlace(1), idOfPlace(2) }));
    quint32 every = 0;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all())
        every |= block.bit();
    const int units[] = { 1, 17, 30 };
    for (int place = 0; place < 3; ++place) {
        const DEV_INFO info = session->module(idOfPlace(place));
        QCOMPARE(int(info.line.devAddr), units[place]);
        // Every block read after the scan, on the same noisy line.
        QCOMPARE(info.readBlocks, every);
    }
    QCOMPARE(session->module(idOfPlace(2)).line.baud, 19200);
    // The noise was seen, counted and told.
    QVERIFY(session->scanNoiseBytes() > 0);
    QVERIFY(probes.last().noiseBytes > 0);
}

QTEST_GUILESS_MAIN(TestLineScan)
#include "tst_linescan.moc"
