// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilecodec.h"
#include "tests/support/clirun.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/mosquittobroker.h"
#include "tests/support/ptypair.h"
#include "tests/support/secrettraces.h"
#include "tests/support/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the real command-line program against a simulated module and a real broker, joined by a
// pseudo-terminal line, once for each data row. Each row gets a broker, line, simulator and home
// directory of its own, and the broker must be up before the profile is built, because its port
// goes into it. The test then runs write, restart and mqtt-check in that order and keeps the
// output of each run. Last, it searches the collected output, logs, traces and simulator messages
// for the row's password.
const char *const UID = "00112233445566778899aabb";

} // namespace

// The road after commissioning: confdev-cli writes a module's MQTT block over its serial line and restarts it;
// the simulated module then logs in to the broker of that block (Debian's mosquitto on loopback, the test's own)
// and publishes, and confdev-cli mqtt-check, reading the block from the module, sees its first publication.
class TestMqttSim : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void publishesAfterWriteAndRestart_data();
    void publishesAfterWriteAndRestart();

private:
    CliRun cli(const QStringList &args);

    // The four objects belong to the test: init() creates them anew for a row and cleanup()
    // deletes them, so nothing carries over to the next row.
    MosquittoBroker *broker = nullptr;
    PtyPair *line = nullptr;
    DevSimProcess *sim = nullptr;
    QTemporaryDir *home = nullptr;
};

// QtTest calls this before each data row. The broker comes first and the simulator takes the far
// end of a line that has already started.
void TestMqttSim::init()
{
    CONFDEV_REQUIRE(MosquittoBroker::available(), QStringLiteral("mosquitto is not installed"));
    broker = new MosquittoBroker;
    // The password has to match the one in the rows that expect a login; the refused row differs
    // from it on purpose. The rule on plant/# covers both plant/7/data and plant/7/cmd.
    QVERIFY(broker->addUser("module", "pw-of-the-module-31", { QStringLiteral("readwrite plant/#") }));
    // The login of the cloud row: HMAC-SHA1 over client id, device name and product key, each name
    // followed by its value, keyed with the device secret. The 20-byte digest becomes 40 uppercase
    // hex digits. The broker gets this result as the password, so the module is let in only if it
    // computes the same text from pk9, dev9 and the secret.
    const QByteArray signature = QMessageAuthenticationCode::hash("clientIdpk9.dev9deviceNamedev9productKeypk9",
                                                                  "secret-of-dev9", QCryptographicHash::Sha1)
                                     .toHex()
                                     .toUpper();
    QVERIFY(broker->addUser("dev9&pk9", QString::fromLatin1(signature)));
    QVERIFY2(broker->start(), qPrintable(broker->lastError()));
    line = new PtyPair;
    QVERIFY(line->start());
    sim = new DevSimProcess;
    QVERIFY(sim->startSerial(line->farEnd(), { "--mcu-id", UID }));
    home = new QTemporaryDir;
    // The last part of the test reads this directory. The file named 1 is created empty, and the
    // pattern QDebug* leaves it out of that reading.
    QVERIFY(QDir().mkpath(home->filePath("log/Quillmere")));
    QFile marker(home->filePath("log/Quillmere/1"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
}

// The simulator goes first, as it uses both the line and the broker.
void TestMqttSim::cleanup()
{
    delete sim;
    sim = nullptr;
    delete line;
    line = nullptr;
    delete broker;
    broker = nullptr;
    delete home;
    home = nullptr;
}

// Runs confdev-cli with the environment of the test, except that HOME points into the temporary
// directory. The log the test searches is then from these runs alone, and the user's own files
// stay out of it.
CliRun TestMqttSim::cli(const QStringList &args)
{
    return CliRun::of(QStringLiteral(CONFDEV_CLI_PATH), args, [this](QProcess *p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home->path());
        p->setProcessEnvironment(env);
    });
}

void TestMqttSim::publishesAfterWriteAndRestart_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("pubMode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("simSays"); // on the simulator's stderr, after the restart
    QTest::addColumn<QString>("failedStep"); // of mqtt-check --wait-publish, or empty
    QTest::newRow("periodically") << 0 << int(MQTT_CONF_V1::PUB_PERIODIC) << "pw-of-the-module-31"
                                  << "subscribed to plant/7/cmd"
                                  << "";
    // The last check of the test looks for the read request on the simulator's side in this row
    // only.
    QTest::newRow("when asked: the read request") << 0 << int(MQTT_CONF_V1::PUB_WHEN_ASKED) << "pw-of-the-module-31"
                                                  << "subscribed to plant/7/cmd"
                                                  << "";
    QTest::newRow("on change") << 0 << int(MQTT_CONF_V1::PUB_ON_CHANGE) << "pw-of-the-module-31"
                               << "subscribed to plant/7/cmd"
                               << "";
    // Writing and restarting still succeed here, since neither needs the broker's consent; only
    // the login fails, and mqtt-check must name connect as the step.
    QTest::newRow("refused by the broker") << 0 << int(MQTT_CONF_V1::PUB_PERIODIC) << "not-the-pw-31"
                                           << "refused the login: not authorised"
                                           << "connect";
    // The check goes as far as TCP on the cloud platform; the module logs in with its signed login.
    QTest::newRow("cloud platform") << 1 << int(MQTT_CONF_V1::PUB_PERIODIC) << "secret-of-dev9"
                                    << "connected to 127.0.0.1:%1 as pk9.dev9|securemode=3,signmethod=hmacsha1|"
                                    << "";
}

void TestMqttSim::publishesAfterWriteAndRestart()
{
    QFETCH(int, type);
    QFETCH(int, pubMode);
    QFETCH(QString, password);
    QFETCH(QString, simSays);
    QFETCH(QString, failedStep);

    Profile p;
    p.hasMqtt = true;
    MQTT_CONF_V1 &m = p.mqtt;
    m.enable = true;
    m.type = type;
    m.pubMode = pubMode;
    m.pubIntervalSec = 1.0f;
    m.pubTopic = QStringLiteral("plant/7/data");
    m.subTopic = QStringLiteral("plant/7/cmd");
    m.serverAddr = QStringLiteral("127.0.0.1");
    // The port is known only once init() has started the broker, so the profile is built here and
    // not in the data rows.
    m.serverPort = broker->port();
    // The same column fills either the device secret or the plain password, so the search at the
    // end looks for whichever secret was written to the module.
    if (type == MQTT_CONF_V1::TYPE_CLOUD) {
        m.productKey = QStringLiteral("pk9");
        m.deviceName = QStringLiteral("dev9");
        m.deviceSecret = password;
    } else {
        m.userName = QStringLiteral("module");
        m.password = password;
    }
    const QString file = home->filePath("mqtt.json");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(ProfileCodec::toJson(p, true)) > 0);
    // Closing flushes the buffered text; the program started next would otherwise find a file that
    // is short or empty.
    f.close();

    const QStringList traces = { home->filePath("write.trace"), home->filePath("check.trace") };
    const QStringList port = { "--serial", line->nearEnd() };
    QList<CliRun> runs;
    runs << cli(QStringList { "write", file, "--trace", traces[0] } + port);
    QVERIFY2(runs.last().status == 0, runs.last().err.constData());
    runs << cli(QStringList { "restart" } + port);
    QVERIFY2(runs.last().status == 0, runs.last().err.constData());
    simSays.replace(QStringLiteral("%1"), QString::number(broker->port()));
    // The module logs in some time after the restart command has returned, so its message is
    // polled for up to 15 seconds, and the check starts only after it has appeared.
    QTRY_VERIFY2_WITH_TIMEOUT(sim->diagnostics().contains(simSays.toUtf8()), sim->diagnostics().constData(), 15000);

    runs << cli(QStringList { "mqtt-check", "--wait-publish", "--json", "--trace", traces[1] } + port);
    // A reference into the list: adding another run while it is in use could leave it dangling.
    const CliRun &check = runs.last();
    QVERIFY2(check.status == (failedStep.isEmpty() ? 0 : 1), check.err.constData());
    // Output that is not a JSON array ends as an empty object here, and the comparison of the uid
    // then fails.
    const QJsonObject result = QJsonDocument::fromJson(check.out).array().first().toObject();
    QCOMPARE(result.value("uid").toString(), QString::fromLatin1(UID));
    QString failed;
    // Keeps the first failed step only, so later steps that fail as a result do not hide the
    // cause. With no failure the name stays empty, which is what the successful rows expect.
    for (const QJsonValue &step : result.value("steps").toArray()) {
        if (step.toObject().value("result").toString() == QLatin1String("failed") && failed.isEmpty())
            failed = step.toObject().value("step").toString();
    }
    QCOMPARE(failed, failedStep);
    if (failedStep.isEmpty() && type != MQTT_CONF_V1::TYPE_CLOUD) {
        const QJsonObject publication = result.value("publication").toObject();
        QCOMPARE(publication.value("topic").toString(), QStringLiteral("plant/7/data"));
        QVERIFY2(publication.value("preview").toString().contains(QStringLiteral("\"uid\":\"%1\"").arg(UID)),
                 check.out.constData());
        if (pubMode == MQTT_CONF_V1::PUB_WHEN_ASKED)
            QTRY_VERIFY2(sim->diagnostics().contains("read request on plant/7/cmd"), sim->diagnostics().constData());
    }

    // No secret in anything the runs wrote: output, messages, the trace of the frames and the log.
    QStringList written;
    for (const CliRun &r : qAsConst(runs))
        written << QString::fromUtf8(r.out) << QString::fromUtf8(r.err);
    QDir logs(home->filePath("log/Quillmere"));
    // Log names come back relative to the directory, while the trace paths are absolute; the
    // leading slash tells them apart.
    for (const QString &name : logs.entryList({ "QDebug*" }, QDir::Files) + traces) {
        QFile out(name.startsWith('/') ? name : logs.filePath(name));
        QVERIFY(out.open(QIODevice::ReadOnly));
        written << QString::fromUtf8(out.readAll());
        // The frames that carry the secret are there, masked.
        if (traces.contains(name))
            QVERIFY2(written.last().contains("0xA400"), qPrintable(written.last()));
    }
    for (const QString &text : qAsConst(written))
        QVERIFY2(SecretTraces::foundIn(text, password).isEmpty(), qPrintable(text));
    QVERIFY2(SecretTraces::foundIn(QString::fromUtf8(sim->diagnostics()), password).isEmpty(),
             sim->diagnostics().constData());
}

QTEST_GUILESS_MAIN(TestMqttSim)
#include "tst_mqttsim.moc"
