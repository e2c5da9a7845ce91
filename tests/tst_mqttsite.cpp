// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilecodec.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/mosquittobroker.h"
#include "tests/support/netns.h"
#include "tests/support/secrettraces.h"
#include "tests/support/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The broker's address: on the PC namespace's loopback, reached by both segments through the PC.
const char *const BROKER = "10.9.0.1";
// Three modules that may read what they publish, and one that may publish but not read: its check logs in and
// subscribes, and sees nothing.
const char *const FIRST = "0000000000000000000000a0";
// Ends in b0, clear of the ids a0 to a2 that the three modules counted from FIRST have.
const char *const SILENT = "0000000000000000000000b0";
// Belongs to the login "module", shared by three modules; the next one belongs to "blind", used by
// the silent module alone.
const char *const GOOD_PW = "pw-of-the-site-2718";
const char *const BLIND_PW = "pw-of-the-blind-3141";

} // namespace

// confdev-cli mqtt-check over a site: simulated modules on two segments publish to a real broker (Debian's
// mosquitto, the test's own, in the PC's namespace), checked with --all and with a site file. Modules that share
// the broker and the login share one connection, and the summary names the module that stays silent.
class TestMqttSite : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void summaryNamesTheSilentModule_data();
    void summaryNamesTheSilentModule();

private:
    QJsonObject mqttBlock(const QString &user, const QString &password) const;
    QString writeJson(const QString &name, const QJsonObject &object);
    QProcess *startModules(const QString &ns, const QStringList &args);

    NetNs *net = nullptr;
    // Name of the namespace that stands for the PC, filled in by addPcSegment(); the broker and
    // confdev-cli both run in it.
    QString pc;
    MosquittoBroker *broker = nullptr;
    QList<QProcess *> sims;
    QTemporaryDir *dir = nullptr;
};

// Builds the site before each data row: first the network, then the broker, then the profiles,
// which need the broker's port, and the modules last.
void TestMqttSite::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    CONFDEV_REQUIRE(MosquittoBroker::available(), QStringLiteral("mosquitto is not installed"));
    dir = new QTemporaryDir;
    net = new NetNs;
    QString mod;
    QVERIFY2(net->addPcSegment(&pc, &mod), qPrintable(net->lastError()));
    const QString quiet = net->addNamespace("quiet");
    QVERIFY2(!quiet.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth1", "10.2.0.1/24", quiet, "q0", "10.2.0.2/24"), qPrintable(net->lastError()));
    QVERIFY(net->exec(pc, { "ip", "addr", "add", QStringLiteral("%1/32").arg(BROKER), "dev", "lo" }));
    QVERIFY(net->exec(mod, { "ip", "route", "add", QStringLiteral("%1/32").arg(BROKER), "via", "10.1.0.1" }));
    QVERIFY(net->exec(quiet, { "ip", "route", "add", QStringLiteral("%1/32").arg(BROKER), "via", "10.2.0.1" }));

    broker = new MosquittoBroker;
    QVERIFY(broker->addUser("module", GOOD_PW, { QStringLiteral("readwrite plant/#") }));
    // Write without read: the broker takes what this login publishes but delivers nothing back to
    // it, which makes the module silent to a check that uses the same login.
    QVERIFY(broker->addUser("blind", BLIND_PW, { QStringLiteral("write plant/#") }));
    broker->setAddress(QHostAddress(QString::fromLatin1(BROKER)));
    QVERIFY(net->enter(pc));
    // The result is kept until leave() has run. A QVERIFY2 right at the start would return on
    // failure with the test still inside the PC's namespace.
    const bool started = broker->start();
    net->leave();
    QVERIFY2(started, qPrintable(broker->lastError()));

    const QString good = writeJson("good.json", { { "mqtt", mqttBlock("module", GOOD_PW) } });
    const QString blind = writeJson("blind.json", { { "mqtt", mqttBlock("blind", BLIND_PW) } });
    sims << startModules(mod, { "--modules", "3", "--mcu-id", FIRST, "--mqtt-profile", good });
    sims << startModules(quiet, { "--mcu-id", SILENT, "--mqtt-profile", blind });
    // startModules() gives null for a simulator that did not become ready.
    QVERIFY(!sims.contains(nullptr));
    // Three modules from the first process and one from the second make four logins. Waiting for
    // them keeps the check from starting before the modules have reached the broker.
    QTRY_COMPARE_WITH_TIMEOUT(broker->log().count("New client connected"), 4, 15000);
}

void TestMqttSite::cleanup()
{
    // Only the pointers are dropped; the processes were started through net, and nothing here
    // deletes them one by one.
    sims.clear();
    delete net;
    net = nullptr;
    delete broker;
    broker = nullptr;
    delete dir;
    dir = nullptr;
}

// Fills a whole profile and takes only its "mqtt" object from the codec, so the module files and
// the site file share the codec's field names. The broker must have started, since its port is
// read here.
QJsonObject TestMqttSite::mqttBlock(const QString &user, const QString &password) const
{
    Profile p;
    p.hasMqtt = true;
    MQTT_CONF_V1 &m = p.mqtt;
    m.enable = true;
    m.pubMode = MQTT_CONF_V1::PUB_PERIODIC;
    m.pubIntervalSec = 1.0f;
    m.pubTopic = QStringLiteral("plant/data");
    m.subTopic = QStringLiteral("plant/cmd");
    m.serverAddr = QString::fromLatin1(BROKER);
    m.serverPort = broker->port();
    m.userName = user;
    m.password = password;
    return ProfileCodec::toJsonObject(p, true).value("mqtt").toObject();
}

// Returns the path, or an empty string if the file can't be opened or written. The file closes as
// the function returns, so a program started afterwards reads the complete text.
QString TestMqttSite::writeJson(const QString &name, const QJsonObject &object)
{
    const QString path = dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(object).toJson()) < 0)
        return {};
    return path;
}

// Blocks until the simulator reports ready, and returns null if it doesn't.
QProcess *TestMqttSite::startModules(const QString &ns, const QStringList &args)
{
    QProcess *sim = net->start(ns, QStringLiteral(CONFDEV_DEVSIM_PATH), QStringList { "--udp", "--quiet" } + args);
    return DevSimProcess::waitUntilReady(sim) ? sim : nullptr;
}

void TestMqttSite::summaryNamesTheSilentModule_data()
{
    QTest::addColumn<bool>("bySite");
    QTest::newRow("every module a search finds") << false;
    QTest::newRow("the modules of a site file") << true;
}

void TestMqttSite::summaryNamesTheSilentModule()
{
    QFETCH(bool, bySite);
    QStringList modules;
    // Replaces the last of the 24 digits by the index, giving the ids that end in a0, a1 and a2.
    for (int k = 0; k < 3; ++k)
        modules << QString::fromLatin1(FIRST).left(23) + QString::number(k);
    QStringList args = { "mqtt-check", "--all", "--wait-publish", "--json" };
    if (bySite) {
        // The three modules get empty objects and rely on the defaults; the fourth names just the
        // user and password that differ, leaving the address, port and topics to the defaults.
        QJsonObject named;
        for (const QString &uid : qAsConst(modules))
            named.insert(uid, QJsonObject());
        named.insert(SILENT,
                     QJsonObject { { "mqtt", QJsonObject { { "userName", "blind" }, { "password", BLIND_PW } } } });
        const QString site = writeJson("site.json",
                                       { { "format", "confdev-site" },
                                         { "version", 1 },
                                         { "defaults", QJsonObject { { "mqtt", mqttBlock("module", GOOD_PW) } } },
                                         { "modules", named } });
        args = QStringList { "mqtt-check", site, "--wait-publish", "--json" };
    }
    QProcess *cli = net->start(pc, QStringLiteral(CONFDEV_CLI_PATH), args);
    // Twice the 30 seconds QProcess would wait by default, as the check also waits for a module
    // that will never be seen publishing.
    QVERIFY(cli->waitForFinished(60000));
    const QByteArray out = cli->readAllStandardOutput();
    const QByteArray err = cli->readAllStandardError();
    // One silent module is enough for exit code 1, although the other three pass.
    QVERIFY2(cli->exitCode() == 1, err.constData());

    // The summary is the last line on stderr. Without trimming, the final newline would make the
    // last piece of the split empty.
    const QByteArray summary = err.trimmed().split('\n').last();
    // The text between the count and the list of silent modules varies with the run, so only the
    // start and the end are compared. The end also proves that no other module follows the silent
    // one.
    QVERIFY2(summary.startsWith("mqtt-check: 3 of 4 publishing in "), err.constData());
    QVERIFY2(summary.endsWith(QByteArray("; silent: ") + SILENT), err.constData());
    // Maps each uid to the result of its publication step. Comparing whole maps also catches a
    // module that is missing or one that should not be there: exactly three "ok" and one "failed"
    // are accepted.
    QHash<QString, QString> publications;
    for (const QJsonValue &v : QJsonDocument::fromJson(out).array()) {
        const QJsonObject r = v.toObject();
        for (const QJsonValue &step : r.value("steps").toArray()) {
            if (step.toObject().value("step") == QLatin1String("publication"))
                publications.insert(r.value("uid").toString(), step.toObject().value("result").toString());
        }
    }
    QHash<QString, QString> expected = { { SILENT, "failed" } };
    for (const QString &uid : qAsConst(modules))
        expected.insert(uid, "ok");
    QCOMPARE(publications, expected);
    // One connection for the three modules of one login, one for the fourth.
    QTRY_COMPARE(broker->log().count("-check (p2"), 2);

    for (QProcess *sim : qAsConst(sims))
        QVERIFY2(SecretTraces::foundIn(QString::fromUtf8(sim->readAllStandardError()), GOOD_PW).isEmpty(), "devsim");
    // Two streams times two passwords, so four searches for each row.
    for (const QByteArray &written : { out, err })
        for (const char *secret : { GOOD_PW, BLIND_PW })
            QVERIFY2(SecretTraces::foundIn(QString::fromUtf8(written), secret).isEmpty(), written.constData());
}

QTEST_GUILESS_MAIN(TestMqttSite)
#include "tst_mqttsite.moc"
