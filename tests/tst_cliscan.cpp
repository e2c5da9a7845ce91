// SPDX-License-Identifier: Apache-2.0
// confdev-cli scan over the simulated RS-485 bus, and the commands that reach the modules it finds: by the
// options of a scan's row, or by their ids with a scan of their own. A pseudo-terminal drops the parity
// that a program without the test programs' stand-in sets on it, so the settings here differ by their rate
// and stop bits.
#include "prj/profile/profilecodec.h"
#include "tests/support/clirun.h"
#include "tests/support/devsimprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

CliRun runCli(const QStringList &args)
{
    return CliRun::of(QStringLiteral(CONFDEV_CLI_PATH), args, {}, 120000);
}

CliRun runCliOnTerminal(const QStringList &args)
{
    return CliRun::onTerminal(QStringLiteral(CONFDEV_CLI_PATH), args, 120000);
}

// The simulator's id of the module at place n among the --bus-module options.
QString idOfPlace(int place)
{
    return QStringLiteral("3a0c1b2d4e5f60718293%1").arg(0xa4b5 + place, 4, 16, QLatin1Char('0'));
}

} // namespace

class TestCliScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scanThenReachEachModuleAtItsAddress();
    void noisyLineSaysWhatItIgnored();
    void scanFindsTheSettingOnlyWhenScanned_data();
    void scanFindsTheSettingOnlyWhenScanned();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString link;
    std::unique_ptr<DevSimProcess> sim;
};

void TestCliScan::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The link's name names the serial-port lock file, so it is unique to this process.
    link = dir->filePath(QStringLiteral("ttyCD%1cli").arg(QCoreApplication::applicationPid()));
    sim = std::make_unique<DevSimProcess>();
}

void TestCliScan::cleanup()
{
    sim.reset();
    dir.reset();
}

void TestCliScan::scanThenReachEachModuleAtItsAddress()
{
    QVERIFY(sim->startBus(
        link, { "--bus-module", "addr=1", "--bus-module", "addr=17,model=QV-IOM-217", "--bus-module", "addr=200" }));
    const QStringList atDefaults = { "--bauds", "9600", "--parity", "none", "--stop-bits", "1" };
    const CliRun json = runCli(QStringList { "scan", "--serial", link, "--json" } + atDefaults);
    QVERIFY2(json.status == 0, json.err.constData());
    const QJsonArray rows = QJsonDocument::fromJson(json.out).array();
    QCOMPARE(rows.size(), 3);
    const int units[] = { 1, 17, 200 };
    for (int place = 0; place < 3; ++place) {
        const QJsonObject row = rows.at(place).toObject();
        QCOMPARE(row.value("address").toInt(), units[place]);
        QCOMPARE(row.value("baud").toInt(), 9600);
        QCOMPARE(row.value("parity").toString(), QStringLiteral("none"));
        QCOMPARE(row.value("stopBits").toInt(), 1);
        QCOMPARE(row.value("uid").toString(), idOfPlace(place));
        QCOMPARE(row.value("port").toString(), link);
    }
    QCOMPARE(rows.at(1).toObject().value("model").toString(), QStringLiteral("QV-IOM-217"));
    QVERIFY2(QRegularExpression(QStringLiteral("^scan: 3 found in \\d+\\.\\d s\\n\\z"))
                 .match(QString::fromUtf8(json.err))
                 .hasMatch(),
             json.err.constData());

    // A row of the table gives the options by which read reaches its module.
    const CliRun table = runCli(QStringList { "scan", "--serial", link } + atDefaults);
    QCOMPARE(table.status, 0);
    const QRegularExpression row17(QStringLiteral("^17 +9600 +none +1 +%1 +QV-IOM-217 +(--baud .*)$").arg(idOfPlace(1)),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = row17.match(QString::fromUtf8(table.out));
    QVERIFY2(match.hasMatch(), table.out.constData());
    QCOMPARE(match.captured(1), QStringLiteral("--baud 9600 --parity none --stop-bits 1 --address 17"));
    const CliRun read = runCli(QStringList { "read", "--serial", link, "--json" } + match.captured(1).split(' '));
    QVERIFY2(read.status == 0, read.err.constData());
    Profile p;
    QStringList errors;
    QVERIFY(ProfileCodec::fromJson(read.out, &p, &errors));
    QCOMPARE(p.uid, idOfPlace(1));
    QCOMPARE(int(p.uart.devAddr), 17);

    // Two modules by their ids: one scan finds them. One CAN node address for both is refused before anything
    // is written; a site file gives each its own, and each is written at its own line address.
    Profile can;
    can.hasCan = true;
    can.can.protocol = 1;
    can.can.devAddr = 42;
    can.can.baudKbps = 250;
    const QString file = dir->filePath(QStringLiteral("can.json"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(ProfileCodec::toJson(can, false)) > 0);
    f.close();
    const QStringList lineOptions { "--baud", "9600", "--parity", "none", "--stop-bits", "1" };
    const CliRun refused = runCli(
        QStringList { "write", file, "--serial", link, "--uid", idOfPlace(2), "--uid", idOfPlace(0) } + lineOptions);
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains(
                 ("can.devAddr: 42 would be given to both " + idOfPlace(0) + " and " + idOfPlace(2)).toUtf8()),
             refused.err.constData());
    QVERIFY(!sim->lines().join('\n').contains("write 0xA200"));

    const QJsonObject canBlock = ProfileCodec::toJsonObject(can, false).value("can").toObject();
    QJsonObject second = canBlock;
    second.insert("devAddr", 43);
    const QJsonObject site { { "format", "confdev-site" },
                             { "version", 1 },
                             { "defaults", QJsonObject { { "can", canBlock } } },
                             { "modules",
                               QJsonObject { { idOfPlace(0), QJsonObject() },
                                             { idOfPlace(2), QJsonObject { { "can", second } } } } } };
    const QString siteFile = dir->filePath(QStringLiteral("site.json"));
    QFile g(siteFile);
    QVERIFY(g.open(QIODevice::WriteOnly) && g.write(QJsonDocument(site).toJson()) > 0);
    g.close();
    const CliRun write = runCli(
        QStringList { "apply", siteFile, "--serial", link, "--uid", idOfPlace(2), "--uid", idOfPlace(0), "--json" }
        + lineOptions);
    QVERIFY2(write.status == 0, write.out + write.err);
    const QJsonArray results = QJsonDocument::fromJson(write.out).array();
    QCOMPARE(results.size(), 2);
    QCOMPARE(results.at(0).toObject().value("uid").toString(), idOfPlace(0));
    QCOMPARE(results.at(0).toObject().value("address").toInt(), 1);
    QCOMPARE(results.at(1).toObject().value("uid").toString(), idOfPlace(2));
    QCOMPARE(results.at(1).toObject().value("address").toInt(), 200);
    const auto canWrites = [this] {
        QStringList written;
        for (const QString &line : sim->lines()) {
            if (line.contains("write 0xA200"))
                written << line.section(':', 0, 0);
        }
        return written;
    };
    QTRY_COMPARE(canWrites(), QStringList({ "unit 1", "unit 200" }));

    // An id no module on the line has fails, after the scan of every address.
    const CliRun missing = runCli(QStringList { "save", "--serial", link, "--uid", "00112233445566778899aabb", "--baud",
                                                "9600", "--parity", "none", "--stop-bits", "1" });
    QCOMPARE(missing.status, 1);
    QVERIFY2(missing.err.contains("module 00112233445566778899aabb not found by the scan"), missing.err.constData());
}

void TestCliScan::noisyLineSaysWhatItIgnored()
{
    QVERIFY(sim->startBus(link, { "--line-rate", "--quiet", "--bus-noise-rate", "87", "--bus-module", "addr=7" }));
    const CliRun scan = runCli({ "scan", "--serial", link, "--bauds", "9600", "--parity", "none", "--stop-bits", "1",
                                 "--addresses", "1-10", "--json" });
    QVERIFY2(scan.status == 0, scan.err.constData());
    QCOMPARE(QJsonDocument::fromJson(scan.out).array().size(), 1);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^scan: 1 found in \\d+\\.\\d s; line noise: [\\d,]+ bytes ignored\\n\\z"))
            .match(QString::fromUtf8(scan.err))
            .hasMatch(),
        scan.err.constData());
}

void TestCliScan::scanFindsTheSettingOnlyWhenScanned_data()
{
    QTest::addColumn<QStringList>("cliArgs");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QStringList>("out"); // patterns, ^ and $ at each line
    // Frames the module heard at settings other than its own, as garbage.
    QTest::addColumn<int>("garbage");

    const QStringList lists = { "--parity", "none", "--stop-bits", "1,2", "--addresses", "1-10" };
    // Settings in order: 9600, 19200, 38400 8N1, then 8N2: found at the 5th, its address 5 the 45th probe.
    QTest::newRow("--first ends at the module, progress on a terminal")
        << QStringList { "--bauds", "9600,19200,38400", "--first" } + lists << true
        << QStringList { "scan: 19200 8N2 address 5/10, 0 found",
                         QStringLiteral("^5 +19200 +none +2 +%1 +").arg(idOfPlace(0)),
                         "^scan: 1 found in \\d+\\.\\d s" }
        << 40;
    QTest::newRow("without --first the scan goes on")
        << QStringList { "--bauds", "9600,19200,38400" } + lists << false
        << QStringList { QStringLiteral("^5 +19200 +none +2 +%1 +").arg(idOfPlace(0)) } << 50;
    QTest::newRow("its rate not scanned")
        << QStringList { "--bauds", "9600,38400" } + lists << false
        << QStringList { "^address +baud +parity +stopBits +uid +model +options\\n\\z" } << 40;
}

void TestCliScan::scanFindsTheSettingOnlyWhenScanned()
{
    QFETCH(QStringList, cliArgs);
    QFETCH(bool, terminal);
    QFETCH(QStringList, out);
    QFETCH(int, garbage);
    QVERIFY(sim->startBus(link, { "--bus-module", "addr=5,baud=19200,stop=2" }));
    const QStringList args = QStringList { "scan", "--serial", link } + cliArgs;
    const CliRun r = terminal ? runCliOnTerminal(args) : runCli(args);
    QVERIFY2(r.status == 0, r.out + r.err);
    for (const QString &pattern : out) {
        const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
        QVERIFY2(re.match(QString::fromUtf8(r.out)).hasMatch(), qPrintable(pattern + " not in:\n" + r.out));
    }
    if (!r.out.contains("19200"))
        QCOMPARE(QString::fromUtf8(r.err).section('\n', 0, 0),
                 QStringLiteral("confdev-cli: no module answered on %1").arg(link));
    QTRY_COMPARE(sim->diagnostics().count("garbage for units 5:"), garbage);
}

QTEST_GUILESS_MAIN(TestCliScan)
#include "tst_cliscan.moc"
