// SPDX-License-Identifier: Apache-2.0
#include "confdevconfig.h"
#include "confdevlog.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/valuenames.h"
#include "tests/support/confdevdriver.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/testwidgets.h"
#include "ui/markcolours.h"
#include "ui/secretfield.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

// Takes the URLs the window asks the desktop to open, instead of a file manager.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Filled by open() in the order the requests arrive. logMenuItems() compares the whole list,
    // so an additional request fails the test just as a missing one does.
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name, given as the string "open", through the
    // meta-object. It has to stay a slot taking one QUrl, and a rename has to be made in
    // logMenuItems() too.
    void open(const QUrl &url)
    {
        urls << url;
    }
};

// The main window on its own, with no interface open: text forms, address fields, guards, captions
// and the form's own behaviour.
class TestConfDevUi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these private slots through the meta-object and runs init() and cleanup()
    // around each data row, not just around each test function.
    void init();
    void cleanup();

    // Qt Test pairs a function with its rows by name: the slot ending in _data runs first and
    // fills the table that the slot without the suffix fetches from.
    void ipToText_data();
    void ipToText();
    void macToText_data();
    void macToText();
    void textToIp_data();
    void textToIp();

    void startState();
    void typedAddress_data();
    void typedAddress();
    void secretShownWithoutItsLength();
    void firstStartOffersOnlyTheFirstStep();
    void choiceCaptions();
    void factoryValues();
    void protocolAndAutoSendVisibility();
    void dhcpHidesAddressRows();
    void mqttTypeAndPublishMode();
    void valueNamesAreTheForms_data();
    void valueNamesAreTheForms();
    void menus_data();
    void menus();
    void aboutAndQuit();
    void logMenuItems();
    void badProfileNamesField();
    void markColoursReadable_data();
    void markColoursReadable();

private:
    // Owned for one data row at a time: init() makes it and cleanup() destroys it. logMenuItems()
    // replaces it halfway with a window that starts under another log directory.
    std::unique_ptr<ConfDevDriver> ui;
};

void TestConfDevUi::init()
{
    // A new window for each row, so a value typed, a box recorded or an interface chosen by one
    // test can't reach the next.
    ui = std::make_unique<ConfDevDriver>();
}

void TestConfDevUi::cleanup()
{
    // Destroys the window before the next init(). Without this, the assignment there would build
    // the new window while the old one was still alive.
    ui.reset();
}

void TestConfDevUi::ipToText_data()
{
    // The column names and types here have to match the QFETCH lines of the test function; a
    // mismatch shows up when the test runs, not when it is compiled.
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0u << "000.000.000.000";
    // The lowest byte is the first group: 0xC0 is 192, 0xA8 is 168, 0x01 is 1 and the top byte
    // 0x1E is 30. Groups are padded to three digits.
    QTest::newRow("first octet in low byte") << 0x1E01A8C0u << "192.168.001.030";
    QTest::newRow("all ones") << 0xFFFFFFFFu << "255.255.255.255";
}

void TestConfDevUi::ipToText()
{
    QFETCH(quint32, value);
    QFETCH(QString, text);
    QCOMPARE(AddrText::ipToText(value), text);
}

void TestConfDevUi::macToText_data()
{
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("text");
    // Opposite byte order to the IP form: the highest of the six bytes, 0xA1 in bits 40 to 47, is
    // printed first.
    QTest::newRow("a1..f6") << Q_UINT64_C(0xA1B2C3D4E5F6) << "a1:b2:c3:d4:e5:f6";
    QTest::newRow("bits 48-63 ignored") << Q_UINT64_C(0xFFFF01234567809A) << "01:23:45:67:80:9a";
    QTest::newRow("zero") << Q_UINT64_C(0) << "00:00:00:00:00:00";
}

void TestConfDevUi::macToText()
{
    QFETCH(quint64, value);
    QFETCH(QString, text);
    QCOMPARE(AddrText::macToText(value), text);
}

void TestConfDevUi::textToIp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("value");
    // The padded text of ipToText() has to parse back to the same number, with leading zeros read
    // as decimal: "030" is 30, not an octal 24.
    QTest::newRow("shown form") << "192.168.001.030" << true << 0x1E01A8C0u;
    // Padding is optional on input: 10 goes to the low byte (0x0A) and 7 to the top byte, giving
    // 0x0700000A.
    QTest::newRow("short groups") << "10.0.0.7" << true << 0x0700000Au;
    QTest::newRow("empty masked field") << "..." << false << 0u;
    // A refused text can still give a non-zero value: the 256 leaves 0 in the low byte and the
    // three ones fill the rest, hence 0x01010100. Callers have to look at the flag, not at the
    // value.
    QTest::newRow("group above 255") << "256.1.1.1" << false << 0x01010100u;
    // With a wrong number of groups nothing is stored at all, unlike the rows where one of four
    // groups is bad.
    QTest::newRow("three groups") << "1.2.3" << false << 0u;
    QTest::newRow("five groups") << "1.2.3.4.5" << false << 0u;
    // The bad group alone reads as 0: 1 in the low byte, 0 for the letter, then 3 and 4, which
    // makes 0x04030001.
    QTest::newRow("letters") << "1.x.3.4" << false << 0x04030001u;
}

void TestConfDevUi::textToIp()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint32, value);
    // Starts as the opposite of what is expected, so a textToIp() that left the flag untouched
    // would fail the comparison below.
    bool gotOk = !ok;
    QCOMPARE(AddrText::textToIp(text, &gotOk), value);
    QCOMPARE(gotOk, ok);
}

void TestConfDevUi::startState()
{
    QVERIFY(ui->window.windowTitle().startsWith(QStringLiteral("通信配置工具 V3.041 ")));
    QVERIFY(ui->window.windowTitle().endsWith(QStringLiteral(CONFDEV_WEB_ADDRESS)));
    auto *conn = ui->widget<QPushButton>("btnConnDev");
    QCOMPARE(conn->text(), QStringLiteral("连接设备"));
    // There is nothing to connect to until an interface is chosen; choiceCaptions() covers the
    // moment the button becomes enabled.
    QVERIFY(!conn->isEnabled());
    // isHidden() asks about the widget's own hidden state. isVisible() would also be false when
    // just a parent is not shown, and so would prove less here.
    for (const char *name :
         { "btnEthSearchDev", "btntReadConf", "cbxUartAsciiAutoSendSw", "label_asciiAutoSendSw", "sbxUartAsciiAutoSend",
           "label_asciiAutoSendSpaceMs", "labMqttSub", "ltxMqttSubSubject", "cbxEthProtocol", "labEthProtocol" })
        QVERIFY2(ui->widget<QWidget>(name)->isHidden(), name);
    // The MQTT group keeps its place from the start, so nothing moves when a module brings the block.
    QVERIFY(!ui->widget<QWidget>("grbMqtt")->isHidden());
    // No rebuild yet: the model has no columns, so the table shows no headers.
    QCOMPARE(ui->tableModel()->columnCount(), 0);
    QCOMPARE(ui->table()->selectionBehavior(), QAbstractItemView::SelectRows);
    // Several rows can be selected, for copying; the current one is the module the form shows.
    QCOMPARE(ui->table()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Settings are changed through the form, so neither a key nor a double click may open an
    // editor inside a cell.
    QCOMPARE(ui->table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // This is grey sample text, not a value: the field itself is still empty.
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->placeholderText(), QStringLiteral("255.255.255.0"));
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUi::typedAddress_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::newRow("short groups") << "ltxIpAddr"
                                  << "10.0.0.7"
                                  << "10.0.0.7";
    // No dots are typed here. The fourth digit in a row opens the next group, so twelve digits
    // become four groups of three.
    QTest::newRow("full groups") << "ltxtMask"
                                 << "255255255000"
                                 << "255.255.255.000";
    // A group above 255 stays as typed, for the write to refuse rather than send another address.
    QTest::newRow("256 kept as typed") << "ltxGetway"
                                       << "256"
                                       << "256";
    QTest::newRow("300 in the last group kept") << "ltxtDns1"
                                                << "192.168.1.300"
                                                << "192.168.1.300";
    // The same rule at its smallest: "100" fills the first group and the last 0 goes behind an
    // inserted dot.
    QTest::newRow("a fourth digit starts the next group") << "ltxtDns1"
                                                          << "1000"
                                                          << "100.0";
    QTest::newRow("shown as typed, no blanks in a short group") << "ltxIpAddr"
                                                                << "192.168.1.50"
                                                                << "192.168.1.50";
    // The fourth dot is dropped but the 5 after it is not, so it joins the last group: 4 becomes
    // 45.
    QTest::newRow("a fifth group refused") << "ltxIpAddr"
                                           << "1.2.3.4.5"
                                           << "1.2.3.45";
    // There is no fifth group for the digit to start, so the 7 is dropped and 456 stays, although
    // it is above 255.
    QTest::newRow("a fourth digit in the last group refused") << "ltxIpAddr"
                                                              << "1.2.3.4567"
                                                              << "1.2.3.456";
    // The "a" is dropped without ending the group, so the following dot and digits are taken as
    // usual.
    QTest::newRow("letters refused") << "ltxtDns2"
                                     << "8a.8.8.8"
                                     << "8.8.8.8";
}

void TestConfDevUi::typedAddress()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    // The fields hold valid addresses, as after a read; what is typed replaces them.
    ui->click("btnLoadDefConf");
    // Kept in a variable because its raw pointer is used in several statements; a pointer into a
    // temporary would dangle after the first one.
    const QByteArray name = field.toLatin1();
    ui->typeInto(name.constData(), keys);
    QCOMPARE(ui->widget<QLineEdit>(name.constData())->text(), text);
    // What the field shows is what it holds: no mask's blanks.
    QCOMPARE(ui->widget<QLineEdit>(name.constData())->displayText(), text);
}

// A secret read from a module shows as dots of a fixed count; what is typed replaces it.
void TestConfDevUi::secretShownWithoutItsLength()
{
    QLineEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    SecretField::attach(&edit);
    // The secrets have 2 and 34 characters, so a number of dots that followed the length could not
    // equal placeholderLength for both.
    for (const QString &secret : { QStringLiteral("pw"), QStringLiteral("a-much-longer-password-of-the-site") }) {
        SecretField::show(&edit, secret);
        // The field's text is the placeholder, not the secret. Code that needs the real value has
        // to ask SecretField::secret(), never text().
        QCOMPARE(edit.text().size(), SecretField::placeholderLength);
        QCOMPARE(SecretField::secret(&edit), secret);
    }
    edit.setFocus();
    // Puts the cursor behind the dots with nothing selected. An ordinary line edit would append
    // "new" there, so the check below shows that typing replaces the whole placeholder.
    edit.end(false);
    QTest::keyClicks(&edit, QStringLiteral("new"));
    QCOMPARE(edit.text(), QStringLiteral("new"));
    QCOMPARE(SecretField::secret(&edit), QStringLiteral("new"));
    // Wiped with one key, or shown empty, it is empty.
    SecretField::show(&edit, QStringLiteral("pw"));
    edit.end(false);
    // One Backspace removes the whole placeholder, not one dot; otherwise the remaining dots could
    // be taken for a secret.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(SecretField::secret(&edit), QString());
    // An empty secret gets no dots, so a module without a password can be told from one that has
    // it.
    SecretField::show(&edit, QString());
    QCOMPARE(edit.text(), QString());
    QCOMPARE(SecretField::secret(&edit), QString());
}

void TestConfDevUi::firstStartOffersOnlyTheFirstStep()
{
    // Nothing can be written or restarted before a module is connected; the hint box says where to begin.
    for (const char *name :
         { "btnWUartConf", "btnWEthConf", "btnWCanConf", "btnWEthMqtt", "btnResetDev", "btnConnDev" })
        QVERIFY2(!ui->widget<QPushButton>(name)->isEnabled(), name);
    // The two buttons that work without a module: choosing an interface and filling the form with
    // factory values.
    QVERIFY(ui->widget<QPushButton>("btnSelectCommPort")->isEnabled());
    QVERIFY(ui->widget<QPushButton>("btnLoadDefConf")->isEnabled());
    auto *hint = ui->widget<QPlainTextEdit>("pTxtDisHint");
    QVERIFY(hint->placeholderText().contains(QStringLiteral("选择连接接口")));
    // The guidance above is placeholder text and no content. An empty box therefore reads as one
    // empty line, not as an empty list and not as the hint.
    QCOMPARE(ui->hintLines(), QStringList { QString() });

    // The hint box is read-only and hands Tab on to the buttons after it.
    QVERIFY(hint->isReadOnly());
    hint->setFocus();
    QTest::keyClick(hint, Qt::Key_Tab);
    QVERIFY(!hint->hasFocus());
    // The Tab moved the focus and left no tab character in the box.
    QCOMPARE(ui->hintLines(), QStringList { QString() });
    // The ampersand makes U the button's Alt shortcut. It is part of the caption, so a translation
    // that loses it loses the shortcut as well.
    QVERIFY(ui->widget<QPushButton>("btnWUartConf")->text().endsWith(QStringLiteral("(&U)")));
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUi::choiceCaptions()
{
    ui->chooseUart(QStringLiteral("COM3"), 9600, 1);
    // The caption names the port and the module address, 1, but not the baud rate of 9600.
    QCOMPARE(ui->widget<QPushButton>("btnSelectCommPort")->text(), QStringLiteral("已选择接口COM3 地址1"));
    auto *conn = ui->widget<QPushButton>("btnConnDev");
    QVERIFY(conn->isEnabled());
    QCOMPARE(conn->text(), QStringLiteral("连接设备"));

    // Replaces the serial choice made above: the caption must show no trace of COM3, and the
    // connect button stays enabled.
    ui->chooseEth();
    QCOMPARE(ui->widget<QPushButton>("btnSelectCommPort")->text(), QStringLiteral("已选择接口-以太网"));
    QVERIFY(conn->isEnabled());
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUi::factoryValues()
{
    // Two settings are moved off their factory values first, so the checks below prove that the
    // button resets them and doesn't just find a fresh form.
    ui->widget<QCheckBox>("cboEthDhcp")->setChecked(true);
    ui->widget<QComboBox>("cbxUartParity")->setCurrentIndex(2);
    ui->click("btnLoadDefConf");

    QCOMPARE(ui->widget<QComboBox>("cbxUartProtocol")->currentText(), QStringLiteral("MODBUS-RTU"));
    QCOMPARE(ui->widget<QComboBox>("cbxUartBaud")->currentText(), QStringLiteral("9600"));
    QCOMPARE(ui->widget<QComboBox>("cbxUartStopBits")->currentText(), QStringLiteral("1"));
    QCOMPARE(ui->widget<QComboBox>("cbxUartParity")->currentText(), QStringLiteral("无校验"));
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 1);
    QCOMPARE(ui->widget<QComboBox>("cbxUartAsciiAutoSendSw")->currentText(), QStringLiteral("不自动发送"));
    // The interval is filled in although automatic sending is off, so the value is already there
    // when the user turns it on.
    QCOMPARE(ui->widget<QSpinBox>("sbxUartAsciiAutoSend")->value(), 500);
    QVERIFY(!ui->widget<QCheckBox>("cboEthDhcp")->isChecked());
    // Loaded values use the padded form of ipToText(), while typed ones stay as typed, as
    // typedAddress() shows.
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QStringLiteral("192.168.001.030"));
    QCOMPARE(ui->widget<QLineEdit>("ltxtMask")->text(), QStringLiteral("255.255.255.000"));
    QCOMPARE(ui->widget<QLineEdit>("ltxGetway")->text(), QStringLiteral("192.168.001.001"));
    QCOMPARE(ui->widget<QLineEdit>("ltxtDns1")->text(), QStringLiteral("192.168.001.001"));
    QCOMPARE(ui->widget<QLineEdit>("ltxtDns2")->text(), QStringLiteral("114.114.114.114"));
    QCOMPARE(ui->widget<QSpinBox>("sbxCanSetDevAddr")->value(), 1);
    QCOMPARE(ui->widget<QComboBox>("cbxCanBaud")->currentText(), QStringLiteral("500K"));
    // The address rows came back when DHCP was unticked.
    QVERIFY(ui->widget<QLineEdit>("ltxIpAddr")->isVisible());
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUi::protocolAndAutoSendVisibility()
{
    auto *protocol = ui->widget<QComboBox>("cbxUartProtocol");
    auto *autoSend = ui->widget<QComboBox>("cbxUartAsciiAutoSendSw");
    auto *interval = ui->widget<QSpinBox>("sbxUartAsciiAutoSend");

    protocol->setCurrentText(QStringLiteral("QV-ASCII"));
    QVERIFY(autoSend->isVisible());
    // The switch appears with the ASCII protocol, but the interval waits until the switch is on.
    QVERIFY(!interval->isVisible());
    autoSend->setCurrentText(QStringLiteral("自动发送"));
    QVERIFY(interval->isVisible());
    QVERIFY(ui->widget<QWidget>("label_asciiAutoSendSpaceMs")->isVisible());

    protocol->setCurrentText(QStringLiteral("MODBUS-RTU"));
    // Leaving the ASCII protocol hides both fields while the switch itself keeps its setting.
    QVERIFY(!autoSend->isVisible());
    QVERIFY(!interval->isVisible());
    // The switch alone decides the interval, whatever the protocol.
    autoSend->setCurrentText(QStringLiteral("不自动发送"));
    // The switch was already on, so it had to be turned off first: a combo box signals a change of
    // index, and setting the current item again would run no handler.
    autoSend->setCurrentText(QStringLiteral("自动发送"));
    QVERIFY(interval->isVisible());
    QVERIFY(!autoSend->isVisible());
}

void TestConfDevUi::dhcpHidesAddressRows()
{
    // Five addresses, each as a label and its field. Both have to go together, or a label would
    // stand alone in the form.
    const char *rows[] = { "labIpAddr", "ltxIpAddr", "labMask",  "ltxtMask", "labGetway",
                           "ltxGetway", "labDns1",   "ltxtDns1", "labDns2",  "ltxtDns2" };
    auto *dhcp = ui->widget<QCheckBox>("cboEthDhcp");
    auto *write = ui->widget<QPushButton>("btnWEthConf");
    // Hidden rows ask their layouts for a new arrangement, which happens once posted events run.
    const auto placeOf = [this](QWidget *w) {
        QCoreApplication::processEvents();
        // Measured in window coordinates, so a move of any parent widget counts too, not just a
        // move inside the nearest layout.
        return QRect(w->mapTo(&ui->window, QPoint()), w->size());
    };
    // Both places are taken while the rows are still shown; they are the reference for the
    // comparisons after the clicks.
    const QRect dhcpBefore = placeOf(dhcp);
    const QRect writeBefore = placeOf(write);
    // The rows go, the check box and the write button stay where they are: a second click hits the box.
    QTest::mouseClick(dhcp, Qt::LeftButton);
    QVERIFY(dhcp->isChecked());
    for (const char *name : rows)
        QVERIFY2(!ui->widget<QWidget>(name)->isVisible(), name);
    QCOMPARE(placeOf(dhcp), dhcpBefore);
    QCOMPARE(placeOf(write), writeBefore);
    QTest::mouseClick(dhcp, Qt::LeftButton);
    QVERIFY(!dhcp->isChecked());
    for (const char *name : rows)
        QVERIFY2(ui->widget<QWidget>(name)->isVisible(), name);
    QCOMPARE(placeOf(dhcp), dhcpBefore);
}

void TestConfDevUi::mqttTypeAndPublishMode()
{
    auto *type = ui->widget<QComboBox>("cbxMqttType");
    auto *pages = ui->widget<QStackedWidget>("stackedWidget_mqtt");
    type->setCurrentText(QStringLiteral("阿里云"));
    // Index 1 is the page for the cloud type and 0 the one for the general type. The code picks
    // pages by index, so their order in the form matters.
    QCOMPARE(pages->currentIndex(), 1);
    type->setCurrentText(QStringLiteral("通用"));
    QCOMPARE(pages->currentIndex(), 0);

    auto *mode = ui->widget<QComboBox>("cbxMqttSubType");
    auto *label = ui->widget<QLabel>("labMinOrAutoSpacePub");
    auto *interval = ui->widget<QWidget>("dsbMinOrAutoSpaceSendSec");
    mode->setCurrentText(QStringLiteral("询问时发送"));
    // Publishing on request has no interval, so both the label and the field go.
    QVERIFY(label->isHidden());
    QVERIFY(interval->isHidden());
    mode->setCurrentText(QStringLiteral("数据变动时发送"));
    // One field serves two modes and its label tells what the number means: here the shortest gap
    // between two messages, in the timed mode below the period itself.
    QCOMPARE(label->text(), QStringLiteral("最小发送间隔时间（s）"));
    QVERIFY(!interval->isHidden());
    mode->setCurrentText(QStringLiteral("定时发送"));
    QCOMPARE(label->text(), QStringLiteral("定时发送间隔时间（s）"));
    QVERIFY(ui->boxes.boxes().isEmpty());

    // A code outside the list leaves the combo without an item; its handler says so.
    type->setCurrentIndex(-1);
    // Waits for the box, which need not be open yet when setCurrentIndex() returns.
    QTRY_COMPARE(ui->boxes.boxes(), QStringList { ModalBoxCloser::entry("错误", "未定义类型") });
    QCOMPARE(pages->currentIndex(), 0);
}

void TestConfDevUi::valueNamesAreTheForms_data()
{
    // The enum travels as a plain int, so it needs no metatype registration; the test casts it
    // back to Field.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<bool>("indexIsValue"); // a combo without item data

    using ValueNames::Field;
    QTest::newRow("uart.protocol") << int(Field::UartProtocol) << "cbxUartProtocol" << false;
    QTest::newRow("uart.parity") << int(Field::UartParity) << "cbxUartParity" << false;
    QTest::newRow("uart.asciiAutoSend") << int(Field::UartAsciiAutoSend) << "cbxUartAsciiAutoSendSw" << false;
    QTest::newRow("can.protocol") << int(Field::CanProtocol) << "cbxCanProtocol" << false;
    // This combo box stores no item data: the position of an item is the value, so inserting or
    // reordering items would change what is meant.
    QTest::newRow("mqtt.pubMode") << int(Field::MqttPubMode) << "cbxMqttSubType" << true;
    QTest::newRow("mqtt.type") << int(Field::MqttType) << "cbxMqttType" << false;
}

// The value names that other faces show are the form's items, value for value, and their English names
// are what the window's English translation shows.
void TestConfDevUi::valueNamesAreTheForms()
{
    QFETCH(int, field);
    QFETCH(QString, combo);
    QFETCH(bool, indexIsValue);

    // Registers the compiled-in resource by name, so that loading the translation doesn't depend
    // on the linker having kept the resource's own initialiser.
    Q_INIT_RESOURCE(confdev_translations);
    // Loaded but not installed: the window keeps its source texts, which the captions are compared
    // with, and the translator is asked directly.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/translations/confdev_en.qm")));
    auto *box = ui->widget<QComboBox>(combo.toLatin1().constData());
    const QVector<ValueNames::Name> &names = ValueNames::names(ValueNames::Field(field));
    // Checked before the loop, so the indexes below are valid for both the combo box and the list
    // of names.
    QCOMPARE(box->count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(box->itemText(i), QString::fromUtf8(names[i].caption));
        // Item data decides where an item has it; without it the position is compared if the row
        // says so. For an item with neither, the caption and its English name are what is checked.
        if (box->itemData(i).isValid())
            QCOMPARE(box->itemData(i).toInt(), names[i].value);
        else if (indexIsValue)
            QCOMPARE(i, names[i].value);
        // The context has to be the one the texts were extracted under. For an unknown context or
        // text translate() returns an empty string, which fails here.
        QCOMPARE(english.translate("ConfDevUI", names[i].caption), QString::fromUtf8(names[i].english));
    }
}

void TestConfDevUi::menus_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("enabledAtStart");
    // Nothing of an earlier run is kept by this test's program: nothing to reconnect to.
    QTest::newRow("reconnect") << "actReconnect"
                               << "重新连接上次的设备" << QKeySequence() << false;
    QTest::newRow("export") << "actExportConf"
                            << "导出设备配置…" << QKeySequence("Ctrl+E") << false;
    // Import needs no module, since a profile goes into the form; badProfileNamesField() uses it
    // with nothing connected.
    QTest::newRow("import") << "actImportConf"
                            << "导入配置…" << QKeySequence("Ctrl+O") << true;
    QTest::newRow("quit") << "actQuit"
                          << "退出" << QKeySequence("Ctrl+Q") << true;
    // Stays disabled until a search has listed modules, and is disabled again after disconnecting.
    QTest::newRow("batch") << "actBatchConf"
                           << "批量配置…" << QKeySequence("Ctrl+B") << false;
    QTest::newRow("about") << "actAbout"
                           << "关于(&A)" << QKeySequence() << true;
    QTest::newRow("traffic view") << "actTrafficView"
                                  << "通信记录" << QKeySequence() << true;
    QTest::newRow("open log folder") << "actOpenLogDir"
                                     << "打开日志文件夹" << QKeySequence() << true;
    QTest::newRow("file log") << "actFileLog"
                              << "写日志文件" << QKeySequence() << true;
    QTest::newRow("journal history") << "actJournalHistory"
                                     << "变更记录…" << QKeySequence() << true;
    QTest::newRow("replace module") << "actReplaceDev"
                                    << "替换设备…" << QKeySequence() << true;
    QTest::newRow("handover report") << "actHandoverReport"
                                     << "生成交接报告…" << QKeySequence() << true;
    QTest::newRow("journal file") << "actJournalFile"
                                  << "变更记录文件…" << QKeySequence() << true;
}

void TestConfDevUi::menus()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, enabledAtStart);
    // Looked up by object name. A renamed action gives a null pointer, which the next line catches
    // before it is used.
    const QAction *act = ui->window.findChild<QAction *>(action);
    QVERIFY(act);
    QCOMPARE(act->text(), text);
    QCOMPARE(act->shortcut(), shortcut);
    QCOMPARE(act->isEnabled(), enabledAtStart);
    QStringList titles;
    for (const QAction *menu : ui->widget<QMenuBar>("menubar")->actions())
        titles << menu->text();
    // The order counts as well as the texts, and the letters in brackets are the Alt keys of the
    // menus.
    QCOMPARE(titles, QStringList({ "文件(&F)", "工具(&T)", "视图(&V)", "记录(&J)", "帮助(&H)" }));
}

void TestConfDevUi::aboutAndQuit()
{
    ui->window.show();
    // The window has to be really on screen first, or the check after quitting would pass for a
    // window that was never shown.
    QVERIFY(QTest::qWaitForWindowExposed(&ui->window));
    ui->window.findChild<QAction *>("actAbout")->trigger();
    QCOMPARE(ui->boxes.boxes().size(), 1);
    const QString about = ui->boxes.boxes().first();
    QVERIFY2(about.contains("通信配置工具 V3.041"), qPrintable(about));
    // The version string of the headers this test was built with, joined to "Qt " by the
    // preprocessor, so it needs no change when Qt is updated.
    QVERIFY2(about.contains(QStringLiteral("Qt " QT_VERSION_STR)), qPrintable(about));
    QVERIFY2(about.contains("Apache License 2.0"), qPrintable(about));

    // No field was edited, so quitting closes the window at once; with an unwritten change it
    // would ask first.
    ui->window.findChild<QAction *>("actQuit")->trigger();
    QVERIFY(!ui->window.isVisible());
}

void TestConfDevUi::logMenuItems()
{
    // The log directory of a temporary home, not yet made; the real one is never touched.
    QTemporaryDir home;
    // Puts the global path back when the function is left, also when a failed QVERIFY returns
    // early, so later tests don't inherit the temporary directory.
    struct Restore
    {
        // Saved by the initialiser as the object is created, which is why restore has to be
        // declared before logDirPath is changed.
        QString path = logDirPath;
        ~Restore()
        {
            logDirPath = path;
        }
    } restore;
    logDirPath = home.filePath(QStringLiteral("log/Quillmere"));
    // The window from init() was made under the old path. This one is built after the change, so
    // it starts from the empty temporary home.
    ui = std::make_unique<ConfDevDriver>();
    QAction *fileLog = ui->window.findChild<QAction *>("actFileLog");
    QVERIFY(fileLog->isCheckable());
    QVERIFY(!fileLog->isChecked());

    fileLog->trigger();
    QVERIFY(fileLog->isChecked());
    // The setting is the presence of a file named 1 in the log directory. Ticking the item has to
    // make the missing directory as well, and unticking removes the file.
    QVERIFY(QFile::exists(logDirPath + QStringLiteral("/1")));
    fileLog->trigger();
    QVERIFY(!fileLog->isChecked());
    QVERIFY(!QFile::exists(logDirPath + QStringLiteral("/1")));
    QCOMPARE(ui->boxes.boxes(),
             QStringList(
                 { ModalBoxCloser::entry("写日志文件", "下次启动本工具时开始写日志文件，文件位于" + logDirPath + "。"),
                   ModalBoxCloser::entry("写日志文件", "下次启动本工具起不再写日志文件。") }));

    UrlCatcher catcher;
    // From here on file URLs go to the catcher, so no file manager opens during the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // Removed again so that the menu item has to create the directory itself before opening it,
    // which the isDir() check below confirms.
    QVERIFY(QDir(logDirPath).removeRecursively());
    ui->window.findChild<QAction *>("actOpenLogDir")->trigger();
    // The catcher is a local object; the handler is taken away so that later file URLs aren't sent
    // to it after it is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls, QList<QUrl> { QUrl::fromLocalFile(logDirPath) });
    QVERIFY(QFileInfo(logDirPath).isDir());
    // Still the two boxes from switching the log on and off: opening the folder adds none.
    QCOMPARE(ui->boxes.boxes().size(), 2);
}

void TestConfDevUi::badProfileNamesField()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The profile has one bad value, the 300 in eth.ip. The serial block is valid and differs from
    // the form, so a partial import would show as baud rate 19200 or address 5.
    f.write(R"({"format": "confdev-profile", "version": 1,
                "uart": {"protocol": 1, "baud": 19200, "stopBits": 1, "parity": 0, "devAddr": 5,
                         "asciiAutoSend": 0, "asciiAutoSendMs": 1000},
                "eth": {"dhcpEn": 0, "protoA": 1, "protoB": 1, "ip": "300.1.1.1", "mask": "255.255.255.0",
                        "gateway": "192.168.1.1", "dns1": "192.168.1.1", "dns2": "192.168.1.1"}})");
    // Closing flushes the buffered text to disk; the import opens the file on its own and could
    // otherwise read an incomplete one.
    f.close();

    FileDialogAnswerer files;
    // Queued before the action runs, because the file dialog has to be answered while trigger() is
    // still busy.
    files.answerNext(path);
    // Read from the form before the import and not written as constants, so the test keeps working
    // if the starting values change.
    const int addrBefore = ui->widget<QSpinBox>("sbxUartSetDevAddr")->value();
    const QString baudBefore = ui->widget<QComboBox>("cbxUartBaud")->currentText();
    ui->window.findChild<QAction *>("actImportConf")->trigger();
    QCOMPARE(files.seen(), 1);
    QCOMPARE(ui->boxes.boxes().size(), 1);
    // The message gives the field's path in the file together with the refused text, so the user
    // can find it.
    QVERIFY2(ui->boxes.boxes().first().contains("eth.ip: 300.1.1.1"), qPrintable(ui->boxes.boxes().first()));
    // Nothing of the file reached the form, not even its valid serial block.
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), addrBefore);
    QCOMPARE(ui->widget<QComboBox>("cbxUartBaud")->currentText(), baudBefore);
}

void TestConfDevUi::markColoursReadable_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("Fusion") << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("dark") << QColor(30, 30, 30) << QColor(220, 220, 220);
    QTest::newRow("black on black's neighbour") << QColor(Qt::black) << QColor(Qt::white);
    // A palette whose own text would not stand out from the tint.
    QTest::newRow("mid grey") << QColor(128, 128, 128) << QColor(140, 140, 140);
    QTest::newRow("light blue, dark blue text") << QColor(200, 220, 255) << QColor(20, 40, 120);
}

// Whatever the palette, the tints differ from its base and from each other and their text stands out by
// 4.5 : 1 at least.
void TestConfDevUi::markColoursReadable()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    const MarkColours colours(palette);
    // An unmarked row gets an invalid colour, meaning no background of its own, and keeps the
    // palette's text colour.
    QVERIFY(!colours.background(MarkColours::Tone::None).isValid());
    QCOMPARE(colours.foreground(MarkColours::Tone::None), text);
    for (MarkColours::Tone tone : { MarkColours::Tone::Warning, MarkColours::Tone::Danger }) {
        const QColor back = colours.background(tone);
        QVERIFY(back != base);
        const double ratio = TestWidgets::contrast(colours.foreground(tone), back);
        // In the mid grey row the palette's own text reaches just about 1.2 : 1 on its base by the
        // WCAG formula, so a readable result there needs another text colour.
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        // The ratio above comes from the test's own calculation; the class has to agree with it,
        // so an error in its formula can't hide behind its own result.
        QCOMPARE(MarkColours::contrast(colours.foreground(tone), back), ratio);
    }
    // Background colour tells a warning from a danger, so the two may not fall together under any
    // of these palettes.
    QVERIFY(colours.background(MarkColours::Tone::Warning) != colours.background(MarkColours::Tone::Danger));
}

// Supplies main() with the application object that widgets need. The moc include after it has to
// stay, because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TestConfDevUi)

#include "tst_confdevui.moc"
