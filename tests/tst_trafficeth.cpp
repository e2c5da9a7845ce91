// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/traffic/trafficrecorder.h"
#include "tests/support/confdevdriver.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/netns.h"
#include "tests/support/pcapngreader.h"
#include "tests/support/secrettraces.h"
#include "tests/support/testenv.h"
#include "ui/secretfield.h"
#include "ui/trafficview.h"

#include <QAction>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int searchTimeoutMs = 15000;
const QString id = QStringLiteral("a1a1a1a1a1a1a1a1a1a1a1a1");
const QString mqttWritten = QStringLiteral("写入MQTT配置成功：QV-IOM-100 a1a1…a1,重启设备后新配置生效");
const QString found = QStringLiteral("获取到1台设备配置信息。");
// The PC's two adapters, each on a link of its own to the module's namespace.
const QStringList adapters { QStringLiteral("10.61.0.1"), QStringLiteral("10.62.0.1") };
const QStringList moduleSides { QStringLiteral("10.61.0.2"), QStringLiteral("10.62.0.2") };

QStringList field(const QStringList &lines, int index)
{
    QStringList values;
    for (const QString &l : lines)
        values << l.section(QLatin1Char('\t'), index, index);
    return values;
}

} // namespace

// The traffic of the Ethernet port as the window's "通信记录" shows it and saves it as a pcapng capture:
// the window in a PC namespace with two adapters, each linked to the namespace where confdev-devsim
// plays a module.
class TestTrafficEth : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchRecordsEachAdapter();
    void captureReadBack_data();
    void captureReadBack();
    void secretsMaskedInViewAndCapture();

private:
    // Starts the module with args added, opens the window with its traffic view and searches.
    void connectAndSearch(const QStringList &args = {});
    TrafficView *view() const;

    std::unique_ptr<NetNs> net;
    QString pc;
    QString mod;
    QProcess *module = nullptr;
    std::unique_ptr<ConfDevDriver> ui;
};

void TestTrafficEth::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = std::make_unique<NetNs>();
    pc = net->addNamespace("pc");
    mod = net->addNamespace("mod");
    QVERIFY2(!pc.isEmpty() && !mod.isEmpty(), qPrintable(net->lastError()));
    for (int i = 0; i < adapters.size(); ++i) {
        QVERIFY2(net->addLink(pc, QStringLiteral("eth%1").arg(i), adapters.at(i) + "/24", mod,
                              QStringLiteral("m%1").arg(i), moduleSides.at(i) + "/24"),
                 qPrintable(net->lastError()));
    }
    QVERIFY2(net->enter(pc), qPrintable(net->lastError()));
}

void TestTrafficEth::cleanup()
{
    ui.reset();
    net.reset();
}

void TestTrafficEth::connectAndSearch(const QStringList &args)
{
    module = net->start(mod, QStringLiteral(CONFDEV_DEVSIM_PATH), QStringList { "--udp", "--mcu-id", id } + args);
    QVERIFY(module);
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += module->readAllStandardError()).contains("ready"), 10000);
    ui = std::make_unique<ConfDevDriver>();
    ui->window.findChild<QAction *>(QStringLiteral("actTrafficView"))->trigger();
    ui->chooseEth();
    ui->click("btnConnDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(found), searchTimeoutMs);
    // Every block read: the last one's answer is in the view.
    QTRY_VERIFY_WITH_TIMEOUT(view()->shownLines().filter(QStringLiteral("\treceive\tudp\t")).filter("\t0xA600\t").size()
                                 >= 1,
                             searchTimeoutMs);
}

TrafficView *TestTrafficEth::view() const
{
    return ui->window.findChild<TrafficView *>(QStringLiteral("dockTraffic"));
}

void TestTrafficEth::searchRecordsEachAdapter()
{
    connectAndSearch();
    const QStringList lines = view()->shownLines();
    const QString search = QStringLiteral("\tffffffffffffffffffffffff\tread\t0xA000\t35\t-\t");
    const QStringList searches = lines.filter(search);
    QStringList sources = field(searches, 3);
    for (const QString &adapter : adapters) {
        const QString where = adapter + QStringLiteral(":52445 -> 255.255.255.255:52685");
        QVERIFY2(sources.contains(where), qPrintable(sources.join('\n')));
        // The module's answers come back to each adapter, and each adapter asks for the configuration.
        const QString back = moduleSides.at(adapters.indexOf(adapter)) + ":52685 -> " + adapter + ":52445";
        const QStringList answers = lines.filter(QLatin1Char('\t') + back + QLatin1Char('\t'));
        QVERIFY2(!answers.filter(QStringLiteral("\tread\t0xA000\t35\tok\t")).isEmpty(), qPrintable(back));
        QVERIFY2(!answers.filter(QStringLiteral("\tread\t0xA400\t120\tok\t")).isEmpty(), qPrintable(back));
        QVERIFY(!lines
                     .filter(QLatin1Char('\t') + where.left(where.indexOf(' '))
                             + QStringLiteral(" -> 255.255.255.255:52685\t") + id
                             + QStringLiteral("\tread\t0xA100\t27\t"))
                     .isEmpty());
    }
    // The search frame as it went out: header, twelve 0xFF id bytes, the read of the device data block.
    const QByteArray frame = VirModbusPort::buildRequestFrame(
        QByteArray(12, '\xFF'), VirModbusPort::getMbOriCommDataReadHoldingReg(1, 0xA000, 35));
    QCOMPARE(searches.first().section(QLatin1Char('\t'), 9), QString::fromLatin1(frame.toHex(' ')));
}

void TestTrafficEth::captureReadBack_data()
{
    QTest::addColumn<bool>("broadcast");
    QTest::newRow("answers to the adapter") << false;
    // As a module on another subnet answers: the any-address socket takes them, the header says whom.
    QTest::newRow("answers by broadcast") << true;
}

void TestTrafficEth::captureReadBack()
{
    QFETCH(bool, broadcast);
    connectAndSearch(broadcast ? QStringList { "--broadcast-reply" } : QStringList());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traffic.pcapng"));
    FileDialogAnswerer files;
    files.answerNext(path);
    auto *pause = view()->findChild<QPushButton *>(QStringLiteral("btnTrafficPause"));
    QTest::mouseClick(pause, Qt::LeftButton);
    const QStringList lines = view()->shownLines();
    QTest::mouseClick(view()->findChild<QPushButton *>(QStringLiteral("btnTrafficSavePcapng")), Qt::LeftButton);
    QTRY_COMPARE(files.seen(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    PcapngReader reader;
    QVERIFY2(reader.read(file.readAll()), qPrintable(reader.error()));

    // Every Ethernet frame the view shows, in its order, with the addresses, ports and bytes of its line.
    QStringList frames;
    for (const QString &l : lines) {
        const QStringList f = l.split(QLatin1Char('\t'));
        if (f.at(2) == QLatin1String("udp") && f.at(9) != QLatin1String("-") && !f.at(8).startsWith("late"))
            frames << l;
    }
    QCOMPARE(reader.packets.size(), frames.size());
    QVERIFY(frames.size() > 20);
    int answers = 0;
    for (int i = 0; i < frames.size(); ++i) {
        const QStringList f = frames.at(i).split(QLatin1Char('\t'));
        const PcapngReader::Packet &p = reader.packets.at(i);
        const QString source = QHostAddress(p.sourceIp).toString() + ':' + QString::number(p.sourcePort);
        QString destination = QHostAddress(p.destinationIp).toString() + ':' + QString::number(p.destinationPort);
        if (f.at(1) == QLatin1String("receive")) {
            ++answers;
            QVERIFY(moduleSides.contains(QHostAddress(p.sourceIp).toString()));
            QCOMPARE(QHostAddress(p.destinationIp).toString(),
                     broadcast ? QStringLiteral("255.255.255.255")
                               : f.at(3).section(QLatin1Char(' '), 2).section(':', 0, 0));
            // The line names the adapter that took the datagram.
            const QString adapter = f.at(3).section(QLatin1Char(' '), 2).section(':', 0, 0);
            QVERIFY2(adapters.contains(adapter), qPrintable(f.at(3)));
            destination = f.at(3).section(QLatin1Char(' '), 2);
        }
        QCOMPARE(source + QStringLiteral(" -> ") + destination, f.at(3));
        QString bytes = QString::fromLatin1(p.payload.toHex(' '));
        // Masked bytes go into the capture as '*'.
        bytes.replace(QStringLiteral("2a"), QStringLiteral("**"));
        QString shown = f.at(9);
        shown.replace(QStringLiteral("2a"), QStringLiteral("**"));
        QCOMPARE(bytes, shown);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(p.timestampMicros / 1000)).toString("yyyy-MM-dd hh:mm:ss.zzz"),
                 f.at(0));
    }
    QVERIFY(answers >= 8);
}

void TestTrafficEth::secretsMaskedInViewAndCapture()
{
    const QString password = QStringLiteral("Pw-broker-7f3a9c");
    const QString clientId = QStringLiteral("client.shown-5e1d");
    // One adapter: the module here has an address on each link, and answering from two it would answer
    // inconsistently, so that nothing could be written to it.
    QVERIFY(net->exec(pc, { "ip", "link", "set", "eth1", "down" }));
    connectAndSearch();
    ui->typeInto("ltxMqttServerAddr", QStringLiteral("broker.shown.example"));
    ui->typeInto("ltxMqttPassword", password);
    ui->typeInto("ltxMqttClient", clientId);
    ui->click("btnWEthMqtt");
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(mqttWritten), searchTimeoutMs);
    ui->widget<QLineEdit>("ltxMqttPassword")->clear();
    // The search would throw the cleared field away: the window asks first, and it is discarded.
    ui->boxes.answerNext(QMessageBox::Discard);
    ui->click("btnEthSearchDev");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().count(found), 2, searchTimeoutMs);
    QTRY_COMPARE(SecretField::secret(ui->widget<QLineEdit>("ltxMqttPassword")), password);
    QTRY_VERIFY(view()->shownLines().filter(QStringLiteral("\twrite\t0xA400\t120\tok\t")).size() >= 1);

    QTemporaryDir dir;
    QString error;
    int packets = 0;
    QVERIFY(view()->saveText(dir.filePath(QStringLiteral("t.txt")), &error));
    QVERIFY(view()->savePcapng(dir.filePath(QStringLiteral("t.pcapng")), &packets, &error));
    QVERIFY(packets > 0);
    QString everything = view()->shownLines().join(QLatin1Char('\n'));
    for (const QString &name : { QStringLiteral("t.txt"), QStringLiteral("t.pcapng") }) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The capture holds zero bytes, at which QString::fromLatin1(QByteArray) would stop.
        const QByteArray bytes = f.readAll();
        everything += QString::fromLatin1(bytes.constData(), bytes.size());
    }
    const QString trace = SecretTraces::foundIn(everything, password);
    QVERIFY2(trace.isEmpty(), qPrintable(QStringLiteral("traffic shows ") + trace));
    // The datagrams themselves did carry it: the write, and the answers to the read through each adapter.
    int carried = 0;
    for (const TrafficFrame &frame : TrafficRecorder::global().framesSince(0))
        carried += frame.bytes.contains(password.toLatin1()) ? 1 : 0;
    QVERIFY(carried >= 3);
    QVERIFY(everything.contains(QStringLiteral("broker.shown.example")));
    // The broker's client id sits where the cloud platform keeps its device secret: shown, in the view's
    // lines and in the capture, since the traffic said the server type.
    QVERIFY(view()->shownLines().join('\n').contains(QString::fromLatin1(clientId.toLatin1().toHex(' '))));
    QVERIFY(everything.contains(clientId));
}

QTEST_MAIN(TestTrafficEth)
#include "tst_trafficeth.moc"
