// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilediff.h"
#include "prj/profile/sitefile.h"
#include "prj/profile/sitestate.h"

#include <QJsonDocument>
#include <QtTest>

Q_DECLARE_METATYPE(SiteState::State)

namespace {

const char *const UID_A = "3a0c1b2d4e5f60718293a4b5";
const char *const UID_C = "3a0c1b2d4e5f60718293a4b7";

// The site the tests read with partial blocks: a gateway and an MQTT client id for every module, whose password
// the file leaves null (the module keeps it); module A its own address.
Site partialSite()
{
    const QByteArray text = R"({"format": "confdev-site", "version": 1,
        "defaults": {"eth": {"gateway": "10.0.0.1"}, "mqtt": {"clientId": "site", "password": null}},
        "modules": {"3a0c1b2d4e5f60718293a4b5": {"eth": {"ip": "10.0.0.50"}}}})";
    Site site;
    QStringList errors;
    if (!SiteFile::fromJson(text, &site, &errors, ProfileCodec::Blocks::Partial))
        qWarning() << errors;
    return site;
}

// The factory's blocks with the given fields over them, as a site file's entry holds them.
QJsonObject factoryWith(const QJsonObject &fields)
{
    QJsonObject blocks = ProfileCodec::blocksObject(SiteState::factoryBlocks(), true);
    blocks.remove("uart");
    blocks.remove("can");
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        QJsonObject block = blocks.value(it.key()).toObject();
        const QJsonObject given = it.value().toObject();
        for (auto f = given.begin(); f != given.end(); ++f)
            block.insert(f.key(), f.value());
        blocks.insert(it.key(), block);
    }
    return blocks;
}

// A module as read: every block, the secrets its own.
Profile moduleHolding()
{
    Profile p = SiteState::factoryBlocks();
    p.mqtt.serverAddr = QStringLiteral("broker.example.com");
    p.mqtt.userName = QStringLiteral("plant");
    p.mqtt.password = QStringLiteral("held-pass");
    p.mqtt.clientId = QStringLiteral("old");
    ProfileCodec::ipFromText(QStringLiteral("10.0.0.9"), &p.eth.ip);
    return p;
}

} // namespace

// What a site file means to its modules under each state: the fields it leaves out kept, or the factory's.
class TestSiteState : public QObject
{
    Q_OBJECT

private slots:
    void wantedByState_data();
    void wantedByState();
    void keptFieldsTakeTheModulesValues();
    void secretsOverTheFile();
    void gatheredSiteReadsBack();
};

void TestSiteState::wantedByState_data()
{
    QTest::addColumn<SiteState::State>("state");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QJsonObject>("blocks"); // what the module is to get, secrets shown
    const QJsonObject mqtt { { "clientId", "site" }, { "password", QJsonValue::Null } };
    QTest::newRow("merged: the fields given")
        << SiteState::State::Merged << UID_A
        << QJsonObject { { "eth", QJsonObject { { "gateway", "10.0.0.1" }, { "ip", "10.0.0.50" } } },
                         { "mqtt", mqtt } };
    QTest::newRow("merged: a module not named, the defaults' fields")
        << SiteState::State::Merged << UID_C
        << QJsonObject { { "eth", QJsonObject { { "gateway", "10.0.0.1" } } }, { "mqtt", mqtt } };
    // The password the file leaves null stays the module's; the device secret it leaves out is the factory's.
    const QJsonObject whole =
        factoryWith({ { "eth", QJsonObject { { "gateway", "10.0.0.1" }, { "ip", "10.0.0.50" } } }, { "mqtt", mqtt } });
    QTest::newRow("replaced: each block given whole") << SiteState::State::Replaced << UID_A << whole;
    QTest::newRow("overridden: the same for a named module") << SiteState::State::Overridden << UID_A << whole;
    QTest::newRow("overridden: a module not named, the defaults whole")
        << SiteState::State::Overridden << UID_C
        << factoryWith({ { "eth", QJsonObject { { "gateway", "10.0.0.1" } } }, { "mqtt", mqtt } });
}

void TestSiteState::wantedByState()
{
    QFETCH(SiteState::State, state);
    QFETCH(QString, uid);
    QFETCH(QJsonObject, blocks);
    const Profile wanted = SiteFile::profileFor(SiteState::wanted(partialSite(), state), uid);
    QCOMPARE(ProfileCodec::blocksObject(wanted, true), blocks);
    // A state is named on the command line and in a playbook by its name.
    SiteState::State named = SiteState::State::Parsed;
    QVERIFY(SiteState::fromName(SiteState::name(state), &named));
    QCOMPARE(named, state);
}

void TestSiteState::keptFieldsTakeTheModulesValues()
{
    const Profile wanted = SiteFile::profileFor(partialSite(), UID_A);
    QVERIFY(wanted.kept.contains("eth.mask") && wanted.kept.contains("mqtt.userName"));
    QVERIFY(wanted.keepPassword && !wanted.kept.contains("mqtt.password"));
    Profile module = moduleHolding();
    module.hasUart = false;
    module.hasCan = false;
    Profile filled;
    QStringList errors;
    QVERIFY2(SiteState::keptFrom(wanted, module, &filled, &errors), qPrintable(errors.join('\n')));
    QVERIFY(filled.kept.isEmpty());
    QCOMPARE(ProfileDiff::lines(ProfileDiff::compare(filled, module), false),
             QStringList({ "eth.ip: 10.0.0.9 -> 10.0.0.50", "eth.gateway: 192.168.1.1 -> 10.0.0.1",
                           "mqtt.clientId: \"old\" -> \"site\"" }));
    // A value the module holds that a file could not give is named, so that the file gives that field.
    Profile odd = module;
    odd.mqtt.userName = QStringLiteral("caf\u00e9");
    QVERIFY(!SiteState::keptFrom(wanted, odd, &filled, &errors));
    QCOMPARE(errors, QStringList({ "mqtt.userName: may hold only printable ASCII characters" }));
}

void TestSiteState::secretsOverTheFile()
{
    Site site = partialSite();
    Profile noMqtt;
    noMqtt.hasEth = true;
    site.modules.insert(UID_C, noMqtt);
    QStringList errors;
    QVERIFY(SiteState::setSecrets(&site, "vault-pass", QString(), &errors));
    for (const Profile &p : { site.defaults, site.modules.value(UID_A) }) {
        QCOMPARE(p.mqtt.password, QStringLiteral("vault-pass"));
        QVERIFY(!p.keepPassword && p.keepDeviceSecret == false && p.kept.contains("mqtt.deviceSecret"));
    }
    QVERIFY(!site.modules.value(UID_C).hasMqtt);
    // A secret the module could not keep is refused, never repeated.
    QVERIFY(!SiteState::setSecrets(&site, QString(121, 'x'), "new\nline", &errors));
    QCOMPARE(errors,
             QStringList({ "mqtt.password: is longer than 120 characters",
                           "mqtt.deviceSecret: may hold only printable ASCII characters" }));
    QCOMPARE(site.defaults.mqtt.password, QStringLiteral("vault-pass"));
}

void TestSiteState::gatheredSiteReadsBack()
{
    const Profile module = moduleHolding();
    const QJsonObject gathered = SiteState::siteJson({ { UID_A, module } }, false);
    const QByteArray text = QJsonDocument(gathered).toJson();
    QVERIFY(!text.contains("held-pass"));
    Site site;
    QStringList errors;
    QVERIFY2(SiteFile::fromJson(text, &site, &errors), qPrintable(errors.join('\n')));
    QCOMPARE(site.modules.keys(), QStringList({ UID_A }));
    const Profile read = site.modules.value(UID_A);
    QVERIFY(read.keepPassword);
    QVERIFY(ProfileDiff::compare(read, module).isEmpty());
    QVERIFY(SiteState::siteJson({ { UID_A, module } }, true)
                .value("modules")
                .toObject()
                .value(UID_A)
                .toObject()
                .value("mqtt")
                .toObject()
                .value("password")
            == QJsonValue("held-pass"));
}

QTEST_GUILESS_MAIN(TestSiteState)
#include "tst_sitestate.moc"
