// SPDX-License-Identifier: Apache-2.0
// The simulated RS-485 bus of confdev-devsim, through the tool's own serial port: several modules on one
// line, each answering at its own address and only at its own line settings, and nothing on the line but a
// good frame to a module ever making one answer.
#include "comm/lib/modbus/modbusport.h"
#include "comm/lib/modbus/uartfun.h"
#include "tests/support/devsimprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {
struct Completion
{
    MB_DATA data;
    QString mcuUid;
};

// The device data block's id words (r26..r31) as the simulator numbers its modules: the default id with the
// module's place added to its last 32 bits.
QVector<quint16> idWords(int place)
{
    return { 0x3a0c, 0x1b2d, 0x4e5f, 0x6071, 0x8293, quint16(0xa4b5 + place) };
}

// Read of 0xA000, 35 registers, from unit 17, with its CRC.
const QByteArray readAt17 = QByteArray::fromHex("1103a00000232483");
} // namespace

class TestDevSimBus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void threeModulesAnswerAtTheirOwnAddresses();
    void moduleAnswersOnlyAtItsOwnSettings_data();
    void moduleAnswersOnlyAtItsOwnSettings();
    void garbageNeverMakesAModuleAnswer();
    void noiseOnTheLineIsNeverAnAnswer();
    void asciiSwitchReachesItsModuleOnly();

private:
    // One read through the port, waited for; false if it never completed.
    bool read(int unit, int start, int count, Completion *result);

    std::unique_ptr<QTemporaryDir> dir;
    QString link;
    std::unique_ptr<DevSimProcess> sim;
    std::unique_ptr<ModbusPort> port;
    QVector<Completion> done;
};

void TestDevSimBus::init()
{
    done.clear();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The link's name names the serial-port lock file, so it is unique to this process.
    link = dir->filePath(QStringLiteral("ttyCD%1bus").arg(QCoreApplication::applicationPid()));
    sim = std::make_unique<DevSimProcess>();
    port = std::make_unique<ModbusPort>();
    connect(port.get(), &VirModbusPort::mbRwFinish_sig, this, [this](MB_DATA data, QString mcuUid) {
        done.append({ data, mcuUid });
    });
}

void TestDevSimBus::cleanup()
{
    port.reset();
    sim.reset();
    dir.reset();
}

bool TestDevSimBus::read(int unit, int start, int count, Completion *result)
{
    const int before = done.size();
    if (port->readHoldingReg(uchar(unit), start, ushort(count), QStringLiteral("unit%1").arg(unit)) != 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (done.size() == before && clock.elapsed() < 10000)
        QTest::qWait(5);
    if (done.size() == before)
        return false;
    *result = done.last();
    return true;
}

void TestDevSimBus::threeModulesAnswerAtTheirOwnAddresses()
{
    QVERIFY(sim->startBus(link,
                          { "--line-rate", "--bus-module", "addr=1", "--bus-module", "addr=17,model=QV-IOM-217",
                            "--bus-module", "addr=200" }));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(port->connectPort(link, 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop, 200, true), 0);
    port->setRepeatTimes(0);

    const int units[] = { 1, 17, 200 };
    for (int place = 0; place < 3; ++place) {
        Completion c;
        QVERIFY(read(units[place], 0xA000, 35, &c));
        QCOMPARE(c.data.err, 0);
        QCOMPARE(c.data.devId, uchar(units[place]));
        QCOMPARE(c.data.readValues.size(), 35);
        QCOMPARE(c.data.readValues.at(1), quint16(0x4A58)); // "JX"
        QCOMPARE(c.data.readValues.mid(26, 6), idWords(place));
        // The UART block reports the module's own address.
        QVERIFY(read(units[place], 0x0515, 10, &c));
        QCOMPARE(c.data.err, 0);
        QCOMPARE(c.data.readValues.at(2), quint16(units[place]));
    }
    Completion model;
    QVERIFY(read(17, 0xA000, 35, &model));
    QCOMPARE(model.data.readValues.mid(2, 5), QVector<quint16>({ 0x5156, 0x2D49, 0x4F4D, 0x2D32, 0x3137 }));

    // No module at 5: the read times out and no module took it.
    Completion absent;
    QVERIFY(read(5, 0xA000, 35, &absent));
    QCOMPARE(absent.data.err, int(QModbusDevice::TimeoutError));

    // A write reaches the module it names and no other.
    const int before = done.size();
    QCOMPARE(port->writeHoldingReg(uchar(200), 0x0515, 3, { 1, 2, 3 }, QStringLiteral("unit200")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), before + 1, 10000);
    QCOMPARE(done.last().data.err, 0);
    QCOMPARE(sim->lines(), QStringList({ "unit 200: write 0x0515 3: 0001 0002 0003" }));

    port->closePort();
    sim->stop();
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestDevSimBus::moduleAnswersOnlyAtItsOwnSettings_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<bool>("answers");

    QTest::newRow("19200 8E1, its own") << 19200 << int(QSerialPort::EvenParity) << 1 << true;
    QTest::newRow("9600 8N1, the factory setting") << 9600 << int(QSerialPort::NoParity) << 1 << false;
    QTest::newRow("9600 8E1, another rate") << 9600 << int(QSerialPort::EvenParity) << 1 << false;
    QTest::newRow("115200 8E1, a faster rate") << 115200 << int(QSerialPort::EvenParity) << 1 << false;
    QTest::newRow("19200 8N1, no parity") << 19200 << int(QSerialPort::NoParity) << 1 << false;
    QTest::newRow("19200 8O1, odd parity") << 19200 << int(QSerialPort::OddParity) << 1 << false;
    QTest::newRow("19200 8E2, two stop bits") << 19200 << int(QSerialPort::EvenParity) << 2 << false;
}

void TestDevSimBus::moduleAnswersOnlyAtItsOwnSettings()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(bool, answers);
    QVERIFY(sim->startBus(link, { "--bus-module", "addr=17,baud=19200,parity=even,stop=1" }));
    QCOMPARE(port->connectPort(link, baud, 17, QSerialPort::Parity(parity), QSerialPort::StopBits(stopBits), 200, true),
             0);
    port->setRepeatTimes(0);
    Completion c;
    QVERIFY(read(17, 0xA000, 35, &c));
    if (answers) {
        QCOMPARE(c.data.err, 0);
        QCOMPARE(c.data.readValues.mid(26, 6), idWords(0));
        QVERIFY(read(17, 0x0515, 10, &c));
        QCOMPARE(c.data.readValues.at(4), quint16(2)); // even
        QCOMPARE(c.data.readValues.at(5), quint16(192)); // 19200 / 100
        return;
    }
    // Nothing came back at all: the module took the frame for garbage and never answered.
    QCOMPARE(c.data.err, int(QModbusDevice::TimeoutError));
    QVERIFY(c.data.readValues.isEmpty());
    QTRY_VERIFY(sim->diagnostics().contains("garbage for units 17:"));
    QVERIFY2(!sim->diagnostics().contains("unit 17: request"), sim->diagnostics().constData());
}

void TestDevSimBus::garbageNeverMakesAModuleAnswer()
{
    QVERIFY(sim->startBus(link, { "--bus-module", "addr=1", "--bus-module", "addr=17", "--bus-module", "addr=200" }));
    QSerialPort line(link);
    QVERIFY(line.open(QIODevice::ReadWrite));
    QVERIFY(line.setBaudRate(9600) && line.setParity(QSerialPort::NoParity) && line.setStopBits(QSerialPort::OneStop)
            && line.setDataBits(QSerialPort::Data8));

    QByteArray badCrc = readAt17;
    badCrc[7] = char(badCrc.at(7) ^ 0x01);
    QByteArray flippedBit = readAt17;
    flippedBit[3] = char(flippedBit.at(3) ^ 0x10);
    QByteArray asciiTail("$11CM_QVASCII_TO_MODBUSRTU\r\r");
    // Frames a module must not take: a wrong CRC, a flipped bit, a cut frame, a good frame with a stray zero
    // byte after it (whose last two bytes are then the CRC of the rest), one after a stray byte, two frames
    // without the silence between them, a broken ASCII-to-RTU line and a long run of ones.
    QVector<QByteArray> noise = { badCrc,
                                  flippedBit,
                                  readAt17.left(6),
                                  readAt17 + QByteArray::fromHex("00"),
                                  QByteArray::fromHex("00") + readAt17,
                                  readAt17 + readAt17,
                                  asciiTail,
                                  QByteArray(300, char(0xFF)) };
    QRandomGenerator random(26);
    for (int i = 0; i < 200; ++i) {
        QByteArray burst(1 + int(random.bounded(40)), '\0');
        for (char &b : burst)
            b = char(random.bounded(256));
        noise.append(burst);
    }
    // Each piece is a frame of its own, the line silent for more than 3.5 characters after it; pieces that a
    // busy machine runs together are garbage as well.
    for (const QByteArray &piece : qAsConst(noise)) {
        QCOMPARE(line.write(piece), qint64(piece.size()));
        QVERIFY(line.waitForBytesWritten(1000));
        QThread::msleep(6);
    }
    // Then a good frame: its answer, after all the rest was dealt with, is the only thing that comes back.
    QThread::msleep(50);
    QCOMPARE(line.write(readAt17), qint64(8));
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    while (reply.size() < 75 && clock.elapsed() < 5000 && line.waitForReadyRead(1000))
        reply += line.readAll();
    QTest::qWait(200);
    reply += line.readAll();
    QCOMPARE(reply.size(), 75);
    QCOMPARE(reply.left(3), QByteArray::fromHex("110346"));
    QTRY_VERIFY(sim->diagnostics().contains("unit 17: request"));
    QVERIFY2(sim->diagnostics().count("request") == 1, sim->diagnostics().constData());
    QVERIFY(sim->diagnostics().count("fails its CRC") > 100);
}

void TestDevSimBus::noiseOnTheLineIsNeverAnAnswer()
{
    QVERIFY(sim->startBus(link, { "--line-rate", "--bus-noise", "--bus-module", "addr=17" }));
    QCOMPARE(port->connectPort(link, 9600, 17, QSerialPort::NoParity, QSerialPort::OneStop, 200, true), 0);
    port->setRepeatTimes(0);
    for (int unit = 1; unit <= 10; ++unit) {
        Completion c;
        QVERIFY(read(unit, 0xA000, 35, &c));
        QVERIFY2(c.data.err != 0, qPrintable(QStringLiteral("unit %1 answered").arg(unit)));
    }
    Completion c;
    QVERIFY(read(17, 0xA000, 35, &c));
    QCOMPARE(c.data.err, 0);
    QCOMPARE(c.data.readValues.mid(26, 6), idWords(0));
}

void TestDevSimBus::asciiSwitchReachesItsModuleOnly()
{
    QVERIFY(sim->startBus(
        link, { "--baud", "19200", "--bus-module", "addr=1,proto=ascii", "--bus-module", "addr=17,proto=ascii" }));
    UartFun asciiSwitch;
    QCOMPARE(asciiSwitch.sendAsciiToRtu(link, 19200, 17, QSerialPort::NoParity, QSerialPort::OneStop), 0);
    QTRY_VERIFY(sim->hasLine("unit 17: ascii-to-rtu"));

    QCOMPARE(port->connectPort(link, 19200, 17, QSerialPort::NoParity, QSerialPort::OneStop, 200, true), 0);
    port->setRepeatTimes(0);
    Completion c;
    QVERIFY(read(17, 0xA000, 35, &c));
    QCOMPARE(c.data.err, 0);
    QCOMPARE(c.data.readValues.mid(26, 6), idWords(1));
    port->closePort();

    // The module at 1 heard the command too but still speaks its ASCII protocol: it named another address.
    QCOMPARE(port->connectPort(link, 19200, 1, QSerialPort::NoParity, QSerialPort::OneStop, 200, true), 0);
    port->setRepeatTimes(0);
    QVERIFY(read(1, 0xA000, 35, &c));
    QCOMPARE(c.data.err, int(QModbusDevice::TimeoutError));
    QVERIFY(sim->diagnostics().contains("unit 1: speaks the ASCII protocol"));
    QCOMPARE(sim->lines(), QStringList({ "unit 17: ascii-to-rtu" }));
}

QTEST_GUILESS_MAIN(TestDevSimBus)
#include "tst_devsimbus.moc"
