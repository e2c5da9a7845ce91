// SPDX-License-Identifier: Apache-2.0
#include "tests/support/confdevdriver.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/ptypair.h"
#include "tests/support/testenv.h"
#include "tests/support/testwidgets.h"
#include "tests/support/unopenableport.h"
#include "ui/secretfield.h"
#include "ui/uilanguage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The main window over a serial line: a socat pty pair with confdev-devsim on the far end.
class TestConfDevUiSerial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void serialRoadToWrittenConfig();
    void serialRoadInEnglish();
    void noInterfaceBitsNoFollowUpReads();
    void silentLineEndsInChecklist();
    void openFailureNamesCause_data();
    void openFailureNamesCause();
    void windowPaintsDuringConnect();
    void disconnectLeavesNothingOfModule();
    void moduleWithoutMqttShowsNoneOfAnother();
    void defaultsNameWhatChangedAndSkipAbsentBlock();
    void restartAsksFirst();
    void restartDisconnects();
    void malformedAddressSendsNothing_data();
    void malformedAddressSendsNothing();
    void dhcpSendsHiddenFieldsUnchecked();
    void mqttWriteKeptAcrossRebuild();
    void moduleWithoutMqttIsComplete();
    void failedSerialBlockMarkedUnread();
    void fullModuleAtLineRate_data();
    void fullModuleAtLineRate();
    void disconnectWithRequestInFlightShowsNoBox();
    void reconnectShowsOnlyTheNewModule();
    void failedBlockIsNotStored_data();
    void failedBlockIsNotStored();
    void echoWithoutStoringIsReported();
    void adapterGoneClosesLink_data();
    void adapterGoneClosesLink();
    void laptopScreenWithTraffic_data();
    void laptopScreenWithTraffic();
    void hiddenChangesNamed();

private:
    // Starts the simulator with args, picks the near end in the dialog and connects.
    void connectToSim(const QStringList &simArgs = {});
    // Connects to a module with every block and waits until all of them are shown.
    void connectAndRead();
    QStringList simWrites(const QString &prefix);
    void clickRow(int row);
    // Runs this test function's row as an unprivileged user, for whom file modes hold.
    void runUnprivileged(UnopenablePort *port, const QString &testAndRow);
    // Every widget of the form in view and every text of the window whole.
    void verifyWindowFits();

    std::unique_ptr<PtyPair> line;
    std::unique_ptr<DevSimProcess> sim;
    std::unique_ptr<ConfDevDriver> ui;
};

namespace {
const int readTimeoutMs = 20000;
// A whole module at 600 bit/s takes about 19 s on the wire.
const int slowReadTimeoutMs = 60000;
const QString uartWritten = QStringLiteral("写入串口配置成功：QV-IOM-100 3a0c…b5,重启设备后新配置生效");
const QString canWritten = QStringLiteral("写入CAN口配置成功：QV-IOM-100 3a0c…b5,重启设备后新配置生效");
// The question names the module on the line: model, id and address.
const QString restartAsked = ModalBoxCloser::entry("重启设备",
                                                   "确定要重启设备QV-IOM-100吗？\n\nID：3a0c1b2d4e5f60718293a4b5\n"
                                                   "地址：1\n\n重启时连接会断开，已写入的新配置在重启后生效。");
}

void TestConfDevUiSerial::initTestCase()
{
    QApplication::setFont(LayoutCheck::desktopFont());
}

void TestConfDevUiSerial::init()
{
    line = std::make_unique<PtyPair>();
    QVERIFY2(line->start(), "socat pty pair did not start");
    sim = std::make_unique<DevSimProcess>();
    ui = std::make_unique<ConfDevDriver>();
}

void TestConfDevUiSerial::cleanup()
{
    ui.reset();
    UiLanguage::install(QStringLiteral("zh"));
    sim.reset();
    line.reset();
}

void TestConfDevUiSerial::connectToSim(const QStringList &simArgs)
{
    QVERIFY2(sim->startSerial(line->farEnd(), simArgs), sim->diagnostics().constData());
    ui->chooseUart(line->nearEnd(), 9600, 1);
    ui->click("btnConnDev");
}

void TestConfDevUiSerial::connectAndRead()
{
    connectToSim();
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5")),
                             readTimeoutMs);
}

QStringList TestConfDevUiSerial::simWrites(const QString &prefix)
{
    QStringList writes;
    for (const QString &l : sim->lines()) {
        if (l.startsWith(prefix))
            writes << l;
    }
    return writes;
}

void TestConfDevUiSerial::clickRow(int row)
{
    QTableView *view = ui->table();
    const QRect cell = view->visualRect(view->model()->index(row, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

void TestConfDevUiSerial::verifyWindowFits()
{
    // A group just shown is laid out once the posted layout requests have run, as before it is painted.
    QCoreApplication::processEvents();
    const QStringList clipped = LayoutCheck::clippedTexts(&ui->window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
    auto *scroll = ui->widget<QScrollArea>("scrollAreaForm");
    const QStringList cut = LayoutCheck::cutWidgets(scroll->widget(), scroll->viewport());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

void TestConfDevUiSerial::serialRoadToWrittenConfig()
{
    QSignalSpy status(ui->window.statusBar(), &QStatusBar::messageChanged);
    // While the reads are under way, what cannot work then is not offered.
    QStringList offeredWhileReading;
    connect(ui->window.statusBar(), &QStatusBar::messageChanged, [&](const QString &message) {
        if (!message.startsWith(QStringLiteral("正在读取")))
            return;
        for (const char *name : { "btntReadConf", "btnWUartConf", "btnWEthMqtt", "btnResetDev" }) {
            if (ui->widget<QPushButton>(name)->isEnabled())
                offeredWhileReading << name;
        }
    });
    connectAndRead();
    QCOMPARE(offeredWhileReading, QStringList());
    QVERIFY(ui->widget<QPushButton>("btnWUartConf")->isEnabled());
    const QString port = line->nearEnd();
    // Eight register blocks: device data, UART, CAN, Ethernet and four of MQTT.
    QVERIFY2(status.contains({ QStringLiteral("正在读取 1/8") }), qPrintable(status.last().first().toString()));
    QVERIFY(status.contains({ QStringLiteral("正在读取 7/8") }));
    QCOMPARE(ui->window.statusBar()->currentMessage(), QString());
    QCOMPARE(ui->hintLines(),
             QStringList({ QStringLiteral("使用串口%1配置").arg(port), QString(),
                           QStringLiteral("已连接设备：QV-IOM-100 3a0c…b5"),
                           QStringLiteral("获取到设备串口配置信息：QV-IOM-100 3a0c…b5"),
                           QStringLiteral("获取到设备CAN口配置信息：QV-IOM-100 3a0c…b5"),
                           QStringLiteral("获取到设备网口配置信息：QV-IOM-100 3a0c…b5"),
                           QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5") }));
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("断开连接"));
    QVERIFY(!ui->widget<QPushButton>("btnSelectCommPort")->isEnabled());
    QVERIFY(ui->widget<QPushButton>("btntReadConf")->isVisible());
    QVERIFY(ui->widget<QPushButton>("btnEthSearchDev")->isHidden());

    QCOMPARE(ui->tableModel()->rowCount(), 1);
    // On a serial line the module's line settings take the place of the address it uses over Ethernet.
    QCOMPARE(ui->visibleHeaders(),
             QStringList({ "设备型号", "串口地址", "MAC", "网口当前地址", "状态", "设备ID", "串口参数" }));
    QCOMPARE(ui->cell(0, 9), QStringLiteral("9600 8N1"));
    QCOMPARE(ui->cell(0, 0), QStringLiteral("3a0c1b2d4e5f60718293a4b5"));
    QCOMPARE(ui->cell(0, 1), QStringLiteral("1"));
    QCOMPARE(ui->cell(0, 2), QStringLiteral("QV-IOM-100"));
    QCOMPARE(ui->cell(0, 3), QStringLiteral("1"));
    QCOMPARE(ui->cell(0, 4), QStringLiteral("00:12:34:56:78:a9"));
    QCOMPARE(ui->cell(0, 5), QStringLiteral("192.168.001.030"));
    // The address in use beside the configured one.
    QCOMPARE(ui->cell(0, 6), QStringLiteral("192.168.001.030"));
    QCOMPARE(ui->tableModel()->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    // The form shows the module's blocks; the focus is on its first field, not on a button of the command row.
    QCOMPARE(ui->window.focusWidget(), ui->widget<QWidget>("cbxUartProtocol"));
    QCOMPARE(ui->widget<QComboBox>("cbxUartProtocol")->currentText(), QStringLiteral("MODBUS-RTU"));
    QCOMPARE(ui->widget<QComboBox>("cbxUartBaud")->currentText(), QStringLiteral("9600"));
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 1);
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QStringLiteral("192.168.001.030"));
    QCOMPARE(ui->widget<QLineEdit>("ltxtMask")->text(), QStringLiteral("255.255.255.000"));
    QCOMPARE(ui->widget<QComboBox>("cbxCanBaud")->currentText(), QStringLiteral("500K"));
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttPubSubject")->text(), QStringLiteral("QV"));
    QVERIFY(!ui->widget<QGroupBox>("grbMqtt")->isHidden());
    verifyWindowFits();

    ui->widget<QComboBox>("cbxUartStopBits")->setCurrentText(QStringLiteral("2"));
    ui->widget<QComboBox>("cbxUartParity")->setCurrentText(QStringLiteral("偶校验"));
    ui->widget<QSpinBox>("sbxUartSetDevAddr")->setValue(5);
    ui->click("btnWUartConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().last(), uartWritten, readTimeoutMs);
    QCOMPARE(simWrites("write 0x0515"),
             QStringList { "write 0x0515 10: 0001 0001 0005 0002 0002 0060 0000 03E8 0000 0000" });
    QTRY_VERIFY(sim->hasLine(QStringLiteral("command save")));
    QCOMPARE(ui->cell(0, 3), QStringLiteral("5"));
    // New line settings are offered for the next connection; accepted, the dialog holds them.
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    QVERIFY2(ui->boxes.boxes().first().startsWith(
                 QStringLiteral("串口参数 | 设备重启后使用新的串口参数：波特率9600，偶校验，"
                                "停止位2，设备地址5。")),
             qPrintable(ui->boxes.boxes().first()));
    QWidget *dlg = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("DialogChoseConnPort"))
            dlg = w;
    }
    QVERIFY(dlg);
    QCOMPARE(dlg->findChild<QComboBox *>(QStringLiteral("cbxParity"))->currentText(), QStringLiteral("偶校验"));
    QCOMPARE(dlg->findChild<QComboBox *>(QStringLiteral("cbxStopBits"))->currentText(), QStringLiteral("2"));
    QCOMPARE(dlg->findChild<QSpinBox *>(QStringLiteral("sbxDevAddr"))->value(), 5);

    // An edit is marked; clicking the module's own row again keeps it, as that loses nothing.
    ui->widget<QComboBox>("cbxUartStopBits")->setCurrentText(QStringLiteral("1"));
    QVERIFY(ui->widget<QLabel>("label_32")->font().underline());
    clickRow(0);
    QCOMPARE(ui->widget<QComboBox>("cbxUartStopBits")->currentText(), QStringLiteral("1"));
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 5);

    // Read back, the edits discarded when the window asks: the module holds the written block, two stop bits
    // included.
    ui->widget<QSpinBox>("sbxUartSetDevAddr")->setValue(9);
    ui->boxes.answerNext(QMessageBox::Discard);
    ui->click("btntReadConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().count(QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5")), 2,
                              readTimeoutMs);
    // The module read is the highlighted one, and can be exported.
    QCOMPARE(ui->table()->currentIndex().row(), 0);
    QVERIFY(ui->window.findChild<QAction *>("actExportConf")->isEnabled());
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 5);
    QCOMPARE(ui->widget<QComboBox>("cbxUartParity")->currentText(), QStringLiteral("偶校验"));
    QCOMPARE(ui->widget<QComboBox>("cbxUartStopBits")->currentText(), QStringLiteral("2"));
    QVERIFY(!ui->widget<QLabel>("label_32")->font().underline());
}

// The same road with the English translation: captions, list items, boxes and hint lines in English, the
// module written through the English items, and every text of the shown window whole.
void TestConfDevUiSerial::serialRoadInEnglish()
{
    ui.reset();
    QVERIFY(UiLanguage::install(QStringLiteral("en")));
    ui = std::make_unique<ConfDevDriver>();
    QVERIFY(ui->window.windowTitle().startsWith(QStringLiteral("Communication Configuration Tool V3.041 ")));
    QCOMPARE(ui->widget<QPushButton>("btnSelectCommPort")->text(), QStringLiteral("Choose interface"));
    // Nothing to write to yet; the hint box says where to begin.
    QVERIFY(!ui->widget<QPushButton>("btnWUartConf")->isEnabled());
    QCOMPARE(ui->widget<QPlainTextEdit>("pTxtDisHint")->placeholderText(),
             QStringLiteral("First step: click “Choose interface” and pick a serial port or Ethernet; then click "
                            "“Connect”."));

    connectToSim();
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->hintLines().contains(QStringLiteral("Read the MQTT settings of the module: QV-IOM-100 3a0c…b5")),
        readTimeoutMs);
    const QString port = line->nearEnd();
    QCOMPARE(ui->hintLines(),
             QStringList({ QStringLiteral("Using serial port %1").arg(port), QString(),
                           QStringLiteral("Connected to the module: QV-IOM-100 3a0c…b5"),
                           QStringLiteral("Read the serial settings of the module: QV-IOM-100 3a0c…b5"),
                           QStringLiteral("Read the CAN settings of the module: QV-IOM-100 3a0c…b5"),
                           QStringLiteral("Read the network settings of the module: QV-IOM-100 3a0c…b5"),
                           QStringLiteral("Read the MQTT settings of the module: QV-IOM-100 3a0c…b5") }));
    // A port name too long for the interface button loses its middle; the button's tip has it whole.
    auto *interfaceButton = ui->widget<QPushButton>("btnSelectCommPort");
    QVERIFY2(interfaceButton->text().startsWith(QStringLiteral("Interface: /"))
                 && interfaceButton->text().contains(QChar(0x2026))
                 && interfaceButton->text().endsWith(QStringLiteral("a address 1")),
             qPrintable(interfaceButton->text()));
    QVERIFY(interfaceButton->toolTip().startsWith(QStringLiteral("Interface: %1 address 1\n").arg(port)));
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("Disconnect"));
    QCOMPARE(ui->widget<QPushButton>("btnWUartConf")->text(), QStringLiteral("Write &serial settings"));
    QCOMPARE(ui->visibleHeaders(),
             QStringList({ "Model", "Serial addr.", "MAC", "Configured IP", "Status", "Module ID", "Line" }));
    auto *parity = ui->widget<QComboBox>("cbxUartParity");
    QCOMPARE(TestWidgets::itemTexts(parity), QStringList({ "None", "Odd", "Even" }));
    QCOMPARE(parity->currentText(), QStringLiteral("None"));
    QCOMPARE(ui->widget<QComboBox>("cbxMqttSubType")->currentText(), QStringLiteral("On change"));

    verifyWindowFits();

    ui->widget<QComboBox>("cbxUartStopBits")->setCurrentText(QStringLiteral("2"));
    parity->setCurrentText(QStringLiteral("Even"));
    ui->widget<QSpinBox>("sbxUartSetDevAddr")->setValue(5);
    ui->click("btnWUartConf");
    QTRY_COMPARE_WITH_TIMEOUT(
        ui->hintLines().last(),
        QStringLiteral("Serial settings written: QV-IOM-100 3a0c…b5; they take effect when the module restarts"),
        readTimeoutMs);
    QCOMPARE(simWrites("write 0x0515"),
             QStringList { "write 0x0515 10: 0001 0001 0005 0002 0002 0060 0000 03E8 0000 0000" });
    // The new line settings are offered for the next connection, in English too.
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    QVERIFY2(ui->boxes.boxes().first().startsWith(QStringLiteral(
                 "Serial settings | After its restart the module uses the new serial settings: 9600 baud, Even, 2 "
                 "stop bits, module address 5.")),
             qPrintable(ui->boxes.boxes().first()));
}

void TestConfDevUiSerial::noInterfaceBitsNoFollowUpReads()
{
    connectToSim({ "--mask", "0" });
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("已连接设备：QV-IOM-100 3a0c…b5")), readTimeoutMs);
    // A second identification queues behind anything the first one asked for.
    ui->click("btntReadConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().count(QStringLiteral("已连接设备：QV-IOM-100 3a0c…b5")), 2,
                              readTimeoutMs);
    QStringList requests;
    for (const QByteArray &l : sim->diagnostics().split('\n')) {
        if (l.startsWith("request"))
            requests << QString::fromLatin1(l);
    }
    const QString identify = QStringLiteral("request fc 3 addr 0xA000 count 35");
    QCOMPARE(requests, QStringList({ identify, identify }));
    // What the module lacks was never asked for: nothing failed, nothing is told.
    QCOMPARE(ui->hintLines(),
             QStringList({ QStringLiteral("使用串口%1配置").arg(line->nearEnd()), QString(),
                           "已连接设备：QV-IOM-100 3a0c…b5", QString(), "已连接设备：QV-IOM-100 3a0c…b5" }));
    // The groups stay where they are, blank and disabled.
    for (const char *name : { "cbxUartBaud", "ltxIpAddr", "sbxCanSetDevAddr", "grbMqtt" }) {
        QVERIFY2(!ui->widget<QWidget>(name)->isEnabled(), name);
        QVERIFY2(ui->widget<QWidget>(name)->isVisible(), name);
    }
    for (const char *name : { "btnWUartConf", "btnWEthConf", "btnWCanConf", "btnWEthMqtt" })
        QVERIFY2(!ui->widget<QPushButton>(name)->isEnabled(), name);
    QVERIFY(ui->widget<QPushButton>("btnResetDev")->isEnabled());
    QCOMPARE(ui->tableModel()->rowCount(), 1);
    QCOMPARE(ui->cell(0, 3), QStringLiteral("0"));
    QCOMPARE(ui->cell(0, 5), QStringLiteral("000.000.000.000"));
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUiSerial::silentLineEndsInChecklist()
{
    connectToSim({ "--silent" });
    const QString checklist =
        QStringLiteral("串口通信错误,请检查以下项目。\n\n 1: 确认串口号是否正确。\n\n 2: "
                       "确认波特率、停止位、校验位、设备地址 是否正确。 "
                       "\n\n 3: 一个RS485线路上只能接1个相同地址的模块,接多个模块时地址必须不同。\n\n 4: "
                       "确保设备供电电压符合设备要求。\n\n ");
    // The known list, then the line and the time-out the request had: 83 characters and two silent
    // intervals at 9600 bit/s, 104 ms, and the 500 ms margin.
    const QString used =
        QStringLiteral("本次连接：串口%1，波特率9600，无校验，停止位1，设备地址1，每次请求等待应答604 ms。")
            .arg(line->nearEnd());
    QTRY_COMPARE_WITH_TIMEOUT(ui->boxes.boxes(), QStringList { ModalBoxCloser::entry("错误", checklist + used) },
                              readTimeoutMs);
    QTRY_COMPARE(ui->hintLines(), QStringList({ QStringLiteral("使用串口%1配置").arg(line->nearEnd()), "通信失败" }));
    // The interface stays open.
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("断开连接"));
    QVERIFY(ui->widget<QPushButton>("btntReadConf")->isVisible());

    // No module: nothing to write to or restart.
    for (const char *name : { "btnWUartConf", "btnWEthConf", "btnWCanConf", "btnWEthMqtt", "btnResetDev" })
        QVERIFY2(!ui->widget<QPushButton>(name)->isEnabled(), name);
}

void TestConfDevUiSerial::runUnprivileged(UnopenablePort *port, const QString &testAndRow)
{
    const QStringList opener = port->opener(QCoreApplication::applicationFilePath());
    QVERIFY(!opener.isEmpty());
    QProcess child;
    port->setUpProcess(&child);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(opener.first(), opener.mid(1) + QStringList { testAndRow });
    CONFDEV_REQUIRE(child.waitForStarted(), "setpriv (util-linux) runs the case as an unprivileged user");
    QVERIFY(child.waitForFinished(120000));
    const QByteArray said = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
}

void TestConfDevUiSerial::openFailureNamesCause_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("cause");
    // "May be occupied" only where another program holds the port.
    QTest::newRow("absent port") << int(UnopenablePort::Absent) << "打开%1串口失败，没有这个串口！"
                                 << "原因：没有名为%1的串口";
    QTest::newRow("port held by another process") << int(UnopenablePort::Held) << "打开%1串口失败，串口可能已被占用！"
                                                  << "原因：%1正被另一个程序使用";
    QTest::newRow("permission denied") << int(UnopenablePort::Denied) << "打开%1串口失败，没有使用这个串口的权限！"
                                       << "原因：没有使用%1的权限";
}

void TestConfDevUiSerial::openFailureNamesCause()
{
    QFETCH(int, kind);
    QFETCH(QString, headline);
    QFETCH(QString, cause);
    UnopenablePort failing;
    QVERIFY(failing.make(UnopenablePort::Cause(kind), line->nearEnd()));
    // Root opens any node whatever its mode, so that case runs as an unprivileged user.
    if (kind == UnopenablePort::Denied && TestEnv::isRoot()) {
        runUnprivileged(&failing, QStringLiteral("openFailureNamesCause:permission denied"));
        return;
    }
    const QString port = failing.name();

    ui->chooseUart(port, 9600, 1);
    ui->click("btnConnDev");
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    const QString box = ui->boxes.boxes().first();
    // A headline that fits the cause first, then the cause in plain words.
    QVERIFY2(box.startsWith(ModalBoxCloser::entry("打开串口失败", headline.arg(port) + QStringLiteral("\n\n"))),
             qPrintable(box));
    QVERIFY2(box.contains(cause.arg(port)), qPrintable(box));
    QCOMPARE(ui->hintLines(), QStringList { QStringLiteral("打开串口%1失败").arg(port) });
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(ui->widget<QPushButton>("btnConnDev")->isEnabled());
    QVERIFY(ui->widget<QPushButton>("btnSelectCommPort")->isEnabled());
    QVERIFY(ui->widget<QPushButton>("btntReadConf")->isHidden());
}

void TestConfDevUiSerial::windowPaintsDuringConnect()
{
    QVERIFY2(sim->startSerial(line->farEnd()), sim->diagnostics().constData());
    ui->chooseUart(line->nearEnd(), 9600, 1);
    int ticks = 0;
    int ticksBeforeOpen = -1;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticksBeforeOpen < 0 && ui->widget<QPushButton>("btnConnDev")->text() != QStringLiteral("连接设备"))
            ticksBeforeOpen = ticks;
    });
    timer.start(20);
    ui->click("btnConnDev");
    // The click came back before the switch command and its settle time were over.
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(!ui->widget<QPushButton>("btnConnDev")->isEnabled());
    QVERIFY(!ui->widget<QPushButton>("btnSelectCommPort")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(ticksBeforeOpen >= 0, readTimeoutMs);
    // At least 320 ms pass before the port opens; a timer of 20 ms kept firing meanwhile.
    QVERIFY2(ticksBeforeOpen >= 5, qPrintable(QString::number(ticksBeforeOpen)));
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("已连接设备：QV-IOM-100 3a0c…b5")), readTimeoutMs);
}

void TestConfDevUiSerial::disconnectLeavesNothingOfModule()
{
    connectAndRead();
    ui->click("btnConnDev");
    QCOMPARE(ui->hintLines().last(), QStringLiteral("关闭配置接口"));
    // No value of the module is left in the form, and nothing can be written.
    for (const char *name : { "cbxUartProtocol", "cbxUartBaud", "cbxUartStopBits", "cbxUartParity", "cbxCanBaud" }) {
        QCOMPARE(ui->widget<QComboBox>(name)->currentText(), QString());
        QVERIFY2(!ui->widget<QWidget>(name)->isEnabled(), name);
    }
    for (const char *name : { "sbxUartSetDevAddr", "sbxCanSetDevAddr" })
        QCOMPARE(ui->widget<QSpinBox>(name)->text().trimmed(), QString());
    for (const char *name : { "ltxIpAddr", "ltxtMask", "ltxGetway", "ltxtDns1", "ltxtDns2" })
        QCOMPARE(ui->widget<QLineEdit>(name)->text(), QString());
    for (const char *name : { "ltxMqttPubSubject", "ltxMqttServerAddr", "ltxMqttUserName" })
        QCOMPARE(ui->widget<QLineEdit>(name)->text(), QString());
    QVERIFY(!ui->widget<QGroupBox>("grbMqtt")->isEnabled());
    QVERIFY(ui->widget<QGroupBox>("grbMqtt")->isVisible());
    for (const char *name : { "btnWUartConf", "btnWEthConf", "btnWCanConf", "btnWEthMqtt", "btnResetDev" })
        QVERIFY2(!ui->widget<QPushButton>(name)->isEnabled(), name);
    QVERIFY(ui->boxes.boxes().isEmpty());

    // Factory values can still be loaded into the form.
    ui->click("btnLoadDefConf");
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->text(), QStringLiteral("1"));
    QVERIFY(ui->widget<QWidget>("cbxUartBaud")->isEnabled());
}

void TestConfDevUiSerial::moduleWithoutMqttShowsNoneOfAnother()
{
    connectAndRead();
    ui->typeInto("ltxMqttServerAddr", QStringLiteral("broker.other"));
    // Another module on the line, one without an MQTT client, read in place of the first.
    sim->stop();
    QVERIFY2(sim->startSerial(line->farEnd(), { "--drop-mqtt", "--mcu-id", "0102030405060708090a0b0c" }),
             sim->diagnostics().constData());
    const int linesBefore = ui->hintLines().size();
    // The typed server would be lost: the window asks first, and it is discarded.
    ui->boxes.answerNext(QMessageBox::Discard);
    ui->click("btntReadConf");
    QTRY_VERIFY_WITH_TIMEOUT(ui->cell(0, 0) == QStringLiteral("0102030405060708090a0b0c")
                                 && ui->widget<QPushButton>("btntReadConf")->isEnabled(),
                             readTimeoutMs);
    // The module answered that it has no MQTT client: nothing failed, so nothing is told of it.
    for (const QString &l : ui->hintLines().mid(linesBefore))
        QVERIFY2(!l.contains(QStringLiteral("MQTT")), qPrintable(l));
    // The group keeps its place, blank and disabled.
    QVERIFY(ui->widget<QGroupBox>("grbMqtt")->isVisible());
    QVERIFY(!ui->widget<QGroupBox>("grbMqtt")->isEnabled());
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttServerAddr")->text(), QString());
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttPubSubject")->text(), QString());
    QVERIFY(!ui->widget<QPushButton>("btnWEthMqtt")->isEnabled());
    // What the module has is shown and can be written.
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QStringLiteral("192.168.001.030"));
    QVERIFY(ui->widget<QPushButton>("btnWEthConf")->isEnabled());
    QCOMPARE(ui->boxes.boxes().size(), 1);
    QVERIFY(ui->boxes.boxes().first().startsWith(QStringLiteral("未写入的修改 | ")));
}

void TestConfDevUiSerial::defaultsNameWhatChangedAndSkipAbsentBlock()
{
    connectToSim({ "--drop-can" });
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5")),
                             readTimeoutMs);
    QVERIFY(!ui->widget<QWidget>("sbxCanSetDevAddr")->isEnabled());
    ui->widget<QSpinBox>("sbxUartSetDevAddr")->setValue(5);
    ui->typeInto("ltxIpAddr", QStringLiteral("10.0.0.9"));
    QVERIFY(ui->widget<QLabel>("labIpAddr")->font().underline());

    ui->click("btnLoadDefConf");
    // Besides the edits: the module's ASCII interval is 1000 ms and it has no second DNS server; the factory
    // values are 500 ms and 114.114.114.114.
    // The ASCII interval does not show under Modbus RTU: the second line says so.
    QCOMPARE(ui->hintLines().mid(ui->hintLines().size() - 2),
             QStringList({ QStringLiteral("已载入默认参数，尚未写入设备：串口配置（设备地址、自动发送间隔时间"
                                          "（ms））；网口配置（IP地址、DNS2）"),
                           QStringLiteral("窗口中未显示的修改：串口配置（自动发送间隔时间（ms））") }));
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 1);
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QStringLiteral("192.168.001.030"));
    // Where the factory values are the module's, nothing is left marked.
    QVERIFY(!ui->widget<QLabel>("labIpAddr")->font().underline());
    QVERIFY(!ui->widget<QLabel>("label_34")->font().underline());
    QVERIFY(ui->widget<QLabel>("label_asciiAutoSendSpaceMs")->font().underline());
    // The module has no CAN port: its group stays blank and disabled.
    QVERIFY(!ui->widget<QWidget>("sbxCanSetDevAddr")->isEnabled());
    QCOMPARE(ui->widget<QSpinBox>("sbxCanSetDevAddr")->text().trimmed(), QString());
    QCOMPARE(ui->widget<QComboBox>("cbxCanBaud")->currentText(), QString());

    ui->click("btnLoadDefConf");
    QCOMPARE(ui->hintLines().last(), QStringLiteral("已载入默认参数：窗口中已是默认参数，没有改动"));
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUiSerial::restartAsksFirst()
{
    connectAndRead();
    ui->boxes.answerNext(QMessageBox::Cancel);
    ui->click("btnResetDev");
    QTRY_COMPARE(ui->boxes.boxes(), QStringList { restartAsked });
    // Requests leave in order: once a later CAN write is through, a restart would have been too.
    ui->click("btnWCanConf");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(canWritten), readTimeoutMs);
    QVERIFY(!sim->hasLine(QStringLiteral("command restart")));
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("断开连接"));
}

void TestConfDevUiSerial::restartDisconnects()
{
    connectAndRead();
    ui->click("btnResetDev");
    QTRY_COMPARE(ui->boxes.boxes(), QStringList { restartAsked });
    QTRY_VERIFY_WITH_TIMEOUT(sim->hasLine(QStringLiteral("command restart")), readTimeoutMs);
    QTRY_COMPARE(ui->hintLines().mid(ui->hintLines().size() - 2),
                 QStringList({ "关闭配置接口", "设备即将重启，请稍后重新连接：QV-IOM-100 3a0c…b5" }));
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(ui->widget<QPushButton>("btnSelectCommPort")->isEnabled());
    QVERIFY(ui->widget<QPushButton>("btntReadConf")->isHidden());
    // Only the headers are left, the same as over rows.
    QCOMPARE(ui->tableModel()->rowCount(), 0);
    QCOMPARE(ui->visibleHeaders(),
             QStringList({ "设备型号", "串口地址", "MAC", "网口当前地址", "网口在用地址", "状态", "设备ID" }));
    // Nothing of the restarted module stays in the form, and nothing can be written to it.
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QString());
    QVERIFY(!ui->widget<QPushButton>("btnWUartConf")->isEnabled());
    QCOMPARE(ui->boxes.boxes(), QStringList { restartAsked });
}

void TestConfDevUiSerial::malformedAddressSendsNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("warning");
    QTest::newRow("address with three groups") << "ltxIpAddr"
                                               << "10.0.0"
                                               << "IP地址格式错误";
    QTest::newRow("empty mask") << "ltxtMask" << QString() << "子网掩码格式错误";
    QTest::newRow("empty gateway") << "ltxGetway" << QString() << "网关格式错误";
    QTest::newRow("dns1 without last group") << "ltxtDns1"
                                             << "8.8.8"
                                             << "DNS1格式错误";
    QTest::newRow("empty dns2") << "ltxtDns2" << QString() << "DNS2格式错误";
    QTest::newRow("group above 255") << "ltxIpAddr"
                                     << "192.168.1.300"
                                     << "IP地址格式错误";
}

void TestConfDevUiSerial::malformedAddressSendsNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, warning);
    connectAndRead();
    const QByteArray name = field.toLatin1();
    ui->typeInto(name.constData(), keys);
    ui->click("btnWEthConf");
    QTRY_COMPARE(ui->boxes.boxes(), QStringList { ModalBoxCloser::entry("网络配置", warning) });

    // Requests leave in order, so once a later CAN write is through, an Ethernet write would have been too.
    ui->click("btnWCanConf");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(canWritten), readTimeoutMs);
    QCOMPARE(simWrites("write 0xA200"), QStringList { "write 0xA200 4: 0001 0001 0001 01F4" });
    QCOMPARE(simWrites("write 0xA100"), QStringList());
    QVERIFY(!ui->hintLines().contains(QStringLiteral("写入网口配置成功：QV-IOM-100 3a0c…b5,重启设备后新配置生效")));

    // The table still shows what the module holds; the form keeps the unwritten field, marked.
    clickRow(0);
    QCOMPARE(ui->cell(0, 5), QStringLiteral("192.168.001.030"));
    QVERIFY(ui->widget<QLineEdit>(name.constData())->font().underline());
}

void TestConfDevUiSerial::dhcpSendsHiddenFieldsUnchecked()
{
    connectAndRead();
    ui->typeInto("ltxtMask", QString());
    ui->widget<QCheckBox>("cboEthDhcp")->click();
    QVERIFY(!ui->widget<QLineEdit>("ltxtMask")->isVisible());
    ui->click("btnWEthConf");
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->hintLines().contains(QStringLiteral("写入网口配置成功：QV-IOM-100 3a0c…b5,重启设备后新配置生效")),
        readTimeoutMs);
    const QStringList writes = simWrites("write 0xA100");
    QCOMPARE(writes.size(), 1);
    // Version, both protocols, DHCP on, 192.168.1.30, mask 0, gateway 192.168.1.1, and never the address in use.
    QVERIFY2(writes.first().startsWith("write 0xA100 27: 0001 0003 0001 1E01 A8C0 0000 0000 0101 A8C0 0101 A8C0 "
                                       "0000 0000 0000 0000"),
             qPrintable(writes.first()));
    QVERIFY(ui->boxes.boxes().isEmpty());
    QCOMPARE(ui->cell(0, 5), QStringLiteral("192.168.001.030"));
}

void TestConfDevUiSerial::mqttWriteKeptAcrossRebuild()
{
    connectAndRead();
    // Switched on without a server, the block is refused with the field named, and nothing is sent.
    ui->widget<QCheckBox>("cboEnMqtt")->setChecked(true);
    ui->typeInto("ltxMqttServerAddr", QString());
    ui->click("btnWEthMqtt");
    QTRY_COMPARE(ui->boxes.boxes(),
                 QStringList { ModalBoxCloser::entry(
                     "MQTT配置", "MQTT功能已打开，但“服务器地址”为空。请填写服务器地址后再写入。") });
    ui->boxes.clear();
    // A wildcard in the publish topic, which a broker refuses to a publisher: refused too, nothing sent.
    ui->typeInto("ltxMqttServerAddr", QStringLiteral("broker.lan"));
    ui->typeInto("ltxMqttPubSubject", QStringLiteral("plant/#"));
    ui->click("btnWEthMqtt");
    QTRY_COMPARE(ui->boxes.boxes(),
                 QStringList { ModalBoxCloser::entry(
                     "MQTT配置", "“MQTT发布主题”中有通配符“+”或“#”，通配符只能用于订阅。请修改发布主题后再写入。") });
    ui->boxes.clear();

    ui->typeInto("ltxMqttPubSubject", QStringLiteral("plant/a"));
    ui->click("btnWEthMqtt");
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->hintLines().contains(QStringLiteral("写入MQTT配置成功：QV-IOM-100 3a0c…b5,重启设备后新配置生效")),
        readTimeoutMs);
    const QStringList topics = simWrites("write 0xA600");
    QCOMPARE(topics.size(), 1);
    QVERIFY2(topics.first().startsWith("write 0xA600 120: 706C 616E 742F 6100 0000"), qPrintable(topics.first()));

    // Refilling the form from the table keeps what was written, not what was last read.
    clickRow(0);
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttPubSubject")->text(), QStringLiteral("plant/a"));
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttServerAddr")->text(), QStringLiteral("broker.lan"));
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUiSerial::moduleWithoutMqttIsComplete()
{
    connectToSim({ "--drop-mqtt" });
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到设备网口配置信息：QV-IOM-100 3a0c…b5")),
                             readTimeoutMs);
    // The module refuses the four MQTT blocks: it has none, so none is missing.
    QTRY_VERIFY_WITH_TIMEOUT(sim->diagnostics().contains("request fc 3 addr 0xA600"), readTimeoutMs);
    QTest::qWait(200);
    QCOMPARE(ui->cell(0, 3), QStringLiteral("1"));
    QCOMPARE(ui->cell(0, 5), QStringLiteral("192.168.001.030"));
    QCOMPARE(ui->tableModel()->index(0, 3).data(Qt::ToolTipRole).toString(), QString());
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUiSerial::fullModuleAtLineRate_data()
{
    QTest::addColumn<int>("baud");
    // 1200 bit/s is read whole in failedBlockIsNotStored.
    QTest::newRow("600") << 600;
    QTest::newRow("4800") << 4800;
    QTest::newRow("115200") << 115200;
}

// Paced like a real line, every block arrives whole and in its own place, the three MQTT string blocks
// (equal in size, different in content) included.
void TestConfDevUiSerial::fullModuleAtLineRate()
{
    QFETCH(int, baud);
    QVERIFY2(sim->startSerial(line->farEnd(), { "--baud", QString::number(baud), "--line-rate" }),
             sim->diagnostics().constData());
    ui->chooseUart(line->nearEnd(), baud, 1);
    ui->click("btnConnDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5")),
                             slowReadTimeoutMs);
    QCOMPARE(ui->hintLines(),
             QStringList({ QStringLiteral("使用串口%1配置").arg(line->nearEnd()), QString(),
                           QStringLiteral("已连接设备：QV-IOM-100 3a0c…b5"),
                           QStringLiteral("获取到设备串口配置信息：QV-IOM-100 3a0c…b5"),
                           QStringLiteral("获取到设备CAN口配置信息：QV-IOM-100 3a0c…b5"),
                           QStringLiteral("获取到设备网口配置信息：QV-IOM-100 3a0c…b5"),
                           QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5") }));
    QVERIFY(ui->boxes.boxes().isEmpty());
    QCOMPARE(ui->tableModel()->rowCount(), 1);
    QCOMPARE(ui->cell(0, 2), QStringLiteral("QV-IOM-100"));
    QCOMPARE(ui->cell(0, 5), QStringLiteral("192.168.001.030"));
    QCOMPARE(ui->widget<QComboBox>("cbxUartProtocol")->currentText(), QStringLiteral("MODBUS-RTU"));
    // The module's own rate, also where the list had no item for it.
    QCOMPARE(ui->widget<QComboBox>("cbxUartBaud")->currentText(), QString::number(baud));
    QCOMPARE(ui->widget<QComboBox>("cbxCanBaud")->currentText(), QStringLiteral("500K"));
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttUserName")->text(), QStringLiteral("user.sim"));
    // The password is there, its length is not shown.
    QCOMPARE(SecretField::secret(ui->widget<QLineEdit>("ltxMqttPassword")), QStringLiteral("password.sim"));
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttPassword")->text().size(), SecretField::placeholderLength);
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttClient")->text(), QStringLiteral("client.sim"));
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttServerAddr")->text(), QStringLiteral("broker.sim.example"));
    QCOMPARE(ui->widget<QLineEdit>("ltxMqttPubSubject")->text(), QStringLiteral("QV"));
}

void TestConfDevUiSerial::disconnectWithRequestInFlightShowsNoBox()
{
    connectToSim({ "--delay", "3000" });
    QTRY_VERIFY_WITH_TIMEOUT(sim->diagnostics().contains("request fc 3 addr 0xA000"), readTimeoutMs);
    ui->click("btnConnDev");
    // The user's own action is no fault: no box, no "通信失败", not now and not later.
    QTest::qWait(500);
    QVERIFY(ui->boxes.boxes().isEmpty());
    QCOMPARE(ui->hintLines(), QStringList({ QStringLiteral("使用串口%1配置").arg(line->nearEnd()), "关闭配置接口" }));
    QCOMPARE(ui->tableModel()->rowCount(), 0);
}

void TestConfDevUiSerial::reconnectShowsOnlyTheNewModule()
{
    // Module A answers at 1200 bit/s: its configuration reads are still under way when the user disconnects.
    const QString idA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
    const QString idB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb");
    QVERIFY(sim->startSerial(line->farEnd(), { "--baud", "1200", "--line-rate", "--mcu-id", idA, "--model", "QV-A" }));
    ui->chooseUart(line->nearEnd(), 1200, 1);
    ui->click("btnConnDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("已连接设备：QV-A aaaa…aa")), readTimeoutMs);
    QVERIFY(!ui->hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-A aaaa…aa")));
    ui->click("btnConnDev");

    PtyPair lineB;
    DevSimProcess simB;
    QVERIFY(lineB.start());
    QVERIFY(simB.startSerial(lineB.farEnd(), { "--mcu-id", idB, "--model", "QV-B", "--mac", "00-12-34-56-78-b0" }));
    ui->chooseUart(lineB.nearEnd(), 9600, 1);
    ui->click("btnConnDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-B bbbb…bb")),
                             readTimeoutMs);
    QTest::qWait(300);

    QCOMPARE(ui->tableModel()->rowCount(), 1);
    QCOMPARE(ui->cell(0, 0), idB);
    QCOMPARE(ui->cell(0, 2), QStringLiteral("QV-B"));
    QCOMPARE(ui->cell(0, 4), QStringLiteral("00:12:34:56:78:b0"));
    QVERIFY(ui->boxes.boxes().isEmpty());
    QVERIFY(!ui->hintLines().contains(QStringLiteral("通信失败")));
    // B was asked only what the new connection asked for: identification, then its blocks once each.
    QStringList requestsB;
    for (const QByteArray &l : simB.diagnostics().split('\n')) {
        if (l.startsWith("request"))
            requestsB << QString::fromLatin1(l.mid(int(sizeof("request fc 3 addr ")) - 1, 6));
    }
    QCOMPARE(requestsB,
             QStringList({ "0xA000", "0x0515", "0xA200", "0xA100", "0xA300", "0xA400", "0xA500", "0xA600" }));
}

void TestConfDevUiSerial::failedBlockIsNotStored_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("missingLine");
    QTest::addColumn<QStringList>("expectedBoxes");
    // The known text, then what the exception means in plain words.
    QTest::newRow("serial block") << "0x0515" << QStringLiteral("获取到设备串口配置信息：QV-IOM-100 3a0c…b5")
                                  << QStringList { ModalBoxCloser::entry(
                                         "错误",
                                         "串口通信错误6_0，连接可能已断开。\n\n原因：设备已应答，但拒绝了读取串口配置"
                                         "（Modbus异常应答）：该设备没有这一配置，连接正常。请确认设备型号是否"
                                         "支持此功能。\n\n本次连接：串口%1，波特率1200，无校验，停止位1，设备地址1，"
                                         "每次请求等待应答867 ms。") };
    // A module's MQTT failures are silent; the blocks after the failed one must not complete a record.
    QTest::newRow("second MQTT string block")
        << "0xA500" << QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5") << QStringList();
}

// At 1200 bit/s, as a user first met it: one block fails, the others arrive; the failed one is not
// stored as if it had come from the module.
void TestConfDevUiSerial::failedBlockIsNotStored()
{
    QFETCH(QString, block);
    QFETCH(QString, missingLine);
    QFETCH(QStringList, expectedBoxes);
    for (QString &box : expectedBoxes)
        box = box.arg(line->nearEnd());
    QVERIFY(sim->startSerial(line->farEnd(), { "--baud", "1200", "--line-rate", "--fail-block", block }));
    ui->chooseUart(line->nearEnd(), 1200, 1);
    ui->click("btnConnDev");
    // The last read of the module has been answered once the simulator reports it and a moment has passed.
    QTRY_VERIFY_WITH_TIMEOUT(sim->diagnostics().contains("addr 0xA600 count 120"), slowReadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到设备网口配置信息：QV-IOM-100 3a0c…b5")),
                             slowReadTimeoutMs);
    QTest::qWait(3000);
    QVERIFY2(!ui->hintLines().contains(missingLine), qPrintable(ui->hintLines().join('|')));
    QCOMPARE(ui->boxes.boxes(), expectedBoxes);
    QCOMPARE(ui->tableModel()->rowCount(), 1);
}

void TestConfDevUiSerial::failedSerialBlockMarkedUnread()
{
    connectToSim({ "--fail-block", "0x0515" });
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5")),
                             readTimeoutMs);
    QTRY_VERIFY(ui->hintLines().last().startsWith(QStringLiteral("未读取到串口配置")));
    QVERIFY(ui->hintLines().contains(QStringLiteral("通信失败")));
    QCOMPARE(ui->cell(0, 3), QStringLiteral("未读取"));
    QCOMPARE(ui->tableModel()->index(0, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("未读取: 串口配置"));
    QCOMPARE(ui->cell(0, 5), QStringLiteral("192.168.001.030"));
    // Nothing of the block that failed reaches the form.
    QVERIFY(!ui->widget<QSpinBox>("sbxUartSetDevAddr")->isEnabled());
}

// A line that echoes every write without the module storing it: the read-back tells, and the window says the
// write failed instead of "写入串口配置成功…"; the table keeps what the module holds.
void TestConfDevUiSerial::echoWithoutStoringIsReported()
{
    connectToSim({ "--ignore-writes" });
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5")),
                             readTimeoutMs);
    ui->widget<QSpinBox>("sbxUartSetDevAddr")->setValue(7);
    ui->click("btnWUartConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().last(), QStringLiteral("写入串口配置失败：QV-IOM-100 3a0c…b5"),
                              readTimeoutMs);
    QVERIFY(!ui->hintLines().contains(uartWritten));
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    const QString box = ui->boxes.boxes().first();
    QVERIFY2(box.startsWith(ModalBoxCloser::entry(
                 "错误",
                 "写入串口配置失败：设备QV-IOM-100 3a0c…b5没有确认存下新配置。\n\n原因：read-back differs: "
                 "uart.devAddr: wrote 7, read 1")),
             qPrintable(box));
    // The module was asked to store it: the write and the save went out.
    QVERIFY(sim->hasLine(QStringLiteral("command save")));
    QCOMPARE(ui->cell(0, 3), QStringLiteral("1"));
    // No line settings offered for settings the module does not have.
    QCOMPARE(ui->boxes.boxes().size(), 1);
}

void TestConfDevUiSerial::adapterGoneClosesLink_data()
{
    QTest::addColumn<bool>("midRequest");
    QTest::newRow("idle line") << false;
    QTest::newRow("request on the line") << true;
}

// socat killed is a USB adapter pulled: the window says so once, and looks disconnected.
void TestConfDevUiSerial::adapterGoneClosesLink()
{
    QFETCH(bool, midRequest);
    if (midRequest) {
        connectToSim({ "--delay", "3000" });
        QTRY_VERIFY_WITH_TIMEOUT(sim->diagnostics().contains("request fc 3 addr 0xA000"), readTimeoutMs);
    } else {
        connectAndRead();
    }
    const QString port = line->nearEnd();
    line->stop();
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("串口已断开")), readTimeoutMs);
    QCOMPARE(ui->hintLines().mid(ui->hintLines().indexOf(QStringLiteral("串口已断开"))),
             QStringList({ QStringLiteral("串口已断开"), QStringLiteral("关闭配置接口") }));
    QTRY_COMPARE(ui->boxes.boxes(),
                 QStringList { ModalBoxCloser::entry(
                     "串口已断开",
                     QStringLiteral("串口%1已断开（例如USB转串口线被拔出），连接已关闭。请检查连接后重新连接设备。")
                         .arg(port)) });
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(ui->widget<QPushButton>("btnSelectCommPort")->isEnabled());
    QVERIFY(ui->widget<QPushButton>("btntReadConf")->isHidden());
    QCOMPARE(ui->tableModel()->rowCount(), 0);
    // Nothing the closed line still held comes back as a box of its own.
    QTest::qWait(1000);
    QCOMPARE(ui->boxes.boxes().size(), 1);
}

// Maximised on a 1366 x 768 laptop (the screen less a panel and a title bar) with the traffic view opened:
// the command row stays in view beside the dock, the module table keeps eight rows, no text is cut, and the
// interface button keeps its width whatever port it names.
void TestConfDevUiSerial::laptopScreenWithTraffic_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

void TestConfDevUiSerial::laptopScreenWithTraffic()
{
    QFETCH(QString, language);
    ui.reset();
    QVERIFY(UiLanguage::install(language));
    ui = std::make_unique<ConfDevDriver>();
    ui->window.resize(1366, 768 - 64);
    ui->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ui->window));
    // As a maximised window, it has no room below to grow into: the traffic view takes its height from the form.
    const QRect screen = ui->window.screen()->availableGeometry();
    ui->window.move(ui->window.x(), screen.bottom() + 1 - ui->window.frameGeometry().height());
    auto *interfaceButton = ui->widget<QPushButton>("btnSelectCommPort");
    const int interfaceWidth = interfaceButton->width();
    connectToSim();
    // The MQTT block, read last, is written to once every read is over.
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnWEthMqtt")->isEnabled(), readTimeoutMs);
    ui->window.findChild<QAction *>("actTrafficView")->trigger();
    QCoreApplication::processEvents();
    auto *traffic = ui->window.findChild<QDockWidget *>("dockTraffic");
    QVERIFY(traffic->isVisible());
    QCOMPARE(ui->window.size(), QSize(1366, 768 - 64));

    const QStringList problems = LayoutCheck::laptopProblems(&ui->window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(interfaceButton->width(), interfaceWidth);
}

// A profile that changes only fields the window does not show (the ASCII interval under Modbus RTU, the
// subscribe topic): the hint box, the write buttons' tips and the question before quitting name them, in the
// window's language.
void TestConfDevUiSerial::hiddenChangesNamed()
{
    connectAndRead();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("module.json"));
    FileDialogAnswerer files;
    files.answerNext(path);
    // The password stays out of the file.
    ui->boxes.answerNext(QMessageBox::No);
    ui->window.findChild<QAction *>("actExportConf")->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject profile = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject uart = profile.value("uart").toObject();
    uart.insert("asciiAutoSendMs", uart.value("asciiAutoSendMs").toInt() + 500);
    profile.insert("uart", uart);
    QJsonObject mqtt = profile.value("mqtt").toObject();
    mqtt.insert("subTopic", QStringLiteral("plant/line4/in"));
    profile.insert("mqtt", mqtt);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(profile).toJson());
    file.close();

    files.answerNext(path);
    ui->window.findChild<QAction *>("actImportConf")->trigger();
    QCOMPARE(
        ui->hintLines().mid(ui->hintLines().size() - 2),
        QStringList({ QStringLiteral("已将配置文件载入窗口，尚未写入设备"),
                      QStringLiteral("窗口中未显示的修改：串口配置（自动发送间隔时间（ms））；MQTT配置（MQTT订阅主题"
                                     "（接收输出设定））") }));
    QCOMPARE(ui->widget<QPushButton>("btnWUartConf")->toolTip(),
             QStringLiteral("有修改尚未写入设备：自动发送间隔时间（ms）（未显示）"));
    QCOMPARE(ui->widget<QPushButton>("btnWEthMqtt")->toolTip(),
             QStringLiteral("有修改尚未写入设备：MQTT订阅主题（接收输出设定）（未显示）"));
    QCOMPARE(ui->widget<QPushButton>("btnWEthConf")->toolTip(), QString());

    ui->boxes.answerNext(QMessageBox::Cancel);
    ui->window.close();
    QVERIFY(ui->window.isVisible());
    QCOMPARE(ui->boxes.boxes().last(),
             ModalBoxCloser::entry("未写入的修改",
                                   "设备QV-IOM-100（3a0c1b2d4e5f60718293a4b5）有修改尚未写入设备：\n"
                                   "串口配置：自动发送间隔时间（ms）（未显示）\n"
                                   "MQTT配置：MQTT订阅主题（接收输出设定）（未显示）\n\n写入这些修改，还是放弃？"));
}

QTEST_MAIN(TestConfDevUiSerial)
#include "tst_confdevuiserial.moc"
