// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/rtulinetiming.h"

#include <QtTest>

class TestRtuLineTiming : public QObject
{
    Q_OBJECT

private slots:
    void responseTimeout_data();
    void responseTimeout();
    void firstByteTimeout_data();
    void firstByteTimeout();
    void wholeReply_data();
    void wholeReply();
};

void TestRtuLineTiming::responseTimeout_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("rw");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("timeoutMs");

    // 8 + 245 characters of 11 bits: 2319.2 ms, two silent intervals of 32.1 ms, 500 ms margin.
    QTest::newRow("120-register read at 1200") << 1200 << int(QSerialPort::NoParity) << 1 << 1 << 120 << 2884;
    // The reply alone is 561 ms at 4800 bit/s.
    QTest::newRow("120-register read at 4800") << 4800 << int(QSerialPort::NoParity) << 1 << 1 << 120 << 1096;
    QTest::newRow("120-register read at 600") << 600 << int(QSerialPort::NoParity) << 1 << 1 << 120 << 5267;
    // Above 19200 bit/s the silent interval is a fixed 1.75 ms.
    QTest::newRow("120-register read at 115200") << 115200 << int(QSerialPort::NoParity) << 1 << 1 << 120 << 528;
    // 29 + 8 characters of 12 bits (even parity, two stop bits) and 2 x 4.375 ms at 9600.
    QTest::newRow("10-register write, even parity, two stop bits")
        << 9600 << int(QSerialPort::EvenParity) << 2 << 0 << 10 << 555;
    QTest::newRow("single command register at 9600") << 9600 << int(QSerialPort::NoParity) << 1 << 0 << 1 << 530;
}

void TestRtuLineTiming::responseTimeout()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, rw);
    QFETCH(int, count);
    QFETCH(int, timeoutMs);
    const RtuLineTiming timing(baud, QSerialPort::Parity(parity), QSerialPort::StopBits(stopBits));
    QCOMPARE(timing.responseTimeoutMs(rw, QModbusDataUnit(QModbusDataUnit::HoldingRegisters, 0, quint16(count)), 500),
             timeoutMs);
}

void TestRtuLineTiming::firstByteTimeout_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("rw");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("turnaroundMs");
    QTest::addColumn<qint64>("timeoutUs");
    QTest::addColumn<int>("timeoutMs");

    // 8 characters of 11 bits (9167 us), 3.5 characters (4011 us) and the 10 ms allowance.
    QTest::newRow("probe of 0xA000 at 9600 8N1")
        << 9600 << int(QSerialPort::NoParity) << 1 << 1 << 35 << 10 << qint64(23178) << 24;
    // However long the answer would be, only the request counts.
    QTest::newRow("120-register read at 9600")
        << 9600 << int(QSerialPort::NoParity) << 1 << 1 << 120 << 10 << qint64(23178) << 24;
    QTest::newRow("probe at 9600 without allowance")
        << 9600 << int(QSerialPort::NoParity) << 1 << 1 << 35 << 0 << qint64(13178) << 14;
    // Even parity and one stop bit are 11 bits too.
    QTest::newRow("probe at 19200 8E1") << 19200 << int(QSerialPort::EvenParity) << 1 << 1 << 35 << 10 << qint64(16590)
                                        << 17;
    // 12 bits a character: 10 ms for the request, 4.375 ms of silence.
    QTest::newRow("probe at 9600 8E2") << 9600 << int(QSerialPort::EvenParity) << 2 << 1 << 35 << 10 << qint64(24375)
                                       << 25;
    // Above 19200 bit/s the silent interval is a fixed 1.75 ms.
    QTest::newRow("probe at 115200 8N1") << 115200 << int(QSerialPort::NoParity) << 1 << 1 << 35 << 10 << qint64(12514)
                                         << 13;
    QTest::newRow("probe at 600 8N1") << 600 << int(QSerialPort::NoParity) << 1 << 1 << 35 << 10 << qint64(220834)
                                      << 221;
    // A write's request carries its data: 29 characters.
    QTest::newRow("10-register write at 9600")
        << 9600 << int(QSerialPort::NoParity) << 1 << 0 << 10 << 10 << qint64(47241) << 48;
}

void TestRtuLineTiming::firstByteTimeout()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, rw);
    QFETCH(int, count);
    QFETCH(int, turnaroundMs);
    QFETCH(qint64, timeoutUs);
    QFETCH(int, timeoutMs);
    const RtuLineTiming timing(baud, QSerialPort::Parity(parity), QSerialPort::StopBits(stopBits));
    const QModbusDataUnit unit(QModbusDataUnit::HoldingRegisters, 0xA000, quint16(count));
    QCOMPARE(timing.firstByteTimeoutUs(rw, unit, turnaroundMs), timeoutUs);
    QCOMPARE(timing.firstByteTimeoutMs(rw, unit, turnaroundMs), timeoutMs);
}

void TestRtuLineTiming::wholeReply_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("rw");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("replyUs");

    // 75 characters of 11 bits and 3.5 characters of silence.
    QTest::newRow("device data at 9600") << 9600 << 1 << 35 << qint64(89949);
    QTest::newRow("device data at 115200") << 115200 << 1 << 35 << qint64(8912);
    // A write is answered by its 8-byte echo.
    QTest::newRow("echo of a 10-register write at 9600") << 9600 << 0 << 10 << qint64(13178);
}

void TestRtuLineTiming::wholeReply()
{
    QFETCH(int, baud);
    QFETCH(int, rw);
    QFETCH(int, count);
    QFETCH(qint64, replyUs);
    const RtuLineTiming timing(baud);
    QCOMPARE(timing.wholeReplyUs(rw, QModbusDataUnit(QModbusDataUnit::HoldingRegisters, 0xA000, quint16(count))),
             replyUs);
}

QTEST_GUILESS_MAIN(TestRtuLineTiming)
#include "tst_rtulinetiming.moc"
