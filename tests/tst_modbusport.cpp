// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusport.h"
#include "comm/lib/modbus/uartfun.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/linenoise.h"
#include "tests/support/portholderprocess.h"
#include "tests/support/ptypair.h"

#include <QMutex>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
struct Completion
{
    MB_DATA data;
    QString mcuUid;
};

QMutex logMutex;
QStringList logLines;

void captureLog(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    QMutexLocker lock(&logMutex);
    logLines.append(msg);
}

int logCount(const QString &text)
{
    QMutexLocker lock(&logMutex);
    int n = 0;
    for (const QString &line : qAsConst(logLines))
        n += line.contains(text) ? 1 : 0;
    return n;
}

int requestsSeen(DevSimProcess &sim)
{
    return sim.diagnostics().count("request fc");
}

// The serial-port lock files that name the port; Debian keeps them in /run/lock.
QStringList lockFilesOf(const QString &port)
{
    return QDir(QStringLiteral("/run/lock"))
        .entryList({ QStringLiteral("LCK..*") + QFileInfo(port).fileName() }, QDir::Files);
}
} // namespace

class TestModbusPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void burstGoesOutOneAtATimeInOrder();
    void writeSendsOnlyCntValues();
    void silentDeviceTimesOutAfterOneRetry();
    void exceptionCompletesWithClientError();
    void lateAnswersNeverCompleteAnotherBlock_data();
    void lateAnswersNeverCompleteAnotherBlock();
    void lateEchoNeverConfirmsNextWrite();
    void noisyLineEndsEveryRequest();
    void vanishedLineEndsWaitAndReportsLaterRequests();
    void closeWithReplyInFlightAbortsOnce_data();
    void closeWithReplyInFlightAbortsOnce();
    void closedFromCompletionAbortsRest();
    void connectTwiceLeavesOneClient();
    void failedConnect_data();
    void failedConnect();
    void lineSettingsReachClient();
    void closeNeverConnectedOnlyLogs();
    void settingsNeedAClient();
    void directModeSendsAtOnce();
    void modbusAfterAsciiCommand_data();
    void modbusAfterAsciiCommand();
    void probeAsksEachAddressOnce();
    void probeTakesWhatIsNoAnswerForNoise_data();
    void probeTakesWhatIsNoAnswerForNoise();

private:
    // The line, the simulator on its far end and the port connected to its near end.
    bool setUp(const QStringList &simArgs, int timeoutMs = 500);
    void record(ModbusPort *p);

    std::unique_ptr<PtyPair> line;
    std::unique_ptr<DevSimProcess> sim;
    std::unique_ptr<ModbusPort> port;
    QVector<Completion> done;
    QtMessageHandler previousHandler = nullptr;
};

void TestModbusPort::init()
{
    done.clear();
    {
        QMutexLocker lock(&logMutex);
        logLines.clear();
    }
    previousHandler = qInstallMessageHandler(captureLog);
    line = std::make_unique<PtyPair>();
    sim = std::make_unique<DevSimProcess>();
    port = std::make_unique<ModbusPort>();
    record(port.get());
}

void TestModbusPort::cleanup()
{
    port.reset();
    sim.reset();
    line.reset();
    qInstallMessageHandler(previousHandler);
}

void TestModbusPort::record(ModbusPort *p)
{
    connect(p, &VirModbusPort::mbRwFinish_sig, this, [this](MB_DATA data, QString mcuUid) {
        done.append({ data, mcuUid });
    });
}

bool TestModbusPort::setUp(const QStringList &simArgs, int timeoutMs)
{
    if (!line->start() || !sim->startSerial(line->farEnd(), simArgs))
        return false;
    return port->connectPort(line->nearEnd(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, timeoutMs, true)
        == 0;
}

void TestModbusPort::burstGoesOutOneAtATimeInOrder()
{
    QVERIFY(setUp({ "--delay", "50", "--mcu-id", "00112233445566778899aabb" }));
    QCOMPARE(port->readHoldingReg(0xA000, 35, "id-a"), 0);
    QCOMPARE(port->readHoldingReg(0x0515, 10, "id-b"), 0);
    QCOMPARE(port->readHoldingReg(0xA200, 4, "id-c"), 0);
    // Only the first has left; the others wait in the queue until its reply is handled.
    QTRY_VERIFY(port->waitReply);
    QCOMPARE(port->mbReqDataList.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 3, 10000);

    const int starts[] = { 0xA000, 0x0515, 0xA200 };
    const int counts[] = { 35, 10, 4 };
    const char *ids[] = { "id-a", "id-b", "id-c" };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(done[i].data.err, 0);
        QCOMPARE(done[i].data.rw, 1);
        QCOMPARE(done[i].data.unit.startAddress(), starts[i]);
        QCOMPARE(done[i].data.readValues.size(), counts[i]);
        QCOMPARE(done[i].mcuUid, QString(ids[i]));
        QCOMPARE(done[i].mcuUid, done[i].data.mcuUid);
    }
    const QVector<quint16> &dev = done[0].data.readValues;
    QCOMPARE(dev[1], quint16(0x4A58)); // "JX"
    QCOMPARE(dev[10], quint16(1));
    QCOMPARE(dev.mid(26, 6), QVector<quint16>({ 0x0011, 0x2233, 0x4455, 0x6677, 0x8899, 0xAABB }));
    QCOMPARE(done[2].data.readValues, QVector<quint16>({ 1, 1, 1, 500 }));
}

void TestModbusPort::writeSendsOnlyCntValues()
{
    QVERIFY(setUp({}));
    QCOMPARE(port->writeHoldingReg(0x0515, 3, { 1, 2, 3, 4, 5 }, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QCOMPARE(done[0].data.err, 0);
    QCOMPARE(done[0].data.rw, 0);
    QCOMPARE(done[0].data.unit.valueCount(), 3u);
    QCOMPARE(sim->lines(), QStringList({ "write 0x0515 3: 0001 0002 0003" }));
}

void TestModbusPort::silentDeviceTimesOutAfterOneRetry()
{
    QVERIFY(setUp({ "--silent" }, 200));
    QCOMPARE(port->readHoldingReg(0xA000, 35, "uid"), 0);
    QCOMPARE(port->readHoldingReg(0x0515, 10, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
    QCOMPARE(done[0].data.err, int(QModbusDevice::TimeoutError));
    QCOMPARE(done[0].data.unit.startAddress(), 0xA000);
    QCOMPARE(done[0].data.unit.valueCount(), 35u);
    QVERIFY(done[0].data.readValues.isEmpty());
    QCOMPARE(done[1].data.err, int(QModbusDevice::TimeoutError));
    QCOMPARE(done[1].data.unit.startAddress(), 0x0515);
    // Each read was sent once and retried once.
    QTRY_COMPARE(requestsSeen(*sim), 4);
    QCOMPARE(sim->diagnostics().count("addr 0xA000 count 35"), 2);
}

void TestModbusPort::exceptionCompletesWithClientError()
{
    QVERIFY(setUp({ "--exception", "2" }));
    QCOMPARE(port->readHoldingReg(0xA000, 35, "uid"), 0);
    QCOMPARE(port->writeHoldingReg(0x051F, 1, { 0x5A51 }, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
    QCOMPARE(done[0].data.err, int(QModbusDevice::ProtocolError));
    QVERIFY(done[0].data.readValues.isEmpty());
    QCOMPARE(done[1].data.err, int(QModbusDevice::ProtocolError));
    QCOMPARE(done[1].data.rw, 0);
    QVERIFY(sim->lines().isEmpty());
}

void TestModbusPort::lateAnswersNeverCompleteAnotherBlock_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("lateAnswers");
    // Each delay puts the late answer after the request's time-out but inside the quiet time after it.
    QTest::newRow("1200 baud, first answer late") << 1200 << 2000 << 1;
    QTest::newRow("4800 baud, first answer late") << 4800 << 1050 << 1;
    QTest::newRow("4800 baud, answer and retry late") << 4800 << 1050 << 2;
}

// The three MQTT string blocks have the same size and different content: a late answer completing the
// next read would pass every size check and show one block's strings in another's place.
void TestModbusPort::lateAnswersNeverCompleteAnotherBlock()
{
    QFETCH(int, baud);
    QFETCH(int, delayMs);
    QFETCH(int, lateAnswers);
    QVERIFY(line->start());
    QVERIFY(sim->startSerial(line->farEnd(),
                             { "--baud", QString::number(baud), "--line-rate", "--delay", QString::number(delayMs),
                               "--delay-count", QString::number(lateAnswers) }));
    QCOMPARE(port->connectPort(line->nearEnd(), baud), 0);
    const int starts[] = { 0xA400, 0xA500, 0xA600 };
    // The first register of each half: "us"/"pa" of user.sim/password.sim, "cl"/"br", "QV"/"QV".
    const quint16 firstRegs[3][2] = { { 0x7573, 0x7061 }, { 0x636C, 0x6272 }, { 0x5156, 0x5156 } };
    for (int start : starts)
        QCOMPARE(port->readHoldingReg(start, 120, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 3, 60000);
    for (int i = 0; i < 3; ++i) {
        const MB_DATA &c = done[i].data;
        QCOMPARE(c.unit.startAddress(), starts[i]);
        // Only a read whose every answer came late fails; the others carry their own block.
        QCOMPARE(c.err, i == 0 && lateAnswers == 2 ? int(QModbusDevice::TimeoutError) : 0);
        if (c.err != 0) {
            QVERIFY(c.readValues.isEmpty());
            continue;
        }
        QCOMPARE(c.readValues.size(), 120);
        QCOMPARE(c.readValues[0], firstRegs[i][0]);
        QCOMPARE(c.readValues[60], firstRegs[i][1]);
    }
    QTest::qWait(200);
    QCOMPARE(done.size(), 3);
}

void TestModbusPort::noisyLineEndsEveryRequest()
{
    // At the line's own pace the answer takes longer than the gaps between the noise.
    QVERIFY(setUp({ "--line-rate" }));
    // Four bytes every 40 ms: the line is never quiet for a whole time-out, and every answer is cut into.
    LineNoise noise;
    QVERIFY(noise.start(line->farEnd(), 4, 40));
    QCOMPARE(port->readHoldingReg(0xA000, 35, "uid"), 0);
    QCOMPARE(port->writeHoldingReg(0x0515, 3, { 1, 2, 3 }, "uid"), 0);
    QTRY_VERIFY(port->waitReply);
    const int deadlineMs = port->requestDeadlineMs();
    QVERIFY2(deadlineMs > 0 && deadlineMs < 20000, qPrintable(QString::number(deadlineMs)));
    // Each ends within its own bound while the noise goes on; the second waits for the first.
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 3 * deadlineMs);
    for (const Completion &c : qAsConst(done))
        QVERIFY2(c.data.err == 0 || c.data.err == int(QModbusDevice::TimeoutError)
                     || c.data.err == int(QModbusDevice::ProtocolError),
                 qPrintable(QString::number(c.data.err)));
    QCOMPARE(done[0].data.unit.startAddress(), 0xA000);
    QCOMPARE(done[1].data.unit.startAddress(), 0x0515);
    const qint64 before = noise.written();
    QTRY_VERIFY(noise.written() > before);
}

void TestModbusPort::lateEchoNeverConfirmsNextWrite()
{
    QVERIFY(line->start());
    // Each echo comes 1339 ms after its write: after the time-out of 903 ms, inside the quiet time after it.
    QVERIFY(
        sim->startSerial(line->farEnd(), { "--baud", "1200", "--line-rate", "--delay", "1000", "--delay-count", "2" }));
    QCOMPARE(port->connectPort(line->nearEnd(), 1200), 0);
    const QVector<quint16> first = { 1, 1, 5, 1, 0, 96, 0, 1000, 0, 0 };
    const QVector<quint16> second = { 1, 1, 7, 2, 2, 192, 0, 500, 0, 0 };
    QStringList seenAtCompletion;
    connect(port.get(), &VirModbusPort::mbRwFinish_sig, this, [&] { seenAtCompletion.append(sim->lines().join('|')); });
    QCOMPARE(port->writeHoldingReg(0x0515, 10, first, "uid"), 0);
    QCOMPARE(port->writeHoldingReg(0x0515, 10, second, "uid"), 0);
    QCOMPARE(port->writeHoldingReg(0x051F, 1, { 0x5A51 }, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 3, 30000);
    // Both echoes of the first write came after its time-outs; the second write and the save were
    // confirmed only once the module had taken them.
    QCOMPARE(done[0].data.err, int(QModbusDevice::TimeoutError));
    QCOMPARE(done[1].data.err, 0);
    QVERIFY2(seenAtCompletion[1].contains("write 0x0515 10: 0001 0001 0007 0002 0002 00C0 0000 01F4 0000 0000"),
             qPrintable(seenAtCompletion[1]));
    QCOMPARE(done[2].data.err, 0);
    QVERIFY2(seenAtCompletion[2].endsWith("command save"), qPrintable(seenAtCompletion[2]));
}

void TestModbusPort::vanishedLineEndsWaitAndReportsLaterRequests()
{
    QVERIFY(setUp({ "--delay", "3000" }));
    QCOMPARE(port->readHoldingReg(0xA000, 35, "uid"), 0);
    // Mid-request: the simulator has the request and is still waiting to answer.
    QTRY_COMPARE(requestsSeen(*sim), 1);
    QVERIFY(port->waitReply);
    QCOMPARE(port->readHoldingReg(0x0515, 10, "uid"), 0);
    QCOMPARE(port->readHoldingReg(0xA200, 4, "uid"), 0);
    line->stop();
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 3, 10000);
    QCOMPARE(done[0].data.err, int(QModbusDevice::ReplyAbortedError));
    QCOMPARE(done[0].data.unit.startAddress(), 0xA000);
    QCOMPARE(done[1].data.err, int(QModbusDevice::ConnectionError));
    QCOMPARE(done[1].data.unit.startAddress(), 0x0515);
    QCOMPARE(done[2].data.err, int(QModbusDevice::ConnectionError));
    QCOMPARE(done[2].data.unit.startAddress(), 0xA200);

    // The client's error storm has stopped: a second later hardly any line was added.
    QTest::qWait(300);
    const int errorsBefore = logCount("uartErr");
    QCOMPARE(errorsBefore, 1);
    QTest::qWait(1000);
    QCOMPARE(logCount("uartErr"), errorsBefore);
    QCOMPARE(port->readHoldingReg(0xA000, 35, "uid"), 0);
    QTRY_COMPARE(done.size(), 4);
    QCOMPARE(done[3].data.err, int(QModbusDevice::ConnectionError));
}

void TestModbusPort::closeWithReplyInFlightAbortsOnce_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("closePort") << false;
    QTest::newRow("connectPort") << true;
}

void TestModbusPort::closeWithReplyInFlightAbortsOnce()
{
    QFETCH(bool, reconnect);
    QVERIFY(setUp({ "--delay", "1500" }, 3000));
    QCOMPARE(port->readHoldingReg(0xA000, 35, "first"), 0);
    QTRY_COMPARE(requestsSeen(*sim), 1);
    QVERIFY(port->waitReply);
    QCOMPARE(port->readHoldingReg(0x0515, 10, "second"), 0);
    if (reconnect) {
        QCOMPARE(port->connectPort(line->nearEnd(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, 3000, true),
                 0);
    } else {
        port->closePort();
    }
    // The one in flight and the queued one end at once, each once.
    QCOMPARE(done.size(), 2);
    QCOMPARE(done[0].data.err, int(QModbusDevice::ReplyAbortedError));
    QCOMPARE(done[0].mcuUid, QString("first"));
    QCOMPARE(done[1].data.err, int(QModbusDevice::ReplyAbortedError));
    QCOMPARE(done[1].mcuUid, QString("second"));
    QCOMPARE(done[1].data.unit.startAddress(), 0x0515);
    QVERIFY(!port->waitReply);
    QVERIFY(port->mbReqDataList.isEmpty());
    if (!reconnect) {
        QCOMPARE(port->connectPort(line->nearEnd(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, 3000, true),
                 0);
    }
    // Nothing of the old connection goes out on the new one.
    QTest::qWait(500);
    QCOMPARE(requestsSeen(*sim), 1);
    QCOMPARE(done.size(), 2);

    // The same block again: the module's late answer to the cut-off read would fit it, but is dropped.
    int requestsAtCompletion = 0;
    connect(port.get(), &VirModbusPort::mbRwFinish_sig, this, [&] { requestsAtCompletion = requestsSeen(*sim); });
    QCOMPARE(port->readHoldingReg(0xA000, 35, "third"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 3, 15000);
    QCOMPARE(done[2].mcuUid, QString("third"));
    QCOMPARE(done[2].data.err, 0);
    QCOMPARE(done[2].data.readValues.size(), 35);
    QCOMPARE(requestsAtCompletion, 2);
}

void TestModbusPort::closedFromCompletionAbortsRest()
{
    // No tick comes round during the test: the service runs only when called or after a handled reply.
    port->taskPeriod = 3600 * 1000;
    QVERIFY(setUp({}));
    // The receiver of the first completion closes the port from the event loop, before the service has
    // taken the next request.
    connect(port.get(), &VirModbusPort::mbRwFinish_sig, this, [this] {
        QMetaObject::invokeMethod(
            port.get(), [this] { port->closePort(); }, Qt::QueuedConnection);
    });
    QCOMPARE(port->readHoldingReg(0xA200, 4, "first"), 0);
    QCOMPARE(port->readHoldingReg(0x0515, 10, "second"), 0);
    port->modbusTaskSer();
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
    QCOMPARE(done[0].data.err, 0);
    QCOMPARE(done[1].mcuUid, QString("second"));
    QCOMPARE(done[1].data.err, int(QModbusDevice::ReplyAbortedError));
    QVERIFY(!port->taskTimer->isActive());
    QCOMPARE(port->connectPort(line->nearEnd()), 0);
    port->modbusTaskSer();
    QTest::qWait(200);
    QCOMPARE(done.size(), 2);
    QCOMPARE(requestsSeen(*sim), 1);
}

void TestModbusPort::connectTwiceLeavesOneClient()
{
    PtyPair second;
    DevSimProcess secondSim;
    QVERIFY(setUp({ "--mcu-id", "aaaaaaaaaaaaaaaaaaaaaaaa" }));
    QVERIFY(second.start());
    QVERIFY(secondSim.startSerial(second.farEnd(), { "--mcu-id", "bbbbbbbbbbbbbbbbbbbbbbbb" }));
    QCOMPARE(port->connectPort(second.nearEnd()), 0);

    QCOMPARE(port->rtuLine->settings().portName, second.nearEnd());
    QVERIFY(port->isOpen());
    QVERIFY(port->taskTimer->isActive());
    // The first line was released: anyone may open it again.
    QSerialPort first(line->nearEnd());
    QVERIFY(first.open(QIODevice::ReadWrite));
    first.close();

    QCOMPARE(port->readHoldingReg(0xA000, 35, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QCOMPARE(done[0].data.readValues.mid(26, 6), QVector<quint16>(6, 0xBBBB));
    QCOMPARE(requestsSeen(*sim), 0);
    QCOMPARE(logCount("init master Serial successed"), 2);
}

void TestModbusPort::failedConnect_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("absent port") << false;
    QTest::newRow("port held by another process") << true;
}

void TestModbusPort::failedConnect()
{
    QFETCH(bool, held);
    QVERIFY(line->start());
    QVERIFY(sim->startSerial(line->farEnd()));
    PortHolderProcess holder;
    QString name = line->nearEnd() + "-absent";
    if (held) {
        QVERIFY(holder.start(line->nearEnd()));
        QCOMPARE(lockFilesOf(line->nearEnd()).size(), 1);
        name = line->nearEnd();
    }
    // Asked for before the connection: connectPort ends it, whatever its outcome.
    QCOMPARE(port->readHoldingReg(0xA000, 35, "uid"), 0);
    QCOMPARE(port->connectPort(name), -1);
    QCOMPARE(logCount("init master Serial error"), 1);
    QVERIFY(!port->taskTimer->isActive());
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0].data.err, int(QModbusDevice::ReplyAbortedError));
    QVERIFY(port->mbReqDataList.isEmpty());
    QVERIFY(holder.stop());
    // The holder took its lock file along, and the port opens again for any user.
    QCOMPARE(lockFilesOf(line->nearEnd()), QStringList());

    QCOMPARE(port->connectPort(line->nearEnd()), 0);
    QCOMPARE(port->readHoldingReg(0xA000, 35, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
    QCOMPARE(done[1].data.err, 0);
    QCOMPARE(done[1].data.readValues.size(), 35);
    port->closePort();
    QCOMPARE(lockFilesOf(line->nearEnd()), QStringList());
}

void TestModbusPort::lineSettingsReachClient()
{
    QVERIFY(line->start());
    QVERIFY(sim->startSerial(line->farEnd(), { "--baud", "19200", "--parity", "even", "--stop-bits", "2" }));
    QCOMPARE(port->connectPort(line->nearEnd(), 19200, 1, QSerialPort::EvenParity, QSerialPort::TwoStop), 0);
    const LineSettings settings = port->rtuLine->settings();
    QCOMPARE(settings.baud, 19200);
    QCOMPARE(settings.parity, QSerialPort::EvenParity);
    QCOMPARE(settings.stopBits, QSerialPort::TwoStop);
    // The port repeats a request itself, once, after the line has fallen quiet.
    QCOMPARE(port->repeatTimes, 1);
    QCOMPARE(port->readHoldingReg(0x0515, 10, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    // The answer may begin as late as its request's frame takes at these settings, plus the margin of 500 ms.
    QCOMPARE(port->rtuLine->turnaroundMs(), 500);
    QCOMPARE(port->rtuLine->timing().charBits(), 12);
    // The module reports the line it runs on: 19200 bit/s, even parity, two stop bits.
    QCOMPARE(done[0].data.readValues.mid(3, 3), QVector<quint16>({ 2, 2, 192 }));
}

void TestModbusPort::closeNeverConnectedOnlyLogs()
{
    port->closePort();
    QCOMPARE(logCount("closePort"), 1);
    QCOMPARE(logCount("modbus time stop"), 0);
    QVERIFY(!port->rtuLine);
}

void TestModbusPort::settingsNeedAClient()
{
    port->setRepeatTimes(3);
    port->setBaud(38400);
    port->setParity(QSerialPort::OddParity);
    port->setStopBits(QSerialPort::TwoStop);
    for (const char *what : { "setRepeatTimes", "setBaud", "setParity", "setStopBits" })
        QCOMPARE(logCount(QString("%1 err,modbusDevice is null.").arg(what)), 1);

    QVERIFY(line->start());
    QCOMPARE(port->connectPort(line->nearEnd()), 0);
    port->setRepeatTimes(3);
    port->setBaud(38400);
    port->setParity(QSerialPort::OddParity);
    port->setStopBits(QSerialPort::TwoStop);
    QCOMPARE(port->repeatTimes, 3);
    const LineSettings settings = port->rtuLine->settings();
    QCOMPARE(settings.baud, 38400);
    QCOMPARE(settings.parity, QSerialPort::OddParity);
    QCOMPARE(settings.stopBits, QSerialPort::TwoStop);
    QCOMPARE(logCount("setParity: OddParity"), 1);
    QCOMPARE(logCount("setStopBits: TwoStop"), 1);
}

void TestModbusPort::directModeSendsAtOnce()
{
    QVERIFY(line->start());
    QVERIFY(sim->startSerial(line->farEnd()));
    QCOMPARE(port->connectPort(line->nearEnd(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, 500, false), 0);
    QVERIFY(!port->taskTimer->isActive());
    QCOMPARE(port->readHoldingReg(0xA200, 4, "uid"), 0);
    QVERIFY(port->mbReqDataList.isEmpty());
    // Reported when the reply arrives, never from inside the request call.
    QCOMPARE(done.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QCOMPARE(done[0].data.err, 0);
    QCOMPARE(done[0].data.readValues, QVector<quint16>({ 1, 1, 1, 500 }));
    port->closePort();
    QCOMPARE(port->readHoldingReg(0xA200, 4, "uid"), -1);
    QCOMPARE(port->writeHoldingReg(0xA200, 4, { 1, 1, 2, 250 }, "uid"), -1);
    QCOMPARE(logCount("readData error:"), 1);
}

void TestModbusPort::modbusAfterAsciiCommand_data()
{
    QTest::addColumn<int>("unit");
    QTest::newRow("unit 1") << 1;
    QTest::newRow("unit 36, the address of the command's first byte") << 36;
}

// The connect road of the window: the switch command, 300 ms, then Modbus on the same line.
void TestModbusPort::modbusAfterAsciiCommand()
{
    QFETCH(int, unit);
    QVERIFY(line->start());
    QVERIFY(sim->startSerial(line->farEnd(), { "--unit", QString::number(unit) }));
    UartFun fun;
    QCOMPARE(fun.sendAsciiToRtu(line->nearEnd(), 9600, uchar(unit), QSerialPort::NoParity, QSerialPort::OneStop), 0);
    QTest::qWait(300);
    QCOMPARE(
        port->connectPort(line->nearEnd(), 9600, uchar(unit), QSerialPort::NoParity, QSerialPort::OneStop, 500, true),
        0);
    QCOMPARE(port->readHoldingReg(0xA000, 35, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QCOMPARE(done[0].data.err, 0);
    QCOMPARE(done[0].data.readValues.size(), 35);
    QVERIFY(sim->isRunning());
}

namespace {
// A read of the device data block at each address, queued at once as a scan asks them one after the other.
void probe(ModbusPort *port, const QVector<int> &units)
{
    for (int unit : units)
        port->readHoldingReg(uchar(unit), 0xA000, 35, QStringLiteral("probe"));
}

QString busLink(const QTemporaryDir &dir)
{
    // The link's name names the serial-port lock file, so it is unique to this process.
    return dir.filePath(QStringLiteral("ttyCD%1probe").arg(QCoreApplication::applicationPid()));
}
} // namespace

// A scan's road: every address asked once, silent ones given up at their first-byte time-out with no quiet
// wait after them, answers read whole.
void TestModbusPort::probeAsksEachAddressOnce()
{
    QTemporaryDir dir;
    const QString link = busLink(dir);
    QVERIFY(sim->startBus(
        link, { "--line-rate", "--bus-module", "addr=1", "--bus-module", "addr=17", "--bus-module", "addr=200" }));
    LineSettings at9600;
    at9600.portName = link;
    QCOMPARE(port->connectProbePort(at9600), 0);
    QVERIFY(port->isProbeMode());
    const QVector<int> units = { 1, 2, 3, 17, 18, 200 };
    probe(port.get(), units);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), units.size(), 20000);
    for (int i = 0; i < units.size(); ++i) {
        const MB_DATA &c = done[i].data;
        QCOMPARE(int(c.devId), units[i]);
        if (units[i] == 1 || units[i] == 17 || units[i] == 200) {
            QCOMPARE(c.err, 0);
            QCOMPARE(c.readValues.size(), 35);
            QCOMPARE(c.readValues.at(1), quint16(0x4A58)); // "JX"
        } else {
            QCOMPARE(c.err, int(QModbusDevice::TimeoutError));
            QVERIFY(c.readValues.isEmpty());
        }
    }
    QCOMPARE(logCount("send probe READ:"), units.size());
    QCOMPARE(logCount("wait for the line to be quiet"), 0);
    QCOMPARE(sim->diagnostics().count("request fc"), 3);

    // Back to the normal mode on the same line: the module at 17 at the port's address.
    at9600.devAddr = 17;
    QCOMPARE(port->connectPort(at9600), 0);
    QVERIFY(!port->isProbeMode());
    QCOMPARE(port->readHoldingReg(0x0515, 10, "uid"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), units.size() + 1, 10000);
    QCOMPARE(done.last().data.err, 0);
    QCOMPARE(done.last().data.readValues.at(2), quint16(17));
}

void TestModbusPort::probeTakesWhatIsNoAnswerForNoise_data()
{
    QTest::addColumn<QStringList>("busArgs");
    QTest::addColumn<QVector<int>>("units");
    // Noise after every frame no module answers: the probe at 2 hears it instead of silence.
    QTest::newRow("noise after a silent address") << QStringList { "--bus-noise" } << QVector<int> { 2, 17 };
    // 17 answers its first request 60 ms late, after its first-byte time-out, into the probes after it.
    QTest::newRow("a late answer in later probes' time")
        << QStringList { "--delay", "60", "--delay-count", "1" } << QVector<int> { 17, 18, 19, 20, 21, 17 };
}

// Whatever arrives that is not the answer asked for completes nothing: it is noise, dropped and counted, and
// the next probe goes at once. The module's own answer afterwards is read as usual.
void TestModbusPort::probeTakesWhatIsNoAnswerForNoise()
{
    QFETCH(QStringList, busArgs);
    QFETCH(QVector<int>, units);
    QTemporaryDir dir;
    const QString link = busLink(dir);
    QVERIFY(sim->startBus(link, QStringList { "--line-rate", "--bus-module", "addr=17" } + busArgs));
    LineSettings at9600;
    at9600.portName = link;
    QCOMPARE(port->connectProbePort(at9600), 0);
    probe(port.get(), units);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), units.size(), 20000);
    for (int i = 0; i + 1 < units.size(); ++i) {
        const MB_DATA &c = done[i].data;
        QVERIFY2(c.err == int(QModbusDevice::TimeoutError),
                 qPrintable(QStringLiteral("unit %1: err %2").arg(units[i]).arg(c.err)));
        QVERIFY(c.readValues.isEmpty());
    }
    QVERIFY(port->lineNoiseBytes() > 0);
    QCOMPARE(logCount("wait for the line to be quiet"), 0);
    QCOMPARE(done.last().data.err, 0);
    QCOMPARE(done.last().data.readValues.size(), 35);
    QCOMPARE(done.last().data.readValues.at(1), quint16(0x4A58));
}

QTEST_GUILESS_MAIN(TestModbusPort)
#include "tst_modbusport.moc"
