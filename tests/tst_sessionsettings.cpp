// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilecodec.h"
#include "prj/session/devicesession.h"
#include "tests/support/confdevdriver.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/ptypair.h"
#include "ui/devicetablemodel.h"
#include "ui/dialogbatchconf.h"
#include "ui/sessionsettings.h"
#include "ui/uilanguage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int readTimeoutMs = 20000;

// The configuration folder of this run, made before the application reads the environment.
QTemporaryDir *configHome = nullptr;

} // namespace

// What one window leaves behind is what the next one starts with, and nothing secret is in it.
class TestSessionSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void restoredInSecondWindow();
    void restoredFromLargerScreen_data();
    void restoredFromLargerScreen();
    void resumedWithOneClick();
    void batchChoicesKept();
};

void TestSessionSettings::initTestCase()
{
    QApplication::setFont(LayoutCheck::desktopFont());
}

void TestSessionSettings::cleanup()
{
    UiLanguage::install(QStringLiteral("zh"));
}

void TestSessionSettings::restoredInSecondWindow()
{
    QCOMPARE(SessionSettings::fileName(), QDir(configHome->path()).filePath("confdev/confdev.ini"));
    PtyPair line;
    QVERIFY2(line.start(), "socat pty pair did not start");
    DevSimProcess sim;
    QVERIFY2(sim.startSerial(line.farEnd()), sim.diagnostics().constData());
    QTemporaryDir files;
    QVERIFY(QDir(files.path()).mkdir("profiles"));
    const QString profiles = QDir(files.path()).filePath("profiles");
    const QString profile = QDir(profiles).filePath("site.json");
    QFile out(profile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(ProfileCodec::toJson(ProfileCodec::factoryDefaults(), false));
    out.close();
    FileDialogAnswerer dialogs;

    {
        ConfDevDriver first;
        first.window.resize(900, 560);
        first.chooseUart(line.nearEnd(), 9600, 1);
        first.click("btnConnDev");
        QTRY_VERIFY_WITH_TIMEOUT(
            first.hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5")), readTimeoutMs);
        dialogs.answerNext(profile);
        first.window.findChild<QAction *>("actImportConf")->trigger();
        QCOMPARE(dialogs.seen(), 1);
        first.widget<QLineEdit>("ltxMqttPassword")->setText(QStringLiteral("pw-s3cret"));
        first.widget<QLineEdit>("ltxMqttAliyunDeviceSecret")->setText(QStringLiteral("ds-s3cret"));
        // The module is given new line settings, and the user takes them for the next connection.
        first.widget<QComboBox>("cbxUartBaud")->setCurrentText(QStringLiteral("19200"));
        first.widget<QComboBox>("cbxUartParity")->setCurrentText(QStringLiteral("偶校验"));
        first.widget<QSpinBox>("sbxUartSetDevAddr")->setValue(5);
        first.boxes.answerNext(QMessageBox::Ok);
        first.click("btnWUartConf");
        QTRY_COMPARE_WITH_TIMEOUT(first.boxes.boxes().size(), 1, readTimeoutMs);
        QVERIFY2(first.boxes.boxes().first().startsWith(QStringLiteral("串口参数 | ")),
                 qPrintable(first.boxes.boxes().first()));
    }

    QFile stored(SessionSettings::fileName());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    QVERIFY2(!text.contains("s3cret"), text.constData());

    ConfDevDriver second;
    QCOMPARE(second.window.size(), QSize(900, 560));
    second.click("btnSelectCommPort");
    QWidget *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("DialogChoseConnPort") && w->isVisible())
            dialog = w;
    }
    QVERIFY(dialog);
    QVERIFY(dialog->findChild<QRadioButton *>("rbtUseUart")->isChecked());
    QCOMPARE(dialog->findChild<QComboBox *>("cbxUartPort")->currentText(), line.nearEnd());
    QCOMPARE(dialog->findChild<QComboBox *>("cbxBaud")->currentText(), QStringLiteral("19200"));
    QCOMPARE(dialog->findChild<QComboBox *>("cbxParity")->currentText(), QStringLiteral("偶校验"));
    QCOMPARE(dialog->findChild<QSpinBox *>("sbxDevAddr")->value(), 5);
    dialog->hide();
    // The import starts where the last one was taken from.
    second.window.findChild<QAction *>("actImportConf")->trigger();
    QCOMPARE(dialogs.folders().value(1), profiles);
}

void TestSessionSettings::restoredFromLargerScreen_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

// A day on a 1920 x 1080 screen with a tall traffic view and a tall table, then a start on a 1366 x 768 laptop,
// maximised there (the screen less a panel and a title bar): the docks and the splitter give way, so the command
// row is in view, the module table keeps eight rows and the traffic view shows.
void TestSessionSettings::restoredFromLargerScreen()
{
    QFETCH(QString, language);
    QVERIFY(UiLanguage::install(language));
    {
        ConfDevDriver large;
        large.window.resize(1900, 1040);
        auto *traffic = large.window.findChild<QDockWidget *>("dockTraffic");
        // Shown already when the window before left it open.
        if (!traffic->isVisible())
            large.window.findChild<QAction *>("actTrafficView")->trigger();
        QCoreApplication::processEvents();
        large.window.resizeDocks({ traffic }, { 560 }, Qt::Vertical);
        large.widget<QSplitter>("splitterDevList")->setSizes({ 330, 120 });
        QCoreApplication::processEvents();
        QVERIFY(traffic->height() >= 500);
    }

    ConfDevDriver laptop;
    laptop.window.resize(1366, 768 - 64);
    QCoreApplication::processEvents();
    QCOMPARE(laptop.window.size(), QSize(1366, 768 - 64));
    auto *traffic = laptop.window.findChild<QDockWidget *>("dockTraffic");
    QVERIFY(traffic->isVisible());
    QVERIFY(laptop.window.centralWidget()->geometry().bottom() < traffic->geometry().top());
    const QStringList problems = LayoutCheck::laptopProblems(&laptop.window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

// The interface of the last run is chosen at start while its port is there: one click connects and shows the
// module shown last, and so does "重新连接上次的设备" after a disconnect. A port gone since is said, and nothing is
// chosen.
void TestSessionSettings::resumedWithOneClick()
{
    const QString mqttRead = QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5");
    const QString moduleId = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
    PtyPair line;
    QVERIFY2(line.start(), "socat pty pair did not start");
    DevSimProcess sim;
    QVERIFY2(sim.startSerial(line.farEnd()), sim.diagnostics().constData());
    {
        ConfDevDriver first;
        first.chooseUart(line.nearEnd(), 9600, 1);
        first.click("btnConnDev");
        QTRY_VERIFY_WITH_TIMEOUT(first.hintLines().contains(mqttRead), readTimeoutMs);
    }
    {
        ConfDevDriver second;
        auto *connectButton = second.widget<QPushButton>("btnConnDev");
        auto *reconnect = second.window.findChild<QAction *>("actReconnect");
        QVERIFY(connectButton->isEnabled());
        QCOMPARE(connectButton->text(), QStringLiteral("连接设备"));
        QVERIFY(reconnect->isEnabled());
        second.click("btnConnDev");
        QTRY_VERIFY_WITH_TIMEOUT(second.hintLines().contains(mqttRead), readTimeoutMs);
        QVERIFY(second.widget<QLabel>("labFormModule")->text().contains(moduleId));
        QVERIFY(!reconnect->isEnabled());
        second.click("btnConnDev");
        QVERIFY(reconnect->isEnabled());
        reconnect->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(second.hintLines().count(mqttRead), 2, readTimeoutMs);
        QVERIFY(second.widget<QLabel>("labFormModule")->text().contains(moduleId));
    }
    sim.stop();
    line.stop();
    ConfDevDriver third;
    QVERIFY(!third.widget<QPushButton>("btnConnDev")->isEnabled());
    QVERIFY(!third.window.findChild<QAction *>("actReconnect")->isEnabled());
    QCOMPARE(third.hintLines(),
             QStringList { QStringLiteral("上次使用的串口%1现在不存在：请接好串口线，或点击“选择连接接口”另选串口。")
                               .arg(line.nearEnd()) });
}

// What the batch dialog was last set to is what it opens with: the blocks, the source and the address range.
void TestSessionSettings::batchChoicesKept()
{
    DeviceSession session;
    DeviceTableModel table(&session);
    const auto noForm = [](Profile *, QString *) { return false; };
    {
        DialogBatchConf first(&session, &table, {}, noForm);
        first.findChild<QCheckBox *>("cboBatchCan")->setChecked(true);
        first.findChild<QCheckBox *>("cboBatchMqtt")->setChecked(true);
        first.findChild<QRadioButton *>("rbtBatchIpFrom")->setChecked(true);
        first.findChild<QLineEdit *>("ltxBatchIpFrom")->setText(QStringLiteral("192.168.1.50"));
    }
    DialogBatchConf second(&session, &table, {}, noForm);
    QVERIFY(!second.findChild<QCheckBox *>("cboBatchUart")->isChecked());
    QVERIFY(!second.findChild<QCheckBox *>("cboBatchEth")->isChecked());
    QVERIFY(second.findChild<QCheckBox *>("cboBatchCan")->isChecked());
    QVERIFY(second.findChild<QCheckBox *>("cboBatchMqtt")->isChecked());
    QVERIFY(second.findChild<QRadioButton *>("rbtBatchFromForm")->isChecked());
    QVERIFY(second.findChild<QRadioButton *>("rbtBatchIpFrom")->isChecked());
    QCOMPARE(second.findChild<QLineEdit *>("ltxBatchIpFrom")->text(), QStringLiteral("192.168.1.50"));
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    configHome = &home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    // As main() names them.
    QCoreApplication::setOrganizationName(QStringLiteral("confdev"));
    QCoreApplication::setApplicationName(QStringLiteral("confdev"));
    TestSessionSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionsettings.moc"
