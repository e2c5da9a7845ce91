// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/mbconvert.h"
#include "prj/modbus/portmbfunction.h"
#include "prj/modbus/virmbfunction.h"
#include "tests/support/analysisrecorder.h"

#include <QRegularExpression>
#include <QtTest>

using Regs = QVector<quint16>;
// Drives the Modbus completion handler with made-up answers and checks which results it announces,
// then runs the request side against a port that only records. In the first half each MB_DATA goes
// straight into the slot through deliver(), and the recorder collects what comes out, so a result
// is there to check as soon as deliver() returns. In the second half a ScriptedFunction sends its
// requests to a ScriptedPort, whose list of requests is compared with the expected sequence. The
// two halves share no objects: a function and recorder are made afresh for each test, and the
// scripted ones are local to their test. One test depends on running before the others, so the
// order of the slots matters.
Q_DECLARE_METATYPE(MB_DATA)

namespace {

// The same id that devCommData() spells out in its registers 26 to 31, so a result named after the
// block's content compares equal to it.
const QString DEVICE = QStringLiteral("0123456789abcdef00000001");

// The count is stated apart from readValues, so a row can claim 10 registers and carry 9. An err
// of 0 is a success; rw is 1 for a read and 0 for a write.
MB_DATA completion(int rw, int err, quint16 start, quint16 count, const Regs &readValues = {})
{
    MB_DATA data;
    data.rw = rw;
    data.err = err;
    data.devId = 1;
    data.readValues = readValues;
    data.unit = QModbusDataUnit(QModbusDataUnit::HoldingRegisters, start, count);
    return data;
}

// The count follows from the registers, so answers built here agree with themselves; use
// completion() directly for one that does not.
MB_DATA readOf(quint16 start, const Regs &regs)
{
    return completion(1, 0, start, quint16(regs.size()), regs);
}

// A write's registers travel in the unit, not in readValues, which stays empty. They are set for
// failed writes as well, since the command completions hand them on.
MB_DATA writeOf(int err, quint16 start, const Regs &values)
{
    MB_DATA data = completion(0, err, start, quint16(values.size()));
    data.unit.setValues(values);
    return data;
}

// Pads with zeros up to count: block(10, { 1 }) is a 1 followed by nine zeros. A count below the
// length of the list would cut the list short.
Regs block(int count, std::initializer_list<quint16> first)
{
    Regs regs(first);
    regs.resize(count);
    return regs;
}

// A full device data block of 35 registers. The two parameters are the values the handler judges
// it by: ident sits in register 1 and the version in register 10, not in register 0 as in the
// UART, Ethernet and CAN blocks.
Regs devCommData(quint16 ident, quint16 version)
{
    Regs regs = block(35, { 0, ident, 0x5156, 0x2D49, 0x4F00 }); // model "QV-IO"
    regs[10] = version;
    regs[17] = 0x0081;
    const quint16 uid[] = { 0x0123, 0x4567, 0x89AB, 0xCDEF, 0x0000, 0x0001 };
    std::copy(std::begin(uid), std::end(uid), regs.begin() + 26);
    return regs;
}

// The type goes into the low byte of register 2, so type 1 gives 0x0101. Registers 3 and 4 are one
// float with the high word first: 0x3DCCCCCD is 0.1f, the interval mqttAssembly() expects.
Regs mqttBlock1(int type, quint16 port)
{
    return block(15, { 1, 1, quint16(0x0100 | type), 0x3DCC, 0xCCCD, port });
}

// Blocks 2, 3 and 4 share this layout: 120 registers with one string from register 0 and the other
// from register 60. What the strings mean depends on the block and, for blocks 2 and 3, on the
// type given in block 1.
Regs mqttStrings(const QByteArray &first, const QByteArray &second)
{
    Regs regs(120, 0);
    MbConvert::encodeString(QString::fromLatin1(first), &regs, 0);
    MbConvert::encodeString(QString::fromLatin1(second), &regs, 60);
    return regs;
}

// A port that records what it is asked and answers with scripted results (0 once the script ends).
class ScriptedPort : public VirModbusPort
{
public:
    // One call as it reached the port. rw is 0 for a write and 1 for a read, as in MB_DATA; data
    // stays empty for reads.
    struct Request
    {
        int rw;
        int start;
        int cnt;
        Regs data;
        QString mcuUid;
    };

    int writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid) override
    {
        // Recorded before the result is picked, so refused requests appear in the list too and
        // tests can count attempts.
        requests.append({ 0, startAddress, cnt, data, mcuUid });
        return next();
    }
    int readHoldingReg(int startAddress, ushort cnt, QString mcuUid) override
    {
        requests.append({ 1, startAddress, cnt, {}, mcuUid });
        return next();
    }

    QVector<Request> requests;
    // Consumed from the front, one per request, reads and writes alike. With { 0, -1 } the first
    // request is accepted, the second refused and a third accepted again, because the script has
    // run out.
    QVector<int> results;

private:
    int next()
    {
        return results.isEmpty() ? 0 : results.takeFirst();
    }
};

// The variants' request sequences, run on a scripted port.
class ScriptedFunction : public PortMbFunction<ScriptedPort>
{
public:
    ScriptedFunction()
        : PortMbFunction(nullptr)
    {
        // The port is handed over with its ownership; tests reach it afterwards through mbPort to
        // set the script and read the requests.
        attachPort(std::make_unique<ScriptedPort>());
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// supplies the rows for the one it is named after. A new test therefore goes below the first slot,
// never above it.
class TestVirMbFunction : public QObject
{
    Q_OBJECT

private slots:
    // Must run first: it needs a program in which no MQTT block 1 has been read yet.
    void mqttBlocksBeforeAnyBlock1Dropped();
    // Runs before each row as well as each plain test, so rows cannot see one another's results.
    void init();
    void cleanup();
    void wrongCountDropped_data();
    void wrongCountDropped();
    void readErrorAnnounced_data();
    void readErrorAnnounced();
    void versionCheckDrops_data();
    void versionCheckDrops();
    void uartReadLivesInObject();
    void ethAndCanRead();
    void devCommDataNamesDevice();
    void devCommDataWithoutJxIsMinusOne();
    void rwOtherThanReadOrWriteIgnored();
    void unknownAddressLogged_data();
    void unknownAddressLogged();
    void mqttAssembly();
    void mqttFailedBlockEndsAssembly_data();
    void mqttFailedBlockEndsAssembly();
    void mqttFreshRecordAfterFailedBlock4();
    void mqttInterleavedModulesAssembleApart();
    void mqttAssembliesKeepOnlyModulesUsedLast();
    void writeCompletions_data();
    void writeCompletions();
    void baseObjectRefusesEverything();
    void requestSequences_data();
    void requestSequences();
    void writeResultIsSaveResult_data();
    void writeResultIsSaveResult();
    void readMqttConfResultIsLastRead_data();
    void readMqttConfResultIsLastRead();
    void writeMqttConfWithoutRecordSendsNothing();
    void followUpReadsByMask_data();
    void followUpReadsByMask();

private:
    // Calls the slot directly, with no event loop or port between, so completions are handled in
    // exactly the order a test writes them.
    void deliver(const MB_DATA &data, const QString &mcuUid = DEVICE);

    VirMbFunction *func = nullptr;
    AnalysisRecorder *recorder = nullptr;
};

void TestVirMbFunction::init()
{
    func = new VirMbFunction;
    recorder = new AnalysisRecorder(func);
}

void TestVirMbFunction::cleanup()
{
    // Taken down in the reverse order of init(), because the recorder was constructed from func.
    delete recorder;
    recorder = nullptr;
    delete func;
    func = nullptr;
}

void TestVirMbFunction::deliver(const MB_DATA &data, const QString &mcuUid)
{
    func->slotMbOriRwFinishCb(data, mcuUid);
}

// All four completions have the right count of 120, so it is the absence of a block 1 that
// silences them. Even the failed ones go unannounced, though a failure during an assembly is
// reported.
void TestVirMbFunction::mqttBlocksBeforeAnyBlock1Dropped()
{
    deliver(readOf(0xA400, mqttStrings("user", "pass")));
    deliver(completion(1, 5, 0xA500, 120));
    deliver(readOf(0xA600, mqttStrings("up", "down")));
    deliver(completion(1, 2, 0xA600, 120));
    QCOMPARE(recorder->results.size(), 0);
}

// Each row misses the length its address requires: 10 for UART, 27 for Ethernet, 4 for CAN, 35 for
// device data, 15 for MQTT block 1 and 1 for a command. Version and ident are kept valid where a
// row gives them, so that the length is the reason for the drop. Failed completions are held to
// the same lengths.
void TestVirMbFunction::wrongCountDropped_data()
{
    QTest::addColumn<MB_DATA>("data");

    QTest::newRow("UART read of 9") << readOf(0x0515, block(9, { 1, 1, 5, 1, 0, 96 }));
    QTest::newRow("UART read of 11") << readOf(0x0515, block(11, { 1, 1, 5, 1, 0, 96 }));
    QTest::newRow("failed UART read of 9") << completion(1, 5, 0x0515, 9);
    QTest::newRow("Ethernet read of 26") << readOf(0xA100, block(26, { 1 }));
    QTest::newRow("failed CAN read of 5") << completion(1, 5, 0xA200, 5);
    QTest::newRow("failed device data read of 34") << completion(1, 1, 0xA000, 34);
    QTest::newRow("MQTT block 1 of 14") << readOf(0xA300, mqttBlock1(0, 1883).mid(0, 14));
    QTest::newRow("failed MQTT block 1 of 16") << completion(1, 5, 0xA300, 16);
    // Here the stated count is right but the registers delivered are fewer. Checking only the
    // count would let decoding run past the end of readValues, which is why both have to be
    // compared.
    QTest::newRow("count 10 but 9 registers") << completion(1, 0, 0x0515, 10, block(9, { 1, 1, 5, 1, 0, 96 }));
    QTest::newRow("device data count 35 but 2 registers") << completion(1, 0, 0xA000, 35, { 0, 0x4A58 });
    QTest::newRow("device data count 35 but none") << completion(1, 0, 0xA000, 35);
    QTest::newRow("UART write of 9") << writeOf(0, 0x0515, block(9, { 1 }));
    QTest::newRow("failed Ethernet write of 28") << writeOf(4, 0xA100, block(28, { 1 }));
    QTest::newRow("CAN write of 3") << writeOf(0, 0xA200, { 1, 1, 3 });
    QTest::newRow("command write of 2") << writeOf(0, 0x051F, { 0x5A51, 0 });
}

void TestVirMbFunction::wrongCountDropped()
{
    QFETCH(MB_DATA, data);
    deliver(data);
    QCOMPARE(recorder->results.size(), 0);
}

// The counts are the correct ones, since a failed read with a wrong count is dropped instead. No
// row carries registers: a failed read has none, so the length of readValues must not be held
// against it.
void TestVirMbFunction::readErrorAnnounced_data()
{
    QTest::addColumn<MB_DATA>("data");
    QTest::addColumn<VirMbFunction::EFUNC>("expected");

    QTest::newRow("UART time-out") << completion(1, 5, 0x0515, 10) << VirMbFunction::R_UART_CONF_V1;
    QTest::newRow("Ethernet time-out") << completion(1, 5, 0xA100, 27) << VirMbFunction::R_ETH_CONF_V1;
    QTest::newRow("CAN reply aborted") << completion(1, 7, 0xA200, 4) << VirMbFunction::R_CAN_CONF_V1;
    QTest::newRow("device data read exception")
        << completion(1, 1, 0xA000, 35) << VirMbFunction::R_DEV_COMM_DATA_A000_V1;
    QTest::newRow("MQTT block 1 protocol error") << completion(1, 6, 0xA300, 15) << VirMbFunction::R_MQTT_CONF_V1;
}

void TestVirMbFunction::readErrorAnnounced()
{
    QFETCH(MB_DATA, data);
    QFETCH(VirMbFunction::EFUNC, expected);

    // The announcement is logged in the statement form, with the function's number.
    QTest::ignoreMessage(
        QtDebugMsg,
        QRegularExpression(
            QStringLiteral("^VirMbFunction , \"[^\"]+\" , \\d+ ,  emit sigMbRwAnalysisFinish %1$").arg(int(expected))));
    deliver(data, VirModbusPort::allDevicesUid);
    QCOMPARE(recorder->results.size(), 1);
    QCOMPARE(recorder->results[0].err, data.err);
    QCOMPARE(recorder->results[0].func, expected);
    // A failed read has no decoded record to point to, so receivers must look at err before they
    // use pData. The uid is passed on as it was delivered.
    QVERIFY(!recorder->results[0].pData);
    QCOMPARE(recorder->results[0].mcuUid, VirModbusPort::allDevicesUid);
}

// Lengths are right and the device data ident is the accepted one, which leaves the version as the
// only fault. Version 0 is refused like version 2: the check is for exactly 1, not for a minimum.
void TestVirMbFunction::versionCheckDrops_data()
{
    QTest::addColumn<MB_DATA>("data");

    QTest::newRow("UART version 2") << readOf(0x0515, { 2, 1, 5, 1, 0, 96, 0, 1000, 0, 0 });
    QTest::newRow("Ethernet version 0") << readOf(0xA100, block(27, { 0, 3, 1 }));
    QTest::newRow("CAN version 2") << readOf(0xA200, { 2, 1, 3, 500 });
    QTest::newRow("device data version 2") << readOf(0xA000, devCommData(0x4A58, 2));
}

void TestVirMbFunction::versionCheckDrops()
{
    QFETCH(MB_DATA, data);
    deliver(data);
    QCOMPARE(recorder->results.size(), 0);
}

// The baud rate travels in hundreds: 96 becomes 9600 and 1152 becomes 115200, which would not fit
// in a 16-bit register.
void TestVirMbFunction::uartReadLivesInObject()
{
    deliver(readOf(0x0515, { 1, 1, 5, 1, 0, 96, 0, 1000, 0, 0 }));
    deliver(readOf(0x0515, { 1, 0, 7, 2, 2, 1152, 1, 50, 0, 0 }));
    QCOMPARE(recorder->results.size(), 2);
    QCOMPARE(recorder->results[0].func, VirMbFunction::R_UART_CONF_V1);
    QCOMPARE(recorder->results[0].err, 0);
    QCOMPARE(recorder->results[0].mcuUid, DEVICE);
    QCOMPARE(recorder->results[0].uart.baud, 9600u);
    QCOMPARE(quint32(recorder->results[0].uart.devAddr), 5u);
    QCOMPARE(recorder->results[1].uart.baud, 115200u);
    QCOMPARE(quint32(recorder->results[1].uart.stopBits), 2u);
    QVERIFY(recorder->results[0].pData);
    // Both announcements point to the same record, so the second read has overwritten the first. A
    // receiver that needs the values later must copy them while it handles the signal, as the
    // recorder did for the 9600 checked above.
    QCOMPARE(recorder->results[1].pData, recorder->results[0].pData);
}

void TestVirMbFunction::ethAndCanRead()
{
    deliver(readOf(0xA100, block(27, { 1, 3, 0, 0x1E01, 0xA8C0 })));
    deliver(readOf(0xA200, { 1, 1, 9, 250 }));
    QCOMPARE(recorder->results.size(), 2);
    QCOMPARE(recorder->results[0].func, VirMbFunction::R_ETH_CONF_V1);
    // Registers 3 and 4 hold the address with the high word first: 0x1E01 and 0xA8C0 make
    // 0x1E01A8C0. Its lowest byte, 0xC0, is the first octet, 192, and its highest, 0x1E, is the
    // last, 30.
    QCOMPARE(recorder->results[0].eth.ip, 192u | 168u << 8 | 1u << 16 | 30u << 24);
    QCOMPARE(recorder->results[1].func, VirMbFunction::R_CAN_CONF_V1);
    QCOMPARE(recorder->results[1].can.devAddr, quint16(9));
    QCOMPARE(recorder->results[1].can.baudKbps, quint16(250));
}

// The answer is delivered under the all-devices uid, yet the result carries the id read from the
// block itself. This is how a search learns which module answered.
void TestVirMbFunction::devCommDataNamesDevice()
{
    deliver(readOf(0xA000, devCommData(0x4A58, 1)), VirModbusPort::allDevicesUid);
    QCOMPARE(recorder->results.size(), 1);
    QCOMPARE(recorder->results[0].err, 0);
    QCOMPARE(recorder->results[0].func, VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    QCOMPARE(recorder->results[0].mcuUid, QString("0123456789abcdef00000001"));
    QCOMPARE(recorder->results[0].dev.commIfMask, 0x81u);
    QCOMPARE(QByteArray(recorder->results[0].dev.model), QByteArray("QV-IO"));
}

// The ident is one off from the accepted 0x4A58. Unlike a wrong version or length this is
// announced, with -1 although the transfer itself succeeded, and under the delivered uid because
// the block's own id is not used.
void TestVirMbFunction::devCommDataWithoutJxIsMinusOne()
{
    deliver(readOf(0xA000, devCommData(0x4A59, 1)), VirModbusPort::allDevicesUid);
    QCOMPARE(recorder->results.size(), 1);
    QCOMPARE(recorder->results[0].err, -1);
    QCOMPARE(recorder->results[0].func, VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    QVERIFY(!recorder->results[0].pData);
    QCOMPARE(recorder->results[0].mcuUid, VirModbusPort::allDevicesUid);
}

// The first delivery is a valid UART block apart from rw, and passes without a result. With an
// error set, it is logged as well, still without a result; 1301 in the message is 0x0515 in
// decimal.
void TestVirMbFunction::rwOtherThanReadOrWriteIgnored()
{
    MB_DATA data = readOf(0x0515, { 1, 1, 5, 1, 0, 96, 0, 1000, 0, 0 });
    data.rw = 2;
    deliver(data);
    data.err = 5;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("mbFinishCb err:5 devId1 rw2 startAddr1301 regcnt10"));
    deliver(data);
    QCOMPARE(recorder->results.size(), 0);
}

// 0x0516 lies inside the UART block, which spans 0x0515 to 0x051E. It is unknown all the same,
// because a completion is matched by its exact start address. The log shows it in decimal, 1302.
void TestVirMbFunction::unknownAddressLogged_data()
{
    QTest::addColumn<MB_DATA>("data");

    QTest::newRow("read at 0x0516") << readOf(0x0516, block(10, { 1 }));
    QTest::newRow("failed read at 0x0516") << completion(1, 5, 0x0516, 10);
    QTest::newRow("write at 0x0516") << writeOf(0, 0x0516, block(10, { 1 }));
}

void TestVirMbFunction::unknownAddressLogged()
{
    QFETCH(MB_DATA, data);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknow mb addr\\. 1302$"));
    deliver(data);
    QCOMPARE(recorder->results.size(), 0);
}

void TestVirMbFunction::mqttAssembly()
{
    deliver(readOf(0xA300, mqttBlock1(1, 8883)));
    deliver(readOf(0xA400, mqttStrings("key", "name")));
    deliver(readOf(0xA500, mqttStrings("secret", "iot.example")));
    // Three blocks in, nothing has been announced: a record goes out once, when block 4 arrives.
    QCOMPARE(recorder->results.size(), 0);
    deliver(readOf(0xA600, mqttStrings("pub/t", "sub/t")));
    QCOMPARE(recorder->results.size(), 1);
    const AnalysisRecorder::Result &r = recorder->results[0];
    QCOMPARE(r.err, 0);
    QCOMPARE(r.func, VirMbFunction::R_MQTT_CONF_V1);
    QCOMPARE(r.mcuUid, DEVICE);
    QVERIFY(r.mqtt.enable);
    QCOMPARE(r.mqtt.pubMode, 1);
    QCOMPARE(r.mqtt.type, 1);
    QCOMPARE(r.mqtt.pubIntervalSec, 0.1f);
    QCOMPARE(r.mqtt.serverPort, quint16(8883));
    QCOMPARE(r.mqtt.productKey, QString("key"));
    QCOMPARE(r.mqtt.deviceName, QString("name"));
    QCOMPARE(r.mqtt.deviceSecret, QString("secret"));
    QCOMPARE(r.mqtt.serverAddr, QString("iot.example"));
    QCOMPARE(r.mqtt.pubTopic, QString("pub/t"));
    QCOMPARE(r.mqtt.subTopic, QString("sub/t"));
    // Type 1 reads block 2 as product key and device name and the first string of block 3 as
    // device secret. The fields that type 0 fills from the same registers stay empty.
    QCOMPARE(r.mqtt.userName, QString());
    QCOMPARE(r.mqtt.password, QString());
    QCOMPARE(r.mqtt.clientId, QString());
}

// The number is an index into the four blocks, so 1 stands for block 2. Block 4 has its own test
// below, as no later block follows it.
void TestVirMbFunction::mqttFailedBlockEndsAssembly_data()
{
    QTest::addColumn<int>("failedBlock");
    QTest::newRow("block 2 fails") << 1;
    QTest::newRow("block 3 fails") << 2;
    QTest::newRow("block 1 fails after an earlier assembly") << 0;
}

void TestVirMbFunction::mqttFailedBlockEndsAssembly()
{
    QFETCH(int, failedBlock);
    const int starts[] = { 0xA300, 0xA400, 0xA500, 0xA600 };
    const int counts[] = { 15, 120, 120, 120 };
    const QVector<Regs> blocks = { mqttBlock1(0, 1000), mqttStrings("user", "pw"), mqttStrings("client", "broker"),
                                   mqttStrings("up", "down") };
    // A failing block 1 is only telling if there is an older record that blocks 2 to 4 could
    // wrongly complete, so one full assembly runs first. Its result is cleared to let the count
    // below cover the second round alone.
    if (failedBlock == 0) {
        for (int b = 0; b < 4; ++b)
            deliver(readOf(starts[b], blocks[b]));
        QCOMPARE(recorder->results.size(), 1);
        recorder->results.clear();
    }
    // With failedBlock 1, block 1 opens an assembly, block 2 ends it and is announced with error
    // 5, and blocks 3 and 4 then find nothing to fill. The counts are needed because a failure of
    // the wrong length would be dropped.
    for (int b = 0; b < 4; ++b)
        deliver(b == failedBlock ? completion(1, 5, starts[b], counts[b]) : readOf(starts[b], blocks[b]));
    // Announced once as failed; the later blocks complete no record.
    QCOMPARE(recorder->results.size(), 1);
    QCOMPARE(recorder->results[0].err, 5);
    QCOMPARE(recorder->results[0].func, VirMbFunction::R_MQTT_CONF_V1);
    QVERIFY(!recorder->results[0].pData);
}

// The first round leaves type 1 strings behind, and the second is type 0. Key and secret must come
// out empty in the second result, which shows that its block 1 started from a blank record.
void TestVirMbFunction::mqttFreshRecordAfterFailedBlock4()
{
    deliver(readOf(0xA300, mqttBlock1(1, 1883)));
    deliver(readOf(0xA400, mqttStrings("key", "name")));
    deliver(readOf(0xA500, mqttStrings("secret", "cloud")));
    deliver(completion(1, 2, 0xA600, 120));
    QCOMPARE(recorder->results.size(), 1);
    QCOMPARE(recorder->results[0].err, 2);

    deliver(readOf(0xA300, mqttBlock1(0, 1884)));
    deliver(readOf(0xA400, mqttStrings("user", "")));
    deliver(readOf(0xA500, mqttStrings("", "broker")));
    deliver(readOf(0xA600, mqttStrings("QV", "QV")));
    QCOMPARE(recorder->results.size(), 2);
    QCOMPARE(recorder->results[1].err, 0);
    QCOMPARE(recorder->results[1].mqtt.type, 0);
    QCOMPARE(recorder->results[1].mqtt.userName, QString("user"));
    QCOMPARE(recorder->results[1].mqtt.productKey, QString());
    QCOMPARE(recorder->results[1].mqtt.deviceSecret, QString());
    QCOMPARE(recorder->results[1].mqtt.serverAddr, QString("broker"));
}

// Records are kept per module id, so the blocks of two modules may alternate freely. Results come
// in the order in which the block 4 answers arrive, not the order in which the assemblies began.
void TestVirMbFunction::mqttInterleavedModulesAssembleApart()
{
    const QString other = QStringLiteral("00000000000000000000beef");
    const QString stranger = QStringLiteral("00000000000000000000cafe");
    deliver(readOf(0xA300, mqttBlock1(0, 1001)), DEVICE);
    deliver(readOf(0xA300, mqttBlock1(1, 1002)), other);
    deliver(readOf(0xA400, mqttStrings("user", "pw")), DEVICE);
    deliver(readOf(0xA400, mqttStrings("key", "name")), other);
    // A module without its own block 1 fills nobody's record.
    deliver(readOf(0xA400, mqttStrings("intruder", "x")), stranger);
    deliver(readOf(0xA500, mqttStrings("client", "broker")), DEVICE);
    deliver(readOf(0xA500, mqttStrings("secret", "cloud")), other);
    deliver(readOf(0xA600, mqttStrings("t/a", "t/a")), DEVICE);
    deliver(readOf(0xA600, mqttStrings("t/b", "t/b")), other);
    deliver(readOf(0xA600, mqttStrings("t/c", "t/c")), stranger);

    QCOMPARE(recorder->results.size(), 2);
    const MQTT_CONF_V1 &a = recorder->results[0].mqtt;
    const MQTT_CONF_V1 &b = recorder->results[1].mqtt;
    QCOMPARE(recorder->results[0].mcuUid, DEVICE);
    QCOMPARE(a.serverPort, quint16(1001));
    QCOMPARE(a.userName, QString("user"));
    QCOMPARE(a.serverAddr, QString("broker"));
    QCOMPARE(a.pubTopic, QString("t/a"));
    QCOMPARE(recorder->results[1].mcuUid, other);
    QCOMPARE(b.serverPort, quint16(1002));
    QCOMPARE(b.productKey, QString("key"));
    QCOMPARE(b.deviceSecret, QString("secret"));
    QCOMPARE(b.userName, QString());
    QCOMPARE(b.pubTopic, QString("t/b"));
}

// Block 1 answers for one new module id after another, as any host can send them, keep a bounded number of
// records: the oldest assembly goes, the ones in use stay.
void TestVirMbFunction::mqttAssembliesKeepOnlyModulesUsedLast()
{
    const QString first = QStringLiteral("00000000000000000000f001");
    const QString kept = QStringLiteral("00000000000000000000f002");
    deliver(readOf(0xA300, mqttBlock1(0, 1001)), first);
    deliver(readOf(0xA300, mqttBlock1(0, 1002)), kept);
    // Together with first and kept this makes two modules more than the limit, so records have to
    // go.
    for (int i = 0; i < VirMbFunction::mqttAssemblyLimit; ++i) {
        // Each block 2 answer marks kept as used again. 100 new modules arrive between two of
        // them, so the test relies on a limit above 100.
        if (i % 100 == 0)
            deliver(readOf(0xA400, mqttStrings("user", "pw")), kept);
        deliver(readOf(0xA300, mqttBlock1(0, 2000)), QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0')));
    }
    deliver(readOf(0xA600, mqttStrings("t/a", "t/a")), first);
    deliver(readOf(0xA600, mqttStrings("t/b", "t/b")), kept);
    // The record of first was dropped, so its block 4 finds nothing. The other is announced
    // although its block 3 was never delivered: block 4 completes a record without checking that
    // the ones between have come.
    QCOMPARE(recorder->results.size(), 1);
    QCOMPARE(recorder->results[0].mcuUid, kept);
    QCOMPARE(recorder->results[0].mqtt.serverPort, quint16(1002));
    QCOMPARE(recorder->results[0].mqtt.userName, QString("user"));
}

// Writing the MQTT configuration takes four requests but gives one announcement, on block 4. A
// failure of an earlier block stays silent, so that announcement alone does not tell whether the
// whole configuration was written.
void TestVirMbFunction::writeCompletions_data()
{
    QTest::addColumn<MB_DATA>("data");
    QTest::addColumn<int>("announced"); // -1: nothing
    QTest::addColumn<bool>("carriesRecord");

    QTest::newRow("MQTT block 1 written, silent") << writeOf(0, 0xA300, Regs(15, 0)) << -1 << false;
    QTest::newRow("MQTT block 2 failed, silent") << writeOf(2, 0xA400, Regs(120, 0)) << -1 << false;
    QTest::newRow("MQTT block 3 written, silent") << writeOf(0, 0xA500, Regs(120, 0)) << -1 << false;
    QTest::newRow("MQTT block 4 written")
        << writeOf(0, 0xA600, Regs(120, 0)) << int(VirMbFunction::W_MQTT_CONF_V1) << false;
    // Three registers instead of 120 still get through: the length rule of wrongCountDropped()
    // does not apply to writes of this block.
    QTest::newRow("MQTT block 4 failed, any count")
        << writeOf(5, 0xA600, Regs(3, 0)) << int(VirMbFunction::W_MQTT_CONF_V1) << false;
    QTest::newRow("UART written") << writeOf(0, 0x0515, Regs(10, 0)) << int(VirMbFunction::W_UART_CONF_V1) << false;
    QTest::newRow("Ethernet failed") << writeOf(2, 0xA100, Regs(27, 0)) << int(VirMbFunction::W_ETH_CONF_V1) << false;
    QTest::newRow("CAN written") << writeOf(0, 0xA200, Regs(4, 0)) << int(VirMbFunction::W_CAN_CONF_V1) << false;
    // Both commands share one address and one function number. The record goes along, on failure
    // too, so that the receiver can tell from the written value which command it was.
    QTest::newRow("restart command") << writeOf(0, 0x051F, { 0x5AA2 }) << int(VirMbFunction::W_DEV_CMD_V1) << true;
    QTest::newRow("save command timed out")
        << writeOf(5, 0x051F, { 0x5A51 }) << int(VirMbFunction::W_DEV_CMD_V1) << true;
}

void TestVirMbFunction::writeCompletions()
{
    QFETCH(MB_DATA, data);
    QFETCH(int, announced);
    QFETCH(bool, carriesRecord);

    deliver(data);
    if (announced < 0) {
        QCOMPARE(recorder->results.size(), 0);
        return;
    }
    QCOMPARE(recorder->results.size(), 1);
    QCOMPARE(recorder->results[0].err, data.err);
    QCOMPARE(int(recorder->results[0].func), announced);
    QCOMPARE(recorder->results[0].mcuUid, DEVICE);
    QCOMPARE(bool(recorder->results[0].pData), carriesRecord);
    if (carriesRecord) {
        QCOMPARE(recorder->results[0].cmd.unit.values(), data.unit.values());
        QCOMPARE(recorder->results[0].cmd.err, data.err);
    }
}

// Without a port there is nowhere to send, so each call returns -1 at once and announces nothing.
// The MQTT record passed is a real one, which keeps this -1 apart from the one a null record gets.
void TestVirMbFunction::baseObjectRefusesEverything()
{
    MQTT_CONF_V1 mqtt;
    QCOMPARE(func->readUartConf(DEVICE), -1);
    QCOMPARE(func->readEthConf(DEVICE), -1);
    QCOMPARE(func->readMqttConf(DEVICE), -1);
    QCOMPARE(func->readCanConf(DEVICE), -1);
    QCOMPARE(func->readDevCommData(DEVICE), -1);
    QCOMPARE(func->writeUartConf(UART_CONF_V1(), DEVICE), -1);
    QCOMPARE(func->writeEthConf(ETH_CONF_V1(), DEVICE), -1);
    QCOMPARE(func->writeMqttConf(&mqtt, DEVICE), -1);
    QCOMPARE(func->writeCanConf(CAN_CONF_V1(), DEVICE), -1);
    QCOMPARE(func->saveDevConf(DEVICE), -1);
    QCOMPARE(func->resetDev(DEVICE), -1);
    QCOMPARE(recorder->results.size(), 0);
}

// "0:0515/10 0:051f/1" is a write of 10 registers at 0x0515 followed by a write of one at 0x051F.
// Start addresses are hexadecimal and counts decimal.
void TestVirMbFunction::requestSequences_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("requests"); // rw:start/count, in order

    QTest::newRow("readUartConf") << "readUartConf"
                                  << "1:0515/10";
    QTest::newRow("readEthConf") << "readEthConf"
                                 << "1:a100/27";
    QTest::newRow("readCanConf") << "readCanConf"
                                 << "1:a200/4";
    QTest::newRow("readDevCommData") << "readDevCommData"
                                     << "1:a000/35";
    QTest::newRow("readMqttConf in block order") << "readMqttConf"
                                                 << "1:a300/15 1:a400/120 1:a500/120 1:a600/120";
    QTest::newRow("writeUartConf then save") << "writeUartConf"
                                             << "0:0515/10 0:051f/1";
    QTest::newRow("writeEthConf then save") << "writeEthConf"
                                            << "0:a100/27 0:051f/1";
    QTest::newRow("writeCanConf then save") << "writeCanConf"
                                            << "0:a200/4 0:051f/1";
    QTest::newRow("writeMqttConf in block order then save") << "writeMqttConf"
                                                            << "0:a300/15 0:a400/120 0:a500/120 0:a600/120 0:051f/1";
    QTest::newRow("saveDevConf") << "saveDevConf"
                                 << "0:051f/1";
    QTest::newRow("resetDev") << "resetDev"
                              << "0:051f/1";
}

void TestVirMbFunction::requestSequences()
{
    QFETCH(QString, operation);
    QFETCH(QString, requests);

    ScriptedFunction f;
    UART_CONF_V1 uart;
    uart.baud = 19200;
    CAN_CONF_V1 can;
    can.baudKbps = 500;
    ETH_CONF_V1 eth;
    eth.protoA = 1;
    MQTT_CONF_V1 mqtt;
    mqtt.userName = "u";
    // Looked up by the row's operation name. A name missing here yields an empty function, and
    // calling that throws, so a new row needs an entry of the same name.
    const QHash<QString, std::function<int()>> ops {
        { "readUartConf", [&] { return f.readUartConf(DEVICE); } },
        { "readEthConf", [&] { return f.readEthConf(DEVICE); } },
        { "readCanConf", [&] { return f.readCanConf(DEVICE); } },
        { "readDevCommData", [&] { return f.readDevCommData(DEVICE); } },
        { "readMqttConf", [&] { return f.readMqttConf(DEVICE); } },
        { "writeUartConf", [&] { return f.writeUartConf(uart, DEVICE); } },
        { "writeEthConf", [&] { return f.writeEthConf(eth, DEVICE); } },
        { "writeCanConf", [&] { return f.writeCanConf(can, DEVICE); } },
        { "writeMqttConf", [&] { return f.writeMqttConf(&mqtt, DEVICE); } },
        { "saveDevConf", [&] { return f.saveDevConf(DEVICE); } },
        { "resetDev", [&] { return f.resetDev(DEVICE); } },
    };
    QCOMPARE(ops.value(operation)(), 0);

    QStringList seen;
    for (const ScriptedPort::Request &r : f.mbPort->requests) {
        seen << QStringLiteral("%1:%2/%3").arg(r.rw).arg(r.start, 4, 16, QLatin1Char('0')).arg(r.cnt);
        QCOMPARE(r.mcuUid, DEVICE);
        // The count and the data are separate arguments of a write, so they could disagree without
        // the sequence showing it.
        if (r.rw == 0)
            QCOMPARE(r.data.size(), r.cnt);
    }
    QCOMPARE(seen.join(' '), requests);

    const QVector<ScriptedPort::Request> &sent = f.mbPort->requests;
    if (operation == "writeUartConf")
        QCOMPARE(sent[0].data, MbConvert::encodeUartConf(uart, 10));
    if (operation == "writeMqttConf")
        QCOMPARE(sent[1].data, MbConvert::encodeMqttConf2(mqtt, 120));
    if (operation == "resetDev")
        QCOMPARE(sent.last().data, Regs { 0x5AA2 });
    // Saving and restarting differ only in the value written to 0x051F, and the sequence strings
    // do not show that value. Each configuration write has to end with the save value, not the
    // restart one.
    if (sent.last().start == 0x051F && operation != "resetDev")
        QCOMPARE(sent.last().data, Regs { 0x5A51 });
}

// The scripts follow the order of sending: the configuration blocks first, the save command last.
// MQTT needs five entries for its four blocks and the command.
void TestVirMbFunction::writeResultIsSaveResult_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QVector<int>>("script");
    QTest::addColumn<int>("result");

    QTest::newRow("UART block accepted, command refused") << "uart" << QVector<int> { 0, -1 } << -1;
    QTest::newRow("UART block refused, command accepted") << "uart" << QVector<int> { -1, 0 } << 0;
    QTest::newRow("Ethernet block accepted, command refused") << "eth" << QVector<int> { 0, -1 } << -1;
    QTest::newRow("CAN block refused, command accepted") << "can" << QVector<int> { -1, 0 } << 0;
    QTest::newRow("MQTT blocks refused, command accepted") << "mqtt" << QVector<int> { -1, -1, -1, -1, 0 } << 0;
    QTest::newRow("MQTT blocks accepted, command refused") << "mqtt" << QVector<int> { 0, 0, 0, 0, -1 } << -1;
}

void TestVirMbFunction::writeResultIsSaveResult()
{
    QFETCH(QString, operation);
    QFETCH(QVector<int>, script);
    QFETCH(int, result);

    ScriptedFunction f;
    f.mbPort->results = script;
    MQTT_CONF_V1 mqtt;
    int ret = 0;
    if (operation == "uart")
        ret = f.writeUartConf(UART_CONF_V1(), DEVICE);
    else if (operation == "eth")
        ret = f.writeEthConf(ETH_CONF_V1(), DEVICE);
    else if (operation == "can")
        ret = f.writeCanConf(CAN_CONF_V1(), DEVICE);
    else
        ret = f.writeMqttConf(&mqtt, DEVICE);
    // Only the last request decides the result. With { -1, 0 } the block is refused, the command
    // is still sent and the caller gets 0, so 0 does not mean that the configuration was accepted.
    QCOMPARE(ret, result);
    QCOMPARE(f.mbPort->requests.size(), script.size());
}

// The same rule for reading: { -1, -1, -1, 0 } gives 0 although three of the four reads were
// refused.
void TestVirMbFunction::readMqttConfResultIsLastRead_data()
{
    QTest::addColumn<QVector<int>>("script");
    QTest::addColumn<int>("result");

    QTest::newRow("first three refused, last accepted") << QVector<int> { -1, -1, -1, 0 } << 0;
    QTest::newRow("first three accepted, last refused") << QVector<int> { 0, 0, 0, -1 } << -1;
}

void TestVirMbFunction::readMqttConfResultIsLastRead()
{
    QFETCH(QVector<int>, script);
    QFETCH(int, result);

    ScriptedFunction f;
    f.mbPort->results = script;
    QCOMPARE(f.readMqttConf(DEVICE), result);
    // A refused read does not stop the ones after it.
    QCOMPARE(f.mbPort->requests.size(), 4);
}

// The null check comes before the first request, so not even the save command goes out.
void TestVirMbFunction::writeMqttConfWithoutRecordSendsNothing()
{
    ScriptedFunction f;
    QCOMPARE(f.writeMqttConf(nullptr, DEVICE), -1);
    QCOMPARE(f.mbPort->requests.size(), 0);
}

// The tests need no GUI, so the program runs on a QCoreApplication. The class is fully declared
// above, which is why its last two members can be defined after this line.
QTEST_GUILESS_MAIN(TestVirMbFunction)
void TestVirMbFunction::followUpReadsByMask_data()
{
    QTest::addColumn<quint32>("commIfMask");
    QTest::addColumn<QString>("requests"); // rw:start/count, in order

    const QString uart = "1:0515/10";
    const QString can = "1:a200/4";
    const QString ethAndMqtt = "1:a100/27 1:a300/15 1:a400/120 1:a500/120 1:a600/120";
    QTest::newRow("no interface") << 0x00u << "";
    QTest::newRow("serial port 1") << 0x01u << uart;
    // Bits 0x01 and 0x08 lead to the same single UART read, and a mask with several serial bits,
    // such as 0xFF below, does not repeat it.
    QTest::newRow("serial port 4") << 0x08u << uart;
    QTest::newRow("CAN port") << 0x20u << can;
    QTest::newRow("Ethernet port with MQTT") << 0x80u << ethAndMqtt;
    QTest::newRow("serial and Ethernet") << 0x81u << uart + ' ' + ethAndMqtt;
    // The order is fixed as UART, CAN, Ethernet, then the MQTT blocks, whatever the order of the
    // bits: CAN is 0x20 and Ethernet 0x80.
    QTest::newRow("every interface") << 0xFFu << uart + ' ' + can + ' ' + ethAndMqtt;
    QTest::newRow("bits above the Ethernet port") << 0xFF00u << "";
}

void TestVirMbFunction::followUpReadsByMask()
{
    QFETCH(quint32, commIfMask);
    QFETCH(QString, requests);

    ScriptedFunction f;
    // The mask yields function numbers, and read() turns each into its requests. The MQTT one
    // becomes four, so the list of requests can be longer than the list of functions.
    for (VirMbFunction::EFUNC readFunc : VirMbFunction::followUpReads(commIfMask))
        QCOMPARE(f.read(readFunc, DEVICE), 0);
    QStringList seen;
    for (const ScriptedPort::Request &r : f.mbPort->requests)
        seen << QStringLiteral("%1:%2/%3").arg(r.rw).arg(r.start, 4, 16, QLatin1Char('0')).arg(r.cnt);
    QCOMPARE(seen.join(' '), requests);
    // A write's number is refused by read(), which has no configuration to send.
    QCOMPARE(f.read(VirMbFunction::W_UART_CONF_V1, DEVICE), -1);
}

#include "tst_virmbfunction.moc"
