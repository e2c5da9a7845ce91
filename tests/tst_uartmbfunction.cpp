// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/uartmbfunction.h"
#include "tests/support/analysisrecorder.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/ptypair.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Twenty-four lower-case hex digits, the form in which results carry an id. deviceDataNamesModule
// also gives it to the simulator; the write and reset tests pass it with the request and find the
// same id in the result.
const QString SIM_ID = QStringLiteral("00112233445566778899aabb");

} // namespace

// The serial function layer against confdev-devsim on the far end of a pty pair.
class TestUartMbFunction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void uartWriteReachesModule();
    void mqttWriteInBlockOrderThenSave();
    void resetIsRestartCommand();
    void deviceDataNamesModule();
    void silentModuleTimesOutOnce();
    void destroyClosesNeverOpenedPort();

private:
    // Starts the simulator with args and connects the function object's port to it.
    void connectTo(const QStringList &args);
    QStringList simLines();

    PtyPair *line = nullptr;
    DevSimProcess *sim = nullptr;
    UartMbFunction *func = nullptr;
    AnalysisRecorder *recorder = nullptr;
};

// QtTest runs this before each test and cleanup after it. The port stays unconnected until a test
// calls connectTo, so the recorder is in place before the first request.
void TestUartMbFunction::init()
{
    line = new PtyPair;
    QVERIFY2(line->start(), "socat pty pair");
    sim = new DevSimProcess;
    func = new UartMbFunction;
    recorder = new AnalysisRecorder(func);
}

// The recorder goes before the object it watches, and that object, which closes its port when
// destroyed, before the simulator and pty pair at the other end. Deleting null does nothing, so an
// early stop of init does no harm.
void TestUartMbFunction::cleanup()
{
    delete recorder;
    recorder = nullptr;
    delete func;
    func = nullptr;
    delete sim;
    sim = nullptr;
    delete line;
    line = nullptr;
}

void TestUartMbFunction::connectTo(const QStringList &args)
{
    QVERIFY2(sim->startSerial(line->farEnd(), args), sim->diagnostics().constData());
    QCOMPARE(
        func->mbPort->connectPort(line->nearEnd(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, 500, true), 0);
}

void TestUartMbFunction::uartWriteReachesModule()
{
    connectTo({});
    UART_CONF_V1 conf;
    conf.baud = 19200;
    conf.devAddr = 7;
    conf.stopBits = 1; // two stop bits, as the window builds it
    conf.parity = 2;
    conf.protocol = 1;
    conf.asciiAutoSend = 1;
    conf.asciiAutoSendMs = 250;
    // Zero means the request was accepted. The outcome comes later through the event loop, which
    // the QTRY checks below keep running.
    QCOMPARE(func->writeUartConf(conf, SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(sim->lines().size(), 2, 10000);
    // Address 7 is the third register, 19200 baud goes out in hundreds as 00C0 (192), and 250 ms
    // as 00FA. The stop-bit setting 1 leaves as 0002.
    QCOMPARE(sim->lines(),
             (QStringList { "write 0x0515 10: 0001 0001 0007 0002 0002 00C0 0001 00FA 0000 0000", "command save" }));

    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 2, 10000);
    // One write call gives two results, since the save command that follows it is reported as
    // well; 5a51 is the value of that command.
    QCOMPARE(recorder->summaries(),
             (QStringList { "W_UART_CONF_V1 err0 " + SIM_ID, "W_DEV_CMD_V1 err0 " + SIM_ID + " 5a51" }));

    // The module keeps what it was given; the read shows the count of stop bits.
    QCOMPARE(func->readUartConf(SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 3, 10000);
    const AnalysisRecorder::Result &read = recorder->results[2];
    QCOMPARE(read.func, VirMbFunction::R_UART_CONF_V1);
    QCOMPARE(read.err, 0);
    QCOMPARE(read.uart.baud, 19200u);
    QCOMPARE(quint32(read.uart.devAddr), 7u);
    QCOMPARE(quint32(read.uart.stopBits), 2u);
    QCOMPARE(quint32(read.uart.parity), 2u);
    QCOMPARE(quint32(read.uart.asciiAutoSend), 1u);
    QCOMPARE(read.uart.asciiAutoSendMs, 250u);
}

void TestUartMbFunction::mqttWriteInBlockOrderThenSave()
{
    connectTo({});
    MQTT_CONF_V1 conf;
    conf.enable = true;
    conf.pubMode = 1;
    conf.pubIntervalSec = 0.1f;
    conf.serverAddr = "broker.example";
    conf.serverPort = 8883;
    conf.userName = "user";
    conf.password = "pw";
    conf.clientId = "client-7";
    conf.pubTopic = "qv/up";
    conf.subTopic = "qv/down";
    QCOMPARE(func->writeMqttConf(&conf, SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(sim->lines().size(), 5, 10000);
    QStringList heads;
    for (const QString &l : sim->lines())
        heads << l.section(':', 0, 0);
    // Four blocks, 15 + 3 * 120 = 375 registers, then a single save behind the last one. The
    // results below report the four writes as one.
    QCOMPARE(heads,
             (QStringList { "write 0xA300 15", "write 0xA400 120", "write 0xA500 120", "write 0xA600 120",
                            "command save" }));

    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 2, 10000);
    QCOMPARE(recorder->summaries(),
             (QStringList { "W_MQTT_CONF_V1 err0 " + SIM_ID, "W_DEV_CMD_V1 err0 " + SIM_ID + " 5a51" }));

    QCOMPARE(func->readMqttConf(SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 3, 10000);
    // Refers into the recorder's results; nothing below runs the event loop, so no result is added
    // meanwhile.
    const MQTT_CONF_V1 &back = recorder->results[2].mqtt;
    QCOMPARE(recorder->results[2].func, VirMbFunction::R_MQTT_CONF_V1);
    QVERIFY(back.enable);
    QCOMPARE(back.pubMode, 1);
    QCOMPARE(back.pubIntervalSec, 0.1f);
    QCOMPARE(back.serverAddr, conf.serverAddr);
    QCOMPARE(back.serverPort, conf.serverPort);
    QCOMPARE(back.userName, conf.userName);
    QCOMPARE(back.password, conf.password);
    QCOMPARE(back.clientId, conf.clientId);
    QCOMPARE(back.pubTopic, conf.pubTopic);
    QCOMPARE(back.subTopic, conf.subTopic);
}

void TestUartMbFunction::resetIsRestartCommand()
{
    connectTo({});
    QCOMPARE(func->resetDev(SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 1, 10000);
    // 5aa2 is the restart value, where a save carries 5a51. The single simulator line shows that
    // no save goes with it.
    QCOMPARE(recorder->summaries(), QStringList { "W_DEV_CMD_V1 err0 " + SIM_ID + " 5aa2" });
    QCOMPARE(sim->lines(), QStringList { "command restart" });
}

void TestUartMbFunction::deviceDataNamesModule()
{
    // The id goes in upper case and must come back in lower case. The request names all devices,
    // so the id in the result can come only from the reply.
    connectTo({ "--mcu-id", SIM_ID.toUpper(), "--model", "QV-SIM", "--mask", "0x81" });
    QCOMPARE(func->readDevCommData(VirModbusPort::allDevicesUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 1, 10000);
    const AnalysisRecorder::Result &r = recorder->results[0];
    QCOMPARE(r.func, VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    QCOMPARE(r.err, 0);
    QCOMPARE(r.mcuUid, SIM_ID);
    QCOMPARE(QByteArray(r.dev.model, 6), QByteArray("QV-SIM"));
    QCOMPARE(r.dev.commIfMask, 0x81u);
}

void TestUartMbFunction::silentModuleTimesOutOnce()
{
    connectTo({ "--silent" });
    // Still 0: silence shows only when the time-out arrives as a result, with err set and no data.
    QCOMPARE(func->readUartConf(SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 1, 10000);
    QCOMPARE(recorder->results[0].func, VirMbFunction::R_UART_CONF_V1);
    QCOMPARE(recorder->results[0].err, int(QModbusDevice::TimeoutError));
    QVERIFY(!recorder->results[0].pData);
    // The next request's time-out is the next result: the first read gave only one.
    QCOMPARE(func->readCanConf(SIM_ID), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->results.size(), 2, 10000);
    QCOMPARE(recorder->results[1].func, VirMbFunction::R_CAN_CONF_V1);
}

void TestUartMbFunction::destroyClosesNeverOpenedPort()
{
    // QtTest fails the test if an announced message does not appear, so this is the check. The
    // object is deleted here by hand to bring the message inside the test.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("closePort$"));
    delete recorder;
    recorder = nullptr;
    delete func;
    func = nullptr;
}

QTEST_GUILESS_MAIN(TestUartMbFunction)
#include "tst_uartmbfunction.moc"
