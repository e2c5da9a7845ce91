// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/udpmbfunction.h"
#include "tests/support/analysisrecorder.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/netns.h"
#include "tests/support/testenv.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Addressed by tests that look at captured frames alone; startModules does not name it to the
// simulator.
const QString DEVICE = QStringLiteral("0123456789abcdef01234567");
// The id startModules gives the simulator, in lower case because the decoded ids it is compared
// with are.
const QString SIM_ID = QStringLiteral("00112233445566778899aa10");

} // namespace

// The PC side runs in a namespace of its own with one adapter; a socket in the module namespace captures
// the frames the function layer broadcasts. The end-to-end cases add a second adapter to a namespace
// where confdev-devsim answers as the modules do.
class TestUdPMbFunction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void searchFrame_data();
    void searchFrame();
    void badIdSearchSendsNothing();
    void readDevCommDataAlwaysZero_data();
    void readDevCommDataAlwaysZero();
    void ethWriteIsTwoFrames();
    void badIdConfigurationRefused();
    void searchFindsEveryModule();
    void ethWriteReachesModule();
    void mqttRoundTrip();
    void droppedAnswerIsAskedAgain_data();
    void droppedAnswerIsAskedAgain();
    void unansweredReadGivenUpSilently();
    void unansweredWriteReportedFailed();

private:
    // Starts the simulator's Ethernet side behind a second PC adapter.
    void startModules(const QStringList &args);
    // The frames captured so far, after waiting for at least count of them. A test shows that nothing was
    // sent by sending a good request afterwards and finding it first.
    QList<QByteArray> captured(int count);
    // How many of the captured frames request the block at start.
    int framesTo(quint16 start) const;

    NetNs *net = nullptr;
    QString pc;
    QString mod;
    QUdpSocket *capture = nullptr;
    // Filled by the readyRead handler while the event loop runs, so it grows during waits and not
    // between plain calls.
    QList<QByteArray> frames;
    UdPMbFunction *func = nullptr;
    AnalysisRecorder *recorder = nullptr;
    DevSimProcess *sim = nullptr;
};

// A socket belongs to the network namespace it is created in, and this decides the order here. The
// capture socket is bound inside the module namespace; then the thread enters the PC namespace for
// the rest of the test, and the function layer, made after that, sends from there. The capture is
// bound before func exists, so it is ready for the first frame.
void TestUdPMbFunction::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = new NetNs;
    QVERIFY2(net->addPcSegment(&pc, &mod), qPrintable(net->lastError()));
    capture = new QUdpSocket;
    bool bound = false;
    QVERIFY(net->runIn(mod, [&] {
        bound = capture->bind(QHostAddress(QHostAddress::AnyIPv4), ModbusPortForUdpBroadcast::devicePort);
    }));
    QVERIFY2(bound, qPrintable(capture->errorString()));
    // One readyRead can stand for several datagrams, so all that are pending are taken.
    connect(capture, &QUdpSocket::readyRead, this, [this] {
        while (capture->hasPendingDatagrams())
            frames.append(capture->receiveDatagram().data());
    });
    QVERIFY2(net->enter(pc), qPrintable(net->lastError()));
    func = new UdPMbFunction;
    recorder = new AnalysisRecorder(func);
}

// sim is null in tests without startModules, which delete allows. frames must be emptied because
// the test object lives on into the next test, which counts from zero. The namespaces go last,
// after the sockets and the process that use them.
void TestUdPMbFunction::cleanup()
{
    delete sim;
    sim = nullptr;
    delete recorder;
    recorder = nullptr;
    delete func;
    func = nullptr;
    delete capture;
    capture = nullptr;
    frames.clear();
    delete net;
    net = nullptr;
}

// Call after init. func already exists when eth1 is added, so the tests that use this also need
// the function layer to send through an adapter that came later.
void TestUdPMbFunction::startModules(const QStringList &args)
{
    const QString simNs = net->addNamespace("sim");
    QVERIFY2(!simNs.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth1", "10.2.0.1/24", simNs, "s0", "10.2.0.2/24"), qPrintable(net->lastError()));
    sim = new DevSimProcess;
    bool started = false;
    // The simulator inherits the namespace of the thread that starts it.
    QVERIFY(net->runIn(simNs, [&] { started = sim->start(QStringList { "--udp", "--mcu-id", SIM_ID } + args); }));
    QVERIFY2(started, sim->diagnostics().constData());
}

// Runs the event loop for up to 5 s. Too few frames give a warning and a short list, so the caller
// has to compare the size itself. It returns as soon as count is reached and does not wait for
// surplus frames.
QList<QByteArray> TestUdPMbFunction::captured(int count)
{
    if (!QTest::qWaitFor([&] { return frames.size() >= count; }, 5000))
        qWarning() << "captured" << frames.size() << "of" << count << "frames";
    return frames;
}

int TestUdPMbFunction::framesTo(quint16 start) const
{
    // Bytes 18 and 19 are the start address: header 3, id 12, length, unit and function come
    // first. Reads and writes both match. Without uchar, a byte such as 0xA3 could turn negative
    // and spoil the shift.
    return int(std::count_if(frames.cbegin(), frames.cend(), [start](const QByteArray &frame) {
        return frame.size() > 19 && (uchar(frame.at(18)) << 8 | uchar(frame.at(19))) == start;
    }));
}

void TestUdPMbFunction::searchFrame_data()
{
    QTest::addColumn<QString>("mcuUid");
    QTest::addColumn<QByteArray>("idBytes");

    QTest::newRow("all devices") << VirModbusPort::allDevicesUid << QByteArray(12, char(0xFF));
    QTest::newRow("one device") << DEVICE << QByteArray::fromHex(DEVICE.toLatin1());
}

void TestUdPMbFunction::searchFrame()
{
    QFETCH(QString, mcuUid);
    QFETCH(QByteArray, idBytes);

    func->searchDevByEth(mcuUid);
    const QList<QByteArray> got = captured(1);
    QCOMPARE(got.size(), 1);
    const QByteArray frame = got.first();
    // 3 header + 12 id + 1 length + 6 PDU + 2 check bytes.
    QCOMPARE(frame.size(), 24);
    QCOMPARE(frame.left(3), QByteArray("QV\0", 3));
    QCOMPARE(frame.mid(3, 12), idBytes);
    QCOMPARE(frame.mid(15, 7).toHex(),
             QByteArray("06"
                        "0103a0000023"));
    const quint16 check = VirModbusPort::frameCheck(frame, 22);
    QCOMPARE(uchar(frame.at(22)), uchar(check >> 8));
    QCOMPARE(uchar(frame.at(23)), uchar(check & 0xFF));
}

void TestUdPMbFunction::badIdSearchSendsNothing()
{
    // QtTest requires an announced message to appear, so both warnings are part of the check.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ERR mcuUid"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("searchDevByEth bad mcuUid, nothing sent"));
    func->searchDevByEth(DEVICE.left(23));
    // A good search after it must be the first frame to arrive.
    func->searchDevByEth(DEVICE);
    const QList<QByteArray> got = captured(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().mid(3, 12), QByteArray::fromHex(DEVICE.toLatin1()));
}

void TestUdPMbFunction::readDevCommDataAlwaysZero_data()
{
    QTest::addColumn<QString>("mcuUid");
    QTest::addColumn<int>("frameCount");

    QTest::newRow("own id, nobody answers") << DEVICE << 1;
    QTest::newRow("23 characters") << DEVICE.left(23) << 0;
    QTest::newRow("not hexadecimal") << QString(24, 'g') << 0;
}

void TestUdPMbFunction::readDevCommDataAlwaysZero()
{
    QFETCH(QString, mcuUid);
    QFETCH(int, frameCount);

    // Zero even for a bad id, unlike the requests in badIdConfigurationRefused, which give -1.
    QCOMPARE(func->readDevCommData(mcuUid), 0);
    func->readUartConf(DEVICE);
    // The one extra frame is the UART read, sent to mark the end of the list; with a bad id it is
    // alone.
    const QList<QByteArray> got = captured(frameCount + 1);
    QCOMPARE(got.size(), frameCount + 1);
    // The UART read that follows is the last frame; a search before it names the same module.
    QCOMPARE(uchar(got.last().at(18)), uchar(0x05));
    // Without a search frame the first one is the UART read, and mcuUid is not an id to compare
    // with.
    if (frameCount)
        QCOMPARE(got.first().mid(3, 12), QByteArray::fromHex(mcuUid.toLatin1()));
}

void TestUdPMbFunction::ethWriteIsTwoFrames()
{
    ETH_CONF_V1 conf;
    conf.protoA = 1;
    conf.protoB = 1;
    // The first octet sits in the lowest byte: the value is 0x1E01A8C0, which goes out high word
    // first as 1e01 a8c0.
    conf.ip = 192u | 168u << 8 | 1u << 16 | 30u << 24;
    QCOMPARE(func->writeEthConf(conf, DEVICE), 0);
    func->readUartConf(DEVICE);
    const QList<QByteArray> got = captured(3);
    QCOMPARE(got.size(), 3);
    QCOMPARE(uchar(got.at(2).at(18)), uchar(0x05));

    const QByteArray block = got.at(0);
    // 27 registers: 7 + 27 * 2 = 61. In the PDU below 001b is that count and 36 the byte count,
    // 54.
    QCOMPARE(uchar(block.at(15)), uchar(61));
    QCOMPARE(block.size(), 61 + 18);
    QCOMPARE(block.mid(16, 7).toHex(), QByteArray("0110a100001b36"));
    // Five registers from the first value at byte 23. The third is 0000 because dhcpEn is not set
    // here; ethWriteReachesModule sets it and sees 0001.
    QCOMPARE(block.mid(23, 10).toHex(),
             QByteArray("00010003000"
                        "01e01a8c0"));

    const QByteArray save = got.at(1);
    // Unit, function, two bytes each of start and count, byte count 02, and the save value 5a51
    // for register 0x051f.
    QCOMPARE(uchar(save.at(15)), uchar(9));
    QCOMPARE(save.mid(16, 9).toHex(), QByteArray("0110051f0001025a51"));
}

void TestUdPMbFunction::badIdConfigurationRefused()
{
    const QString bad = DEVICE.left(23);
    MQTT_CONF_V1 mqtt;
    // -1 means refused with nothing sent. The good read at the end must be the first frame
    // captured, which proves it for all five calls.
    QCOMPARE(func->readUartConf(bad), -1);
    QCOMPARE(func->readMqttConf(bad), -1);
    QCOMPARE(func->writeUartConf(UART_CONF_V1(), bad), -1);
    QCOMPARE(func->writeMqttConf(&mqtt, bad), -1);
    QCOMPARE(func->resetDev(bad), -1);
    func->readUartConf(DEVICE);
    const QList<QByteArray> got = captured(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(uchar(got.first().at(18)), uchar(0x05));
}

void TestUdPMbFunction::searchFindsEveryModule()
{
    startModules({ "--modules", "3" });
    func->searchDevByEth(VirModbusPort::allDevicesUid);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 3, 10000);
    QSet<QString> ids;
    for (const AnalysisRecorder::Result &r : recorder->results) {
        QCOMPARE(r.func, VirMbFunction::R_DEV_COMM_DATA_A000_V1);
        QCOMPARE(r.err, 0);
        QVERIFY2(QRegularExpression("^[0-9a-f]{24}$").match(r.mcuUid).hasMatch(), qPrintable(r.mcuUid));
        ids.insert(r.mcuUid);
    }
    // A module answering twice in place of another would leave fewer than three ids.
    QCOMPARE(ids.size(), 3);
    QVERIFY(ids.contains(SIM_ID));
    // A read behind the search is the next result: no module answered twice.
    QCOMPARE(func->readCanConf(SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 4, 10000);
    QCOMPARE(recorder->results[3].func, VirMbFunction::R_CAN_CONF_V1);
    QCOMPARE(recorder->results[3].mcuUid, SIM_ID);
}

void TestUdPMbFunction::ethWriteReachesModule()
{
    startModules({});
    ETH_CONF_V1 conf;
    conf.protoA = 1;
    conf.protoB = 1;
    conf.dhcpEn = 1;
    conf.ip = 192u | 168u << 8 | 1u << 16 | 30u << 24;
    QCOMPARE(func->writeEthConf(conf, SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(sim->lines().size(), 2, 10000);
    // Compares the first 5 of 27 registers; dhcpEn shows as the third.
    QVERIFY2(sim->lines().at(0).startsWith("write 0xA100 27: 0001 0003 0001 1E01 A8C0"),
             qPrintable(sim->lines().at(0)));
    QCOMPARE(sim->lines().at(1), QString("command save"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 2, 10000);
    QCOMPARE(recorder->summaries(),
             (QStringList { "W_ETH_CONF_V1 err0 " + SIM_ID, "W_DEV_CMD_V1 err0 " + SIM_ID + " 5a51" }));

    QCOMPARE(func->readEthConf(SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 3, 10000);
    QCOMPARE(recorder->results[2].func, VirMbFunction::R_ETH_CONF_V1);
    QCOMPARE(recorder->results[2].eth.ip, conf.ip);
    QVERIFY(recorder->results[2].eth.dhcpEn);
}

void TestUdPMbFunction::mqttRoundTrip()
{
    startModules({});
    MQTT_CONF_V1 conf;
    conf.type = 1;
    conf.pubMode = 2;
    conf.pubIntervalSec = 2.5f;
    conf.productKey = "a1Key";
    conf.deviceName = "dev-7";
    conf.deviceSecret = "s3cret";
    conf.serverAddr = "iot.example";
    // Much longer than the other strings, so a text cut on the way would show in the comparison
    // below.
    conf.pubTopic = QString("p").repeated(120);
    QCOMPARE(func->writeMqttConf(&conf, SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 2, 10000);
    QCOMPARE(recorder->summaries(),
             (QStringList { "W_MQTT_CONF_V1 err0 " + SIM_ID, "W_DEV_CMD_V1 err0 " + SIM_ID + " 5a51" }));

    QCOMPARE(func->readMqttConf(SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 3, 10000);
    const MQTT_CONF_V1 &back = recorder->results[2].mqtt;
    QCOMPARE(recorder->results[2].func, VirMbFunction::R_MQTT_CONF_V1);
    QCOMPARE(back.type, 1);
    QCOMPARE(back.pubMode, 2);
    QCOMPARE(back.pubIntervalSec, 2.5f);
    QCOMPARE(back.productKey, conf.productKey);
    QCOMPARE(back.deviceName, conf.deviceName);
    QCOMPARE(back.deviceSecret, conf.deviceSecret);
    QCOMPARE(back.serverAddr, conf.serverAddr);
    QCOMPARE(back.pubTopic, conf.pubTopic);
    QCOMPARE(back.userName, QString());
}

void TestUdPMbFunction::droppedAnswerIsAskedAgain_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("readFunc");
    QTest::newRow("serial block") << 0x0515 << int(VirMbFunction::R_UART_CONF_V1);
    // Blocks 2 to 4 are answered before block 1 is asked again; they must still follow it.
    QTest::newRow("MQTT block 1, the blocks behind it wait") << 0xA300 << int(VirMbFunction::R_MQTT_CONF_V1);
}

void TestUdPMbFunction::droppedAnswerIsAskedAgain()
{
    QFETCH(int, block);
    QFETCH(int, readFunc);
    // The option gets the block in decimal here: 0x0515 is passed as 1301.
    startModules({ "--drop-first", QString::number(block) });
    if (readFunc == VirMbFunction::R_UART_CONF_V1)
        QCOMPARE(func->readUartConf(SIM_ID), 0);
    else
        QCOMPARE(func->readMqttConf(SIM_ID), 0);
    // One result without an error: the repeated request stays hidden from the caller.
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 1, 10000);
    QCOMPARE(int(recorder->results[0].func), readFunc);
    QCOMPARE(recorder->results[0].err, 0);
    QCOMPARE(recorder->results[0].mcuUid, SIM_ID);
    if (readFunc == VirMbFunction::R_UART_CONF_V1) {
        // The test has written nothing, so this is the simulator's own starting value, like the
        // port and topic below.
        QCOMPARE(recorder->results[0].uart.devAddr, quint16(1));
    } else {
        QCOMPARE(recorder->results[0].mqtt.serverPort, quint16(1883));
        QCOMPARE(recorder->results[0].mqtt.pubTopic, QString("QV"));
    }
    // The digits are raised to upper case apart from the 0x, then padded to four: 0x0515 becomes
    // 515 and then 0515. Finding this line proves that a request was really dropped.
    const QString dropped =
        QStringLiteral("drop: first request to 0x%1").arg(QString::number(block, 16).toUpper(), 4, QLatin1Char('0'));
    QVERIFY(sim->diagnostics().contains(dropped.toLatin1()));
    // Asked again once, or more on a slow machine; nothing further is sent or announced once answered.
    const int sends = framesTo(quint16(block));
    QVERIFY(sends >= 2);
    // Long enough for a request still pending to use up all its tries.
    QTest::qWait(ModbusPortForUdpBroadcast::requestTimeoutMs * ModbusPortForUdpBroadcast::defaultRequestTries);
    QCOMPARE(framesTo(quint16(block)), sends);
    QCOMPARE(recorder->results.size(), 1);
}

void TestUdPMbFunction::unansweredReadGivenUpSilently()
{
    startModules({ "--never-answer", "0x0515" });
    QCOMPARE(func->readUartConf(SIM_ID), 0);
    QCOMPARE(func->readCanConf(SIM_ID), 0);
    // The CAN answer waits behind the serial block's request until that is given up.
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 1, 10000);
    QCOMPARE(recorder->results[0].func, VirMbFunction::R_CAN_CONF_V1);
    // The first send and its repeats together make defaultRequestTries. No result tells of the
    // failed read, whereas the serial layer reports a time-out.
    QCOMPARE(framesTo(0x0515), ModbusPortForUdpBroadcast::defaultRequestTries);
    QTest::qWait(ModbusPortForUdpBroadcast::requestTimeoutMs * 2);
    QCOMPARE(framesTo(0x0515), ModbusPortForUdpBroadcast::defaultRequestTries);
    QCOMPARE(recorder->results.size(), 1);
}

void TestUdPMbFunction::unansweredWriteReportedFailed()
{
    startModules({ "--never-answer", "0xA100" });
    QCOMPARE(func->writeEthConf(ETH_CONF_V1(), SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 2, 10000);
    // A write that gets no answer is reported, with err 5, the value of
    // QModbusDevice::TimeoutError. The save behind it is sent all the same and succeeds.
    QCOMPARE(recorder->summaries(),
             (QStringList { "W_ETH_CONF_V1 err5 " + SIM_ID, "W_DEV_CMD_V1 err0 " + SIM_ID + " 5a51" }));
}

QTEST_GUILESS_MAIN(TestUdPMbFunction)
#include "tst_udpmbfunction.moc"
