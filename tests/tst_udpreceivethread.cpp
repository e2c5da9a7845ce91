// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/udpreceivethread.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

constexpr int datagramSize = 1000;

QByteArray numbered(int n)
{
    const QByteArray number = QByteArray::number(n).rightJustified(6, '0');
    return number + QByteArray(datagramSize - number.size(), 'x');
}

} // namespace

// The receive thread over a socket on loopback, fed by a second one.
class TestUdpReceiveThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keepsArrivalOrderWithinItsBound();
    void removedSocketIsNoLongerRead();

private:
    void send(int first, int count);

    QUdpSocket *receiving = nullptr;
    QUdpSocket *sending = nullptr;
};

void TestUdpReceiveThread::init()
{
    receiving = new QUdpSocket;
    sending = new QUdpSocket;
    QVERIFY(receiving->bind(QHostAddress(QHostAddress::LocalHost), 0));
}

void TestUdpReceiveThread::cleanup()
{
    delete sending;
    sending = nullptr;
    delete receiving;
    receiving = nullptr;
}

void TestUdpReceiveThread::send(int first, int count)
{
    for (int n = first; n < first + count; ++n)
        QCOMPARE(sending->writeDatagram(numbered(n), QHostAddress::LocalHost, receiving->localPort()),
                 qint64(datagramSize));
}

void TestUdpReceiveThread::keepsArrivalOrderWithinItsBound()
{
    const int room = 20;
    UdpReceiveThread thread(nullptr, room * (datagramSize + UdpReceiveThread::queueEntryCost));
    QSignalSpy ready(&thread, &UdpReceiveThread::datagramsReady);
    thread.addSocket(receiving->socketDescriptor());
    // Nothing takes the queue while 50 arrive: it keeps the first 20 and counts the rest as dropped.
    send(0, 50);
    int dropped = 0;
    QTRY_COMPARE((dropped += thread.takeDroppedCount()), 30);
    QCOMPARE(ready.count(), 1);
    const QVector<ReceivedDatagram> first = thread.takeDatagrams();
    QCOMPARE(first.size(), room);
    for (int n = 0; n < room; ++n)
        QCOMPARE(first.at(n).data, numbered(n));
    // Each carries who sent it and where it arrived.
    QCOMPARE(first.first().sender, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(first.first().senderPort, sending->localPort());
    QCOMPARE(first.first().local, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(first.first().localPort, receiving->localPort());
    QVERIFY(qAbs(first.first().msecsSinceEpoch - QDateTime::currentMSecsSinceEpoch()) < 60000);

    // Once taken, the queue has room again, and the next arrival is announced again.
    send(50, 3);
    QTRY_COMPARE(ready.count(), 2);
    QVector<ReceivedDatagram> next;
    QTRY_COMPARE((next += thread.takeDatagrams()).size(), 3);
    QCOMPARE(next.first().data, numbered(50));
    QCOMPARE(next.last().data, numbered(52));
    QCOMPARE(thread.takeDroppedCount(), 0);
}

void TestUdpReceiveThread::removedSocketIsNoLongerRead()
{
    UdpReceiveThread thread;
    thread.addSocket(receiving->socketDescriptor());
    send(0, 1);
    QVector<ReceivedDatagram> taken;
    QTRY_COMPARE((taken += thread.takeDatagrams()).size(), 1);
    thread.removeAllSockets();
    send(1, 1);
    // The datagram waits in the kernel for whoever reads the socket next.
    QTRY_VERIFY(receiving->hasPendingDatagrams());
    QTest::qWait(50);
    QVERIFY(thread.takeDatagrams().isEmpty());
    QCOMPARE(receiving->receiveDatagram().data(), numbered(1));
}

QTEST_GUILESS_MAIN(TestUdpReceiveThread)
#include "tst_udpreceivethread.moc"
