// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/uartfun.h"
#include "tests/support/ptypair.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

// Runs UartFun::sendAsciiToRtu against one end of a pseudo-terminal pair and compares, byte for
// byte, what comes out at the other end. A test starts its own PtyPair and, where bytes are
// expected, opens the far end before the call so that a reader is there when the command is
// written. readFar then collects the bytes after the call has returned. No state is shared between
// tests.
class TestUartFun : public QObject
{
    Q_OBJECT

private slots:
    void sendsCommandWithAddress_data();
    void sendsCommandWithAddress();
    void absentPortSendsNothing();
    void twoCallsInARow();

private:
    // Reads what arrived on the far end until n bytes are there or a second passed.
    static QByteArray readFar(QSerialPort &far, int n);
};

QByteArray TestUartFun::readFar(QSerialPort &far, int n)
{
    QByteArray got = far.readAll();
    QElapsedTimer clock;
    clock.start();
    while (got.size() < n && clock.elapsed() < 1000) {
        // Short waits let the loop look at its one-second clock again. On a time-out the bytes so
        // far are returned, and the caller's comparison shows what is missing.
        far.waitForReadyRead(50);
        got += far.readAll();
    }
    // Anything beyond n bytes would arrive right behind them.
    far.waitForReadyRead(50);
    return got + far.readAll();
}

void TestUartFun::sendsCommandWithAddress_data()
{
    QTest::addColumn<int>("devId");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("sleepMs");
    // The command is 28 bytes at 11 bits each: 28 * 11 * 1000 / 9600 gives 32 whole milliseconds,
    // and 20 more make 52. The 19200 row works out as 16 + 20.
    QTest::newRow("address 1 at 9600") << 1 << 9600 << QByteArray("$01CM_QVASCII_TO_MODBUSRTU\r\n") << 52;
    // Each half of the address is sent as its value plus '0': 15 gives '?', and in the row below
    // 10 gives ':'.
    QTest::newRow("address 255 gives ??") << 255 << 115200 << QByteArray("$??CM_QVASCII_TO_MODBUSRTU\r\n") << 22;
    QTest::newRow("address 0x1A gives 1:") << 0x1A << 19200 << QByteArray("$1:CM_QVASCII_TO_MODBUSRTU\r\n") << 36;
    QTest::newRow("address 0x23 gives 23") << 0x23 << 9600 << QByteArray("$23CM_QVASCII_TO_MODBUSRTU\r\n") << 52;
    QTest::newRow("14400 falls back to 9600, sleeps by 14400")
        << 1 << 14400 << QByteArray("$01CM_QVASCII_TO_MODBUSRTU\r\n") << 41;
}

void TestUartFun::sendsCommandWithAddress()
{
    QFETCH(int, devId);
    QFETCH(int, baud);
    QFETCH(QByteArray, command);
    QFETCH(int, sleepMs);
    PtyPair line;
    QVERIFY(line.start());
    QSerialPort far(line.farEnd());
    QVERIFY(far.open(QIODevice::ReadOnly));

    UartFun fun;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(fun.sendAsciiToRtu(line.nearEnd(), baud, uchar(devId), QSerialPort::NoParity, QSerialPort::OneStop), 0);
    // Read before readFar, whose own waiting would otherwise count.
    const qint64 took = clock.elapsed();
    QCOMPARE(readFar(far, command.size()), command);
    // It blocks for the transmission time plus 20 ms; the upper bound only catches a call that hangs.
    QVERIFY2(took >= sleepMs, qPrintable(QString::number(took)));
    QVERIFY2(took < sleepMs + 3000, qPrintable(QString::number(took)));
}

void TestUartFun::absentPortSendsNothing()
{
    PtyPair line;
    QVERIFY(line.start());
    UartFun fun;
    QCOMPARE(fun.sendAsciiToRtu(line.nearEnd() + "-absent", 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop), -1);
}

void TestUartFun::twoCallsInARow()
{
    PtyPair line;
    QVERIFY(line.start());
    QSerialPort far(line.farEnd());
    QVERIFY(far.open(QIODevice::ReadOnly));
    UartFun fun;
    QCOMPARE(fun.sendAsciiToRtu(line.nearEnd(), 9600, 1, QSerialPort::NoParity, QSerialPort::OneStop), 0);
    // Closed in between: another user can take the port.
    QSerialPort other(line.nearEnd());
    // QSerialPort opens a port exclusively, so this fails if the first call still holds it. The
    // close below frees it for the second call.
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    QCOMPARE(fun.sendAsciiToRtu(line.nearEnd(), 9600, 2, QSerialPort::NoParity, QSerialPort::OneStop), 0);
    // Two commands of 28 bytes, in call order.
    QCOMPARE(readFar(far, 56), QByteArray("$01CM_QVASCII_TO_MODBUSRTU\r\n$02CM_QVASCII_TO_MODBUSRTU\r\n"));
}

QTEST_GUILESS_MAIN(TestUartFun)
#include "tst_uartfun.moc"
