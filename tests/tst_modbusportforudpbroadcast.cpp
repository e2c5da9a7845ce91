// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "tests/support/netns.h"
#include "tests/support/starvedthreads.h"
#include "tests/support/testenv.h"
#include "tests/support/udpreplies.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Twenty-four hex digits make the twelve bytes of idBytes. badMcuUidSendsNothing cuts this text to
// 23 digits and stretches it to 25 to get ids that must be refused.
const char idText[] = "0123456789abcdef01234567";
const QByteArray idBytes = QByteArray::fromHex(idText);
// Echo of a one-register read at 0xA000 and its answer 0x1234.
const QByteArray readBlock = QByteArray::fromHex("06 0103a0000001 05 0103021234");

// Each round the thread is held back until the close waits for it; without that wait a few rounds fail.
const int rebindRounds = 300;

} // namespace

// Lets an MB_DATA travel inside a QVariant, which is how the tests read it back from a QSignalSpy
// with value<MB_DATA>(). The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(MB_DATA)

// The PC side runs in a namespace of its own with one or two adapters; the far ends sit in module
// namespaces where sockets of this test capture the frames and send crafted answers (several blocks, any
// source); answers of the simulated module itself are in tst_ethernet.
class TestModbusPortForUdpBroadcast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around every test function and around each row of a
    // data-driven one, so no sockets, frames or namespaces carry over between rows.
    void init();
    void cleanup();
    void everyFrameLeavesByEveryAdapterInBindOrder();
    void onlyTheChosenAdapterSendsAndHears();
    void secondBindCreatesNoSocket();
    void adapterAddedLaterGetsSocketAtNextSend();
    void closePortThenReadBindsAgain();
    void closeAndBindAgainAtOnce();
    void shortFormsSendUnitOne_data();
    void shortFormsSendUnitOne();
    void badMcuUidSendsNothing();
    void replyFromAnyAddressAndPort_data();
    void replyFromAnyAddressAndPort();
    void threeBlocksGiveThreeEmissions();
    void moreBlocksThanAskedDropTheDatagram();
    void answerFromAnotherSourceIsAConflict();
    void closeInsideCompletionIsSafe();

private:
    // One PC adapter 10.1.0.1/24 to the module namespace at 10.1.0.2/24; with two, a second
    // adapter 10.2.0.1/24 to the same module namespace at 10.2.0.2/24.
    void buildNetwork(int adapters);
    // Opens a socket inside the given namespace, or returns null if it cannot be bound. The socket
    // belongs to peers, so callers never delete it.
    QUdpSocket *socketIn(const QString &ns, const QHostAddress &address, quint16 udpPort);
    // The next count frames captured in the module namespace.
    QList<QNetworkDatagram> captured(int count);
    // A reply frame of idText carrying blocks, from peer to the PC's port.
    void sendReply(QUdpSocket *peer, const QByteArray &blocks);
    int adapters() const;

    // Made in init and deleted last in cleanup, because the sockets and the port live in its
    // namespaces.
    NetNs *net = nullptr;
    QString pc;
    QString mod;
    // Points to one of the sockets in peers and does not own it, so cleanup only sets it to null.
    QUdpSocket *capture = nullptr;
    // Frames that have arrived but were not yet handed out by captured(). What remains here after
    // a call is a surplus that a test can check for.
    QList<QNetworkDatagram> frames;
    // Made by each test itself after buildNetwork, because the constructor already binds to the
    // adapters it finds at that moment.
    ModbusPortForUdpBroadcast *port = nullptr;
    QList<QUdpSocket *> peers;
};

void TestModbusPortForUdpBroadcast::initTestCase()
{
    // QSignalSpy copies signal arguments by their run-time type, so MB_DATA must be registered
    // before the first spy on mbRwFinish_sig is made.
    qRegisterMetaType<MB_DATA>();
}

void TestModbusPortForUdpBroadcast::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = new NetNs;
    pc = net->addNamespace("pc");
    mod = net->addNamespace("mod");
    QVERIFY2(!pc.isEmpty() && !mod.isEmpty(), qPrintable(net->lastError()));
    // The test thread stays in the PC namespace from here on, so the port finds only the adapters
    // that buildNetwork puts there. Sockets of the module side are bound through socketIn instead.
    QVERIFY2(net->enter(pc), qPrintable(net->lastError()));
}

void TestModbusPortForUdpBroadcast::cleanup()
{
    // The port goes first, while its network still exists, then the peer sockets, then the
    // namespaces. Deleting null is harmless, so a test that stopped before making its port is
    // cleaned up the same way.
    delete port;
    port = nullptr;
    qDeleteAll(peers);
    peers.clear();
    capture = nullptr;
    frames.clear();
    delete net;
    net = nullptr;
}

void TestModbusPortForUdpBroadcast::buildNetwork(int adapters)
{
    for (int i = 1; i <= adapters; ++i)
        QVERIFY2(net->addLink(pc, QStringLiteral("eth%1").arg(i - 1), QStringLiteral("10.%1.0.1/24").arg(i), mod,
                              QStringLiteral("m%1").arg(i - 1), QStringLiteral("10.%1.0.2/24").arg(i)),
                 qPrintable(net->lastError()));
    capture = socketIn(mod, QHostAddress(QHostAddress::AnyIPv4), ModbusPortForUdpBroadcast::devicePort);
    QVERIFY(capture);
    // Reads until nothing is pending, because one readyRead may stand for several datagrams and Qt
    // does not signal again for those left unread.
    connect(capture, &QUdpSocket::readyRead, this, [this] {
        while (capture->hasPendingDatagrams())
            frames.append(capture->receiveDatagram());
    });
}

QUdpSocket *TestModbusPortForUdpBroadcast::socketIn(const QString &ns, const QHostAddress &address, quint16 udpPort)
{
    // The constructor opens no native socket yet; bind does. It is therefore enough to run bind
    // inside the namespace, and the socket stays in that namespace when it is used from outside
    // later.
    auto *socket = new QUdpSocket;
    bool bound = false;
    const auto mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    // Two things can fail here: running the function in the namespace, and the bind itself, whose
    // result comes out through bound.
    if (!net->runIn(ns, [&] { bound = socket->bind(address, udpPort, mode); }) || !bound) {
        qWarning() << "cannot bind in" << ns << address << udpPort << socket->errorString();
        delete socket;
        return nullptr;
    }
    peers.append(socket);
    return socket;
}

QList<QNetworkDatagram> TestModbusPortForUdpBroadcast::captured(int count)
{
    // Waiting runs the event loop, which is what lets the readyRead handler fill frames. After
    // five seconds the call goes on with fewer frames, so callers compare the size of the result
    // before they index it.
    if (!QTest::qWaitFor([&] { return frames.size() >= count; }, 5000))
        qWarning() << "captured" << frames.size() << "of" << count << "frames";
    const QList<QNetworkDatagram> got = frames.mid(0, count);
    // Keeps what came beyond count for the next call; if fewer came, the list ends up empty.
    frames = frames.mid(count);
    return got;
}

void TestModbusPortForUdpBroadcast::sendReply(QUdpSocket *peer, const QByteArray &blocks)
{
    // The target is fixed to the first adapter, so a test that needs a reply on the second one
    // writes its datagram itself. The source address and port are those the peer was bound to.
    peer->writeDatagram(UdpReplies::frame(idBytes, blocks), QHostAddress("10.1.0.1"),
                        ModbusPortForUdpBroadcast::localPort);
}

int TestModbusPortForUdpBroadcast::adapters() const
{
    // Needs a port to exist. The number drops to 0 after closePort.
    return port->boundAdapters().size();
}

void TestModbusPortForUdpBroadcast::everyFrameLeavesByEveryAdapterInBindOrder()
{
    buildNetwork(2);
    port = new ModbusPortForUdpBroadcast;
    // Loopback is no adapter to the modules.
    QCOMPARE(adapters(), 2);
    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, idText), 0);
    const QList<QNetworkDatagram> got = captured(2);
    QCOMPARE(got.size(), 2);
    bool ok = false;
    // The expected frame comes from the same static helpers of VirModbusPort, so this checks that
    // the frame leaves unchanged by each adapter, not how it is encoded.
    const QByteArray expected = VirModbusPort::buildRequestFrame(
        VirModbusPort::mcuUidToBytes(idText, &ok), VirModbusPort::getMbOriCommDataReadHoldingReg(1, 0xA000, 35));
    // One call gives one frame per adapter, and the order of senders shows that eth0 is served
    // before eth1.
    QCOMPARE(got.at(0).senderAddress(), QHostAddress("10.1.0.1"));
    QCOMPARE(got.at(1).senderAddress(), QHostAddress("10.2.0.1"));
    for (const QNetworkDatagram &frame : got) {
        QCOMPARE(frame.senderPort(), int(ModbusPortForUdpBroadcast::localPort));
        QCOMPARE(frame.destinationAddress(), QHostAddress("255.255.255.255"));
        QCOMPARE(frame.data().toHex(), expected.toHex());
    }
}

void TestModbusPortForUdpBroadcast::onlyTheChosenAdapterSendsAndHears()
{
    buildNetwork(2);
    QUdpSocket *first = socketIn(mod, QHostAddress("10.1.0.2"), ModbusPortForUdpBroadcast::devicePort);
    QUdpSocket *second = socketIn(mod, QHostAddress("10.2.0.2"), ModbusPortForUdpBroadcast::devicePort);
    QVERIFY(first && second);
    port = new ModbusPortForUdpBroadcast;
    // The constructor has bound both adapters already, so they are released before the choice is
    // narrowed to eth1 and the port is bound anew.
    port->closePort();
    port->setAdapters({ "eth1" });
    port->bindInterfaces();
    QCOMPARE(adapters(), 1);
    QCOMPARE(port->boundAdapters().first().text(), QStringLiteral("eth1 10.2.0.1/24"));
    QSignalSpy spy(port, &VirModbusPort::mbRwFinish_sig);
    QCOMPARE(port->readHoldingReg(1, 0xA000, 1, idText), 0);
    QCOMPARE(port->readHoldingReg(1, 0xA000, 1, idText), 0);
    const QList<QNetworkDatagram> got = captured(2);
    QCOMPARE(got.size(), 2);
    for (const QNetworkDatagram &frame : got)
        QCOMPARE(frame.senderAddress(), QHostAddress("10.2.0.1"));
    // An answer that arrives on the other adapter is not heard; one on the chosen adapter is.
    first->writeDatagram(UdpReplies::frame(idBytes, readBlock), QHostAddress("10.1.0.1"),
                         ModbusPortForUdpBroadcast::localPort);
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);
    // captured(2) took the two expected frames, so an empty list after the wait means that nothing
    // left by the other adapter either.
    QCOMPARE(frames.size(), 0);
    second->writeDatagram(UdpReplies::frame(idBytes, readBlock), QHostAddress("10.2.0.1"),
                          ModbusPortForUdpBroadcast::localPort);
    QTRY_COMPARE(spy.count(), 1);
}

void TestModbusPortForUdpBroadcast::secondBindCreatesNoSocket()
{
    buildNetwork(2);
    port = new ModbusPortForUdpBroadcast;
    // The constructor has bound already, and each send looks at the adapters again, so this call
    // and both reads are chances to make a duplicate socket.
    port->bindInterfaces();
    QCOMPARE(adapters(), 2);
    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, idText), 0);
    QCOMPARE(port->readHoldingReg(1, 0xA100, 27, idText), 0);
    QCOMPARE(adapters(), 2);
    const QList<QNetworkDatagram> got = captured(4);
    QCOMPARE(got.size(), 4);
    // Byte 16 of a frame is the unit, 17 the function and 18 the high byte of the start address,
    // here 0xA1 of 0xA100. With one socket per adapter the four frames are two for 0xA000, then
    // two for 0xA100; a doubled socket would push a 0xA000 frame into the third place.
    QCOMPARE(uchar(got.at(2).data().at(18)), uchar(0xA1));
    QCOMPARE(uchar(got.at(3).data().at(18)), uchar(0xA1));
}

void TestModbusPortForUdpBroadcast::adapterAddedLaterGetsSocketAtNextSend()
{
    buildNetwork(1);
    port = new ModbusPortForUdpBroadcast;
    QCOMPARE(adapters(), 1);
    // The link appears after the port was constructed and no bind is called by hand, so only the
    // read that follows can pick it up.
    QVERIFY2(net->addLink(pc, "eth1", "10.2.0.1/24", mod, "m1", "10.2.0.2/24"), qPrintable(net->lastError()));
    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, idText), 0);
    QCOMPARE(adapters(), 2);
    const QList<QNetworkDatagram> got = captured(2);
    QCOMPARE(got.size(), 2);
    // The new adapter comes after the one bound earlier, so its frame is the second.
    QCOMPARE(got.at(1).senderAddress(), QHostAddress("10.2.0.1"));
}

void TestModbusPortForUdpBroadcast::closePortThenReadBindsAgain()
{
    buildNetwork(2);
    port = new ModbusPortForUdpBroadcast;
    port->closePort();
    QVERIFY(!port->isBound());
    QCOMPARE(adapters(), 0);
    // No bindInterfaces in between: the read has to open the sockets by itself and still send
    // through both adapters.
    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, idText), 0);
    QVERIFY(port->isBound());
    QCOMPARE(adapters(), 2);
    QCOMPARE(captured(2).size(), 2);
}

void TestModbusPortForUdpBroadcast::closeAndBindAgainAtOnce()
{
    // The receive thread may still wait on the sockets while they close; bound again at once, the port
    // must not take its own closing sockets for another program's. Held back, the thread is always late,
    // and a datagram on its way each round keeps it busy with the sockets.
    buildNetwork(1);
    QUdpSocket *peer = socketIn(mod, QHostAddress("10.1.0.2"), ModbusPortForUdpBroadcast::devicePort);
    QVERIFY(peer);
    port = new ModbusPortForUdpBroadcast;
    // Made after the port, and required to hold at least one thread, so that the rounds below do
    // run against a late receive thread.
    StarvedThreads late;
    QVERIFY(late.isActive());
    QVERIFY(late.count() >= 1);
    for (int round = 0; round < rebindRounds; ++round) {
        // Sent before the close so that the datagram is under way while the sockets go down. The
        // event loop does not run between closePort and bindInterfaces, so the new bind gets no
        // pause.
        sendReply(peer, readBlock);
        port->closePort();
        port->bindInterfaces();
        QVERIFY2(
            !port->localPortRefused(),
            qPrintable(QStringLiteral("round %1: refused, held by \"%2\"").arg(round).arg(port->localPortHolder())));
        QVERIFY(port->isBound());
        QCOMPARE(adapters(), 1);
    }
}

void TestModbusPortForUdpBroadcast::shortFormsSendUnitOne_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

void TestModbusPortForUdpBroadcast::shortFormsSendUnitOne()
{
    QFETCH(bool, write);
    buildNetwork(1);
    port = new ModbusPortForUdpBroadcast;
    // Both calls leave out the unit that the longer overloads take first, so the first argument
    // here is the start address.
    const int result =
        write ? port->writeHoldingReg(0x051F, 1, { 0x5A51 }, idText) : port->readHoldingReg(0xA000, 35, idText);
    QCOMPARE(result, 0);
    const QList<QNetworkDatagram> got = captured(1);
    QCOMPARE(got.size(), 1);
    bool ok = false;
    const QByteArray id = VirModbusPort::mcuUidToBytes(idText, &ok);
    // The expected request names unit 1 explicitly, which is what the short forms must fill in.
    const QByteArray pdu = write ? VirModbusPort::getMbOriCommDataWriteHoldingReg(1, 0x051F, 1, { 0x5A51 })
                                 : VirModbusPort::getMbOriCommDataReadHoldingReg(1, 0xA000, 35);
    QCOMPARE(got.at(0).data().toHex(), VirModbusPort::buildRequestFrame(id, pdu).toHex());
    // Checks the unit byte in the raw frame as well, independent of the helpers that built the
    // expected one.
    QCOMPARE(int(got.at(0).data().at(16)), 1);
}

void TestModbusPortForUdpBroadcast::badMcuUidSendsNothing()
{
    buildNetwork(1);
    port = new ModbusPortForUdpBroadcast;
    // Must be announced before the call. It also makes the warning compulsory, since Qt Test fails
    // a test whose expected message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ERR mcuUid"));
    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, QString(idText).left(23)), -1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ERR mcuUid"));
    QCOMPARE(port->writeHoldingReg(1, 0x0515, 1, { 1 }, QString(idText) + "0"), -1);
    // A valid read to another address follows so that the test need not wait for silence: had the
    // refused read gone out, the first captured frame would carry 0xA0 at byte 18, and the refused
    // write 0x05.
    QCOMPARE(port->readHoldingReg(1, 0xA100, 27, idText), 0);
    // The next frame to arrive is the good one.
    const QList<QNetworkDatagram> got = captured(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(uchar(got.at(0).data().at(18)), uchar(0xA1));
}

void TestModbusPortForUdpBroadcast::replyFromAnyAddressAndPort_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("sourcePort");
    // The rows vary one thing at a time: the module's usual port, then a foreign port on the same
    // address, then an address and port that are both different.
    QTest::newRow("module port") << "10.1.0.2" << int(ModbusPortForUdpBroadcast::devicePort);
    QTest::newRow("any port") << "10.1.0.2" << 1234;
    QTest::newRow("another address") << "10.1.0.77" << 60000;
}

void TestModbusPortForUdpBroadcast::replyFromAnyAddressAndPort()
{
    QFETCH(QString, source);
    QFETCH(int, sourcePort);
    buildNetwork(1);
    // The second address must exist on m0 before the peer binds to it, or the bind fails. It is
    // added for every row, though only the last uses it.
    QVERIFY(net->exec(mod, { "ip", "addr", "add", "10.1.0.77/24", "dev", "m0" }));
    QUdpSocket *peer = socketIn(mod, QHostAddress(source), quint16(sourcePort));
    QVERIFY(peer);
    port = new ModbusPortForUdpBroadcast;
    QSignalSpy spy(port, &VirModbusPort::mbRwFinish_sig);
    // No read was sent before, so this also shows that a reply without an open question is
    // reported. The block carries the request next to the answer, which ties 0x1234 to register
    // 0xA000.
    sendReply(peer, readBlock);
    QTRY_COMPARE(spy.count(), 1);
    const MB_DATA record = spy.at(0).at(0).value<MB_DATA>();
    QCOMPARE(record.readValues, QVector<quint16>({ 0x1234 }));
}

void TestModbusPortForUdpBroadcast::threeBlocksGiveThreeEmissions()
{
    buildNetwork(1);
    QUdpSocket *peer = socketIn(mod, QHostAddress("10.1.0.2"), ModbusPortForUdpBroadcast::devicePort);
    QVERIFY(peer);
    port = new ModbusPortForUdpBroadcast;
    QSignalSpy spy(port, &VirModbusPort::mbRwFinish_sig);
    // Three questions open, so three answers in one datagram may all be the module's.
    QCOMPARE(port->readHoldingReg(1, 0xA000, 1, idText), 0);
    QCOMPARE(port->readHoldingReg(1, 0xA100, 1, idText), 0);
    QCOMPARE(port->writeHoldingReg(1, 0x0515, 2, { 1, 0xabcd }, idText), 0);
    // Each block is a request and its answer, both led by a length byte; fromHex skips the blanks.
    // The write request is 0x0b, or 11, bytes: unit, function 0x10, address 0x0515, count 2, byte
    // count 4 and the values 0x0001 and 0xabcd. Its answer repeats address and count in 6 bytes.
    const QByteArray blocks = readBlock + QByteArray::fromHex("06 0103a1000001 05 0103020005")
        + QByteArray::fromHex("0b 011005150002040001abcd 06 011005150002");
    sendReply(peer, blocks);
    QTRY_COMPARE(spy.count(), 3);
    // Emissions follow the order of the blocks in the datagram.
    const QVector<int> starts { 0xA000, 0xA100, 0x0515 };
    for (int i = 0; i < 3; ++i) {
        const MB_DATA record = spy.at(i).at(0).value<MB_DATA>();
        QCOMPARE(record.unit.startAddress(), starts.at(i));
        // The record itself carries no id; the module's id comes as the second argument of the
        // signal.
        QVERIFY(record.mcuUid.isEmpty());
        QCOMPARE(spy.at(i).at(1).toString(), QString(idText));
    }
}

void TestModbusPortForUdpBroadcast::moreBlocksThanAskedDropTheDatagram()
{
    buildNetwork(1);
    QUdpSocket *peer = socketIn(mod, QHostAddress("10.1.0.2"), ModbusPortForUdpBroadcast::devicePort);
    QVERIFY(peer);
    port = new ModbusPortForUdpBroadcast;
    QSignalSpy spy(port, &VirModbusPort::mbRwFinish_sig);
    QCOMPARE(port->readHoldingReg(1, 0xA000, 1, idText), 0);
    // The answer with an Ethernet block nobody asked for riding along: none of it is taken.
    const QByteArray forged = readBlock + QByteArray::fromHex("06 0103a1000001 05 0103020606");
    sendReply(peer, forged);
    // Absence can only be shown by waiting; the event loop runs meanwhile, so an emission would
    // reach the spy. One question was open and two blocks came, so not even the first block
    // counts.
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);
    // The module's own answer, one block for one question, still completes the request.
    sendReply(peer, readBlock);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<MB_DATA>().readValues, QVector<quint16>({ 0x1234 }));
}

void TestModbusPortForUdpBroadcast::answerFromAnotherSourceIsAConflict()
{
    buildNetwork(1);
    QVERIFY(net->exec(mod, { "ip", "addr", "add", "10.1.0.77/24", "dev", "m0" }));
    QUdpSocket *module = socketIn(mod, QHostAddress("10.1.0.2"), ModbusPortForUdpBroadcast::devicePort);
    QUdpSocket *other = socketIn(mod, QHostAddress("10.1.0.77"), ModbusPortForUdpBroadcast::devicePort);
    QVERIFY(module && other);
    port = new ModbusPortForUdpBroadcast;
    QSignalSpy completions(port, &VirModbusPort::mbRwFinish_sig);
    QSignalSpy conflicts(port, &VirModbusPort::mbConflict_sig);
    // Asked of all devices, so the port does not know beforehand which module will answer; the id
    // comes with the reply.
    QCOMPARE(port->readHoldingReg(1, 0xA000, 35, VirModbusPort::allDevicesUid), 0);
    sendReply(module, readBlock);
    QTRY_COMPARE(completions.count(), 1);
    // Another host answering in the module's name: not taken, and the module is reported.
    sendReply(other, QByteArray::fromHex("06 0103a0000001 05 0103020666"));
    QTRY_COMPARE(conflicts.count(), 1);
    // The signal names the module by its id first, then gives both addresses as text, the one
    // heard earlier in front.
    QCOMPARE(conflicts.at(0).at(0).toString(), QString(idText));
    QCOMPARE(conflicts.at(0).at(1).toString(), QStringLiteral("answers come from 10.1.0.2 and from 10.1.0.77"));
    QCOMPARE(completions.count(), 1);
    // The module's own answers still pass.
    sendReply(module, readBlock);
    QTRY_COMPARE(completions.count(), 2);
}

void TestModbusPortForUdpBroadcast::closeInsideCompletionIsSafe()
{
    buildNetwork(1);
    QUdpSocket *peer = socketIn(mod, QHostAddress("10.1.0.2"), ModbusPortForUdpBroadcast::devicePort);
    QVERIFY(peer);
    port = new ModbusPortForUdpBroadcast;
    int completions = 0;
    // Closes the port from within the handler of its own signal, the moment at which the code that
    // emitted it may still have work left on the sockets.
    connect(port, &VirModbusPort::mbRwFinish_sig, this, [&] {
        ++completions;
        port->closePort();
    });
    // Three replies, so that more datagrams can be waiting when the first completion closes the
    // port.
    for (int i = 0; i < 3; ++i)
        sendReply(peer, readBlock);
    // How many replies get through before the close depends on timing, so only the first is
    // required.
    QTRY_VERIFY(completions >= 1);
    QVERIFY(!port->isBound());
}

// Runs with a QCoreApplication, which gives the sockets an event loop without a display. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestModbusPortForUdpBroadcast)
#include "tst_modbusportforudpbroadcast.moc"
