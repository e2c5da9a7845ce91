// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilecodec.h"
#include "tests/support/confdevdriver.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/ptypair.h"
#include "ui/sessionsettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// An upper limit for the QTRY waits, which end as soon as their condition holds.
const int readTimeoutMs = 20000;

// The configuration folder of this run, made before the application reads the environment.
QTemporaryDir *configHome = nullptr;

} // namespace

// What one window leaves behind is what the next one starts with, and nothing secret is in it.
class TestSessionSettings : public QObject
{
    Q_OBJECT

private slots:
    void restoredInSecondWindow();
};

void TestSessionSettings::restoredInSecondWindow()
{
    // Checked first, since the rest relies on it: the settings must lie in the temporary folder
    // and not in the user's own configuration.
    QCOMPARE(SessionSettings::fileName(), QDir(configHome->path()).filePath("confdev/confdev.ini"));
    // The simulator opens the far end and the window connects to the near end, so no real serial
    // port is needed.
    PtyPair line;
    QVERIFY2(line.start(), "socat pty pair did not start");
    DevSimProcess sim;
    QVERIFY2(sim.startSerial(line.farEnd()), sim.diagnostics().constData());
    QTemporaryDir files;
    QVERIFY(QDir(files.path()).mkdir("profiles"));
    // A subfolder of its own, so that the last check can tell the remembered folder from its
    // parent.
    const QString profiles = QDir(files.path()).filePath("profiles");
    const QString profile = QDir(profiles).filePath("site.json");
    QFile out(profile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(ProfileCodec::toJson(ProfileCodec::factoryDefaults(), false));
    out.close();
    FileDialogAnswerer dialogs;

    {
        // The inner scope destroys the first window before the settings file is read and the
        // second window is made.
        ConfDevDriver first;
        first.window.resize(700, 480);
        first.chooseUart(line.nearEnd(), 9600, 1);
        first.click("btnConnDev");
        QTRY_VERIFY_WITH_TIMEOUT(
            first.hintLines().contains(QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5")), readTimeoutMs);
        // The answer is queued before the action is triggered, because the dialog opens within
        // trigger(); the count right after it relies on that.
        dialogs.answerNext(profile);
        first.window.findChild<QAction *>("actImportConf")->trigger();
        QCOMPARE(dialogs.seen(), 1);
        // Both secrets contain "s3cret", so one search of the stored file covers them.
        first.widget<QLineEdit>("ltxMqttPassword")->setText(QStringLiteral("pw-s3cret"));
        first.widget<QLineEdit>("ltxMqttAliyunDeviceSecret")->setText(QStringLiteral("ds-s3cret"));
        // The module is given new line settings, and the user takes them for the next connection.
        first.widget<QComboBox>("cbxUartBaud")->setCurrentText(QStringLiteral("19200"));
        first.widget<QComboBox>("cbxUartParity")->setCurrentText(QStringLiteral("偶校验"));
        first.widget<QSpinBox>("sbxUartSetDevAddr")->setValue(5);
        first.boxes.answerNext(QMessageBox::Ok);
        first.click("btnWUartConf");
        // The message box comes only after the exchange with the module, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(first.boxes.boxes().size(), 1, readTimeoutMs);
        QVERIFY2(first.boxes.boxes().first().startsWith(QStringLiteral("串口参数 | ")),
                 qPrintable(first.boxes.boxes().first()));
    }

    QFile stored(SessionSettings::fileName());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    QVERIFY2(!text.contains("s3cret"), text.constData());

    ConfDevDriver second;
    QCOMPARE(second.window.size(), QSize(700, 480));
    second.click("btnSelectCommPort");
    QWidget *dialog = nullptr;
    // The dialog is looked up among the visible top-level widgets by its object name.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("DialogChoseConnPort") && w->isVisible())
            dialog = w;
    }
    QVERIFY(dialog);
    QVERIFY(dialog->findChild<QRadioButton *>("rbtUseUart")->isChecked());
    QCOMPARE(dialog->findChild<QComboBox *>("cbxUartPort")->currentText(), line.nearEnd());
    // The first window connected with 9600 and address 1, so 19200, even parity and 5 can only
    // come from the settings written to the module.
    QCOMPARE(dialog->findChild<QComboBox *>("cbxBaud")->currentText(), QStringLiteral("19200"));
    QCOMPARE(dialog->findChild<QComboBox *>("cbxParity")->currentText(), QStringLiteral("偶校验"));
    QCOMPARE(dialog->findChild<QSpinBox *>("sbxDevAddr")->value(), 5);
    dialog->hide();
    // The import starts where the last one was taken from.
    second.window.findChild<QAction *>("actImportConf")->trigger();
    // Index 1 is the second import. Had no dialog opened, value() would give an empty string and
    // the comparison would fail without reading past the end.
    QCOMPARE(dialogs.folders().value(1), profiles);
}

// A main() of its own, because the environment must be set before QApplication exists. The folder
// is declared first and so outlives the application.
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
