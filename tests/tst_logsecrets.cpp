// SPDX-License-Identifier: Apache-2.0
#include "confdevlog.h"
#include "tests/support/confdevdriver.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/ptypair.h"
#include "tests/support/secrettraces.h"
#include "ui/secretfield.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int readTimeoutMs = 20000;
const QString mqttRead = QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5");
const QString mqttWritten = QStringLiteral("写入MQTT配置成功：QV-IOM-100 3a0c…b5,重启设备后新配置生效");
// Set in the child run: the temporary home whose log directory holds the marker.
const char homeVariable[] = "CONFDEV_TEST_LOG_HOME";
// The handler initLog chose; Qt Test puts its own in place while it runs the test functions.
QtMessageHandler chosenHandler = nullptr;

} // namespace

// The diagnostic log in file mode, marker in place, while the window reads and writes a module's
// MQTT credentials over a serial line (a socat pty pair with confdev-devsim on the far end): the
// secrets travel to the module and back into the form, never into the log file.
class TestLogSecrets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void logFileFollowsHome();
    void secretStaysOutOfLogFile_data();
    void secretStaysOutOfLogFile();

private:
    QtMessageHandler testHandler = nullptr;
};

void TestLogSecrets::initTestCase()
{
    QVERIFY2(chosenHandler == logMessageHandler, "the marker did not switch the log to file mode");
    testHandler = qInstallMessageHandler(chosenHandler);
}

void TestLogSecrets::cleanupTestCase()
{
    qInstallMessageHandler(testHandler);
}

void TestLogSecrets::logFileFollowsHome()
{
    const QString home = qEnvironmentVariable(homeVariable);
    QCOMPARE(QDir::homePath(), home);
    QVERIFY2(logFilePath.startsWith(home + QStringLiteral("/log/Quillmere/QDebug")), qPrintable(logFilePath));
    CDLOG_INFO("tst_logsecrets") << "file mode check";
    QFile file(logFilePath);
    QVERIFY2(file.open(QIODevice::ReadOnly), "file mode writes no log file");
    QVERIFY(file.readAll().contains("file mode check"));
}

void TestLogSecrets::secretStaysOutOfLogFile_data()
{
    SecretTraces::addFormRows();
}

void TestLogSecrets::secretStaysOutOfLogFile()
{
    QFETCH(QString, serverType);
    QFETCH(QString, secretField);
    QFETCH(QString, secret);
    const QByteArray field = secretField.toLatin1();

    PtyPair line;
    QVERIFY2(line.start(), "socat pty pair did not start");
    DevSimProcess sim;
    QVERIFY2(sim.startSerial(line.farEnd()), sim.diagnostics().constData());
    auto ui = std::make_unique<ConfDevDriver>();
    ui->chooseUart(line.nearEnd(), 9600, 1);
    ui->click("btnConnDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(mqttRead), readTimeoutMs);

    // Write the secret to the module, then read every block back into the form.
    ui->widget<QComboBox>("cbxMqttType")->setCurrentText(serverType);
    ui->typeInto(field.constData(), secret);
    ui->click("btnWEthMqtt");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(mqttWritten), readTimeoutMs);
    const QString words = SecretTraces::of(secret).at(2);
    QTRY_VERIFY2_WITH_TIMEOUT(sim.lines().join(QLatin1Char('\n')).contains(words), "the module never got the secret",
                              readTimeoutMs);
    ui->widget<QLineEdit>(field.constData())->clear();
    // The cleared field is a change the read would throw away: the window asks first, and it is discarded.
    ui->boxes.answerNext(QMessageBox::Discard);
    ui->click("btntReadConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().count(mqttRead), 2, readTimeoutMs);
    QCOMPARE(SecretField::secret(ui->widget<QLineEdit>(field.constData())), secret);
    QCOMPARE(ui->boxes.boxes().size(), 1);
    QVERIFY(ui->boxes.boxes().first().startsWith(QStringLiteral("未写入的修改 | ")));
    ui.reset();

    QFile file(logFilePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    // The log did follow the whole road, so the absence below means something.
    QVERIFY(log.contains(QStringLiteral("writeMqttConf")));
    QVERIFY(log.contains(QStringLiteral("readMqttConf")));
    QVERIFY(log.contains(QStringLiteral("ui deal MbFunction::R_MQTT_CONF_V1")));
    const QString trace = SecretTraces::foundIn(log, secret);
    QVERIFY2(trace.isEmpty(), qPrintable(QStringLiteral("log holds ") + trace));
}

// The log file's place is fixed from the home directory before main runs, so the test runs itself
// again with a temporary home in which the marker file exists; the real home is never touched.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty(homeVariable)) {
        QCoreApplication app(argc, argv);
        QTemporaryDir home;
        if (!home.isValid() || !QDir().mkpath(home.path() + QStringLiteral("/log/Quillmere")))
            return 1;
        QFile marker(home.path() + QStringLiteral("/log/Quillmere/1"));
        if (!marker.open(QIODevice::WriteOnly))
            return 1;
        marker.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QString::fromLatin1(homeVariable), home.path());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
            return 1;
        return child.exitCode();
    }
    initLog();
    chosenHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(chosenHandler);
    QApplication app(argc, argv);
    TestLogSecrets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logsecrets.moc"
