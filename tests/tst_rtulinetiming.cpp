// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/rtulinetiming.h"

#include <QtTest>

class TestRtuLineTiming : public QObject
{
    Q_OBJECT

private slots:
    void responseTimeout_data();
    void responseTimeout();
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

QTEST_GUILESS_MAIN(TestRtuLineTiming)
#include "tst_rtulinetiming.moc"
