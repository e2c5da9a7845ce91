// SPDX-License-Identifier: Apache-2.0
#include "tests/support/confdevdriver.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/mosquittobroker.h"
#include "tests/support/netns.h"
#include "tests/support/ptypair.h"
#include "tests/support/secrettraces.h"
#include "tests/support/testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageAuthenticationCode>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

const int readTimeoutMs = 20000;
const char *const PASSWORD = "pw-of-the-module-5813";
const char *const DEVICE_SECRET = "secret-of-dev5";

} // namespace

// The MQTT broker check from the window, over a serial line (a socat pty pair with confdev-devsim on the far end)
// and a broker of the test's own (Debian's mosquitto on loopback): "测试MQTT连接" on the MQTT page's values
// before they are written, and after the write and the restart "等待设备上线", which sees the module's first
// publication. The step list shows each step with a tick or a cross and the cause, never a secret.
class TestConfDevUiMqtt : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void checksThePageBeforeWriting_data();
    void checksThePageBeforeWriting();
    void waitsForTheRestartedModule();
    void waitsOnceTheModuleAnswersAgain();
    void cloudAsksBeforeLoggingInAsTheDevice();

private:
    void connectAndRead();
    // The MQTT page filled for the test's broker (or the one at server:port); nothing is written.
    void fillPage(int type, const QString &password, int port = 0, const QString &server = "127.0.0.1");
    // Writes the MQTT page, restarts the module, waits for its first publication with "等待设备上线"; rejoins:
    // the wait is offered only once the module answered again.
    void writeRestartAndWait(bool rejoins);
    // The step list: one "step mark detail" line per row.
    QStringList stepRows() const;
    QString panelText() const;

    std::unique_ptr<MosquittoBroker> broker;
    std::unique_ptr<PtyPair> line;
    std::unique_ptr<DevSimProcess> sim;
    std::unique_ptr<ConfDevDriver> ui;
};

void TestConfDevUiMqtt::init()
{
    CONFDEV_REQUIRE(MosquittoBroker::available(), QStringLiteral("mosquitto is not installed"));
    broker = std::make_unique<MosquittoBroker>();
    QVERIFY(broker->addUser("module", PASSWORD, { QStringLiteral("readwrite plant/#") }));
    const QByteArray signature = QMessageAuthenticationCode::hash("clientIdpk5.dev5deviceNamedev5productKeypk5",
                                                                  DEVICE_SECRET, QCryptographicHash::Sha1)
                                     .toHex()
                                     .toUpper();
    QVERIFY(broker->addUser("dev5&pk5", QString::fromLatin1(signature)));
    QVERIFY2(broker->start(), qPrintable(broker->lastError()));
    line = std::make_unique<PtyPair>();
    QVERIFY2(line->start(), "socat pty pair did not start");
    sim = std::make_unique<DevSimProcess>();
    ui = std::make_unique<ConfDevDriver>();
}

void TestConfDevUiMqtt::cleanup()
{
    ui.reset();
    sim.reset();
    line.reset();
    broker.reset();
}

void TestConfDevUiMqtt::connectAndRead()
{
    QVERIFY2(sim->startSerial(line->farEnd()), sim->diagnostics().constData());
    ui->chooseUart(line->nearEnd(), 9600, 1);
    ui->click("btnConnDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5")),
                             readTimeoutMs);
}

void TestConfDevUiMqtt::fillPage(int type, const QString &password, int port, const QString &server)
{
    ui->widget<QCheckBox>("cboEnMqtt")->setChecked(true);
    ui->widget<QComboBox>("cbxMqttSubType")->setCurrentIndex(MQTT_CONF_V1::PUB_PERIODIC);
    ui->widget<QDoubleSpinBox>("dsbMinOrAutoSpaceSendSec")->setValue(1.0);
    ui->typeInto("ltxMqttPubSubject", QStringLiteral("plant/5/data"));
    ui->widget<QComboBox>("cbxMqttType")->setCurrentIndex(type);
    ui->typeInto("ltxMqttServerAddr", server);
    ui->widget<QSpinBox>("sbxMqttServerPort")->setValue(port ? port : broker->port());
    if (type == MQTT_CONF_V1::TYPE_CLOUD) {
        ui->typeInto("ltxMqttAliyunProductKey", QStringLiteral("pk5"));
        ui->typeInto("ltxMqttAliyunDeviceName", QStringLiteral("dev5"));
        ui->typeInto("ltxMqttAliyunDeviceSecret", password);
    } else {
        ui->typeInto("ltxMqttUserName", QStringLiteral("module"));
        ui->typeInto("ltxMqttPassword", password);
        ui->typeInto("ltxMqttClient", QString());
    }
}

QStringList TestConfDevUiMqtt::stepRows() const
{
    QStringList rows;
    const auto *tree = ui->widget<QTreeWidget>("treeMqttCheck");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        rows << item->text(0) + QLatin1Char(' ') + item->text(1) + QLatin1Char(' ') + item->text(3);
    }
    return rows;
}

QString TestConfDevUiMqtt::panelText() const
{
    return ui->widget<QLabel>("labMqttCheckSubject")->text() + QLatin1Char('\n')
        + ui->widget<QLabel>("labMqttCheckOutcome")->text() + QLatin1Char('\n') + stepRows().join(QLatin1Char('\n'));
}

void TestConfDevUiMqtt::checksThePageBeforeWriting_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QStringList>("marks"); // of resolve, TCP, login, subscription, disconnect
    QTest::addColumn<QString>("cause"); // in the row of the step that failed
    QTest::addColumn<bool>("offersDevice"); // the login as the device
    QTest::newRow("good credentials") << PASSWORD << false << QStringList { "✓", "✓", "✓", "✓", "✓" } << "" << false;
    QTest::newRow("wrong password") << "not-the-pw-4711" << false << QStringList { "✓", "✓", "✗", "–", "–" }
                                    << "服务器拒绝登录：未授权（CONNACK 5）" << true;
    QTest::newRow("nothing listens") << PASSWORD << true << QStringList { "✓", "✗", "–", "–", "–" }
                                     << "连接被拒绝：该端口上没有服务" << false;
}

void TestConfDevUiMqtt::checksThePageBeforeWriting()
{
    QFETCH(QString, password);
    QFETCH(bool, closedPort);
    QFETCH(QStringList, marks);
    QFETCH(QString, cause);
    QFETCH(bool, offersDevice);
    connectAndRead();
    fillPage(MQTT_CONF_V1::TYPE_GENERAL_BROKER, password, closedPort ? MosquittoBroker::freePort() : 0);
    ui->click("btnMqttCheck");
    QTRY_VERIFY_WITH_TIMEOUT(!ui->widget<QPushButton>("btnMqttCheckStop")->isEnabled(), readTimeoutMs);
    QVERIFY(ui->widget<QDockWidget>("dockMqttCheck")->isVisible());
    QStringList shown;
    for (const QString &row : stepRows())
        shown << row.section(QLatin1Char(' '), 1, 1);
    QCOMPARE(shown, marks);
    if (!cause.isEmpty())
        QVERIFY2(stepRows().join('\n').contains(cause), qPrintable(stepRows().join('\n')));
    QVERIFY2(ui->widget<QLabel>("labMqttCheckSubject")->text().contains("窗口中尚未写入的值"), qPrintable(panelText()));
    QCOMPARE(ui->widget<QPushButton>("btnMqttCheckAsDevice")->isVisible(), offersDevice);
    // The check reaches the broker from the PC: nothing went to the module.
    QVERIFY2(!sim->diagnostics().contains("request fc 16"), sim->diagnostics().constData());
    QVERIFY(SecretTraces::foundIn(panelText(), password).isEmpty());
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUiMqtt::writeRestartAndWait(bool rejoins)
{
    QVERIFY(!ui->widget<QPushButton>("btnMqttWaitOnline")->isEnabled());
    ui->click("btnWEthMqtt");
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->hintLines().contains(QStringLiteral("写入MQTT配置成功：QV-IOM-100 3a0c…b5,重启设备后新配置生效")),
        readTimeoutMs);
    ui->click("btnResetDev");
    if (rejoins) {
        QTRY_VERIFY_WITH_TIMEOUT(
            ui->hintLines().contains(QStringLiteral("设备3a0c1b2d4e5f60718293a4b5正在重启，重新应答后自动读取其配置")),
            readTimeoutMs);
        QVERIFY(!ui->widget<QPushButton>("btnMqttWaitOnline")->isEnabled());
    }
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnMqttWaitOnline")->isEnabled(), readTimeoutMs);
    QVERIFY(ui->widget<QDockWidget>("dockMqttCheck")->isVisible());
    ui->click("btnMqttWaitOnline");
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QLabel>("labMqttCheckOutcome")->text().startsWith("设备已上线"), readTimeoutMs);
    const QString publication = stepRows().value(4);
    QVERIFY2(publication.startsWith("等待设备发布数据 ✓ "), qPrintable(publication));
    QVERIFY2(publication.contains("plant/5/data") && publication.contains("{\"uid\":\"3a0c1b2d4e5f60718293a4b5\""),
             qPrintable(publication));
    const QStringList clipped = LayoutCheck::clippedTexts(ui->widget<QDockWidget>("dockMqttCheck"));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
    const QString everything = panelText() + ui->hintLines().join('\n') + ui->boxes.boxes().join('\n');
    QVERIFY2(SecretTraces::foundIn(everything, PASSWORD).isEmpty(), qPrintable(everything));
}

// The serial link closes with the restart and the form is blanked: the wait is offered at once, with the block
// the module was written.
void TestConfDevUiMqtt::waitsForTheRestartedModule()
{
    connectAndRead();
    fillPage(MQTT_CONF_V1::TYPE_GENERAL_BROKER, PASSWORD);
    writeRestartAndWait(false);
    QVERIFY(ui->hintLines().contains(QStringLiteral("关闭配置接口")));
    QVERIFY(!ui->widget<QPushButton>("btnMqttCheck")->isEnabled());
    QVERIFY2(sim->diagnostics().contains("published"), sim->diagnostics().constData());
}

// Over Ethernet the wait is offered once the restarted module answered again and was read.
void TestConfDevUiMqtt::waitsOnceTheModuleAnswersAgain()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    NetNs net;
    const QString pc = net.addNamespace("pc");
    const QString mod = net.addNamespace("mod");
    QVERIFY2(net.addLink(pc, "eth0", "10.62.0.1/24", mod, "m0", "10.62.0.2/24"), qPrintable(net.lastError()));
    QVERIFY2(net.enter(pc), qPrintable(net.lastError()));
    // The broker on the PC's side of the segment, where the module reaches it.
    MosquittoBroker segmentBroker;
    QVERIFY(segmentBroker.addUser("module", PASSWORD, { QStringLiteral("readwrite plant/#") }));
    segmentBroker.setAddress(QHostAddress(QStringLiteral("10.62.0.1")));
    QVERIFY2(segmentBroker.start(), qPrintable(segmentBroker.lastError()));
    QProcess *module =
        net.start(mod, QStringLiteral(CONFDEV_DEVSIM_PATH), { "--udp", "--restart-ms", "1000", "--quiet" });
    QVERIFY(DevSimProcess::waitUntilReady(module));
    ui->chooseEth();
    ui->click("btnConnDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnWEthMqtt")->isEnabled(), readTimeoutMs);
    fillPage(MQTT_CONF_V1::TYPE_GENERAL_BROKER, PASSWORD, segmentBroker.port(), QStringLiteral("10.62.0.1"));
    writeRestartAndWait(true);
    QVERIFY(ui->widget<QGroupBox>("grbMqtt")->isEnabled());
    ui->click("btnConnDev");
}

void TestConfDevUiMqtt::cloudAsksBeforeLoggingInAsTheDevice()
{
    connectAndRead();
    fillPage(MQTT_CONF_V1::TYPE_CLOUD, DEVICE_SECRET);
    const QString asked = ModalBoxCloser::entry(
        "测试MQTT连接",
        "阿里云只接受设备本身的登录。以设备身份连接时，检查期间服务器会断开设备QV-IOM-100 3a0c…b5的连接，"
        "检查结束后设备自行重新连接。\n\n不以设备身份连接时，只检查到TCP连接为止。");
    // Not as the device: the check goes as far as TCP and sends nothing of MQTT.
    ui->boxes.answerNext(QMessageBox::No);
    ui->click("btnMqttCheck");
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QLabel>("labMqttCheckOutcome")->text().startsWith("服务器可以连通"),
                             readTimeoutMs);
    QCOMPARE(ui->boxes.boxes(), QStringList { asked });
    QVERIFY2(stepRows().value(2).startsWith("登录MQTT服务器 – "), qPrintable(stepRows().join('\n')));
    QVERIFY(!broker->log().contains("New client connected"));

    ui->boxes.answerNext(QMessageBox::Yes);
    ui->click("btnMqttCheck");
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QLabel>("labMqttCheckOutcome")->text().startsWith("全部步骤通过"),
                             readTimeoutMs);
    QVERIFY2(stepRows().value(2).startsWith("登录MQTT服务器 ✓ 客户端ID：pk5.dev5|securemode=3,signmethod=hmacsha1|"),
             qPrintable(stepRows().join('\n')));
    QVERIFY(ui->widget<QLabel>("labMqttCheckSubject")->text().contains("以设备身份连接"));
    QVERIFY(SecretTraces::foundIn(panelText(), DEVICE_SECRET).isEmpty());
}

QTEST_MAIN(TestConfDevUiMqtt)
#include "tst_confdevuimqtt.moc"
