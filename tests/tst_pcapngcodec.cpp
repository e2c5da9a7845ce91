// SPDX-License-Identifier: Apache-2.0
#include "prj/traffic/pcapngcodec.h"
#include "prj/traffic/trafficdecoder.h"
#include "tests/support/pcapngreader.h"
#include "tests/support/udpreplies.h"

#include <QtTest>

namespace {

// Checks the way from recorded traffic to a pcapng capture in two halves. One encodes hand-made
// packets and compares what an independent reader finds with what went in, for payloads from empty
// to the largest. The other hands recorded frames to packetOf() and checks which addresses and
// ports come out, or that the frame is refused. Addresses are plain numbers with the first octet
// highest, so 0x0A090001 is 10.9.0.1.
PcapngCodec::Packet packet(quint32 source, quint16 sourcePort, quint32 destination, quint16 destinationPort,
                           const QByteArray &payload, qint64 msecs)
{
    PcapngCodec::Packet p;
    p.msecsSinceEpoch = msecs;
    p.sourceIp = source;
    p.sourcePort = sourcePort;
    p.destinationIp = destination;
    p.destinationPort = destinationPort;
    p.payload = payload;
    return p;
}

} // namespace

// The capture writer, read back by a reader written from the format's description.
class TestPcapngCodec : public QObject
{
    Q_OBJECT

private slots:
    void readBack_data();
    void readBack();
    void recordedFramesAsOnTheWire();
};

void TestPcapngCodec::readBack_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("request frame") << UdpReplies::frame(QByteArray(12, '\xFF'), QByteArray::fromHex("060103a0000023"),
                                                        QByteArray("QV\0", 3));
    // Three bytes after 20 of IPv4 header and 8 of UDP header make 31: the checksum has to pad an
    // odd byte, and the capture block has to pad to a multiple of four.
    QTest::newRow("odd length") << QByteArray("abc");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("largest datagram") << QByteArray(PcapngCodec::maxPayload, '\x5A');
    // A payload whose UDP checksum comes out as zero goes out as 0xFFFF; any is checked by the reader.
    QTest::newRow("zeros") << QByteArray(64, '\0');
}

void TestPcapngCodec::readBack()
{
    QFETCH(QByteArray, payload);
    // A broadcast and an answer to it, one millisecond apart. The second payload is cut to one
    // below the limit before the "!" is added, so the largest row stays exactly at the limit;
    // "abc" becomes "abc!", which gives an even length too.
    const QVector<PcapngCodec::Packet> written {
        packet(0x0A090001, 52445, 0xFFFFFFFF, 52685, payload, 1767601807123),
        packet(0x0A090002, 52685, 0x0A090001, 52445, payload.left(PcapngCodec::maxPayload - 1) + "!", 1767601807124),
    };
    PcapngReader reader;
    QVERIFY2(reader.read(PcapngCodec::encode(written, QStringLiteral("confdev 3.041"))), qPrintable(reader.error()));
    // One entry for two packets: both share a single interface description.
    QCOMPARE(reader.linkTypes, QVector<quint16> { PcapngCodec::linkTypeIpv4 });
    QCOMPARE(reader.application, QStringLiteral("confdev 3.041"));
    // Must hold before the loop, which indexes both lists by the same i.
    QCOMPARE(reader.packets.size(), written.size());
    for (int i = 0; i < written.size(); ++i) {
        const PcapngReader::Packet &read = reader.packets.at(i);
        QCOMPARE(read.sourceIp, written.at(i).sourceIp);
        QCOMPARE(read.sourcePort, written.at(i).sourcePort);
        QCOMPARE(read.destinationIp, written.at(i).destinationIp);
        QCOMPARE(read.destinationPort, written.at(i).destinationPort);
        QCOMPARE(read.payload, written.at(i).payload);
        // Milliseconds become microseconds: 1767601807123 is read back as 1767601807123000.
        QCOMPARE(read.timestampMicros, quint64(written.at(i).msecsSinceEpoch) * 1000);
    }
}

void TestPcapngCodec::recordedFramesAsOnTheWire()
{
    TrafficFrame sent;
    sent.transport = TrafficFrame::Transport::Udp;
    sent.direction = TrafficFrame::Direction::Sent;
    sent.localIp = 0x0A090001;
    sent.localPort = 52445;
    sent.peerIp = 0xFFFFFFFF;
    sent.peerPort = 52685;
    sent.addressedIp = 0xFFFFFFFF;
    sent.bytes = QByteArray("QV\0", 3) + QByteArray(15, '\x01');
    // A received frame swaps the roles: the peer is the source, and the destination is the address
    // the datagram was sent to, here the broadcast address and not localIp.
    TrafficFrame broadcastAnswer = sent;
    broadcastAnswer.direction = TrafficFrame::Direction::Received;
    broadcastAnswer.peerIp = 0xC0A8011E;
    broadcastAnswer.peerPort = 52685;
    broadcastAnswer.addressedIp = 0xFFFFFFFF;
    // A time-out is an event without a datagram, so there is nothing to put into a capture, even
    // though the copied addresses and bytes are still filled in.
    TrafficFrame timeOut = sent;
    timeOut.event = TrafficFrame::Event::TimeOut;
    TrafficFrame serialFrame = sent;
    serialFrame.transport = TrafficFrame::Transport::Serial;

    PcapngCodec::Packet p;
    QVERIFY(PcapngCodec::packetOf(sent, TrafficDecoder::decode(sent), &p));
    // Widening the ports to 32 bits lets one comparison cover source and destination together.
    QCOMPARE(QVector<quint32>({ p.sourceIp, p.sourcePort, p.destinationIp, p.destinationPort }),
             QVector<quint32>({ 0x0A090001, 52445, 0xFFFFFFFF, 52685 }));
    QVERIFY(PcapngCodec::packetOf(broadcastAnswer, TrafficDecoder::decode(broadcastAnswer), &p));
    QCOMPARE(QVector<quint32>({ p.sourceIp, p.sourcePort, p.destinationIp, p.destinationPort }),
             QVector<quint32>({ 0xC0A8011E, 52685, 0xFFFFFFFF, 52445 }));
    QVERIFY(!PcapngCodec::packetOf(timeOut, TrafficDecoder::decode(timeOut), &p));
    QVERIFY(!PcapngCodec::packetOf(serialFrame, TrafficDecoder::decode(serialFrame), &p));
}

QTEST_GUILESS_MAIN(TestPcapngCodec)
#include "tst_pcapngcodec.moc"
