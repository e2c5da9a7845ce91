// SPDX-License-Identifier: Apache-2.0
#include "prj/mqtt/mqttidentity.h"
#include "prj/profile/profilecodec.h"
#include "tests/support/clirun.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/mosquittobroker.h"
#include "tests/support/ptypair.h"
#include "tests/support/secrettraces.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lies under site/#, the pattern in the access rules of all three broker users, so those rules
// alone decide who may publish or read here.
const char *const TOPIC = "site/7/data";

// The first step that failed of the one module of an mqtt-check --json, as {"step", "cause"}.
QJsonObject failedStep(const QByteArray &json)
{
    // Steps are searched in the order reported, so the earliest failure wins. Output that is not
    // JSON yields an empty array and falls through to the empty object.
    for (const QJsonValue &step : QJsonDocument::fromJson(json).array().first().toObject().value("steps").toArray()) {
        if (step.toObject().value("result").toString() == QLatin1String("failed"))
            return step.toObject();
    }
    // An empty object reads as an empty step and cause, which is just what the passing row
    // expects.
    return {};
}

} // namespace

// confdev-cli mqtt-check against a broker of the test's own (Debian's mosquitto on loopback, with its password
// file and ACL), so that every cause is one a real broker gives; the module it waits for is the simulator,
// publishing on the broker as a module does.
class TestMqttCheck : public QObject
{
    Q_OBJECT

private slots:
    // Broker, serial line and simulator are built once and shared by all tests, since starting
    // them for each row would be slow.
    void initTestCase();
    void cleanupTestCase();
    void cloudLoginIsSignedAsDocumented_data();
    void cloudLoginIsSignedAsDocumented();
    void namesTheStepThatFails_data();
    void namesTheStepThatFails();
    void cloudLoginPassesWhereTheBrokerHoldsTheSignature();

private:
    // Writes a profile holding only these MQTT settings into dir and returns its path, or an empty
    // string if the file cannot be opened or written.
    QString profileFile(const MQTT_CONF_V1 &mqtt, const QString &name);

    MosquittoBroker *broker = nullptr;
    PtyPair *line = nullptr;
    DevSimProcess *module = nullptr;
    // Holds every profile file, including the one the simulator was started with, so it is deleted
    // last.
    QTemporaryDir *dir = nullptr;
    // Accepts TCP connections and never says a word, standing in for a host that does not speak
    // MQTT.
    QTcpServer silent;
    // A port that was free when asked for and on which this test starts no listener, so connecting
    // to it is refused.
    quint16 closedPort = 0;
};

void TestMqttCheck::initTestCase()
{
    CONFDEV_REQUIRE(MosquittoBroker::available(), QStringLiteral("mosquitto is not installed"));
    dir = new QTemporaryDir;
    // The users are added before the start, so that the broker comes up with its password file and
    // access rules complete.
    broker = new MosquittoBroker;
    // The module publishes; "reader" may read its topic, "blind" may log in and publish but not read.
    QVERIFY(broker->addUser("module", "module-pw-4711", { QStringLiteral("readwrite site/#") }));
    QVERIFY(broker->addUser("reader", "reader-pw-0815", { QStringLiteral("readwrite site/#") }));
    QVERIFY(broker->addUser("blind", "blind-pw-1234", { QStringLiteral("write site/#") }));
    QVERIFY2(broker->start(), qPrintable(broker->lastError()));
    // Without a port argument the system picks a free one; the data rows read it back with
    // serverPort().
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    closedPort = MosquittoBroker::freePort();

    // The simulator's own settings: it logs in as "module" and publishes every half second, so a
    // check that listens for a few seconds has several chances to hear it.
    MQTT_CONF_V1 publishing;
    publishing.enable = true;
    publishing.pubMode = MQTT_CONF_V1::PUB_PERIODIC;
    publishing.pubIntervalSec = 0.5f;
    publishing.pubTopic = QString::fromLatin1(TOPIC);
    publishing.serverAddr = QStringLiteral("127.0.0.1");
    publishing.serverPort = broker->port();
    publishing.userName = QStringLiteral("module");
    publishing.password = QStringLiteral("module-pw-4711");
    line = new PtyPair;
    QVERIFY(line->start());
    module = new DevSimProcess;
    // The pty pair has to be running first, because the simulator opens its far end as serial
    // port.
    QVERIFY(module->startSerial(line->farEnd(), { "--mqtt-profile", profileFile(publishing, "module.json") }));
    // The tests wait for a publication, so they start only once the simulator reports one.
    // Otherwise the passing row could fail merely because the module was still starting.
    QTRY_VERIFY_WITH_TIMEOUT(module->diagnostics().contains("published"), 10000);
}

void TestMqttCheck::cleanupTestCase()
{
    // The simulator goes first, since it uses both the serial line and the broker. Pointers still
    // null after an early stop are harmless to delete.
    delete module;
    delete line;
    delete broker;
    delete dir;
}

QString TestMqttCheck::profileFile(const MQTT_CONF_V1 &mqtt, const QString &name)
{
    Profile p;
    // The flag goes with the settings: it marks the MQTT part of the profile as present.
    p.hasMqtt = true;
    p.mqtt = mqtt;
    const QString path = dir->filePath(name);
    QFile f(path);
    // The file is closed when f goes out of scope, so its content is flushed before a caller
    // passes the path to another process.
    if (!f.open(QIODevice::WriteOnly) || f.write(ProfileCodec::toJson(p, true)) < 0)
        return {};
    return path;
}

void TestMqttCheck::cloudLoginIsSignedAsDocumented_data()
{
    QTest::addColumn<QStringList>("input"); // product key, device name, device secret, client id, timestamp
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    // The platform's example of a direct TCP login; it prints the signature up to its last four digits, the rest
    // is openssl's (echo -n clientId12345deviceNamedeviceproductKeypktimestamp789 | openssl dgst -sha1 -hmac
    // secret).
    QTest::newRow("platform example") << QStringList { "pk", "device", "secret", "12345", "789" }
                                      << "12345|securemode=3,signmethod=hmacsha1,timestamp=789|"
                                      << "device&pk"
                                      << "FAFD82A3D602B37FB0FA8B7892F24A477F851A14";
    QTest::newRow("device triple with a serial number as client id")
        << QStringList { "a14Xib5kdYd", "light1983432", "oLyaKqVxtRvjH284LdhqVgVUx1UPy6zq", "SN1928339",
                         "1539421321846" }
        << "SN1928339|securemode=3,signmethod=hmacsha1,timestamp=1539421321846|"
        << "light1983432&a14Xib5kdYd"
        << "B2488041F64F425016B467EE1C94959EBD592AD1";
    // Without a timestamp, the field disappears both from the client id and from the signed text,
    // instead of staying there empty. The expected signature is computed with Qt's HMAC over
    // exactly that shorter text.
    QTest::newRow("no timestamp") << QStringList { "pk", "device", "secret", "12345", "" }
                                  << "12345|securemode=3,signmethod=hmacsha1|"
                                  << "device&pk"
                                  << QString::fromLatin1(
                                         QMessageAuthenticationCode::hash("clientId12345deviceNamedeviceproductKeypk",
                                                                          "secret", QCryptographicHash::Sha1)
                                             .toHex()
                                             .toUpper());
}

void TestMqttCheck::cloudLoginIsSignedAsDocumented()
{
    QFETCH(QStringList, input);
    QFETCH(QString, clientId);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    // The order is that of the input column: product key, device name, device secret, client id,
    // timestamp. No broker takes part; the result depends on these five strings alone.
    const MqttClient::Identity login = MqttIdentity::cloud(input[0], input[1], input[2], input[3], input[4]);
    QCOMPARE(login.clientId, clientId);
    QCOMPARE(login.userName, userName);
    QCOMPARE(login.password, password);
}

// Qt Test calls this after initTestCase, so closedPort and the port of silent already have their
// values when the rows are built.
void TestMqttCheck::namesTheStepThatFails_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port"); // 0: the broker's
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("step"); // the step that fails, or empty
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("says"); // on stderr

    const QString local = QStringLiteral("127.0.0.1");
    // An empty step means that every step passes, the exit status is 0 and the module's
    // publication is received.
    QTest::newRow("good credentials: the module's publication comes") << local << 0 << "reader"
                                                                      << "reader-pw-0815"
                                                                      << ""
                                                                      << ""
                                                                      << "mqtt-check: 1 of 1 publishing in";
    // Here the message must put the refusal into words; the next row has the same step and cause
    // but looks for the option named as a hint.
    QTest::newRow("wrong password") << local << 0 << "reader"
                                    << "wrong-pw-9999"
                                    << "connect"
                                    << "not-authorised"
                                    << "connect: the broker refused the login: not authorised";
    QTest::newRow("unknown user") << local << 0 << "nobody"
                                  << "nobody-pw-5555"
                                  << "connect"
                                  << "not-authorised"
                                  << "--connect-as-device";
    // Mosquitto 2.0 grants the subscription and delivers nothing.
    QTest::newRow("ACL: may log in, may not read") << local << 0 << "blind"
                                                   << "blind-pw-1234"
                                                   << "publication"
                                                   << "no-publication"
                                                   << "no publication on site/7/data";
    // Nothing listens there, so loopback refuses at once and the failure belongs to the TCP step,
    // before any MQTT is spoken.
    QTest::newRow("closed port") << local << int(closedPort) << "reader"
                                 << "reader-pw-0815"
                                 << "tcp"
                                 << "connection-refused"
                                 << "tcp: connection refused";
    // The top-level domain .invalid is reserved and never resolves, so the row needs no network
    // and does not depend on somebody's DNS entries.
    QTest::newRow("name that does not resolve") << "broker.confdev.invalid" << 0 << "reader"
                                                << "reader-pw-0815"
                                                << "resolve"
                                                << "name-not-found"
                                                << "resolve: the name does not resolve";
    // TCP succeeds here, so the failure has to be put down to the connect step and told apart from
    // a refused login.
    QTest::newRow("TCP accepted, CONNECT never answered") << local << int(silent.serverPort()) << "reader"
                                                          << "reader-pw-0815"
                                                          << "connect"
                                                          << "no-answer"
                                                          << "no answer to CONNECT";
}

void TestMqttCheck::namesTheStepThatFails()
{
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, step);
    QFETCH(QString, cause);
    QFETCH(QString, says);

    MQTT_CONF_V1 form;
    form.pubMode = MQTT_CONF_V1::PUB_PERIODIC;
    form.pubIntervalSec = 0.5f;
    form.pubTopic = QString::fromLatin1(TOPIC);
    form.serverAddr = server;
    // The rows give 0 for the broker, whose port is only known at run time.
    form.serverPort = quint16(port ? port : broker->port());
    form.userName = user;
    form.password = password;
    form.clientId = QStringLiteral("module-7");
    const QString file = profileFile(form, "form.json");

    // A home directory of its own for each row, so the log read back below comes from this one run
    // and not from the user's or an earlier row.
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.filePath("log/Quillmere")));
    // An empty file beside the log. Its name does not match QDebug*, so it is not counted among
    // the log files further down.
    QFile marker(home.filePath("log/Quillmere/1"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    const CliRun r =
        CliRun::of(QStringLiteral(CONFDEV_CLI_PATH),
                   { "mqtt-check", "--profile", file, "--wait-publish", "3", "--json" }, [&home](QProcess *p) {
                       // Starts from the inherited environment and replaces only HOME, so that the
                       // program still finds everything else it needs.
                       QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                       env.insert("HOME", home.path());
                       p->setProcessEnvironment(env);
                   });
    // Any failed step makes the exit status 1. The message on a mismatch is stderr, which says
    // what the tool ran into.
    QVERIFY2(r.status == (step.isEmpty() ? 0 : 1), r.err.constData());
    QVERIFY2(r.err.contains(says.toUtf8()), r.err.constData());
    const QJsonObject failed = failedStep(r.out);
    QCOMPARE(failed.value("step").toString(), step);
    QCOMPARE(failed.value("cause").toString(), cause);
    const QJsonObject result = QJsonDocument::fromJson(r.out).array().first().toObject();
    if (step.isEmpty()) {
        // The check logs in under the profile's client id with "-check" added. An MQTT broker
        // drops an existing session when the same id connects again, so using the id unchanged
        // would throw the module off.
        QCOMPARE(result.value("clientId").toString(), QStringLiteral("module-7-check"));
        // The preview has to hold part of the payload, which shows that a message was really
        // received and not just the subscription granted.
        QVERIFY2(result.value("publication").toObject().value("preview").toString().contains("\"uid\""),
                 r.out.constData());
    }

    // The password stays out of everything written: output, messages and the log.
    QDir logs(home.filePath("log/Quillmere"));
    const QStringList logFiles = logs.entryList({ "QDebug*" }, QDir::Files);
    QCOMPARE(logFiles.size(), 1);
    QFile log(logs.filePath(logFiles.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // Makes sure that the check did write to this log; an empty one would pass the search for the
    // password without proving anything.
    QVERIFY2(logged.contains("MqttCheck"), logged.constData());
    // Searches for the password of the row, so a wrong one that was refused must stay out of the
    // output just as a good one does.
    for (const QByteArray &written : { r.out, r.err, logged })
        QVERIFY2(SecretTraces::foundIn(QString::fromUtf8(written), password).isEmpty(), written.constData());
}

// A broker whose password file holds the login the platform's rules sign: the device's login passes, and
// without it the check stops after TCP and sends nothing of MQTT.
void TestMqttCheck::cloudLoginPassesWhereTheBrokerHoldsTheSignature()
{
    const QByteArray secret = "s3cr3t-device-key";
    // Signed here by the documented rule, not by the code under test.
    const QByteArray signature = QMessageAuthenticationCode::hash("clientIdpk1.dev1deviceNamedev1productKeypk1", secret,
                                                                  QCryptographicHash::Sha1)
                                     .toHex()
                                     .toUpper();
    // A broker apart from the shared one, so that its log holds the connections of this test alone
    // and they can be counted.
    MosquittoBroker cloud;
    // The user name is device name, "&", product key, and the password is the signature itself.
    // The broker knows nothing of the signing rule; it lets the device in only if the tool arrives
    // at the same digits.
    QVERIFY(cloud.addUser("dev1&pk1", QString::fromLatin1(signature)));
    QVERIFY2(cloud.start(), qPrintable(cloud.lastError()));

    // No client id is set here, yet the text signed above contains pk1.dev1: the default is the
    // product key, a dot and the device name. Neither has a timestamp.
    MQTT_CONF_V1 device;
    device.type = MQTT_CONF_V1::TYPE_CLOUD;
    device.serverAddr = QStringLiteral("localhost");
    device.serverPort = cloud.port();
    device.productKey = QStringLiteral("pk1");
    device.deviceName = QStringLiteral("dev1");
    device.deviceSecret = QString::fromLatin1(secret);
    const QString file = profileFile(device, "cloud.json");

    const CliRun tcpOnly = CliRun::of(QStringLiteral(CONFDEV_CLI_PATH), { "mqtt-check", "--profile", file, "--json" });
    // Stopping before the login is no failure: the status stays 0, although the third step gives a
    // cause.
    QVERIFY2(tcpOnly.status == 0, tcpOnly.err.constData());
    const QJsonArray steps = QJsonDocument::fromJson(tcpOnly.out).array().first().toObject().value("steps").toArray();
    // Steps are counted from 0, so index 1 is the TCP connection and index 2 the MQTT login that
    // was held back.
    QCOMPARE(steps.at(1).toObject().value("result").toString(), QStringLiteral("ok"));
    QCOMPARE(steps.at(2).toObject().value("cause").toString(), QStringLiteral("needs-device-login"));

    // Without --json this time, because the notice about the module is looked for in the text on
    // stderr.
    const CliRun asDevice =
        CliRun::of(QStringLiteral(CONFDEV_CLI_PATH), { "mqtt-check", "--profile", file, "--connect-as-device" });
    QVERIFY2(asDevice.status == 0, asDevice.err.constData());
    // This login uses the device's own client id, with no "-check" added, so the broker would drop
    // the real module; the user has to be told.
    QVERIFY2(asDevice.err.contains("disconnects the module"), asDevice.err.constData());
    // The broker is a separate process and may write its log a little after the tool has ended,
    // hence the retry. The client id ends without a timestamp field.
    QTRY_VERIFY2(cloud.log().contains("as pk1.dev1|securemode=3,signmethod=hmacsha1|"), cloud.log().constData());
    // One login: the first check sent no CONNECT.
    QCOMPARE(cloud.log().count("New client connected"), 1);
    // Covers both streams of both runs, as the run that does not log in reads the secret from the
    // profile too.
    for (const QByteArray &written : { tcpOnly.out, tcpOnly.err, asDevice.out, asDevice.err }) {
        QVERIFY2(SecretTraces::foundIn(QString::fromUtf8(written), QString::fromLatin1(secret)).isEmpty(),
                 written.constData());
        // The signature serves as MQTT password, so it must stay out of the output as much as the
        // secret it is made from.
        QVERIFY2(!written.contains(signature), written.constData());
    }
}

// Supplies the main function with an event loop and no display; the moc output is included below
// because the Q_OBJECT class is defined here and not in a header.
QTEST_GUILESS_MAIN(TestMqttCheck)
#include "tst_mqttcheck.moc"
