// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/virmodbusport.h"
#include "prj/modbus/addrtext.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"
#include "tests/support/clirun.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/ptypair.h"
#include "tests/support/secrettraces.h"
#include "tests/support/unopenableport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// port: the unopenable port whose opener() program is, for what it needs as another user.
CliRun run(const QString &program, const QStringList &args, const UnopenablePort *port = nullptr)
{
    // The hook is handed the QProcess and has to act before the start: lostOutputFails sets the
    // standard output file through the same kind of hook, which QProcess takes up only at start.
    // With a null port the hook leaves the process as it is. The pointer is captured by value, so
    // the port itself must outlive the call, as the local one in openFailureNamesCause does.
    return CliRun::of(program, args, [port](QProcess *p) {
        if (port)
            port->setUpProcess(p);
    });
}

CliRun runCli(const QStringList &args)
{
    // No port is passed, so the program runs as the user of the test. Standard output and standard
    // error come back apart, which the checks for an empty or clean stream rely on.
    return run(QStringLiteral(CONFDEV_CLI_PATH), args);
}

CliRun runCliOnTerminal(const QStringList &args)
{
    // On a terminal both streams arrive together in out and err stays empty, as the terminal row
    // of runReports expects.
    return CliRun::onTerminal(QStringLiteral(CONFDEV_CLI_PATH), args);
}

} // namespace

// confdev-cli against confdev-devsim on the far end of a pty pair, as a user runs it on an RS-485 line.
class TestCliSerial : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each row of a data-driven test as well as around each
    // plain test. Every row therefore meets a fresh pty pair, a fresh simulator and an empty
    // folder, and nothing one row writes to the module is seen by the next.
    void init();
    void cleanup();
    // Qt Test pairs a slot with its table by the name with _data added, so the two must be renamed
    // together.
    void readsProfile_data();
    void readsProfile();
    void writesBlocksThenSavesOnce_data();
    void writesBlocksThenSavesOnce();
    void applyWritesOnlyWhatDiffers_data();
    void applyWritesOnlyWhatDiffers();
    void checkDetailedExitCode_data();
    void checkDetailedExitCode();
    void backupSaysWhichFilesChange();
    void badFileSendsNothing_data();
    void badFileSendsNothing();
    void missingInterfaceFailsTheModule();
    void nullSecretKeepsModuleValue();
    void runReports_data();
    void runReports();
    void halfWrittenModuleNamesStoredBlocks();
    void openFailureNamesCause_data();
    void openFailureNamesCause();
    void traceListsEveryFrame_data();
    void traceListsEveryFrame();
    void traceMasksSecrets();
    void linksNoGui();
    void lostOutputFails_data();
    void lostOutputFails();
    void lineLostEndsTheRun();

private:
    // Returns the path of the written file, or an empty string when it cannot be opened or
    // written. The name is the same on each call, so a second call within one test replaces the
    // first profile.
    QString profileFile(const Profile &profile);

    // The three objects are made in init and deleted in cleanup, so they are valid only inside a
    // test. The simulator opens the far end of the line and the program under test the near end.
    PtyPair *line = nullptr;
    DevSimProcess *sim = nullptr;
    QTemporaryDir *dir = nullptr;
};

void TestCliSerial::init()
{
    line = new PtyPair;
    // QVERIFY2 returns from init on failure, so without a pty pair neither the simulator nor the
    // folder is made.
    QVERIFY2(line->start(), "socat pty pair");
    // This only makes the object. Each test starts the simulator itself with startSerial, since
    // the options differ from test to test.
    sim = new DevSimProcess;
    dir = new QTemporaryDir;
}

void TestCliSerial::cleanup()
{
    // The simulator goes before the line whose far end it has open. Each pointer is set to null
    // after its delete, so that a cleanup after an init that stopped early deletes null, which
    // does nothing, instead of an object of the row before.
    delete sim;
    sim = nullptr;
    delete line;
    line = nullptr;
    delete dir;
    dir = nullptr;
}

QString TestCliSerial::profileFile(const Profile &profile)
{
    // The file lies in the temporary folder of the test and goes away with it.
    const QString path = dir->filePath(QStringLiteral("profile.json"));
    QFile f(path);
    // The second argument of toJson has to let secrets through here: nullSecretKeepsModuleValue
    // and traceMasksSecrets count on their passwords being in the file. WriteOnly empties an
    // existing file first, so a shorter profile leaves no tail of a longer one.
    if (!f.open(QIODevice::WriteOnly) || f.write(ProfileCodec::toJson(profile, true)) < 0)
        return {};
    // The QFile is destroyed on return, which flushes and closes it, so the whole text is on disk
    // before the caller starts the program.
    return path;
}

void TestCliSerial::readsProfile_data()
{
    // The two columns say the same line settings in the options of each program, the module's
    // address being --unit for the simulator and --address for confdev-cli. They must agree within
    // a row, or the two ends do not understand each other.
    QTest::addColumn<QStringList>("simLine");
    QTest::addColumn<QStringList>("cliLine");
    QTest::newRow("factory line") << QStringList() << QStringList();
    QTest::newRow("19200 even two stop bits address 5")
        << QStringList { "--baud", "19200", "--parity", "even", "--stop-bits", "2", "--unit", "5" }
        << QStringList { "--baud", "19200", "--parity", "even", "--stop-bits", "2", "--address", "5" };
}

void TestCliSerial::readsProfile()
{
    QFETCH(QStringList, simLine);
    QFETCH(QStringList, cliLine);
    // The id is fixed here so that the uid in the profile can be compared with a known value.
    QVERIFY(sim->startSerial(line->farEnd(), simLine + QStringList { "--mcu-id", "00112233445566778899aabb" }));
    const CliRun r = runCli(QStringList { "read", "--serial", line->nearEnd(), "--json" } + cliLine);
    QVERIFY2(r.status == 0, r.err.constData());
    Profile read;
    QStringList errors;
    QVERIFY2(ProfileCodec::fromJson(r.out, &read, &errors), qPrintable(errors.join('\n')));
    QCOMPARE(read.uid, QStringLiteral("00112233445566778899aabb"));
    QVERIFY(read.hasUart && read.hasCan && read.hasEth && read.hasMqtt);
    // An empty simLine stands for the factory line: address 1, 9600 baud, one stop bit. The other
    // row expects 5, 19200 and 2. The casts to int give both sides of QCOMPARE one type.
    QCOMPARE(int(read.uart.devAddr), simLine.isEmpty() ? 1 : 5);
    QCOMPARE(read.uart.baud, simLine.isEmpty() ? 9600u : 19200u);
    QCOMPARE(int(read.uart.stopBits), simLine.isEmpty() ? 1 : 2);
    QCOMPARE(AddrText::ipText(read.eth.curIp), QStringLiteral("192.168.1.30"));
    // The read ran without --show-secrets, so the profile must say that the password and the
    // device secret are to be kept. Writing it back then does not replace them with nothing.
    QVERIFY(read.keepPassword && read.keepDeviceSecret);
}

void TestCliSerial::writesBlocksThenSavesOnce_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("save") << true;
    QTest::newRow("--no-save") << false;
}

void TestCliSerial::writesBlocksThenSavesOnce()
{
    QFETCH(bool, save);
    QVERIFY(sim->startSerial(line->farEnd()));
    Profile p = ProfileCodec::factoryDefaults();
    // The Ethernet block is left out, so only the serial and CAN blocks are expected below. The
    // factory profile has no MQTT block switched on either; halfWrittenModuleNamesStoredBlocks has
    // to switch it on.
    p.hasEth = false;
    p.uart.devAddr = 7;
    p.can.devAddr = 3;
    p.can.baudKbps = 250;
    const QString file = profileFile(p);
    const CliRun r = runCli(QStringList { "write", file, "--serial", line->nearEnd() }
                            + (save ? QStringList() : QStringList { "--no-save" }));
    QVERIFY2(r.status == 0, r.err.constData());
    QVERIFY(r.out.contains("ok"));
    // The words are the registers in hexadecimal. Address 7 shows as 0007 in the first block; in
    // the CAN block, node 3 is 0003 and 250 kbit/s is 00FA.
    QStringList expected = { "write 0x0515 10: 0001 0001 0007 0001 0000 0060 0000 01F4 0000 0000",
                             "write 0xA200 4: 0001 0001 0003 00FA" };
    // The save comes once, after the last block, and not after each block. With --no-save the two
    // writes are all there is.
    if (save)
        expected << "command save";
    // The simulator is another process whose output can arrive after confdev-cli has ended, so the
    // comparison is repeated until it holds or times out. The whole list is compared, so order
    // counts and a second save would fail it.
    QTRY_COMPARE(sim->lines(), expected);
}

void TestCliSerial::applyWritesOnlyWhatDiffers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("diffLine");
    QTest::addColumn<QString>("canWrite");
    // The module's own serial settings with CAN node 3: only the CAN block differs.
    Profile p = ProfileCodec::factoryDefaults();
    p.hasEth = false;
    // The module's value here is 1000 and the factory profile's is another. Left as it is, the
    // serial block would differ too and the check for no uart. line in the diff would fail.
    p.uart.asciiAutoSendMs = 1000;
    p.can.devAddr = 3;
    QTest::newRow("profile") << ProfileCodec::toJson(p, false) << "can.devAddr: 1 -> 3"
                             << "write 0xA200 4: 0001 0001 0003 01F4";
    // %1 is filled with a module id by each row. The entry gives only devAddr, so protocol and
    // baudKbps have to come from the defaults.
    const QByteArray site = R"({"format": "confdev-site", "version": 1,
        "defaults": {"can": {"protocol": 1, "devAddr": 3, "baudKbps": 500}},
        "modules": {"%1": {"can": {"devAddr": 9}}}})";
    // The file has the id in capitals while the simulator has it in small letters, so the match
    // must not depend on case. The entry is laid over the defaults: node 9 from the entry gives
    // 0009, and 500 kbit/s from the defaults gives 01F4. The copy of site is needed because
    // replace changes its object in place.
    QTest::newRow("site: the entry of the module's id")
        << QByteArray(site).replace("%1", "00112233445566778899AABB") << "can.devAddr: 1 -> 9"
        << "write 0xA200 4: 0001 0001 0009 01F4";
    // This id ends in aabc and the module's in aabb, so the entry is for another module and node 3
    // of the defaults applies.
    QTest::newRow("site: defaults for a module it does not name")
        << QByteArray(site).replace("%1", "00112233445566778899aabc") << "can.devAddr: 1 -> 3"
        << "write 0xA200 4: 0001 0001 0003 01F4";
}

void TestCliSerial::applyWritesOnlyWhatDiffers()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, diffLine);
    QFETCH(QString, canWrite);
    QVERIFY(sim->startSerial(line->farEnd(), { "--mcu-id", "00112233445566778899aabb" }));
    const QString path = dir->filePath(QStringLiteral("wanted.json"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
    // The text must be flushed before the program reads the file; f itself lives until the end of
    // the test.
    f.close();
    const QStringList apply = { "apply", path, "--serial", line->nearEnd() };

    // The check has to come before the first apply, while the module still differs from the file.
    // That it wrote nothing shows later, when the simulator's lines hold a single write and a
    // single save.
    const CliRun check = runCli(apply + QStringList { "--check", "--diff" });
    QVERIFY2(check.status == 0, check.err.constData());
    QVERIFY2(check.out.contains("would change") && check.out.contains(diffLine.toUtf8()), check.out.constData());
    // A block equal to the module's must not be listed. The serial block is the one at risk, as
    // the profile row carries it too.
    QVERIFY2(!check.out.contains("uart."), check.out.constData());

    const CliRun first = runCli(apply);
    QVERIFY2(first.status == 0, first.err.constData());
    QVERIFY2(first.out.contains("00112233445566778899aabb  changed"), first.out.constData());
    // With \A and \z the pattern must cover all of standard error, so a warning before or after
    // the summary fails the test. Only the time taken is left open.
    QVERIFY2(QRegularExpression("\\Aapply: 1 changed, 0 unchanged, 0 failed in \\d+\\.\\d s\n\\z")
                 .match(QString::fromUtf8(first.err))
                 .hasMatch(),
             first.err.constData());
    QTRY_COMPARE(sim->lines(), QStringList({ canWrite, "command save" }));

    // The same file again finds the module as wanted: nothing has changed, the diff is an empty
    // object and no further save is sent.
    const CliRun second = runCli(apply + QStringList { "--json" });
    QVERIFY2(second.status == 0, second.err.constData());
    const QJsonObject result = QJsonDocument::fromJson(second.out).array().first().toObject();
    QCOMPARE(result.value("changed").toBool(), false);
    QCOMPARE(result.value("diff").toObject(), QJsonObject());
    // Waiting for something not to happen cannot be polled, so any late line gets a fixed time to
    // arrive. The count then still has to be the 2 of the first apply.
    QTest::qWait(300);
    QCOMPARE(sim->lines().size(), 2);
}

void TestCliSerial::checkDetailedExitCode_data()
{
    // The statuses are 0 for no change, 2 for a change found and 1 for a failure, so a script can
    // tell a change from an error. canAddress 1 is the module's own node address and 3 a different
    // one.
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("canAddress");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    const QStringList detailed = { "--check", "--detailed-exitcode" };
    // Each arg call fills the lowest place marker left, so arg(0).arg(1).arg(0) reads as 0 would
    // change, 1 unchanged, 0 failed.
    const QString summary = QStringLiteral("\\Acheck: %1 would change, %2 unchanged, %3 failed in \\d+\\.\\d s\n\\z");
    QTest::newRow("nothing would change") << QStringList() << 1 << detailed << 0 << summary.arg(0).arg(1).arg(0);
    QTest::newRow("a block would change") << QStringList() << 3 << detailed << 2 << summary.arg(1).arg(0).arg(0);
    // A silent module is counted as failed, not as a change, although the profile asks for node 3.
    // The failure decides the status: 1, not 2.
    QTest::newRow("the module fails") << QStringList { "--silent" } << 3 << detailed << 1
                                      << "\\Acheck: 0 would change, 0 unchanged, 1 failed in";
    // Without the option the status says only whether every module succeeded.
    QTest::newRow("changes without the option")
        << QStringList() << 3 << QStringList { "--check" } << 0 << summary.arg(1).arg(0).arg(0);
    // A usage error is no change found.
    QTest::newRow("without --check") << QStringList() << 3 << QStringList { "--detailed-exitcode" } << 1
                                     << "\\Aconfdev-cli: --detailed-exitcode needs --check\\.\n";
}

// apply --check --detailed-exitcode tells a script what it found as terraform plan -detailed-exitcode does.
void TestCliSerial::checkDetailedExitCode()
{
    QFETCH(QStringList, simArgs);
    QFETCH(int, canAddress);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QString, err);
    QVERIFY(sim->startSerial(line->farEnd(), simArgs));
    // The module's own settings but, maybe, the CAN node address.
    Profile p = ProfileCodec::factoryDefaults();
    p.hasEth = false;
    p.uart.asciiAutoSendMs = 1000;
    p.can.devAddr = uchar(canAddress);
    const CliRun r = runCli(QStringList { "apply", profileFile(p), "--serial", line->nearEnd() } + extra);
    QVERIFY2(r.status == status, r.out + r.err);
    QVERIFY2(QRegularExpression(err).match(QString::fromUtf8(r.err)).hasMatch(), r.err.constData());
    // No row may write to the module, also not the one refused for want of --check. The wait lets
    // a late line reach the list before it is searched.
    QTest::qWait(200);
    for (const QString &l : sim->lines())
        QVERIFY2(!l.startsWith(QStringLiteral("write")), qPrintable(l));
}

// A backup into a folder tells of each module's file whether it changed, or with --check whether it would,
// in the table and in the summary.
void TestCliSerial::backupSaysWhichFilesChange()
{
    QVERIFY(sim->startSerial(line->farEnd(), { "--mcu-id", "00112233445566778899aabb" }));
    // The folder saved does not exist yet, so the first real backup has to make it along with the
    // module's file.
    const QStringList backup = { "backup", "--serial", line->nearEnd(), "-o", dir->filePath(QStringLiteral("saved")) };
    // The steps build on each other and must keep this order. The first check finds no file and
    // must not make one, or the backup after it would say unchanged. The second backup finds the
    // file of the first with the same content, and the last check agrees with it.
    const struct
    {
        QStringList extra;
        const char *result;
        QString summary;
    } steps[] = {
        { { "--check" }, "would change", "backup: 1 would change, 0 unchanged, 0 failed" },
        { {}, "changed", "backup: 1 changed, 0 unchanged, 0 failed" },
        { {}, "unchanged", "backup: 0 changed, 1 unchanged, 0 failed" },
        { { "--check" }, "unchanged", "backup: 0 would change, 1 unchanged, 0 failed" },
    };
    for (const auto &step : steps) {
        const CliRun r = runCli(backup + step.extra);
        QVERIFY2(r.status == 0, r.err.constData());
        // After the id come only spaces, then the result, then only spaces to the end of the line.
        // The pattern for changed therefore does not match a row that says unchanged or would
        // change.
        QVERIFY2(QRegularExpression(QStringLiteral("00112233445566778899aabb +%1 *\n").arg(step.result))
                     .match(QString::fromUtf8(r.out))
                     .hasMatch(),
                 r.out.constData());
        // Only the start is compared, since the time taken follows it.
        QVERIFY2(r.err.startsWith(step.summary.toUtf8()), r.err.constData());
    }
}

void TestCliSerial::badFileSendsNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("error");
    // The first number of the address is 300, above the 255 that fits in one byte. The error names
    // the field and quotes the value.
    QTest::newRow("address out of range")
        << QByteArray(R"({"format":"confdev-profile","version":1,"eth":{"dhcpEn":false,"protoA":true,"protoB":true,
            "ip":"300.1.1.1","mask":"255.255.255.0","gateway":"192.168.1.1","dns1":"192.168.1.1","dns2":"8.8.8.8"}})")
        << QStringList() << "eth.ip: 300.1.1.1 is not an IPv4 address";
    // The text is valid JSON but an array, so it passes the parser and fails on its shape.
    QTest::newRow("not a profile") << QByteArray("[1, 2]") << QStringList() << "not a JSON object";
    QTest::newRow("nothing to write") << QByteArray(R"({"format":"confdev-profile","version":1})") << QStringList()
                                      << "no block to write";
    QTest::newRow("ip-from on the broadcast address")
        << ProfileCodec::toJson(ProfileCodec::factoryDefaults(), false) << QStringList { "--ip-from", "192.168.1.255" }
        << "--ip-from: 1 modules from 192.168.1.255 reach the broadcast address 192.168.1.255 of 192.168.1.0/24";
}

void TestCliSerial::badFileSendsNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, extra);
    QFETCH(QString, error);
    QVERIFY(sim->startSerial(line->farEnd()));
    const QString file = dir->filePath(QStringLiteral("bad.json"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
    f.close();
    const CliRun r = runCli(QStringList { "write", file, "--serial", line->nearEnd() } + extra);
    // Status 2 tells a bad file or option from a module that failed, which gives 1.
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(error.toUtf8()), r.err.constData());
    // Neither the ASCII switch nor a request reached the line; a save afterwards shows that the line works.
    QTest::qWait(300);
    // The diagnostics are taken before the save below, which puts requests of its own into them.
    const QByteArray before = sim->diagnostics();
    QVERIFY2(!before.contains("request") && !before.contains("bad frame"), before.constData());
    QCOMPARE(runCli({ "save", "--serial", line->nearEnd() }).status, 0);
    QTRY_COMPARE(sim->lines(), QStringList { "command save" });
    // This shows that the simulator does report requests, so their absence above means that none
    // was sent. Function code 16 is the Modbus write of several registers.
    QVERIFY(sim->diagnostics().contains("request fc 16 addr 0x051F"));
}

void TestCliSerial::missingInterfaceFailsTheModule()
{
    // The module answers but lacks the CAN port that the factory profile has a block for.
    QVERIFY(sim->startSerial(line->farEnd(), { "--drop-can" }));
    const CliRun r =
        runCli({ "write", profileFile(ProfileCodec::factoryDefaults()), "--serial", line->nearEnd(), "--json" });
    QCOMPARE(r.status, 1);
    QVERIFY2(r.out.contains("can: the module has no CAN port"), r.out.constData());
    QTest::qWait(300);
    // The serial block is written ahead of the CAN block, yet not even that one may arrive: the
    // module is refused as a whole before the first write.
    QVERIFY(sim->lines().isEmpty());
}

void TestCliSerial::nullSecretKeepsModuleValue()
{
    QVERIFY(sim->startSerial(line->farEnd()));
    // Only the MQTT block is switched on, so the two writes in this test leave the other settings
    // of the module alone.
    Profile p;
    p.hasMqtt = true;
    p.mqtt.enable = true;
    p.mqtt.serverAddr = QStringLiteral("broker.example.com");
    p.mqtt.userName = QStringLiteral("first");
    p.mqtt.password = QStringLiteral("s3cret");
    QCOMPARE(runCli({ "write", profileFile(p), "--serial", line->nearEnd() }).status, 0);

    // The same block with another user and the password left out, as a profile read without --show-secrets has it.
    p.mqtt.userName = QStringLiteral("second");
    p.keepPassword = true;
    const CliRun w = runCli({ "write", profileFile(p), "--serial", line->nearEnd() });
    QVERIFY2(w.status == 0, w.out + w.err);
    // The password must not turn up in what the program prints, whichever stream it uses.
    QVERIFY(!w.out.contains("s3cret") && !w.err.contains("s3cret"));

    const QString file = dir->filePath(QStringLiteral("module.json"));
    // The read with --show-secrets is how the test gets at the password the module really holds.
    QCOMPARE(runCli({ "read", "--serial", line->nearEnd(), "--show-secrets", "-o", file }).status, 0);
    // The file now holds a password in plain text, so neither the group nor others may read or
    // write it. The bits for execution are not looked at.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFile(file).permissions() & others, QFileDevice::Permissions());
    QByteArray text;
    QString error;
    QVERIFY(ProfileFile::read(file, &text, &error));
    Profile read;
    QStringList errors;
    QVERIFY2(ProfileCodec::fromJson(text, &read, &errors), qPrintable(errors.join('\n')));
    // Both halves matter: the new user name proves that the second write took effect, and the old
    // password that it did not wipe the secret.
    QCOMPARE(read.mqtt.userName, QStringLiteral("second"));
    QCOMPARE(read.mqtt.password, QStringLiteral("s3cret"));
}

void TestCliSerial::runReports_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("cliArgs"); // PORT stands for the line
    // On a terminal the patterns for standard error go into the out column, because the streams
    // arrive as one. The terminal also ends lines with \r\n, hence the \r before $ in that row.
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out"); // patterns, PORT for the line, ^ and $ at each line
    QTest::addColumn<QStringList>("err");

    const QStringList silent = { "--silent" };
    const QString summary = QStringLiteral("^save: %1 succeeded, %2 failed in \\d+\\.\\d s\\n\\z");
    // The id in this row is the one the simulator has without --mcu-id.
    QTest::newRow("summary line") << QStringList() << QStringList { "save", "--serial", "PORT" } << false << 0
                                  << QStringList { "^module +uid +ok +ip +error$",
                                                   "^PORT address 1 +3a0c1b2d4e5f60718293a4b5 +ok +" }
                                  << QStringList { summary.arg(1).arg(0) };
    // Both ends are set to even parity, and the same parity must then come back as the word Even.
    // The other patterns ask for units and names in place of raw register values.
    QTest::newRow("readable values")
        << QStringList { "--parity", "even" } << QStringList { "read", "--serial", "PORT", "--parity", "even" } << false
        << 0 << QStringList { "^uart\\.parity +Even$",     "^uart\\.protocol +MODBUS-RTU$",
                              "^uart\\.baud +9600 bit/s$", "^can\\.baudKbps +500 kbit/s$",
                              "^eth\\.dhcpEn +no$",        "^mqtt\\.pubMode +On change$",
                              "^mqtt\\.type +Generic$",    "^device\\.commIfMask +uart,can,eth$" }
        << QStringList { "\\Aread: 1 succeeded, 0 failed in \\d+\\.\\d s\\n\\z" };
    // A module that does not answer has no known id, so the table shows - for it and names it by
    // port and address.
    QTest::newRow("silent module named by its line")
        << silent << QStringList { "save", "--serial", "PORT" } << false << 1
        << QStringList { "^PORT address 1 +- +FAILED +- +device data read: no answer after 2 attempts$" }
        << QStringList { summary.arg(0).arg(1) };
    // In JSON the unknown id is null rather than an empty string or the - of the table.
    QTest::newRow("silent module in JSON")
        << silent << QStringList { "save", "--serial", "PORT", "--json" } << false << 1
        << QStringList { "\"uid\": null", "\"port\": \"PORT\"", "\"address\": 1", "\"ok\": false" }
        << QStringList { summary.arg(0).arg(1) };
    QTest::newRow("silent module read") << silent << QStringList { "read", "--serial", "PORT" } << false << 1
                                        << QStringList { "\\A\\z" }
                                        << QStringList { "\\Aconfdev-cli: PORT address 1: device data read: no "
                                                         "answer after 2 attempts\\nread: 0 succeeded, 1 failed in "
                                                         "\\d+\\.\\d s\\n\\z" };
    // The progress line is drawn over and erased before the table; the summary stays.
    QTest::newRow("progress on a terminal") << QStringList() << QStringList { "save", "--serial", "PORT" } << true << 0
                                            << QStringList { "\\A\\r\\x1b\\[Ksave: 1/1\\r\\x1b\\[Kmodule +uid",
                                                             "^save: 1 succeeded, 0 failed in \\d+\\.\\d s\\r$" }
                                            << QStringList { "\\A\\z" };
}

void TestCliSerial::runReports()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, cliArgs);
    QFETCH(bool, terminal);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QStringList, err);

    QVERIFY(sim->startSerial(line->farEnd(), simArgs));
    // The arguments take the name of the line as it is, while the patterns below need it escaped.
    cliArgs.replaceInStrings(QStringLiteral("PORT"), line->nearEnd());
    const CliRun r = terminal ? runCliOnTerminal(cliArgs) : runCli(cliArgs);
    QVERIFY2(r.status == status, r.out + r.err);
    // Returns an empty string when each pattern is found, otherwise the first one missing with the
    // text searched, ready as the failure message. The patterns may match in any order.
    const auto matchAll = [&](const QStringList &patterns, const QByteArray &text) {
        for (QString pattern : patterns) {
            // The loop takes a copy of the pattern because replace changes it in place. Escaping
            // keeps a character of the path that means something in a regular expression from
            // being read that way.
            pattern.replace(QStringLiteral("PORT"), QRegularExpression::escape(line->nearEnd()));
            // The option makes ^ and $ match at each line; \A and \z still mean the very start and
            // end of the text.
            const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
            if (!re.match(QString::fromUtf8(text)).hasMatch())
                return pattern + QStringLiteral(" not in:\n") + QString::fromUtf8(text);
        }
        return QString();
    };
    const QString outMiss = matchAll(out, r.out);
    QVERIFY2(outMiss.isEmpty(), qPrintable(outMiss));
    const QString errMiss = matchAll(err, r.err);
    QVERIFY2(errMiss.isEmpty(), qPrintable(errMiss));
    // A module on a line is never named by the all-modules id it was asked by.
    QVERIFY(!(r.out + r.err).toUpper().contains(VirModbusPort::allDevicesUid.toLatin1()));
}

void TestCliSerial::halfWrittenModuleNamesStoredBlocks()
{
    // The module refuses the last MQTT block: what came before it is stored, nothing after it is sent.
    QVERIFY(sim->startSerial(line->farEnd(), { "--fail-block", "0xA600" }));
    Profile p = ProfileCodec::factoryDefaults();
    // The factory profile brings the serial, CAN and Ethernet blocks, so with MQTT added there is
    // something both before and after the block that fails.
    p.hasMqtt = true;
    p.mqtt.serverAddr = QStringLiteral("broker.example.com");
    p.mqtt.serverPort = 1883;
    p.mqtt.pubIntervalSec = 10;
    const CliRun r = runCli({ "write", profileFile(p), "--serial", line->nearEnd(), "--json" });
    QCOMPARE(r.status, 1);
    const QJsonArray results = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(results.size(), 1);
    // The message must account for each block. MQTT is written in four parts: 0xA300, 0xA400 and
    // 0xA500 are stored and 0xA600 is refused. Ethernet, which comes after it, is not tried, and
    // no save follows.
    QCOMPARE(results.at(0).toObject().value("error").toString(),
             QStringLiteral("mqtt write: the module answered with an exception; stored: uart, can, mqtt 1/4, "
                            "mqtt 2/4, mqtt 3/4; not stored: mqtt 4/4, eth; not saved"));
    QTest::qWait(300);
    QStringList written;
    // Only the first two words of a line are kept, such as write 0xA300, as the contents do not
    // matter here. The refused 0xA600 has no line of its own.
    for (const QString &l : sim->lines())
        written << l.section(QLatin1Char(' '), 0, 1);
    QCOMPARE(written, QStringList({ "write 0x0515", "write 0xA200", "write 0xA300", "write 0xA400", "write 0xA500" }));
}

void TestCliSerial::openFailureNamesCause_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("cause");
    // Each row pairs a way for the open to fail with the words the user reads. The kind is stored
    // as an int and turned back into a Cause in the test.
    QTest::newRow("no such port") << int(UnopenablePort::Absent) << "no such port";
    QTest::newRow("port held by another process") << int(UnopenablePort::Held) << "held by another program";
    QTest::newRow("permission denied") << int(UnopenablePort::Denied)
                                       << "permission denied (add the user to the dialout group)";
    QTest::newRow("a file named as the port") << int(UnopenablePort::File) << "it is a file, not a serial port";
}

void TestCliSerial::openFailureNamesCause()
{
    QFETCH(int, kind);
    QFETCH(QString, cause);
    UnopenablePort port;
    // The port is made from the near end of the pty pair, and from here on its own name is used,
    // which need not be that of the line.
    QVERIFY(port.make(UnopenablePort::Cause(kind), line->nearEnd()));
    const QStringList opener = port.opener(QStringLiteral(CONFDEV_CLI_PATH));
    // This guards first() below, which must not be called on an empty list.
    QVERIFY(!opener.isEmpty());
    // The opener is a command line: its first entry is the program to start and the rest are
    // arguments that must come before those of confdev-cli. The port is passed along so that it
    // can set up the process too.
    const CliRun r = run(opener.first(), opener.mid(1) + QStringList { "read", "--serial", port.name() }, &port);
    // Status 3 is for a port that cannot be opened, apart from the 1 of a failed module and the 2
    // of bad usage or files.
    QVERIFY2(r.status == 3, r.err.constData());
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("confdev-cli: cannot open serial port %1: %2\n").arg(port.name(), cause));
    QVERIFY(r.out.isEmpty());
}

void TestCliSerial::traceListsEveryFrame_data()
{
    QTest::addColumn<bool>("toStderr");
    QTest::newRow("file") << false;
    QTest::newRow("standard error") << true;
}

void TestCliSerial::traceListsEveryFrame()
{
    QFETCH(bool, toStderr);
    QVERIFY(sim->startSerial(line->farEnd()));
    const QString file = dir->filePath(QStringLiteral("trace.txt"));
    // A - in place of a file name sends the trace to standard error.
    const CliRun r = runCli({ "read", "--serial", line->nearEnd(), "--json", "--trace", toStderr ? "-" : file });
    QVERIFY2(r.status == 0, r.err.constData());
    QFile f(file);
    const QByteArray text = toStderr ? r.err : (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    // The JSON on standard output must stay whole, so no frame may be mixed into it wherever the
    // trace goes.
    QVERIFY(!r.out.contains("\tsend\t"));
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // On standard error the summary line goes among the frames (the last are written as the program ends).
    if (toStderr) {
        // The summary is not a frame and would fail the count of fields below, so it is taken out
        // by its text, not by its place.
        const QStringList summary = lines.filter(QRegularExpression(QStringLiteral("^read: 1 succeeded, 0 failed")));
        QCOMPARE(summary.size(), 1);
        lines.removeOne(summary.first());
    }
    QStringList meanings;
    for (const QString &l : lines) {
        const QStringList fields = l.split(QLatin1Char('\t'));
        // A frame is one line of ten fields parted by tabs. Fields 2 to 4 say serial, the port and
        // the address, fields 5 to 8 what the frame means and field 9 its bytes in hexadecimal.
        QCOMPARE(fields.size(), 10);
        QCOMPARE(fields.at(2) + ' ' + fields.at(3) + ' ' + fields.at(4), "serial " + line->nearEnd() + " 1");
        meanings << QStringList(fields.mid(5, 4)).join(' ');
    }
    // One command that switches the module from ASCII to Modbus RTU, then a request and an answer
    // for each of eight blocks: 0xA000 and the seven listed below. That is 1 + 2 * 8 = 17 frames
    // at the least.
    QVERIFY2(meanings.size() >= 17, text.constData());
    QCOMPARE(lines.first().split('\t').at(9),
             QString::fromLatin1(QByteArray("$01CM_QVASCII_TO_MODBUSRTU\r\n").toHex(' ')));
    QCOMPARE(meanings.mid(1, 2), QStringList({ "read 0xA000 35 -", "read 0xA000 35 ok" }));
    // A Modbus RTU request: address 01, function 03 to read registers, start a000, count 0023,
    // which is 35, and two bytes of checksum.
    QCOMPARE(lines.at(1).split('\t').at(9), QStringLiteral("01 03 a0 00 00 23 26 13"));
    for (const char *block :
         { "0x0515 10", "0xA200 4", "0xA100 27", "0xA300 15", "0xA400 120", "0xA500 120", "0xA600 120" })
        QVERIFY2(meanings.contains(QStringLiteral("read %1 ok").arg(QLatin1String(block))), block);
    // The simulator's password and client id share the masked halves.
    QVERIFY(SecretTraces::foundIn(QString::fromUtf8(text), QStringLiteral("password.sim")).isEmpty());

    // A trace that cannot be opened fails the command with 2; it does not run without its trace.
    QCOMPARE(runCli({ "save", "--serial", line->nearEnd(), "--trace", dir->filePath("no-such-dir/t.txt") }).status, 2);
}

void TestCliSerial::traceMasksSecrets()
{
    QVERIFY(sim->startSerial(line->farEnd()));
    const QString password = QStringLiteral("Pw-broker-7f3a9c");
    const QString deviceSecret = QStringLiteral("Sec-cloud-91c2e8d4b6a0");
    Profile p;
    p.hasMqtt = true;
    p.mqtt.serverAddr = QStringLiteral("broker.example.com");
    p.mqtt.password = password;
    // Where the other server type keeps its secret: shown, since the trace saw the type written.
    p.mqtt.clientId = QStringLiteral("client.shown-5e1d");
    const QString broker = dir->filePath(QStringLiteral("broker.txt"));
    QCOMPARE(runCli({ "write", profileFile(p), "--serial", line->nearEnd(), "--trace", broker }).status, 0);
    // The second profile still has the password of the first besides its own device secret, so
    // each secret is searched for in both traces taken together.
    p.mqtt.type = 1;
    p.mqtt.deviceSecret = deviceSecret;
    p.mqtt.deviceName = QStringLiteral("device.shown-5e1d");
    const QString cloud = dir->filePath(QStringLiteral("cloud.txt"));
    QCOMPARE(runCli({ "write", profileFile(p), "--serial", line->nearEnd(), "--trace", cloud }).status, 0);
    // Each write ends with a save, so two of them show that both profiles went through in full.
    QTRY_COMPARE(sim->lines().filter(QStringLiteral("command save")).size(), 2);
    QString traces;
    for (const QString &path : { broker, cloud }) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        traces += QString::fromUtf8(f.readAll());
    }
    // These are blocks of the MQTT settings. Finding them proves that the writes were traced at
    // all; an empty trace would hide the secrets as well.
    QVERIFY(traces.contains(QStringLiteral("\twrite\t0xA400\t120\t")));
    QVERIFY(traces.contains(QStringLiteral("\twrite\t0xA500\t120\t")));
    for (const QString &secret : { password, deviceSecret }) {
        const QString trace = SecretTraces::foundIn(traces, secret);
        QVERIFY2(trace.isEmpty(), qPrintable(QStringLiteral("trace holds ") + trace));
    }
    // The trace has bytes, not text, so the names are looked for as hexadecimal parted by spaces:
    // client begins 63 6c 69. They must be readable, which shows that the masking covers the
    // secrets and not the whole block.
    for (const QString &shown : { QStringLiteral("client.shown-5e1d"), QStringLiteral("device.shown-5e1d") })
        QVERIFY2(traces.contains(QString::fromLatin1(shown.toLatin1().toHex(' '))), qPrintable(shown + " hidden"));
}

void TestCliSerial::lostOutputFails_data()
{
    QTest::addColumn<QStringList>("args");
    // The rows for defaults need no module, so no simulator is started for them and no port is
    // given.
    QTest::addColumn<bool>("onLine");
    QTest::newRow("defaults") << QStringList { "defaults" } << false;
    QTest::newRow("defaults --json") << QStringList { "defaults", "--json" } << false;
    QTest::newRow("defaults -o -") << QStringList { "defaults", "-o", "-" } << false;
    QTest::newRow("read -o -") << QStringList { "read", "-o", "-" } << true;
    QTest::newRow("read") << QStringList { "read" } << true;
    QTest::newRow("save --json") << QStringList { "save", "--json" } << true;
}

// Results that a full disk keeps from stdout are said lost, and the command fails.
void TestCliSerial::lostOutputFails()
{
    QFETCH(QStringList, args);
    QFETCH(bool, onLine);
    if (onLine) {
        QVERIFY(sim->startSerial(line->farEnd()));
        args << "--serial" << line->nearEnd();
    }
    // On Linux each write to /dev/full fails as on a full disk, so the loss can be tested without
    // filling one. Standard error is still caught and carries the message.
    const CliRun r = CliRun::of(QStringLiteral(CONFDEV_CLI_PATH), args,
                                [](QProcess *p) { p->setStandardOutputFile(QStringLiteral("/dev/full")); });
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("confdev-cli: standard output: No space left on device"), r.err.constData());
}

void TestCliSerial::linksNoGui()
{
    QProcess ldd;
    // ldd lists the shared libraries the program loads, also those that its libraries pull in.
    ldd.start(QStringLiteral("ldd"), { QStringLiteral(CONFDEV_CLI_PATH) });
    QVERIFY(ldd.waitForFinished());
    const QByteArray libs = ldd.readAllStandardOutput();
    // The major version is part of the library name, giving libQt6Core with Qt 6, so the test
    // follows the Qt it is built with.
    const QByteArray qt = "libQt" + QByteArray::number(QT_VERSION_MAJOR);
    // Finding Core proves that ldd gave a list. Without this, an empty output would pass the next
    // check.
    QVERIFY(libs.contains(qt + "Core"));
    QVERIFY2(!libs.contains(qt + "Gui") && !libs.contains(qt + "Widgets"), libs.constData());
}

// An adapter pulled while a request is on the line ends the run with the line's error, not a wait.
void TestCliSerial::lineLostEndsTheRun()
{
    // The answer is held back for three seconds, which leaves time to take the line away while the
    // program waits for it.
    QVERIFY(sim->startSerial(line->farEnd(), { "--delay", "3000" }));
    QProcess cli;
    // QProcess is used directly because the test has to act while the program runs; runCli gives
    // control back only with the result.
    cli.start(QStringLiteral(CONFDEV_CLI_PATH), { "read", "--serial", line->nearEnd() });
    // The line may be cut only once the request has reached the simulator. Cut sooner, it could
    // fail the opening of the port instead of the wait for an answer.
    QTRY_VERIFY_WITH_TIMEOUT(sim->diagnostics().contains("request fc 3 addr 0xA000"), 20000);
    line->stop();
    // The exit code means something only after the process has ended, so this wait has to come
    // before the checks below.
    QVERIFY(cli.waitForFinished(30000));
    const QString said = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(cli.exitCode() != 0, qPrintable(said));
    // The message must name the step that was under way and the line error, not the missing answer
    // that a silent module gives.
    QVERIFY2(said.contains(QStringLiteral("device data read: line error")), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestCliSerial)
#include "tst_cliserial.moc"
