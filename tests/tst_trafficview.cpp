// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/virmodbusport.h"
#include "comm/traffic/rtuframe.h"
#include "comm/traffic/trafficrecorder.h"
#include "prj/modbus/mbconvert.h"
#include "tests/support/recordedframes.h"
#include "tests/support/testwidgets.h"
#include "tests/support/udpreplies.h"
#include "ui/trafficmodel.h"
#include "ui/trafficview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The view shows these twelve bytes as the same 24 hex digits, and the module column and detail
// checks compare that text literally, so a change here has to be made there too.
const QByteArray idBytes = QByteArray::fromHex("0123456789abcdef01234567");
// Put into the broker block by recordedFrames() and searched for in the detail pane afterwards. It
// has to stay distinctive: a short or common string could turn up in a pane by chance.
const QString password = QStringLiteral("Pw-view-5d2c81");

// Register values as a Modbus PDU carries them, high byte first: 0x0515 becomes the bytes 05 15.
QByteArray words(const QVector<quint16> &regs)
{
    QByteArray bytes;
    // The low byte is wrapped in a QByteArray so that + joins bytes; two plain chars would be
    // added as integers and give one byte per register.
    for (quint16 r : regs)
        bytes += char(r >> 8) + QByteArray(1, char(r & 0xFF));
    return bytes;
}

// A serial frame of the module at address 1, and the request it answers.
TrafficFrame serialFrame(TrafficFrame::Direction direction, const QByteArray &pdu, const QByteArray &requestPdu = {})
{
    // An empty PDU stays empty instead of being framed, so a time-out can be built with no
    // received bytes while still carrying the request it waited on.
    return RecordedFrames::serial(direction, pdu.isEmpty() ? QByteArray() : RtuFrame::frame(1, pdu),
                                  requestPdu.isEmpty() ? QByteArray() : RtuFrame::frame(1, requestPdu));
}

// Function 03, start register 0x0515, count 0x000a, that is 10 registers. The detail tests expect
// these figures for the answer in row 1 and the time-out in row 3.
const QByteArray uartRead = QByteArray::fromHex("030515000a");

// A session's worth of frames, one of each result: in recorded order, a serial read and its answer, a
// read that timed out, one answered with an exception, a broker password written over Ethernet, and a
// reply whose check fails.
QVector<TrafficFrame> recordedFrames()
{
    // These three values come back by name in the expected detail of row 1.
    UART_CONF_V1 uart;
    uart.protocol = 1;
    uart.baud = 19200;
    uart.devAddr = 7;
    // The answer built below announces 0x14 = 20 data bytes, so this has to give 10 registers, the
    // number uartRead asks for.
    const QVector<quint16> uartRegs = MbConvert::encodeUartConf(uart, MbConvert::UART_CONF_REG_CNT);
    MQTT_CONF_V1 broker;
    broker.userName = QStringLiteral("user.view");
    broker.password = password;
    const QVector<quint16> block2 = MbConvert::encodeMqttConf2(broker, MbConvert::MQTT_STRINGS_REG_CNT);
    // The head is fixed text: function 10, start 0xa400, 0x0078 = 120 registers, 0xf0 = 240 bytes.
    // The encoded block has to be 120 registers long to match it.
    const QByteArray writeBlock2 = QByteArray::fromHex("10a4000078f0") + words(block2);

    // Recorded as Received but with the TimeOut event. The event has to win: the tests expect 超时
    // in the direction column, and the row gone when only received frames are shown.
    TrafficFrame timedOut = serialFrame(TrafficFrame::Direction::Received, {}, uartRead);
    timedOut.event = TrafficFrame::Event::TimeOut;
    QByteArray badCheck = UdpReplies::frame(idBytes, QByteArray::fromHex("060103a2000001050103020001"));
    // Flipping the lowest bit of the last byte makes it differ from the correct one whatever that
    // was, so the check fails for certain.
    badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 1);
    // The order is relied upon: tests address rows by position, such as 3 for the time-out and 5
    // for the password write. A new frame belongs at the end, or those numbers and the expected
    // columns shift.
    return {
        serialFrame(TrafficFrame::Direction::Sent, uartRead),
        serialFrame(TrafficFrame::Direction::Received, QByteArray::fromHex("0314") + words(uartRegs), uartRead),
        serialFrame(TrafficFrame::Direction::Sent, uartRead),
        timedOut,
        serialFrame(TrafficFrame::Direction::Received, QByteArray::fromHex("8302"), uartRead),
        RecordedFrames::udp(TrafficFrame::Direction::Sent,
                            VirModbusPort::buildRequestFrame(idBytes, '\x01' + writeBlock2)),
        RecordedFrames::udp(TrafficFrame::Direction::Received, badCheck),
    };
}

} // namespace

// The traffic view over frames recorded beforehand, as the ports record them: one row per frame, the
// result filter, the detail pane of the selected frame, following the latest, and the paused state.
class TestTrafficView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneRowPerFrame();
    void resultFilter_data();
    void resultFilter();
    void detailOfSelectedFrame_data();
    void detailOfSelectedFrame();
    void followLatest();
    void pausedShownWithoutShifting_data();
    void pausedShownWithoutShifting();

private:
    // Looks a widget up by object name at any depth under the view. A missing one aborts the whole
    // run, so callers use the result without a null check.
    template <typename T> T *child(const char *name) const
    {
        T *found = view->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    QTableView *table() const;
    // The column's texts of the rows shown.
    QStringList column(int column) const;
    // "label=value" of every item of the detail pane, depth first.
    QStringList detailTexts() const;

    // Built anew by init() for each test and data row, so filters, selection and pause state don't
    // carry over.
    std::unique_ptr<TrafficView> view;
};

void TestTrafficView::init()
{
    // The recorder is shared by the whole process; frames left in it would add rows and upset the
    // counts.
    TrafficRecorder::global().clear();
    // The view watches from its construction: the frames are recorded before it first shows them.
    view = std::make_unique<TrafficView>();
    for (const TrafficFrame &frame : recordedFrames())
        TrafficRecorder::global().record(frame);
    view->resize(1200, 500);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // Polled, so the model may take the frames in from the event loop. Each test then starts with
    // all seven rows present.
    QTRY_COMPARE(table()->model()->rowCount(), recordedFrames().size());
}

void TestTrafficView::cleanup()
{
    // The view goes before the recorder is emptied, so the clearing doesn't reach a view that is
    // still watching.
    view.reset();
    TrafficRecorder::global().clear();
}

QTableView *TestTrafficView::table() const
{
    return child<QTableView>("tabVTraffic");
}

QStringList TestTrafficView::column(int column) const
{
    QStringList texts;
    // This is the model the table shows, after filtering, so the row numbers are those of the
    // visible rows and not of the recorder.
    const QAbstractItemModel *model = table()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

QStringList TestTrafficView::detailTexts() const
{
    QStringList texts;
    const auto *tree = child<QTreeWidget>("trwTrafficDetail");
    // An explicit stack replaces recursion. Siblings are pushed last to first, so takeLast()
    // yields them in display order: for A with children a1 and a2, then B, the result is A, a1,
    // a2, B.
    QList<QTreeWidgetItem *> pending;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        pending << tree->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem *item = pending.takeLast();
        texts << item->text(0) + QLatin1Char('=') + item->text(1);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending << item->child(i);
    }
    return texts;
}

void TestTrafficView::oneRowPerFrame()
{
    // Nothing added, nothing merged: the rows are the frames, in order, and a time-out says so.
    QCOMPARE(column(TrafficModel::COL_DIRECTION),
             QStringList({ "发送", "接收", "发送", "超时", "接收", "发送", "接收" }));
    QCOMPARE(column(TrafficModel::COL_RESULT),
             QStringList({ "-", "成功", "-", "超时", "异常（代码2）", "-", "无效帧" }));
    // A time-out was neither sent nor received.
    child<QComboBox>("cbxTrafficDirection")->setCurrentIndex(2);
    // Rows 1, 4 and 6 remain.
    QCOMPARE(column(TrafficModel::COL_DIRECTION), QStringList({ "接收", "接收", "接收" }));
    // The module column holds the whole id, and shows it whole.
    child<QComboBox>("cbxTrafficDirection")->setCurrentIndex(0);
    // Row 5 is the password write sent over Ethernet, which carries the module id. The index
    // counts unfiltered rows, hence the return to item 0 first.
    const QModelIndex module = table()->model()->index(5, TrafficModel::COL_MODULE);
    QCOMPARE(module.data().toString(), QStringLiteral("0123456789abcdef01234567"));
    QVERIFY(table()->columnWidth(TrafficModel::COL_MODULE)
            > table()->fontMetrics().horizontalAdvance(module.data().toString()));
}

void TestTrafficView::resultFilter_data()
{
    // The item is the position in the result box, so reordering its entries breaks these rows.
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("results");
    QTest::newRow("all") << 0 << QStringList({ "-", "成功", "-", "超时", "异常（代码2）", "-", "无效帧" });
    QTest::newRow("time-outs") << 1 << QStringList({ "超时" });
    QTest::newRow("exceptions") << 2 << QStringList({ "异常（代码2）" });
    QTest::newRow("check errors") << 3 << QStringList({ "无效帧" });
}

void TestTrafficView::resultFilter()
{
    QFETCH(int, item);
    QFETCH(QStringList, results);
    child<QComboBox>("cbxTrafficResult")->setCurrentIndex(item);
    QCOMPARE(column(TrafficModel::COL_RESULT), results);
    // The first number follows the filter, the second doesn't: for time-outs the label reads 1
    // shown of 7.
    QCOMPARE(child<QLabel>("labTrafficCount")->text(),
             QStringLiteral("显示 %1 帧，共 %2 帧").arg(results.size()).arg(recordedFrames().size()));
}

void TestTrafficView::detailOfSelectedFrame_data()
{
    QTest::addColumn<int>("row");
    // An entry ending in "=" asks only that the label is present, for values not spelled out here,
    // such as the CRC; other entries have to match a whole line.
    QTest::addColumn<QStringList>("shown"); // among the pane's "label=value"
    QTest::newRow("serial answer: the block's fields by name")
        << 1
        << QStringList({ "单元地址=1", "功能码=0x03（读保持寄存器）", "寄存器=10个", "配置字段=uart（串口配置）",
                         "uart.baud=19200", "uart.devAddr=7", "uart.protocol=1（MODBUS-RTU）", "CRC=" });
    QTest::newRow("time-out: the request nothing answered")
        << 3 << QStringList({ "超时未应答的请求=", "起始寄存器=0x0515", "寄存器数量=10" });
    QTest::newRow("exception") << 4
                               << QStringList(
                                      { "功能码=0x83（异常应答（读保持寄存器））", "异常码=2（非法数据地址）" });
    // No block 1 came by before, so the server type is not known: either field the registers may hold.
    QTest::newRow("password written: masked")
        << 5
        << QStringList({ "帧头=QV（请求）", "模块ID=0123456789abcdef01234567",
                         "mqtt.userName | mqtt.productKey=\"user.view\"", "mqtt.password | mqtt.deviceName=（已隐藏）",
                         "校验=（已隐藏）" });
    QTest::newRow("check failing") << 6 << QStringList({ "数据=（已隐藏）" });
}

void TestTrafficView::detailOfSelectedFrame()
{
    QFETCH(int, row);
    QFETCH(QStringList, shown);
    table()->selectRow(row);
    // Read straight after the selection, without waiting, so the pane has to be filled while the
    // selection changes.
    const QStringList texts = detailTexts();
    for (const QString &text : shown) {
        // filter() accepts the text anywhere in a line, contains() only a line equal to it:
        // "uart.baud=19200" is not met by "uart.baud=192000".
        const bool found = text.endsWith(QLatin1Char('=')) ? !texts.filter(text).isEmpty() : texts.contains(text);
        QVERIFY2(found, qPrintable(text + QStringLiteral(" not in:\n") + texts.join(QLatin1Char('\n'))));
    }
    // Checked for each selected row, not just the one that carries the password.
    QVERIFY(!texts.join(QLatin1Char('\n')).contains(password));
    // Gone with the rows.
    child<QPushButton>("btnTrafficClear")->click();
    QVERIFY(detailTexts().isEmpty());
}

void TestTrafficView::followLatest()
{
    // A low window makes the 207 rows overflow the table; without a scroll range, value and
    // maximum would both be 0 and prove nothing.
    view->resize(1200, 300);
    const auto more = [] {
        for (int i = 0; i < 200; ++i)
            TrafficRecorder::global().record(serialFrame(TrafficFrame::Direction::Sent, uartRead));
    };
    QScrollBar *scroll = table()->verticalScrollBar();
    more();
    QTRY_COMPARE(table()->model()->rowCount(), recordedFrames().size() + 200);
    // Polled because the scroll range may be updated only after the rows are in.
    QTRY_COMPARE(scroll->value(), scroll->maximum());
    // Switched off, the table stays where the user looks.
    child<QCheckBox>("cboTrafficFollow")->setChecked(false);
    // Moved only after following is off, and to the end furthest from the latest row, so any
    // following would show.
    scroll->setValue(0);
    more();
    // The new rows have to be in before the position is checked; otherwise 0 would hold simply
    // because nothing had arrived.
    QTRY_COMPARE(table()->model()->rowCount(), recordedFrames().size() + 400);
    QCOMPARE(scroll->value(), 0);
    child<QCheckBox>("cboTrafficFollow")->setChecked(true);
    // Switching it on again jumps to the end at once, without waiting for another frame.
    QCOMPARE(scroll->value(), scroll->maximum());
}

void TestTrafficView::pausedShownWithoutShifting_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(239, 239, 239) << QColor(Qt::black);
    QTest::newRow("dark") << QColor(45, 45, 45) << QColor(230, 230, 230);
}

void TestTrafficView::pausedShownWithoutShifting()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QPalette palette = view->palette();
    for (QPalette::ColorRole role : { QPalette::Window, QPalette::Button, QPalette::Base })
        palette.setColor(role, window);
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        palette.setColor(role, text);
    // Set before the positions are taken, so that a layout change caused by the palette isn't
    // blamed on pausing.
    view->setPalette(palette);
    auto *pause = child<QPushButton>("btnTrafficPause");
    auto *mark = child<QWidget>("wgtTrafficPaused");
    // The pause button is included because its own caption changes from 暂停 to 继续, which must not
    // resize it or push its neighbours.
    const QList<QWidget *> bar { pause, child<QPushButton>("btnTrafficSavePcapng"), child<QLabel>("labTrafficCount") };
    QList<QRect> before;
    for (QWidget *w : bar)
        before << w->geometry();
    QVERIFY(!mark->isVisible());

    pause->click();
    QVERIFY(mark->isVisible());
    QCOMPARE(pause->text(), QStringLiteral("继续"));
    for (int i = 0; i < bar.size(); ++i)
        QCOMPARE(bar.at(i)->geometry(), before.at(i));
    // The sign stands out from the window in its palette: a pixel of its first bar, as the label paints it.
    auto *icon = child<QLabel>("labTrafficPausedIcon");
    const QImage shown = icon->grab().toImage();
    const int size = icon->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, icon);
    const qreal ratio = shown.devicePixelRatio();
    // The grabbed image is in device pixels, so the logical position is scaled: an icon size of 16
    // at ratio 2 gives x = int(9.6) = 9, at half the label's height.
    const QColor ink = shown.pixelColor(int(size * 0.3 * ratio), int(icon->height() / 2 * ratio));
    QVERIFY2(TestWidgets::contrast(ink, window) >= 4.5, qPrintable(ink.name()));

    // The second click has to undo everything: mark, caption and positions.
    pause->click();
    QVERIFY(!mark->isVisible());
    QCOMPARE(pause->text(), QStringLiteral("暂停"));
    for (int i = 0; i < bar.size(); ++i)
        QCOMPARE(bar.at(i)->geometry(), before.at(i));
}

QTEST_MAIN(TestTrafficView)
#include "tst_trafficview.moc"
