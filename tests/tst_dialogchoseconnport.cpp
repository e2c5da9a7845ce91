// SPDX-License-Identifier: Apache-2.0
#include "tests/support/layoutcheck.h"
#include "tests/support/testwidgets.h"
#include "ui/dialogchoseconnport.h"
#include "ui/scombobox.h"
#include "ui/uilanguage.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QtTest>

namespace {

// The port list remembered by the dialog is shared by the whole process and only starts empty once, so each
// case about the first press after start-up runs in a fresh copy of this executable.
const char *const childCaseVar = "CONFDEV_DIALOG_CHILD_CASE";

// Asks the platform anew on each call, so names and order are those of this moment; the tests
// compare them with the dialog's list item by item. Without a serial port the list is empty, and
// callers that take value(0) then get an empty string.
QStringList platformPortNames()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        names << port.portName();
    return names;
}

// Where a press opens the list: on the arrow, since the editable field takes presses on its text.
QPoint arrowPoint(const QComboBox *box)
{
    // Four pixels in from the right edge at half height: a box of 160 by 24 is pressed at (156,
    // 12).
    return QPoint(box->width() - 4, box->height() / 2);
}

} // namespace

// Each case works on a fresh, shown dialog from init(). It finds the widgets by object name,
// operates them with mouse and key events or sets their values directly, then reads the result
// through the dialog's getters. The port list the dialog remembers outlives the dialog, so the
// order of the cases can matter wherever a press refills the list.
class TestDialogChoseConnPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startState();
    void getters_data();
    void getters();
    void loadDefaultsKeepsPortAndInterface();
    void ethernetHidesSerialFrame();
    void sureHidesThenSignals_data();
    void sureHidesThenSignals();
    void closeDoesNotSignal();
    void cancelRestoresOpenedSettings();
    void portFieldShowsDevicePath_data();
    void portFieldShowsDevicePath();
    void selectorSignalsBeforeListOpens();
    void firstPressRefillsList_data();
    void firstPressRefillsList();
    void unchangedListKeepsItems();
    void typedPortIsNotCompleted();

private:
    template <typename T> T *child(const char *name) const
    {
        // The search goes through all descendants and needs both name and type to match; a base
        // class will do, so the port selector is found as SComboBox and as QComboBox. A miss ends
        // the whole process, so callers use the result without a null check.
        T *w = dlg->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }

    // Owned by the test: made in init(), deleted in cleanup(). A case may replace it, as
    // portFieldShowsDevicePath does, but must leave a pointer that can be deleted.
    DialogChoseConnPort *dlg = nullptr;
};

void TestDialogChoseConnPort::init()
{
    dlg = new DialogChoseConnPort;
    dlg->show();
    // The cases click widgets and ask for their visibility and position, which needs a window that
    // is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
}

void TestDialogChoseConnPort::cleanup()
{
    delete dlg;
    dlg = nullptr;
    // The language holds for the whole process, and most cases compare Chinese captions, so the
    // English row of portFieldShowsDevicePath must not carry over to the next case.
    UiLanguage::install(QStringLiteral("zh"));
}

void TestDialogChoseConnPort::startState()
{
    QCOMPARE(dlg->windowTitle(), QStringLiteral("选择连接的接口"));
    QVERIFY(dlg->isUseUart());
    QVERIFY(!dlg->isUseEth());
    QVERIFY(child<QFrame>("fraUart")->isVisible());
    QCOMPARE(dlg->getBaud(), 9600);
    QCOMPARE(dlg->getStopBits(), QSerialPort::OneStop);
    QCOMPARE(dlg->getParity(), QSerialPort::NoParity);
    QCOMPARE(dlg->getDevAddr(), 1);

    auto *port = child<SComboBox>("cbxUartPort");
    const QStringList present = platformPortNames();
    QCOMPARE(TestWidgets::itemTexts(port), present);
    // Holds without any port too: value(0) of an empty list is an empty string, and so is the
    // selector's text.
    QCOMPARE(dlg->getPortName(), present.value(0));
    QCOMPARE(TestWidgets::itemTexts(child<QComboBox>("cbxBaud")),
             QStringList({ "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200" }));
    QCOMPARE(TestWidgets::itemTexts(child<QComboBox>("cbxParity")), QStringList({ "无校验", "奇校验", "偶校验" }));
    QCOMPARE(TestWidgets::itemTexts(child<QComboBox>("cbxStopBits")), QStringList({ "1", "2" }));
    auto *addr = child<QSpinBox>("sbxDevAddr");
    QCOMPARE(addr->minimum(), 1);
    // 247 is the highest address Modbus gives a single device on a serial line; 0 is the broadcast
    // address and must not be selectable.
    QCOMPARE(addr->maximum(), 247);
}

void TestDialogChoseConnPort::getters_data()
{
    QTest::addColumn<QString>("baudText");
    QTest::addColumn<QString>("stopText");
    QTest::addColumn<QString>("parityText");
    QTest::addColumn<int>("addr");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QSerialPort::StopBits>("stop");
    QTest::addColumn<QSerialPort::Parity>("parity");

    QTest::newRow("115200 even 2 stop addr 17")
        << "115200"
        << "2"
        << "偶校验" << 17 << 115200 << QSerialPort::TwoStop << QSerialPort::EvenParity;
    QTest::newRow("600 odd 1 stop addr 247")
        << "600"
        << "1"
        << "奇校验" << 247 << 600 << QSerialPort::OneStop << QSerialPort::OddParity;
    QTest::newRow("9600 none addr 1") << "9600"
                                      << "1"
                                      << "无校验" << 1 << 9600 << QSerialPort::OneStop << QSerialPort::NoParity;
    // Texts no item of the dialog holds: whatever is unexpected reads as the safe default.
    QTest::newRow("unexpected texts") << "fast"
                                      << "1.5"
                                      << "Even" << 2 << 0 << QSerialPort::OneStop << QSerialPort::NoParity;
    // The texts are compared whole: "2 " is not "2" and gives one stop bit, the parity with a
    // blank gives none, yet 19200 is still read as a number. In the row before, "fast" is no
    // number and gives 0.
    QTest::newRow("stop bits with blank") << "19200"
                                          << "2 "
                                          << "偶校验 " << 3 << 19200 << QSerialPort::OneStop << QSerialPort::NoParity;
}

void TestDialogChoseConnPort::getters()
{
    QFETCH(QString, baudText);
    QFETCH(QString, stopText);
    QFETCH(QString, parityText);
    QFETCH(int, addr);

    // A text the box lacks is added first, otherwise findText would return -1 and the selection
    // would be cleared. The search is exact, so "2 " becomes an item of its own beside "2".
    const auto choose = [](QComboBox *box, const QString &text) {
        if (box->findText(text) < 0)
            box->addItem(text);
        box->setCurrentIndex(box->findText(text));
    };
    choose(child<QComboBox>("cbxBaud"), baudText);
    choose(child<QComboBox>("cbxStopBits"), stopText);
    choose(child<QComboBox>("cbxParity"), parityText);
    child<QSpinBox>("sbxDevAddr")->setValue(addr);

    // QTEST takes the expected value from the named column of the current row; the column must
    // have the very type the getter returns.
    QTEST(dlg->getBaud(), "baud");
    QTEST(dlg->getStopBits(), "stop");
    QTEST(dlg->getParity(), "parity");
    QCOMPARE(dlg->getDevAddr(), addr);
}

void TestDialogChoseConnPort::loadDefaultsKeepsPortAndInterface()
{
    auto *port = child<SComboBox>("cbxUartPort");
    port->lineEdit()->clear();
    QTest::keyClicks(port->lineEdit(), "/dev/pts/7");
    child<QComboBox>("cbxBaud")->setCurrentText("115200");
    child<QComboBox>("cbxParity")->setCurrentText("偶校验");
    child<QComboBox>("cbxStopBits")->setCurrentText("2");
    child<QSpinBox>("sbxDevAddr")->setValue(17);
    // Shows that the changes took hold; otherwise the checks after the click could pass on the
    // start values.
    QCOMPARE(dlg->getBaud(), 115200);

    QTest::mouseClick(child<QPushButton>("btnLoadDefUartConf"), Qt::LeftButton);

    QCOMPARE(dlg->getBaud(), 9600);
    // The shown text is checked beside the getter because the getter reads any unknown text as no
    // parity; an empty box would pass the getter check alone. The same goes for the stop bits
    // below.
    QCOMPARE(child<QComboBox>("cbxParity")->currentText(), QStringLiteral("无校验"));
    QCOMPARE(dlg->getParity(), QSerialPort::NoParity);
    QCOMPARE(child<QComboBox>("cbxStopBits")->currentText(), QStringLiteral("1"));
    QCOMPARE(dlg->getStopBits(), QSerialPort::OneStop);
    QCOMPARE(dlg->getDevAddr(), 1);
    QCOMPARE(dlg->getPortName(), QStringLiteral("/dev/pts/7"));
    QVERIFY(dlg->isUseUart());
}

void TestDialogChoseConnPort::ethernetHidesSerialFrame()
{
    child<QComboBox>("cbxBaud")->setCurrentText("57600");
    child<QSpinBox>("sbxDevAddr")->setValue(9);
    auto *eth = child<QRadioButton>("rbtUseEth");
    auto *uart = child<QRadioButton>("rbtUseUart");
    auto *frame = child<QFrame>("fraUart");

    const QSize serialSize = dlg->sizeHint();
    const QPoint sureAt = child<QPushButton>("btnSure")->pos();
    QTest::mouseClick(eth, Qt::LeftButton);
    QVERIFY(dlg->isUseEth());
    QVERIFY(!dlg->isUseUart());
    QVERIFY(!frame->isVisible());
    // Hiding the frame must not reset what is in it: the values come back unchanged when the
    // serial line is chosen again.
    QCOMPARE(dlg->getBaud(), 57600);
    QCOMPARE(dlg->getDevAddr(), 9);
    // The frame keeps its room, so the dialog keeps its size and "确定" its place, whichever is chosen.
    QCOMPARE(dlg->sizeHint(), serialSize);
    // A layout change is carried out by a posted event. Without handling it here, the button would
    // still report its old place even if it were about to move.
    QCoreApplication::processEvents();
    QCOMPARE(child<QPushButton>("btnSure")->pos(), sureAt);

    QTest::mouseClick(uart, Qt::LeftButton);
    QVERIFY(dlg->isUseUart());
    QVERIFY(!dlg->isUseEth());
    QVERIFY(frame->isVisible());

    // With neither chosen the dialog falls back to the serial line.
    eth->group()->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is off for
    // these two calls. Switching it on again checks nothing by itself, which leaves the state with
    // neither chosen.
    uart->setChecked(false);
    eth->setChecked(false);
    eth->group()->setExclusive(true);
    dlg->updateUartFrame();
    QVERIFY(dlg->isUseUart());
    QVERIFY(frame->isVisible());
}

void TestDialogChoseConnPort::sureHidesThenSignals_data()
{
    // An empty string stands for a click on the button, any other value names the field in which
    // Enter is pressed.
    QTest::addColumn<QString>("enterIn");

    QTest::newRow("确定 clicked") << QString();
    // Enter ends the typing in a field the way a user confirms; it must not load the line defaults.
    QTest::newRow("Enter in the address field") << "sbxDevAddr";
    QTest::newRow("Enter in the port field") << "cbxUartPort";
}

void TestDialogChoseConnPort::sureHidesThenSignals()
{
    QFETCH(QString, enterIn);

    child<QComboBox>("cbxBaud")->setCurrentText("115200");
    child<QComboBox>("cbxParity")->setCurrentText("偶校验");
    auto *addr = child<QSpinBox>("sbxDevAddr");
    addr->setFocus();
    // The typed digits must replace the old value. Added to the start value 1 they would give 117
    // or 171, both within the allowed range and so not refused.
    addr->selectAll();
    QTest::keyClicks(addr, "17");
    auto *port = child<SComboBox>("cbxUartPort");
    port->setFocus();
    port->lineEdit()->clear();
    QTest::keyClicks(port->lineEdit(), "/dev/pts/5");

    bool hiddenAtSignal = false;
    QSignalSpy spy(dlg, &DialogChoseConnPort::sigClickedSureBtn);
    // Visibility is sampled while the signal is being delivered, since a check afterwards could
    // not tell whether the dialog hid before or after it. The lambda refers to locals of this
    // function, so the signal must not come again once it has returned.
    connect(dlg, &DialogChoseConnPort::sigClickedSureBtn, this, [&] { hiddenAtSignal = !dlg->isVisible(); });

    if (enterIn.isEmpty()) {
        QTest::mouseClick(child<QPushButton>("btnSure"), Qt::LeftButton);
    } else {
        QWidget *field = child<QWidget>(qPrintable(enterIn));
        field->setFocus();
        // The key goes to whichever widget has the focus, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    QCOMPARE(spy.count(), 1);
    QVERIFY(hiddenAtSignal);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->getBaud(), 115200);
    QCOMPARE(dlg->getParity(), QSerialPort::EvenParity);
    QCOMPARE(dlg->getDevAddr(), 17);
    QCOMPARE(dlg->getPortName(), QStringLiteral("/dev/pts/5"));
}

void TestDialogChoseConnPort::closeDoesNotSignal()
{
    QSignalSpy spy(dlg, &DialogChoseConnPort::sigClickedSureBtn);
    child<QSpinBox>("sbxDevAddr")->setValue(33);
    QVERIFY(dlg->close());
    QVERIFY(!dlg->isVisible());
    QCOMPARE(spy.count(), 0);

    dlg->show();
    // Closing the window is not the same as cancelling: the changed address stays, whereas
    // btnCancel brings back the values the dialog was opened with.
    QCOMPARE(dlg->getDevAddr(), 33);
}

// Two rounds: the first confirms by-id port, 19200, odd parity and address 12; the second reopens
// the dialog, changes every setting and cancels. What must return are the confirmed values of the
// first round, not the defaults of a new dialog.
void TestDialogChoseConnPort::cancelRestoresOpenedSettings()
{
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    auto *port = child<SComboBox>("cbxUartPort");
    port->setEditText(byId);
    child<QComboBox>("cbxBaud")->setCurrentText("19200");
    child<QComboBox>("cbxParity")->setCurrentText("奇校验");
    child<QSpinBox>("sbxDevAddr")->setValue(12);
    QTest::mouseClick(child<QPushButton>("btnSure"), Qt::LeftButton);

    // Created after the first confirmation, so that click is not counted and the expected count is
    // 0.
    QSignalSpy sure(dlg, &DialogChoseConnPort::sigClickedSureBtn);
    dlg->show();
    QTest::mouseClick(child<QRadioButton>("rbtUseEth"), Qt::LeftButton);
    port->setEditText(QStringLiteral("/dev/pts/9"));
    child<QComboBox>("cbxBaud")->setCurrentText("115200");
    child<QComboBox>("cbxStopBits")->setCurrentText("2");
    child<QComboBox>("cbxParity")->setCurrentText("偶校验");
    child<QSpinBox>("sbxDevAddr")->setValue(200);

    QTest::mouseClick(child<QPushButton>("btnCancel"), Qt::LeftButton);

    QVERIFY(!dlg->isVisible());
    QCOMPARE(sure.count(), 0);
    QVERIFY(dlg->isUseUart());
    QCOMPARE(dlg->getPortName(), byId);
    QCOMPARE(dlg->getBaud(), 19200);
    QCOMPARE(dlg->getStopBits(), QSerialPort::OneStop);
    QCOMPARE(dlg->getParity(), QSerialPort::OddParity);
    QCOMPARE(dlg->getDevAddr(), 12);
    // A child of a hidden window never counts as visible, so the dialog is shown again before the
    // frame is checked.
    dlg->show();
    QVERIFY(child<QFrame>("fraUart")->isVisible());
}

void TestDialogChoseConnPort::portFieldShowsDevicePath_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

// A stable device link is long; the field shows all of it, and no caption of the dialog is cut.
void TestDialogChoseConnPort::portFieldShowsDevicePath()
{
    QFETCH(QString, language);
    // The dialog from init() was built in Chinese; it is replaced by one built after the language
    // is installed. cleanup() deletes the new one.
    delete dlg;
    QVERIFY(UiLanguage::install(language));
    dlg = new DialogChoseConnPort;
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    auto *port = child<SComboBox>("cbxUartPort");
    port->setEditText(byId);
    port->lineEdit()->setCursorPosition(0);
    QLineEdit *field = port->lineEdit();
    // Measured in the field's own font; on failure the message gives the width the field had.
    QVERIFY2(field->fontMetrics().horizontalAdvance(byId) < field->width(),
             qPrintable(QString::number(field->width())));
    const QStringList clipped = LayoutCheck::clippedTexts(dlg);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("\n")));
    const QStringList cut = LayoutCheck::cutWidgets(dlg, dlg);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
}

void TestDialogChoseConnPort::selectorSignalsBeforeListOpens()
{
    SComboBox box;
    box.addItems({ "ttyS0", "ttyUSB0" });
    box.resize(160, 24);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    // Starts as true, so the check below fails if the signal never comes.
    bool listOpenAtSignal = true;
    QSignalSpy spy(&box, &SComboBox::clicked);
    connect(&box, &SComboBox::clicked, this, [&] { listOpenAtSignal = box.view()->isVisible(); });

    QTest::mousePress(&box, Qt::RightButton, {}, arrowPoint(&box));
    QCOMPARE(spy.count(), 0);

    QTest::mousePress(&box, Qt::LeftButton, {}, arrowPoint(&box));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!listOpenAtSignal);
    // The list may appear only after further events, so this waits for it.
    QTRY_VERIFY(box.view()->isVisible());
    box.hidePopup();
}

// asItem tells a name picked from the list from one typed into the field. Only a picked name that
// is no longer present gives way to the first port; a typed one stays though no list holds it.
void TestDialogChoseConnPort::firstPressRefillsList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asItem");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("expected");

    const QString first = platformPortNames().value(0);
    QTest::newRow("typed pseudo-terminal kept") << "/dev/pts/3" << false << true << "/dev/pts/3";
    QTest::newRow("typed by-id link kept") << "/dev/serial/by-id/usb-FTDI_FT232R_A10K-if00-port0" << false << true
                                           << "/dev/serial/by-id/usb-FTDI_FT232R_A10K-if00-port0";
    QTest::newRow("listed port kept") << first << true << true << first;
    QTest::newRow("vanished port gives way to first") << "ttyGONE9" << true << true << first;
    QTest::newRow("disabled selector not refilled") << "ttyGONE9" << true << false << "ttyGONE9";
}

void TestDialogChoseConnPort::firstPressRefillsList()
{
    QFETCH(QString, text);
    QFETCH(bool, asItem);
    QFETCH(bool, enabled);
    QFETCH(QString, expected);
    const QStringList present = platformPortNames();
    if (present.isEmpty())
        QSKIP("the platform lists no serial port here, so a press has nothing to refill");

    // The parent only starts this executable again for the one row and judges its output. The
    // variable set for the child makes it skip this block, which also keeps it from starting a
    // further copy.
    if (!qEnvironmentVariableIsSet(childCaseVar)) {
        // Qt Test takes "function:row" as an argument, here for example
        // "firstPressRefillsList:listed port kept". It is passed as one list element, so the
        // blanks need no quoting.
        const QString testCase = QStringLiteral("firstPressRefillsList:") + QTest::currentDataTag();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(childCaseVar, "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), { testCase });
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        // Exit code 0 is not enough: a skipped case gives it as well. The PASS line proves that
        // this row ran to its end.
        const QByteArray passLine =
            QByteArray("PASS   : TestDialogChoseConnPort::firstPressRefillsList(") + QTest::currentDataTag() + ")";
        QVERIFY2(out.contains(passLine), out.constData());
        return;
    }

    auto *port = child<SComboBox>("cbxUartPort");
    // A name only this test put into the list: a refill drops it.
    port->addItem(QStringLiteral("ttyGONE9"));
    if (asItem) {
        port->setCurrentIndex(port->findText(text));
    } else {
        port->lineEdit()->clear();
        QTest::keyClicks(port->lineEdit(), text);
    }
    // Confirms the starting point, so that the last check speaks about the press and not about how
    // the text was entered.
    QCOMPARE(dlg->getPortName(), text);

    if (enabled) {
        QTest::mousePress(port, Qt::LeftButton, {}, arrowPoint(port));
        port->hidePopup();
        QCOMPARE(TestWidgets::itemTexts(port), present);
    } else {
        // A disabled widget gets no press, so the selector's signal is raised directly.
        port->setEnabled(false);
        emit port->clicked();
        // The added name is still there, so the signal from a disabled selector did not rebuild
        // the list.
        QCOMPARE(TestWidgets::itemTexts(port), present + QStringList { "ttyGONE9" });
    }
    QCOMPARE(dlg->getPortName(), expected);
}

void TestDialogChoseConnPort::unchangedListKeepsItems()
{
    auto *port = child<SComboBox>("cbxUartPort");
    // This first press brings the remembered list up to date whether or not an earlier case has
    // done so, so the case also works when run alone.
    QTest::mousePress(port, Qt::LeftButton, {}, arrowPoint(port));
    port->hidePopup();
    const QStringList present = platformPortNames();
    QCOMPARE(TestWidgets::itemTexts(port), present);

    // The remembered list now matches what is present, so a press leaves items and selection alone.
    port->addItem(QStringLiteral("ttyKEEP1"));
    port->setCurrentIndex(port->findText(QStringLiteral("ttyKEEP1")));
    QTest::mousePress(port, Qt::LeftButton, {}, arrowPoint(port));
    port->hidePopup();
    // A rebuilt list would have lost ttyKEEP1, which the platform does not report; its presence
    // proves that the second press left the items alone.
    QCOMPARE(TestWidgets::itemTexts(port), present + QStringList { "ttyKEEP1" });
    QCOMPARE(dlg->getPortName(), QStringLiteral("ttyKEEP1"));
}

void TestDialogChoseConnPort::typedPortIsNotCompleted()
{
    // With "ttyUSB10" listed, typing "ttyUSB1" must open ttyUSB1, not a completion of it.
    auto *port = child<QComboBox>("cbxUartPort");
    port->addItem(QStringLiteral("ttyUSB10"));
    port->setEditText(QString());
    dlg->activateWindow();
    port->setFocus();
    // A widget has the focus only in an active window, and activation can take the window system a
    // moment.
    QTRY_VERIFY(port->hasFocus());
    // Typed in lower case because the completer QComboBox brings by default ignores case and could
    // extend this to ttyusb10. The text must come back exactly as typed, its case included.
    QTest::keyClicks(port->lineEdit(), QStringLiteral("ttyusb1"));
    QCOMPARE(dlg->getPortName(), QStringLiteral("ttyusb1"));
}

// Widgets need the QApplication this macro creates. It also hands the command line to Qt Test,
// which is how the child process of firstPressRefillsList runs just its one row.
QTEST_MAIN(TestDialogChoseConnPort)
#include "tst_dialogchoseconnport.moc"
