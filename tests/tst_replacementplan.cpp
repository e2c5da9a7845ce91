// SPDX-License-Identifier: Apache-2.0
#include "prj/journal/journal.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/sitefile.h"
#include "prj/replace/replacementplan.h"
#include "tests/support/testprofiles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// SITE spells this id in capitals, so looking up OLD_UID there also checks that ids are matched
// without regard to case.
const QString OLD_UID = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
const QString NEW_UID = QStringLiteral("77aa1b2d4e5f60718293c0de");

// A new module as it leaves the factory, read.
Profile factoryModule()
{
    // The left-hand values in the expected change lines come from this profile: 9600 baud, device
    // address 1, 192.168.1.30.
    return TestProfiles::readModule(NEW_UID, 0x001234560002ull, QString());
}

// The failed module as it was set up on the site: its own address, serial line and client id.
Profile siteModule()
{
    Profile p = TestProfiles::readModule(OLD_UID, 0x001234560001ull, QStringLiteral("s1te-Secret"));
    ProfileCodec::ipFromText(QStringLiteral("192.168.1.51"), &p.eth.ip);
    // Set from the address just parsed, so the configured address and curIp agree instead of curIp
    // keeping what readModule() gave it.
    p.eth.curIp = p.eth.ip;
    p.uart.devAddr = 7;
    p.uart.baud = 19200;
    p.mqtt.pubMode = 1;
    p.mqtt.pubIntervalSec = 20;
    p.mqtt.pubTopic = QStringLiteral("plant/io");
    p.mqtt.subTopic = QStringLiteral("plant/set");
    p.mqtt.clientId = QStringLiteral("line4-b");
    return p;
}

const char SITE[] = R"({
    "format": "confdev-site",
    "version": 1,
    "defaults": {
        "mqtt": { "enable": true, "pubMode": 1, "pubIntervalSec": 20, "pubTopic": "plant/io", "subTopic": "plant/set",
                  "type": 0, "serverAddr": "broker.example.com", "serverPort": 1883, "userName": "plant",
                  "password": null, "clientId": "", "productKey": "", "deviceName": "", "deviceSecret": null },
        "eth": { "dhcpEn": false, "protoA": true, "protoB": true, "ip": "192.168.1.30",
                 "mask": "255.255.255.0", "gateway": "192.168.1.1", "dns1": "192.168.1.1", "dns2": "114.114.114.114" }
    },
    "modules": {
        "3A0C1B2D4E5F60718293A4B5":   { "eth": { "ip": "192.168.1.51" }, "mqtt": { "clientId": "line4-b" },
            "uart": { "protocol": 1, "baud": 19200, "stopBits": 1, "parity": 0, "devAddr": 7,
                      "asciiAutoSend": 0, "asciiAutoSendMs": 500 } },
        "3a0c1b2d4e5f60718293a4b6": { "eth": { "ip": "192.168.1.52" }, "mqtt": { "clientId": "line4-c" } }
    }
}
)";

} // namespace

// A failed module's configuration onto its replacement, from each place it may be known, the refusals, and
// the site file renamed in place.
class TestReplacementPlan : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a test slot once for each row its namesake ending in _data adds, so the two
    // names must stay in step.
    void newModuleTakesOldConfiguration_data();
    void newModuleTakesOldConfiguration();
    void refusals_data();
    void refusals();
    void sourceNamesAnotherModule();
    void siteFileRenamedInPlace();
    void siteFileRenameRefused_data();
    void siteFileRenameRefused();
};

void TestReplacementPlan::newModuleTakesOldConfiguration_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("notes");
    // siteModule() is built with a secret, yet the journal row expects this note as well: what the
    // journal gives back lacks the password. In the site file it is null. The backup carries it,
    // so that row expects no note.
    const QString unknownPassword = "mqtt.password of " + OLD_UID + " is not known: " + NEW_UID + " keeps its own";
    QTest::newRow("journal") << "journal" << QStringList { unknownPassword };
    QTest::newRow("backup file with its secrets") << "backup" << QStringList();
    QTest::newRow("site file") << "site" << QStringList { unknownPassword };
}

void TestReplacementPlan::newModuleTakesOldConfiguration()
{
    QFETCH(QString, source);
    QFETCH(QStringList, notes);
    ReplacementPlan::Input input;
    input.oldUid = OLD_UID;
    input.newUid = NEW_UID;
    input.newRead = factoryModule();
    QString error;
    if (source == QLatin1String("journal")) {
        // Declared ahead of the journal and so destroyed after it: the folder is not removed while
        // the journal object still exists.
        QTemporaryDir dir;
        Journal journal;
        QVERIFY2(journal.open(dir.filePath("journal.sqlite"), &error), qPrintable(error));
        JournalRecord read;
        // One successful read is all this new journal holds, so the configuration lastKnown()
        // returns can come from nowhere else.
        read.kind = JournalKind::Read;
        read.uid = OLD_UID;
        read.after = siteModule();
        read.ok = true;
        QVERIFY2(journal.record(read, nullptr, &error), qPrintable(error));
        QVERIFY2(journal.lastKnown(OLD_UID, &input.oldConfig, &error), qPrintable(error));
    } else if (source == QLatin1String("backup")) {
        // The true argument writes the secrets into the JSON; without them this row could not
        // expect a password change.
        QVERIFY2(
            ReplacementPlan::fromBackup(ProfileCodec::toJson(siteModule(), true), OLD_UID, &input.oldConfig, &error),
            qPrintable(error));
    } else {
        QVERIFY2(ReplacementPlan::fromSite(SITE, OLD_UID, &input.oldConfig, &error), qPrintable(error));
    }

    const ReplacementPlan plan = ReplacementPlan::make(input);
    QVERIFY2(plan.ok(), qPrintable(plan.refusals.join('\n')));
    QCOMPARE(plan.notes, notes);
    // The identity stays the new module's: nothing of the device block is written.
    QVERIFY(!plan.profile.hasDevice);
    QVERIFY(plan.profile.hasUart && plan.profile.hasEth && plan.profile.hasMqtt);
    // The journal and the backup start from a whole module, whereas SITE has no can block to pass
    // on.
    QCOMPARE(plan.profile.hasCan, source != QLatin1String("site"));
    // The comparison is sensitive to order: uart, then eth, then mqtt. The password line falls
    // between subTopic and clientId, so the list is built in three steps.
    QStringList expected { "uart.baud: 9600 -> 19200",
                           "uart.devAddr: 1 -> 7",
                           "eth.ip: 192.168.1.30 -> 192.168.1.51",
                           "mqtt.pubMode: 0 -> 1",
                           "mqtt.pubIntervalSec: 60 -> 20",
                           "mqtt.pubTopic: \"QV\" -> \"plant/io\"",
                           "mqtt.subTopic: \"QV\" -> \"plant/set\"" };
    // Both sides are masked, so the line tells that the password changes without showing either
    // value.
    if (source == QLatin1String("backup"))
        expected << "mqtt.password: ******** -> ********";
    expected << "mqtt.clientId: \"line4-a\" -> \"line4-b\"";
    QCOMPARE(TestProfiles::changeLines(plan.changes), expected);
    // The counterpart of the note: where the password is unknown, the profile tells the new module
    // to keep its own.
    QCOMPARE(plan.profile.keepPassword, source != QLatin1String("backup"));
}

void TestReplacementPlan::refusals_data()
{
    QTest::addColumn<QString>("newIp");
    QTest::addColumn<bool>("oldAnswers");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("newUid");
    QTest::addColumn<bool>("oldKnown");
    QTest::addColumn<QStringList>("refusals");
    // This refusal gives way to force, as the next two rows show with the same address: refused
    // without it, an empty list with it.
    const QString notFactory = NEW_UID + " is not at its factory settings: eth.ip is 192.168.1.77, not 192.168.1.30";
    QTest::newRow("new module set up already")
        << "192.168.1.77" << false << false << NEW_UID << true << QStringList { notFactory };
    QTest::newRow("new module set up already, forced")
        << "192.168.1.77" << false << true << NEW_UID << true << QStringList();
    QTest::newRow("old module answers") << "192.168.1.30" << true << false << NEW_UID << true
                                        << QStringList { OLD_UID
                                                         + " still answers: a module is replaced once it has failed" };
    // Force does not lift this one: the refusal is the same as in the row before.
    QTest::newRow("old module answers, forced")
        << "192.168.1.30" << true << true << NEW_UID << true
        << QStringList { OLD_UID + " still answers: a module is replaced once it has failed" };
    // The new id is given in capitals and still counts as the same module, and the messages print
    // it in lower case. Two refusals are expected together, so the plan does not stop at the
    // first. Three settings that differ from the factory's share one message.
    QTest::newRow("itself") << "192.168.1.30" << false << false << OLD_UID.toUpper() << true
                            << QStringList { OLD_UID + " cannot replace itself",
                                             OLD_UID
                                                 + " is not at its factory settings: uart.baud is 19200, not 9600, "
                                                   "uart.devAddr is 7, not 1, eth.ip is 192.168.1.51, not "
                                                   "192.168.1.30" };
    QTest::newRow("nothing known of the old module") << "192.168.1.30" << false << false << NEW_UID << false
                                                     << QStringList { "no configuration of " + OLD_UID + " is known" };
}

void TestReplacementPlan::refusals()
{
    QFETCH(QString, newIp);
    QFETCH(bool, oldAnswers);
    QFETCH(bool, force);
    QFETCH(QString, newUid);
    QFETCH(bool, oldKnown);
    QFETCH(QStringList, refusals);
    ReplacementPlan::Input input;
    input.oldUid = OLD_UID;
    // Otherwise oldConfig stays a default-constructed Profile, which make() has to take as nothing
    // known.
    if (oldKnown)
        input.oldConfig = siteModule();
    input.newUid = newUid;
    // The read has to belong to the id under test: in the "itself" row the new module is the old
    // one, already set up for the site.
    input.newRead = newUid == NEW_UID ? factoryModule() : siteModule();
    if (newUid == NEW_UID)
        ProfileCodec::ipFromText(newIp, &input.newRead.eth.ip);
    input.oldAnswers = oldAnswers;
    input.force = force;
    const ReplacementPlan plan = ReplacementPlan::make(input);
    // The whole list is compared, so an extra refusal or another order fails the row too.
    QCOMPARE(plan.refusals, refusals);
    QCOMPARE(plan.ok(), refusals.isEmpty());
}

void TestReplacementPlan::sourceNamesAnotherModule()
{
    Profile config;
    QString error;
    const QByteArray other = ProfileCodec::toJson(TestProfiles::readModule(NEW_UID, 1, QString()), false);
    QVERIFY(!ReplacementPlan::fromBackup(other, OLD_UID, &config, &error));
    QCOMPARE(error, "holds the configuration of " + NEW_UID + ", not of " + OLD_UID);
    // The defaults alone are not enough: SITE has no entry for NEW_UID, so nothing is taken from
    // it.
    QVERIFY(!ReplacementPlan::fromSite(SITE, NEW_UID, &config, &error));
    QCOMPARE(error, "names no module " + NEW_UID);
    // The id is passed in capitals and the file name comes out in lower case, so one module has
    // one backup file however its id is typed.
    QCOMPARE(ReplacementPlan::backupFile("/srv/backup", OLD_UID.toUpper()), "/srv/backup/" + OLD_UID + ".json");
}

// Only the id changes, byte for byte: the layout, the order and the case of everything else stay.
void TestReplacementPlan::siteFileRenamedInPlace()
{
    QByteArray renamed;
    QString error;
    QVERIFY2(SiteFile::renameModule(SITE, OLD_UID, NEW_UID, &renamed, &error), qPrintable(error));
    QByteArray expected(SITE);
    // The search is case-sensitive and includes the quotes, so it hits just the first module's
    // key. The new key is in lower case, and the spaces after the colon remain.
    expected.replace("\"3A0C1B2D4E5F60718293A4B5\"", '"' + NEW_UID.toLatin1() + '"');
    QCOMPARE(renamed, expected);
    Site before;
    Site after;
    QStringList errors;
    QVERIFY(SiteFile::fromJson(SITE, &before, &errors));
    QVERIFY(SiteFile::fromJson(renamed, &after, &errors));
    // Equal bytes do not prove that the entry is found under its new id, so the merged profiles,
    // secrets included, are compared as well.
    QCOMPARE(ProfileCodec::toJson(SiteFile::profileFor(after, NEW_UID), true),
             ProfileCodec::toJson(SiteFile::profileFor(before, OLD_UID), true));
}

void TestReplacementPlan::siteFileRenameRefused_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("old id not named") << NEW_UID << "3a0c1b2d4e5f60718293a4b7" << QByteArray(SITE)
                                      << "names no module " + NEW_UID;
    // Going ahead would leave two entries with one id, so the rename is refused.
    QTest::newRow("new id named already")
        << OLD_UID << "3a0c1b2d4e5f60718293a4b6" << QByteArray(SITE) << "names 3a0c1b2d4e5f60718293a4b6 already";
    QTest::newRow("new id malformed") << OLD_UID << "3a0c" << QByteArray(SITE)
                                      << "3a0c is not a module id (24 hexadecimal digits)";
    // Both ids are acceptable here; the version alone causes the refusal, with the site file
    // reader's own message.
    QTest::newRow("no site file") << OLD_UID << NEW_UID << QByteArray("{\"format\": \"confdev-site\", \"version\": 2}")
                                  << "version: 2 is not supported (this program reads version 1)";
}

void TestReplacementPlan::siteFileRenameRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    // Filled beforehand to show that a refused rename leaves the caller's output as it was,
    // neither emptied nor half written.
    QByteArray renamed("untouched");
    QString why;
    QVERIFY(!SiteFile::renameModule(text, from, to, &renamed, &why));
    QCOMPARE(why, error);
    QCOMPARE(renamed, QByteArray("untouched"));
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestReplacementPlan)
#include "tst_replacementplan.moc"
