// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "tests/support/netns.h"
#include "tests/support/testenv.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Device ids are 24 lowercase hex digits, that is three 32-bit words. The tests compare them with
// the text the port reports, so the letter case matters.
const char localId[] = "0123456789abcdef01234567";
const char foreignId[] = "a1a2a3a4b1b2b3b4c1c2c3c4";
const char otherId[] = "00000000000000000000beef";

} // namespace

// Lets a QVariant hold the record, which is how QSignalSpy stores signal arguments and how
// value<MB_DATA>() gets them back.
Q_DECLARE_METATYPE(MB_DATA)

// The PC's port against confdev-devsim across namespaces: the PC with two adapters, a module on the
// PC's first subnet answering by unicast, and one at the factory address 192.168.1.30 behind the
// second adapter, on another subnet than the PC's, answering by broadcast.
class TestEthernet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unicastAndForeignBroadcastAnswersArriveOnce();
    void readAnswerCarriesTheModulesRegisters();
    void writeReachesTheModule();
    void exceptionAnswerIsReadError();
    void faultyAnswersAreDropped_data();
    void faultyAnswersAreDropped();

private:
    // Starts the simulator in ns with these options and waits until it serves.
    QProcess *startModule(const QString &ns, const QStringList &options);
    // Blocks until the simulator has written a line to stderr containing text.
    bool waitForStderr(QProcess *module, const QByteArray &text);

    NetNs *net = nullptr;
    QString pc;
    QString local;
    QString foreign;
    ModbusPortForUdpBroadcast *port = nullptr;
    // Keeps what each simulator has written to stderr so far, because reading a QProcess drains it
    // and a later wait must still see earlier text.
    QHash<QProcess *, QByteArray> stderrSeen;
};

void TestEthernet::initTestCase()
{
    // Registered before any spy is made, so that the signal's MB_DATA argument can be recorded.
    qRegisterMetaType<MB_DATA>();
}

void TestEthernet::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = new NetNs;
    pc = net->addNamespace("pc");
    local = net->addNamespace("local");
    foreign = net->addNamespace("foreign");
    QVERIFY2(!pc.isEmpty() && !local.isEmpty() && !foreign.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth0", "10.1.0.1/24", local, "m0", "10.1.0.2/24"), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth1", "192.168.10.1/24", foreign, "m0", "192.168.1.30/24"),
             qPrintable(net->lastError()));
    // Entered once both links are up and before a test creates its port, so that the port works
    // from the PC's side.
    QVERIFY2(net->enter(pc), qPrintable(net->lastError()));
}

void TestEthernet::cleanup()
{
    // A test that stops before creating its port leaves this null, which delete accepts. Resetting
    // both pointers keeps the next round from deleting them twice.
    delete port;
    port = nullptr;
    // The keys are raw pointers, and a later process could get the same address and inherit old
    // output.
    stderrSeen.clear();
    delete net;
    net = nullptr;
}

QProcess *TestEthernet::startModule(const QString &ns, const QStringList &options)
{
    QProcess *module = net->start(ns, CONFDEV_DEVSIM_PATH, QStringList { "--udp" } + options);
    if (!waitForStderr(module, "ready: udp")) {
        qWarning() << "simulator did not start:" << stderrSeen.value(module);
        return nullptr;
    }
    return module;
}

// Text already collected satisfies the wait at once. Output is appended before searching, so a
// line split over two reads is still found.
bool TestEthernet::waitForStderr(QProcess *module, const QByteArray &text)
{
    return QTest::qWaitFor(
               [&] {
                   stderrSeen[module] += module->readAllStandardError();
                   // A simulator that has exited ends the wait early instead of using up the 10
                   // seconds; the check after the wait then tells success from exit.
                   return stderrSeen.value(module).contains(text) || module->state() == QProcess::NotRunning;
               },
               10000)
        && stderrSeen.value(module).contains(text);
}

void TestEthernet::unicastAndForeignBroadcastAnswersArriveOnce()
{
    QVERIFY(startModule(local, { "--mcu-id", localId }));
    QVERIFY(startModule(foreign, { "--mcu-id", foreignId, "--broadcast-reply" }));
    port = new ModbusPortForUdpBroadcast;
    QSignalSpy spy(port, &VirModbusPort::mbRwFinish_sig);

    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, VirModbusPort::allDevicesUid), 0);
    QTRY_COMPARE(spy.count(), 2);
    // The two modules may answer in either order, so the ids are sorted before comparing.
    QStringList ids { spy.at(0).at(1).toString(), spy.at(1).at(1).toString() };
    ids.sort();
    QCOMPARE(ids, QStringList({ localId, foreignId }));
    // A last answer behind them: a duplicate of either would have arrived before it.
    QCOMPARE(port->readHoldingReg(1, 0xA100, 27, foreignId), 0);
    QTRY_COMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(1).toString(), QString(foreignId));
    // The start address tells this answer from the first two, which were for 0xA000.
    QCOMPARE(spy.at(2).at(0).value<MB_DATA>().unit.startAddress(), 0xA100);
}

void TestEthernet::readAnswerCarriesTheModulesRegisters()
{
    // The id is upper case both here and in the request, yet the signal must report it in lower
    // case.
    QVERIFY(startModule(local, { "--mcu-id", QString(localId).toUpper() }));
    port = new ModbusPortForUdpBroadcast;
    QSignalSpy spy(port, &VirModbusPort::mbRwFinish_sig);
    QCOMPARE(port->readHoldingReg(0xA000, 35, QString(localId).toUpper()), 0);
    QTRY_COMPARE(spy.count(), 1);
    const MB_DATA record = spy.at(0).at(0).value<MB_DATA>();
    QCOMPARE(spy.at(0).at(1).toString(), QString(localId));
    // The id travels as the signal's second argument, not inside the record.
    QVERIFY(record.mcuUid.isEmpty());
    QCOMPARE(record.rw, 1);
    QCOMPARE(record.err, 0);
    QCOMPARE(int(record.devId), 1);
    QCOMPARE(record.unit.startAddress(), 0xA000);
    QCOMPARE(record.unit.valueCount(), 35u);
    QCOMPARE(record.readValues.size(), 35);
    // The device data block holds the id in r26..r31.
    const QVector<quint16> &r = record.readValues;
    // Each word is sent high half first: r26 = 0x0123 and r27 = 0x4567 give 0x01234567. The cast
    // comes before the shift because a half such as 0x89AB would overflow a signed int.
    QCOMPARE(VirModbusPort::mcuUidFromWords(quint32(r[26]) << 16 | r[27], quint32(r[28]) << 16 | r[29],
                                            quint32(r[30]) << 16 | r[31]),
             QString(localId));
}

void TestEthernet::writeReachesTheModule()
{
    QProcess *module = startModule(local, { "--mcu-id", localId });
    QVERIFY(module);
    port = new ModbusPortForUdpBroadcast;
    QSignalSpy spy(port, &VirModbusPort::mbRwFinish_sig);
    QCOMPARE(port->writeHoldingReg(0x051F, 1, { 0x5A51 }, localId), 0);
    QTRY_COMPARE(spy.count(), 1);
    const MB_DATA record = spy.at(0).at(0).value<MB_DATA>();
    // rw is 0 for a write and 1 for a read.
    QCOMPARE(record.rw, 0);
    QCOMPARE(record.err, 0);
    QCOMPARE(record.unit.values(), QVector<quint16>({ 0x5A51 }));
    QByteArray out;
    // The record shows only what the port saw; the simulator's own output proves the write
    // arrived. Each retry appends, since reading drains the pipe.
    QTRY_VERIFY((out += module->readAllStandardOutput()).contains("command save"));
}

void TestEthernet::exceptionAnswerIsReadError()
{
    QVERIFY(startModule(local, { "--mcu-id", localId, "--exception", "2" }));
    port = new ModbusPortForUdpBroadcast;
    QSignalSpy spy(port, &VirModbusPort::mbRwFinish_sig);
    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, localId), 0);
    QTRY_COMPARE(spy.count(), 1);
    const MB_DATA record = spy.at(0).at(0).value<MB_DATA>();
    // err is 1 although the simulator was given exception 2, so it marks a failure and does not
    // carry the code.
    QCOMPARE(record.err, 1);
    QVERIFY(record.readValues.isEmpty());
}

void TestEthernet::faultyAnswersAreDropped_data()
{
    // The string serves both as the simulator option and as the value the test branches on.
    QTest::addColumn<QString>("fault");
    QTest::newRow("bad check") << "--bad-check";
    QTest::newRow("wrong header") << "--wrong-header";
    QTest::newRow("silent") << "--silent";
}

void TestEthernet::faultyAnswersAreDropped()
{
    QFETCH(QString, fault);
    QProcess *faulty = startModule(local, { "--mcu-id", localId, fault });
    QVERIFY(faulty);
    QVERIFY(startModule(foreign, { "--mcu-id", otherId, "--broadcast-reply" }));
    port = new ModbusPortForUdpBroadcast;
    QSignalSpy spy(port, &VirModbusPort::mbRwFinish_sig);
    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, localId), 0);
    // Without this wait the second request could overtake the faulty answer. A silent module is
    // exempt, as it has no reply to wait for.
    if (fault != "--silent")
        QVERIFY(waitForStderr(faulty, "reply:"));
    // Sent after the faulty answer was on its way, so that one would be reported first.
    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, otherId), 0);
    QTRY_COMPARE(spy.count(), 1);
    // Had the faulty answer been let through, the first record would carry localId.
    QCOMPARE(spy.at(0).at(1).toString(), QString(otherId));
}

// The port and the processes need an event loop but no display.
QTEST_GUILESS_MAIN(TestEthernet)
#include "tst_ethernet.moc"
