// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusport.h"
#include "comm/traffic/trafficrecorder.h"
#include "prj/traffic/traffictext.h"
#include "tests/support/confdevdriver.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/ptypair.h"
#include "tests/support/secrettraces.h"
#include "ui/secretfield.h"
#include "ui/trafficmodel.h"
#include "ui/trafficview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int readTimeoutMs = 20000;
const QString mqttRead = QStringLiteral("获取到设备MQTT配置信息：QV-IOM-100 3a0c…b5");
const QString canWritten = QStringLiteral("写入CAN口配置成功：QV-IOM-100 3a0c…b5,重启设备后新配置生效");
const QString mqttWritten = QStringLiteral("写入MQTT配置成功：QV-IOM-100 3a0c…b5,重启设备后新配置生效");
// What a window reads of the simulator's module after a connect: the device data, then the serial, CAN,
// Ethernet and MQTT blocks.
const QList<QPair<QString, int>> fullRead { { "0xA000", 35 }, { "0x0515", 10 },  { "0xA200", 4 },   { "0xA100", 27 },
                                            { "0xA300", 15 }, { "0xA400", 120 }, { "0xA500", 120 }, { "0xA600", 120 } };

// Modbus CRC, written again here so that the rows are checked against something the tool did not compute.
QByteArray withCrc(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = crc & 1 ? quint16(crc >> 1 ^ 0xA001) : quint16(crc >> 1);
    }
    return bytes + char(crc & 0xFF) + char(crc >> 8);
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// Direction, function, start, count and result of a text line.
QString meaning(const QString &line)
{
    const QStringList f = line.split(QLatin1Char('\t'));
    return QStringList { f.at(1), f.at(5), f.at(6), f.at(7), f.at(8) }.join(QLatin1Char(' '));
}

QString bytesOf(const QString &line)
{
    return line.section(QLatin1Char('\t'), 9);
}

QStringList requestAndAnswer(const QString &function, const QString &start, int count)
{
    const QString what = function + QLatin1Char(' ') + start + QLatin1Char(' ') + QString::number(count);
    return { QStringLiteral("send ") + what + QStringLiteral(" -"), QStringLiteral("receive ") + what + " ok" };
}

QStringList fullReadRows()
{
    QStringList rows { QStringLiteral("send ascii-to-rtu - - -") };
    for (const auto &block : fullRead)
        rows << requestAndAnswer(QStringLiteral("read"), block.first, block.second);
    return rows;
}

} // namespace

// The traffic of a serial line as the window's "通信记录" shows it, over a socat pty pair with
// confdev-devsim on the far end, and the rows the port adds for time-outs and late answers.
class TestTrafficSerial : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readAndWriteRowsInOrder();
    void filterPauseCopySaveClear();
    void secretsMaskedEverywhere_data();
    void secretsMaskedEverywhere();
    void timeOutAndLateAnswerRows();

private:
    // Connects the window to the simulator with the traffic view open and waits for the full read.
    void connectAndRead(const QStringList &simArgs = {});
    TrafficView *view() const;
    QTableView *table() const;
    QStringList rows() const;

    std::unique_ptr<PtyPair> line;
    std::unique_ptr<DevSimProcess> sim;
    std::unique_ptr<ConfDevDriver> ui;
};

void TestTrafficSerial::init()
{
    line = std::make_unique<PtyPair>();
    QVERIFY2(line->start(), "socat pty pair did not start");
    sim = std::make_unique<DevSimProcess>();
}

void TestTrafficSerial::cleanup()
{
    ui.reset();
    sim.reset();
    line.reset();
}

void TestTrafficSerial::connectAndRead(const QStringList &simArgs)
{
    QVERIFY2(sim->startSerial(line->farEnd(), simArgs), sim->diagnostics().constData());
    ui = std::make_unique<ConfDevDriver>();
    QVERIFY(!view()->isVisible());
    ui->window.findChild<QAction *>(QStringLiteral("actTrafficView"))->trigger();
    QVERIFY(view()->isVisible());
    ui->chooseUart(line->nearEnd(), 9600, 1);
    ui->click("btnConnDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(mqttRead), readTimeoutMs);
    QTRY_COMPARE(rows().size(), fullReadRows().size());
}

TrafficView *TestTrafficSerial::view() const
{
    return ui->window.findChild<TrafficView *>(QStringLiteral("dockTraffic"));
}

QTableView *TestTrafficSerial::table() const
{
    return view()->findChild<QTableView *>(QStringLiteral("tabVTraffic"));
}

QStringList TestTrafficSerial::rows() const
{
    return view()->shownLines();
}

void TestTrafficSerial::readAndWriteRowsInOrder()
{
    connectAndRead();
    QStringList lines = rows();
    QStringList meanings;
    for (const QString &l : lines)
        meanings << meaning(l);
    QCOMPARE(meanings, fullReadRows());
    for (const QString &l : lines) {
        const QStringList f = l.split(QLatin1Char('\t'));
        QCOMPARE(f.at(2), QStringLiteral("serial"));
        QCOMPARE(f.at(3), line->nearEnd());
        QCOMPARE(f.at(4), QStringLiteral("1"));
    }
    QCOMPARE(bytesOf(lines.at(0)), hex("$01CM_QVASCII_TO_MODBUSRTU\r\n"));
    QCOMPARE(bytesOf(lines.at(1)), hex(withCrc(QByteArray::fromHex("0103a0000023"))));
    // The device data answer: address, function, 70 bytes of registers, a CRC that fits them.
    const QByteArray answer = QByteArray::fromHex(bytesOf(lines.at(2)).remove(QLatin1Char(' ')).toLatin1());
    QCOMPARE(answer.size(), 75);
    QCOMPARE(answer.left(3), QByteArray::fromHex("010346"));
    QCOMPARE(withCrc(answer.left(73)), answer);
    for (int i = 1; i + 1 < lines.size(); ++i)
        QVERIFY(lines.at(i).left(23) <= lines.at(i + 1).left(23));

    ui->click("btnWCanConf");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(canWritten), readTimeoutMs);
    // The write, the save, then the read-back that tells whether the module kept the block.
    QTRY_COMPARE(rows().size(), fullReadRows().size() + 6);
    lines = rows().mid(fullReadRows().size());
    meanings.clear();
    for (const QString &l : lines)
        meanings << meaning(l);
    QCOMPARE(meanings,
             requestAndAnswer("write", "0xA200", 4) + requestAndAnswer("save", "0x051F", 1)
                 + requestAndAnswer("read", "0xA200", 4));
    // The frame shown is the one the module took: its values as the simulator reports them.
    QString written;
    for (const QString &l : sim->lines()) {
        if (l.startsWith(QLatin1String("write 0xA200 4:")))
            written = l.section(QLatin1Char(':'), 1).remove(QLatin1Char(' '));
    }
    QCOMPARE(written.size(), 16);
    QCOMPARE(bytesOf(lines.at(0)),
             hex(withCrc(QByteArray::fromHex("0110a200000408") + QByteArray::fromHex(written.toLatin1()))));
    QCOMPARE(bytesOf(lines.at(1)), hex(withCrc(QByteArray::fromHex("0110a2000004"))));
    QCOMPARE(bytesOf(lines.at(2)), QStringLiteral("01 10 05 1f 00 01 02 5a 51 0a 63"));
    QCOMPARE(bytesOf(lines.at(3)), QStringLiteral("01 10 05 1f 00 01 30 c3"));
}

void TestTrafficSerial::filterPauseCopySaveClear()
{
    connectAndRead();
    const QStringList all = rows();
    auto *direction = view()->findChild<QComboBox *>(QStringLiteral("cbxTrafficDirection"));
    auto *module = view()->findChild<QLineEdit *>(QStringLiteral("ltxTrafficModule"));
    direction->setCurrentIndex(1);
    QCOMPARE(rows().size(), 1 + fullRead.size());
    for (const QString &l : rows())
        QVERIFY(l.contains(QLatin1String("\tsend\t")));
    direction->setCurrentIndex(2);
    QCOMPARE(rows().size(), fullRead.size());
    direction->setCurrentIndex(0);
    QTest::keyClicks(module, QStringLiteral("2"));
    QVERIFY(rows().isEmpty());
    module->clear();
    QCOMPARE(rows(), all);

    table()->selectRow(1);
    table()->selectionModel()->select(table()->model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(view()->findChild<QPushButton *>(QStringLiteral("btnTrafficCopy")), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), all.mid(1, 2).join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // Paused, the table stands still while the traffic goes on; resumed, it catches up.
    auto *pause = view()->findChild<QPushButton *>(QStringLiteral("btnTrafficPause"));
    QTest::mouseClick(pause, Qt::LeftButton);
    ui->click("btntReadConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().count(mqttRead), 2, readTimeoutMs);
    QTest::qWait(3 * TrafficView::updateIntervalMs);
    QCOMPARE(rows(), all);
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(rows().size(), all.size() + 2 * fullRead.size());

    QTemporaryDir dir;
    FileDialogAnswerer files;
    const QString path = dir.filePath(QStringLiteral("traffic.txt"));
    files.answerNext(path);
    QTest::mouseClick(view()->findChild<QPushButton *>(QStringLiteral("btnTrafficSaveText")), Qt::LeftButton);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), rows().join(QLatin1Char('\n')) + QLatin1Char('\n'));

    QTest::mouseClick(view()->findChild<QPushButton *>(QStringLiteral("btnTrafficClear")), Qt::LeftButton);
    QVERIFY(rows().isEmpty());
    QCOMPARE(table()->model()->rowCount(), 0);
}

void TestTrafficSerial::secretsMaskedEverywhere_data()
{
    SecretTraces::addFormRows();
}

void TestTrafficSerial::secretsMaskedEverywhere()
{
    QFETCH(QString, serverType);
    QFETCH(QString, secretField);
    QFETCH(QString, secret);
    QFETCH(QString, shownField);
    QFETCH(QString, shown);
    const QByteArray field = secretField.toLatin1();
    connectAndRead();
    ui->widget<QComboBox>("cbxMqttType")->setCurrentText(serverType);
    ui->typeInto(field.constData(), secret);
    ui->typeInto(shownField.toLatin1().constData(), shown);
    ui->typeInto("ltxMqttServerAddr", QStringLiteral("broker.shown.example"));
    ui->click("btnWEthMqtt");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(mqttWritten), readTimeoutMs);
    QTRY_VERIFY(sim->lines().join(QLatin1Char('\n')).contains(SecretTraces::of(secret).at(2)));
    ui->click("btntReadConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().count(mqttRead), 2, readTimeoutMs);
    QCOMPARE(SecretField::secret(ui->widget<QLineEdit>(field.constData())), secret);
    // The four MQTT blocks written and saved (five requests), read back (four), and the whole module again.
    QTRY_COMPARE(rows().size(), fullReadRows().size() + 2 * 5 + 2 * 4 + 2 * fullRead.size());

    // Every cell as shown and as its tool tip, the text lines, the copy and the saved file.
    QString everything = rows().join(QLatin1Char('\n'));
    const QAbstractItemModel *model = table()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            everything += model->index(r, c).data().toString();
            everything += model->index(r, c).data(Qt::ToolTipRole).toString();
        }
    }
    table()->selectAll();
    QTest::mouseClick(view()->findChild<QPushButton *>(QStringLiteral("btnTrafficCopy")), Qt::LeftButton);
    everything += QApplication::clipboard()->text();
    QTemporaryDir dir;
    QString error;
    QVERIFY(view()->saveText(dir.filePath(QStringLiteral("t.txt")), &error));
    QFile saved(dir.filePath(QStringLiteral("t.txt")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    everything += QString::fromUtf8(saved.readAll());
    const QString trace = SecretTraces::foundIn(everything, secret);
    QVERIFY2(trace.isEmpty(), qPrintable(QStringLiteral("traffic shows ") + trace));
    // The frames themselves did carry it, both ways: the write, the answer to its read-back and to the read.
    int carried = 0;
    for (const TrafficFrame &frame : TrafficRecorder::global().framesSince(0))
        carried += frame.bytes.contains(secret.toLatin1()) ? 1 : 0;
    QCOMPARE(carried, 3);
    // Masked, not left out: the rows of the secret's block carry masked bytes, the server address is shown,
    // and so is the field of the server type's own that sits where the other type keeps its secret.
    QVERIFY(everything.contains(QStringLiteral("** ** **")));
    QVERIFY(everything.contains(QString::fromLatin1(QByteArray("broker.shown.example").toHex(' '))));
    QVERIFY2(everything.contains(QString::fromLatin1(shown.toLatin1().toHex(' '))), qPrintable(shown + " hidden"));
}

void TestTrafficSerial::timeOutAndLateAnswerRows()
{
    // The first answer comes after the port gave up and before the line fell quiet; the retry is answered.
    QVERIFY2(sim->startSerial(line->farEnd(), { "--delay", "900", "--delay-count", "1" }),
             sim->diagnostics().constData());
    TrafficRecorder &recorder = TrafficRecorder::global();
    const quint64 first = recorder.nextSequence();
    TrafficRecorder::startWatching();
    ModbusPort port;
    QList<int> done;
    connect(&port, &VirModbusPort::mbRwFinish_sig, this, [&](const MB_DATA &data) { done << data.err; });
    QCOMPARE(port.connectPort(line->nearEnd(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, 500), 0);
    QCOMPARE(port.readHoldingReg(0x0515, 10, QString()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, readTimeoutMs);
    TrafficRecorder::stopWatching();
    QCOMPARE(done.first(), 0);
    QStringList lines;
    for (const TrafficFrame &frame : recorder.framesSince(first))
        lines << TrafficText::line(frame);
    QStringList meanings;
    for (const QString &l : lines)
        meanings << meaning(l);
    const QString request = hex(withCrc(QByteArray::fromHex("01030515000a")));
    QCOMPARE(meanings,
             QStringList({ "send read 0x0515 10 -", "receive read 0x0515 10 time-out",
                           "receive read 0x0515 10 late-answer-dropped", "send read 0x0515 10 -",
                           "receive read 0x0515 10 ok" }));
    QCOMPARE(bytesOf(lines.at(0)), request);
    QCOMPARE(bytesOf(lines.at(1)), QStringLiteral("-"));
    QCOMPARE(bytesOf(lines.at(3)), request);
    // Qt's client discards the late answer's bytes itself: the row names the request it most likely answers.
    QCOMPARE(bytesOf(lines.at(2)), QStringLiteral("-"));
    QCOMPARE(bytesOf(lines.at(4)).left(9), QStringLiteral("01 03 14 "));
}

QTEST_MAIN(TestTrafficSerial)
#include "tst_trafficserial.moc"
