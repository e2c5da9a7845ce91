// SPDX-License-Identifier: Apache-2.0
#include "tests/support/layoutcheck.h"
#include "tests/support/testwidgets.h"
#include "ui/uilanguage.h"
#include "ui_confdevui.h"

#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// A common laptop screen; a panel and the title bar take some of its height.
const QSize laptopScreen(1366, 768);
// On the 768-pixel-high screen this leaves 768 - 64 = 704 pixels, the height limit that window()
// checks.
const int panelAndTitleBar = 64;

// A window with every handler that the main window connects by name, counting which ones run.
class FormProbe : public QMainWindow
{
    Q_OBJECT
public:
    // Holds one entry per handler run, in order, written exactly as the widget's object name so
    // that a test can compare it with the name it looked up.
    QStringList calls;

public slots:
    void on_btnWUartConf_clicked()
    {
        calls << "btnWUartConf";
    }
    void on_btnWEthConf_clicked()
    {
        calls << "btnWEthConf";
    }
    void on_btnWCanConf_clicked()
    {
        calls << "btnWCanConf";
    }
    void on_btnSelectCommPort_clicked()
    {
        calls << "btnSelectCommPort";
    }
    void on_btnConnDev_clicked()
    {
        calls << "btnConnDev";
    }
    void on_btnEthSearchDev_clicked()
    {
        calls << "btnEthSearchDev";
    }
    void on_btntReadConf_clicked()
    {
        calls << "btntReadConf";
    }
    void on_btnResetDev_clicked()
    {
        calls << "btnResetDev";
    }
    void on_btnLoadDefConf_clicked()
    {
        calls << "btnLoadDefConf";
    }
    void on_btnWEthMqtt_clicked()
    {
        calls << "btnWEthMqtt";
    }
    // The text argument is unused but has to stay in the signature, since the connection is made
    // by matching it against the signal.
    void on_cbxUartProtocol_currentTextChanged(const QString &)
    {
        calls << "cbxUartProtocol";
    }
    void on_cbxUartAsciiAutoSendSw_currentTextChanged(const QString &)
    {
        calls << "cbxUartAsciiAutoSendSw";
    }
    void on_cbxMqttType_currentTextChanged(const QString &)
    {
        calls << "cbxMqttType";
    }
    void on_cbxMqttSubType_currentTextChanged(const QString &)
    {
        calls << "cbxMqttSubType";
    }
    void on_cboEthDhcp_stateChanged(int)
    {
        calls << "cboEthDhcp";
    }
    // For the table the signal comes from a valid cell, so this slot needs a model with at least
    // one item before it can run.
    void on_tabVDevList_clicked(const QModelIndex &)
    {
        calls << "tabVDevList";
    }
};

} // namespace

// Qt Test runs the private slots as tests in the order declared, except initTestCase(), init(),
// cleanup() and the _data slots, which serve the others. init() and cleanup() surround each data
// row as well as each plain test, so every row starts with a newly built form and an empty call
// list.
class TestConfDevForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void window();
    void defaultSizeShowsWholeForm_data();
    void defaultSizeShowsWholeForm();
    void smallWindowScrollsToEveryWidget();
    void tableTakesGivenHeight();
    void comboBoxes_data();
    void comboBoxes();
    void spinBoxLimits_data();
    void spinBoxLimits();
    void gridRows_data();
    void gridRows();
    void mqttTextFields_data();
    void mqttTextFields();
    void commandRow();
    void focusFollowsReadingOrder();
    void startSelectionsReachNoHandler();
    void handlersConnectedByName_data();
    void handlersConnectedByName();

private:
    // Not a slot, so Qt Test does not run it as a test of its own.
    void buildForm(const QString &language);

    // Searches the whole object tree below the window, so it finds nested layouts as well as
    // widgets. A missing name, or one of another type, ends the whole run through qFatal(),
    // because QVERIFY cannot be used in a function that returns a value.
    template <typename T> T *child(const QString &name) const
    {
        T *w = probe->findChild<T *>(name);
        if (!w)
            qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return w;
    }

    // The window owns the widgets that setupUi() creates. The ui object only holds pointers to
    // them, so those pointers are of no use once the window is deleted.
    FormProbe *probe = nullptr;
    Ui::ConfDevUI *ui = nullptr;
};

void TestConfDevForm::initTestCase()
{
    // Set once before the first form is built, so that every size measured later comes from the
    // same font.
    QApplication::setFont(LayoutCheck::desktopFont());
}

void TestConfDevForm::init()
{
    // The captions, item texts and window title expected by the tests are the Chinese ones.
    buildForm(QStringLiteral("zh"));
}

// Replaces the current form, if there is one, with a new one in the given language and returns
// once it is on screen. init() calls it for every test, and defaultSizeShowsWholeForm() calls it
// again for the language of its row.
void TestConfDevForm::buildForm(const QString &language)
{
    delete ui;
    delete probe;
    // The language has to be in place before setupUi(), which looks up the form's texts while it
    // builds the widgets. Installed afterwards, it would leave the texts as they were until they
    // are set again.
    QVERIFY(UiLanguage::install(language));
    probe = new FormProbe;
    ui = new Ui::ConfDevUI;
    // Besides creating the widgets, this names the window and, as its last step, connects the
    // slots of the probe by name.
    ui->setupUi(probe);
    probe->show();
    // Visibility, final geometry and mouse clicks are only meaningful once the window is exposed,
    // and the tests read them straight after this returns.
    QVERIFY(QTest::qWaitForWindowExposed(probe));
}

void TestConfDevForm::cleanup()
{
    delete ui;
    // Both pointers go back to null so that the deletes at the start of the next buildForm() have
    // nothing to do.
    ui = nullptr;
    delete probe;
    probe = nullptr;
    // A row may have switched to English, so Chinese is put back whatever the test did.
    UiLanguage::install(QStringLiteral("zh"));
}

void TestConfDevForm::window()
{
    // The probe gets no name of its own, so setupUi() gives it the name of the form.
    QCOMPARE(probe->objectName(), QStringLiteral("ConfDevUI"));
    QCOMPARE(probe->windowTitle(), QStringLiteral("通信配置工具 V3.041"));
    QCOMPARE(probe->centralWidget(), ui->centralwidget);
    QVERIFY(probe->width() <= laptopScreen.width());
    QVERIFY(probe->height() <= laptopScreen.height() - panelAndTitleBar);
    // isEmpty() is true when either side is zero or less, so the form must set both a minimum
    // width and a minimum height.
    QVERIFY(!probe->minimumSize().isEmpty());
    // The window must have room to shrink in both directions, which
    // smallWindowScrollsToEveryWidget() relies on.
    QVERIFY(probe->minimumWidth() < probe->width() && probe->minimumHeight() < probe->height());
    QCOMPARE(ui->scrollAreaForm->widget(), ui->scrollAreaWidgetForm);
    QVERIFY(ui->menubar->actions().isEmpty());
    // With two pages and pageAliyun at index 1, the general page has to be index 0.
    // defaultSizeShowsWholeForm() selects the pages by these numbers.
    QCOMPARE(ui->stackedWidget_mqtt->currentWidget(), ui->pageNormal);
    QCOMPARE(ui->stackedWidget_mqtt->count(), 2);
    QCOMPARE(ui->stackedWidget_mqtt->widget(1), ui->pageAliyun);
    QCOMPARE(ui->grbMqtt->title(), QStringLiteral("MQTT配置"));
    QVERIFY(ui->pTxtDisHint->toPlainText().isEmpty());
    QVERIFY(!ui->cboEthDhcp->isChecked());
    QCOMPARE(ui->cboEthDhcp->text(), QStringLiteral("打开"));
    QVERIFY(!ui->cboEnMqtt->isChecked());
    QCOMPARE(ui->cboEnMqtt->text(), QStringLiteral("打开"));
}

// Four rows: each of the two languages with each of the two MQTT pages, since text lengths and
// page contents both change the space needed.
void TestConfDevForm::defaultSizeShowsWholeForm_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("mqttPage");
    for (const char *language : { "zh", "en" }) {
        QTest::addRow("%s, general MQTT server", language) << language << 0;
        QTest::addRow("%s, Alibaba Cloud", language) << language << 1;
    }
}

// Every widget of the form, the MQTT group included, is on screen at the first size without scrolling,
// and no text is cut.
void TestConfDevForm::defaultSizeShowsWholeForm()
{
    QFETCH(QString, language);
    QFETCH(int, mqttPage);
    // init() has already built a Chinese form. It is replaced here even for the zh rows, so both
    // languages take the same path.
    buildForm(language);
    // The page is switched directly, because the probe's handler for the server type only records
    // its name and changes no page.
    ui->stackedWidget_mqtt->setCurrentIndex(mqttPage);
    // Layout changes are posted as events, so they must be handled before any geometry is read.
    QApplication::processEvents();

    QVERIFY(!ui->scrollAreaForm->horizontalScrollBar()->isVisible());
    QVERIFY(!ui->scrollAreaForm->verticalScrollBar()->isVisible());
    const QStringList cut = LayoutCheck::cutWidgets(ui->scrollAreaWidgetForm, ui->scrollAreaForm->viewport());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    // This check takes the whole window and not only the scroll area, so texts outside the
    // scrolled part count too.
    const QStringList clipped = LayoutCheck::clippedTexts(probe);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("\n")));
}

// Made as small as it goes, the window scrolls: every field can still be brought into view.
void TestConfDevForm::smallWindowScrollsToEveryWidget()
{
    probe->resize(probe->minimumSize());
    QApplication::processEvents();
    QWidget *viewport = ui->scrollAreaForm->viewport();
    // Without a scroll bar here the window would not be smaller than its contents, and the loop
    // below would prove nothing about scrolling.
    QVERIFY(ui->scrollAreaForm->verticalScrollBar()->isVisible());
    const QList<QWidget *> widgets = ui->scrollAreaWidgetForm->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Skipped are hidden widgets such as those on the other MQTT page, unnamed ones, Qt's
        // internal parts named qt_, and widgets larger than the viewport, such as a tall group,
        // which could never fit in it whole.
        if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith("qt_")
            || w->width() > viewport->width() || w->height() > viewport->height())
            continue;
        // With zero margins the area scrolls just far enough to show the widget, so the check
        // below allows no spare pixels.
        ui->scrollAreaForm->ensureWidgetVisible(w, 0, 0);
        // The widget may sit several parents deep, so its corner is taken through global
        // coordinates into those of the viewport. In a viewport 300 high, a widget 20 high passes
        // at y = 280, covering 280 to 299, and fails at y = 281.
        const QRect shown(viewport->mapFromGlobal(w->mapToGlobal(QPoint())), w->size());
        QVERIFY2(viewport->rect().contains(shown), qPrintable(w->objectName()));
    }
    // Smaller than the form, the window scrolls rather than cutting a text.
    const QStringList clipped = LayoutCheck::clippedTexts(probe);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("\n")));
}

// Of 200 extra pixels of window height the table must get at least 100. A table 150 high before
// must be at least 250 high after; the rest may go elsewhere.
void TestConfDevForm::tableTakesGivenHeight()
{
    const int before = ui->tabVDevList->height();
    probe->resize(probe->width(), probe->height() + 200);
    QApplication::processEvents();
    QVERIFY2(ui->tabVDevList->height() >= before + 100, qPrintable(QString::number(ui->tabVDevList->height())));
}

// The items column holds the full list in order, and current holds the text selected at the start,
// which need not be the first one: 9600 is the third baud rate and timed sending the second
// publish mode.
void TestConfDevForm::comboBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("current");

    QTest::newRow("serial protocol") << "cbxUartProtocol" << QStringList { "MODBUS-RTU", "QV-ASCII" } << "MODBUS-RTU";
    QTest::newRow("serial baud starts at 9600")
        << "cbxUartBaud" << QStringList { "2400", "4800", "9600", "19200", "38400", "57600", "115200" } << "9600";
    QTest::newRow("serial stop bits") << "cbxUartStopBits" << QStringList { "1", "2" } << "1";
    QTest::newRow("serial parity") << "cbxUartParity" << QStringList { "无校验", "奇校验", "偶校验" } << "无校验";
    QTest::newRow("ASCII auto send") << "cbxUartAsciiAutoSendSw" << QStringList { "不自动发送", "自动发送" }
                                     << "不自动发送";
    QTest::newRow("Ethernet protocol") << "cbxEthProtocol" << QStringList { "MODBUS-TCP" } << "MODBUS-TCP";
    QTest::newRow("CAN protocol") << "cbxCanProtocol" << QStringList { "QV-CAN V1" } << "QV-CAN V1";
    QTest::newRow("CAN baud starts at 1M")
        << "cbxCanBaud" << QStringList { "1M", "800K", "500K", "250K", "125K", "100K", "50K", "20K", "10K" } << "1M";
    QTest::newRow("MQTT publish mode starts timed")
        << "cbxMqttSubType" << QStringList { "数据变动时发送", "定时发送", "询问时发送" } << "定时发送";
    QTest::newRow("MQTT server type starts general") << "cbxMqttType" << QStringList { "通用", "阿里云" } << "通用";
}

void TestConfDevForm::comboBoxes()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(QString, current);
    auto *box = child<QComboBox>(name);
    // Comparing whole lists makes an added, missing or reordered item fail, not only a changed
    // text.
    QCOMPARE(TestWidgets::itemTexts(box), items);
    QCOMPARE(box->currentText(), current);
    // A box that is not editable can only yield one of the listed texts.
    QVERIFY(!box->isEditable());
}

// The typed column is text because it is sent as key strokes. The start value is a double so that
// whole-number and decimal boxes share one table. Limits are tested in pairs around the edge, such
// as 247 accepted and 248 refused.
void TestConfDevForm::spinBoxLimits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("accepted");

    // Modbus gives single devices the addresses 1 to 247, with 0 used for broadcast, hence the
    // edges tested here.
    QTest::newRow("serial address refuses 0") << "sbxUartSetDevAddr"
                                              << "0" << 1.0 << false;
    QTest::newRow("serial address refuses 248") << "sbxUartSetDevAddr"
                                                << "248" << 1.0 << false;
    QTest::newRow("serial address takes 247") << "sbxUartSetDevAddr"
                                              << "247" << 1.0 << true;
    QTest::newRow("CAN address refuses 0") << "sbxCanSetDevAddr"
                                           << "0" << 1.0 << false;
    QTest::newRow("CAN address refuses 248") << "sbxCanSetDevAddr"
                                             << "248" << 1.0 << false;
    QTest::newRow("auto-send interval refuses 49") << "sbxUartAsciiAutoSend"
                                                   << "49" << 500.0 << false;
    QTest::newRow("auto-send interval takes 50") << "sbxUartAsciiAutoSend"
                                                 << "50" << 500.0 << true;
    // The interval is held in one 16-bit register.
    QTest::newRow("auto-send interval takes 65535") << "sbxUartAsciiAutoSend"
                                                    << "65535" << 500.0 << true;
    QTest::newRow("auto-send interval refuses 65536") << "sbxUartAsciiAutoSend"
                                                      << "65536" << 500.0 << false;
    // 1883 is the standard port for MQTT without TLS, and 65535 is the highest TCP port number.
    QTest::newRow("server port refuses 0") << "sbxMqttServerPort"
                                           << "0" << 1883.0 << false;
    QTest::newRow("server port takes 65535") << "sbxMqttServerPort"
                                             << "65535" << 1883.0 << true;
    QTest::newRow("server port refuses 65536") << "sbxMqttServerPort"
                                               << "65536" << 1883.0 << false;
    QTest::newRow("MQTT interval refuses 0.0") << "dsbMinOrAutoSpaceSendSec"
                                               << "0.0" << 20.0 << false;
    QTest::newRow("MQTT interval takes 0.1") << "dsbMinOrAutoSpaceSendSec"
                                             << "0.1" << 20.0 << true;
    QTest::newRow("MQTT interval takes 9999999.0") << "dsbMinOrAutoSpaceSendSec"
                                                   << "9999999.0" << 20.0 << true;
    // The box takes one decimal, so the second one is dropped and the value cannot become 0.15.
    QTest::newRow("MQTT interval keeps one decimal") << "dsbMinOrAutoSpaceSendSec"
                                                     << "0.15" << 20.0 << false;
}

// For a refused entry only the typed value is ruled out, not which value replaces it. With a
// maximum of 247, typing 248 has its last key rejected and leaves 24, while a 0 below the minimum
// is corrected on Enter.
void TestConfDevForm::spinBoxLimits()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(double, start);
    QFETCH(bool, accepted);

    auto *box = child<QAbstractSpinBox>(name);
    // QAbstractSpinBox has no value() of its own, so the value is read as a property, which works
    // for both QSpinBox and QDoubleSpinBox.
    const auto value = [box] { return box->property("value").toDouble(); };
    QCOMPARE(value(), start);

    box->setFocus();
    // The selection makes the typed digits replace the start value. Without it they would be added
    // to the text already there, so that 247 typed next to a 1 would read 2471 or 1247.
    box->selectAll();
    QTest::keyClicks(box, typed);
    // Enter makes the box interpret its text, which settles entries that were still incomplete or
    // below the minimum.
    QTest::keyClick(box, Qt::Key_Enter);
    if (accepted)
        QCOMPARE(value(), typed.toDouble());
    else
        QVERIFY2(value() != typed.toDouble(), qPrintable(box->text()));
}

void TestConfDevForm::gridRows_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("input");

    // The name of the input widget also serves as the row's tag, so each input should be listed
    // once.
    const auto add = [](const char *grid, int row, const char *label, const char *caption, const char *input) {
        QTest::addRow("%s", input) << grid << row << label << QString::fromUtf8(caption) << input;
    };
    add("gridLayout_3", 0, "label_35", "串口通信协议", "cbxUartProtocol");
    add("gridLayout_3", 1, "label_31", "波特率", "cbxUartBaud");
    add("gridLayout_3", 2, "label_32", "停止位", "cbxUartStopBits");
    add("gridLayout_3", 3, "label_33", "校验位", "cbxUartParity");
    add("gridLayout_3", 4, "label_34", "设备地址", "sbxUartSetDevAddr");
    add("gridLayout_3", 5, "label_asciiAutoSendSw", "ASCII自动发送", "cbxUartAsciiAutoSendSw");
    add("gridLayout_3", 6, "label_asciiAutoSendSpaceMs", "自动发送间隔时间（ms）", "sbxUartAsciiAutoSend");
    add("gridLayout11", 0, "labEthProtocol", "网络通信协议", "cbxEthProtocol");
    add("gridLayout11", 1, "label_36", "DHCP", "cboEthDhcp");
    add("gridLayout11", 2, "labIpAddr", "IP地址", "ltxIpAddr");
    add("gridLayout11", 3, "labMask", "子网掩码", "ltxtMask");
    add("gridLayout11", 4, "labGetway", "网关", "ltxGetway");
    add("gridLayout11", 5, "labDns1", "DNS1", "ltxtDns1");
    add("gridLayout11", 6, "labDns2", "DNS2", "ltxtDns2");
    add("gridLayout_12", 0, "label_44", "CAN通信协议", "cbxCanProtocol");
    add("gridLayout_12", 1, "label_45", "CAN地址", "sbxCanSetDevAddr");
    add("gridLayout_12", 2, "label_46", "CAN波特率", "cbxCanBaud");
    add("gridLayout_15", 1, "labMqttUserName", "用户名", "ltxMqttUserName");
    add("gridLayout_15", 2, "labMqttPassword", "密码", "ltxMqttPassword");
    add("gridLayout_15", 3, "labMqttSubject_3", "ClientID(非必填）", "ltxMqttClient");
    add("gridLayout_13", 0, "labMqttServerAddr_3", "ProductKey", "ltxMqttAliyunProductKey");
    add("gridLayout_13", 1, "labMqttServerPort_2", "DeviceName", "ltxMqttAliyunDeviceName");
    add("gridLayout_13", 2, "labMqttUserName_2", "DeviceSecret", "ltxMqttAliyunDeviceSecret");
}

// Each row of a settings grid has the same shape: label in column 0, stretching spacer in column
// 1, input in column 2.
void TestConfDevForm::gridRows()
{
    QFETCH(QString, grid);
    QFETCH(int, row);
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, input);

    auto *layout = child<QGridLayout>(grid);
    QCOMPARE(layout->contentsMargins(), QMargins());
    auto *labelWidget = child<QLabel>(label);
    QCOMPARE(labelWidget->text(), caption);
    // Gives the column as x and the row as y. A widget that is not directly in this grid has index
    // -1 and yields (-1, -1), which equals no expected position, so the comparison fails. For
    // cbxUartBaud in row 1 the label must give (0, 1) and the input (2, 1).
    const auto position = [layout](QWidget *w) {
        int r = -1, c = -1, rs = 0, cs = 0;
        const int index = layout->indexOf(w);
        if (index >= 0)
            layout->getItemPosition(index, &r, &c, &rs, &cs);
        return QPoint(c, r);
    };
    QCOMPARE(position(labelWidget), QPoint(0, row));
    QCOMPARE(position(child<QWidget>(input)), QPoint(2, row));
    QLayoutItem *between = layout->itemAtPosition(row, 1);
    // itemAtPosition() returns null for an empty cell, and spacerItem() returns null for a cell
    // that holds a widget, so both cases fail here before the spacer is used below.
    QVERIFY(between && between->spacerItem());
    // The spacer takes up the spare width, which keeps the label at the left and the input at the
    // right.
    QVERIFY(between->spacerItem()->expandingDirections() & Qt::Horizontal);
}

// The masked column is true for the two secrets, the password and the device secret, whose
// characters must not be readable on screen.
void TestConfDevForm::mqttTextFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("masked");

    QTest::newRow("publish topic") << "ltxMqttPubSubject" << false;
    QTest::newRow("subscribe topic") << "ltxMqttSubSubject" << false;
    QTest::newRow("server address") << "ltxMqttServerAddr" << false;
    QTest::newRow("user name") << "ltxMqttUserName" << false;
    QTest::newRow("password") << "ltxMqttPassword" << true;
    QTest::newRow("client id") << "ltxMqttClient" << false;
    QTest::newRow("product key") << "ltxMqttAliyunProductKey" << false;
    QTest::newRow("device name") << "ltxMqttAliyunDeviceName" << false;
    QTest::newRow("device secret") << "ltxMqttAliyunDeviceSecret" << true;
}

// Checks the echo mode and the length limit of 120 characters. The keys are sent straight to the
// widget, so fields on the hidden MQTT page are covered too.
void TestConfDevForm::mqttTextFields()
{
    QFETCH(QString, name);
    QFETCH(bool, masked);

    auto *edit = child<QLineEdit>(name);
    QCOMPARE(edit->echoMode(), masked ? QLineEdit::Password : QLineEdit::Normal);
    // This makes 119 + 3 = 122 characters, two more than fit. The different ending shows which
    // ones are kept: the result must be 119 times a followed by b, with c and d dropped. The
    // comparison also needs the field to be empty at the start.
    const QString typed = QString(119, QLatin1Char('a')) + QStringLiteral("bcd");
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), typed.left(120));
}

void TestConfDevForm::commandRow()
{
    // An empty name stands for a stretching spacer between groups of buttons. The captions list
    // below uses the same indexes, so both must be changed together.
    const QStringList order {
        "btnSelectCommPort", "btnConnDev", "", "btnEthSearchDev", "btntReadConf", "", "btnResetDev", "",
        "btnLoadDefConf"
    };
    const QStringList captions { "选择连接接口", "连接设备", "", "搜索以太网设备", "读配置状态", "", "重启设备", "",
                                 "载入默认参数" };
    QLayout *row = ui->horizontalLayout21;
    QCOMPARE(row->contentsMargins(), QMargins());
    // The count is checked first because itemAt() returns null past the end, and the loop uses
    // each item without testing it.
    QCOMPARE(row->count(), order.size());
    for (int i = 0; i < order.size(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (order.at(i).isEmpty()) {
            QVERIFY(item->spacerItem());
            QVERIFY(item->spacerItem()->expandingDirections() & Qt::Horizontal);
            continue;
        }
        auto *button = qobject_cast<QPushButton *>(item->widget());
        // Also fails when a spacer stands where a button is expected, since widget() is then null
        // and the cast returns null.
        QVERIFY(button);
        QCOMPARE(button->objectName(), order.at(i));
        QCOMPARE(button->text(), captions.at(i));
        // Every button in the row starts enabled except btnConnDev, for which the expected value
        // becomes false.
        QCOMPARE(button->isEnabled(), button != ui->btnConnDev);
    }
}

// Table, serial, Ethernet and CAN settings, hints, the command row, then MQTT, whatever the arrangement.
void TestConfDevForm::focusFollowsReadingOrder()
{
    // Only some widgets of each group are listed, mostly its first and last. Widgets in between
    // may change without touching this list, as long as the listed ones keep their order.
    const QStringList order { "tabVDevList",  "cbxUartProtocol",   "sbxUartSetDevAddr",
                              "btnWUartConf", "cboEthDhcp",        "ltxtDns2",
                              "btnWEthConf",  "cbxCanBaud",        "btnWCanConf",
                              "pTxtDisHint",  "btnSelectCommPort", "btnLoadDefConf",
                              "cboEnMqtt",    "sbxMqttServerPort", "ltxMqttAliyunDeviceSecret",
                              "btnWEthMqtt" };
    QStringList visited;
    QWidget *w = ui->tabVDevList;
    // The focus chain is a ring, so the walk ends when it is back at the table. Testing at the end
    // of the loop lets the table itself be recorded first. The chain includes hidden widgets,
    // which is why a field on the unselected MQTT page can be expected.
    do {
        if (order.contains(w->objectName()))
            visited << w->objectName();
        w = w->nextInFocusChain();
    } while (w != ui->tabVDevList);
    QCOMPARE(visited, order);
}

// Filling the boxes and choosing their start items changes their current text. The handlers must
// not see this, so the selections have to be made before setupUi() connects the slots, and showing
// the window must not trigger one either.
void TestConfDevForm::startSelectionsReachNoHandler()
{
    QVERIFY2(probe->calls.isEmpty(), qPrintable(probe->calls.join(", ")));
}

// There is one row for each slot of FormProbe, so a new handler needs both a slot there and a name
// here.
void TestConfDevForm::handlersConnectedByName_data()
{
    QTest::addColumn<QString>("name");
    for (const char *button : { "btnWUartConf", "btnWEthConf", "btnWCanConf", "btnSelectCommPort", "btnConnDev",
                                "btnEthSearchDev", "btntReadConf", "btnResetDev", "btnLoadDefConf", "btnWEthMqtt" })
        QTest::newRow(button) << button;
    for (const char *other :
         { "cbxUartProtocol", "cbxUartAsciiAutoSendSw", "cbxMqttType", "cbxMqttSubType", "cboEthDhcp", "tabVDevList" })
        QTest::newRow(other) << other;
}

// Operates the widget the way its type requires and expects exactly its own handler to run.
void TestConfDevForm::handlersConnectedByName()
{
    QFETCH(QString, name);

    QWidget *w = child<QWidget>(name);
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        // btnConnDev starts disabled, and a disabled button ignores clicks.
        button->setEnabled(true);
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (auto *box = qobject_cast<QComboBox *>(w)) {
        // Moving to the next item, and from the last back to the first, always changes the index:
        // 1 of 3 becomes 2, and 2 becomes 0. Selecting the current item again would send no
        // signal.
        box->setCurrentIndex((box->currentIndex() + 1) % box->count());
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
        check->click();
    } else if (auto *table = qobject_cast<QTableView *>(w)) {
        // The table needs a cell to click on, as clicked() is sent only for a valid index. The
        // model lives on the stack, and it takes ownership of the item.
        QStandardItemModel model(1, 1);
        model.setItem(0, 0, new QStandardItem("0123456789abcdef01234567"));
        table->setModel(&model);
        // An item view receives its mouse events on the viewport, and visualRect() is given in the
        // viewport's coordinates.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model.index(0, 0)).center());
        // Detaches the table before the model goes out of scope at the end of this block.
        table->setModel(nullptr);
    }
    // Comparing the whole list also catches a handler that ran twice or one of another widget that
    // ran along with it.
    QCOMPARE(probe->calls, QStringList { name });
}

// Creates the QApplication that widgets need and runs the tests. The classes with Q_OBJECT are
// defined in this source file, so the moc output has to be included after them.
QTEST_MAIN(TestConfDevForm)
#include "tst_confdevform.moc"
