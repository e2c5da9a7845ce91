// SPDX-License-Identifier: Apache-2.0
#include "comm/traffic/trafficrecorder.h"

#include <QtTest>

namespace {

// Only the transport and the payload are set here; the sequence number the tests check is given by
// record().
TrafficFrame frameOf(int size)
{
    TrafficFrame frame;
    frame.transport = TrafficFrame::Transport::Udp;
    frame.bytes = QByteArray(size, 'x');
    return frame;
}

} // namespace

// The ring of recorded frames: numbered without gaps, bounded in frames and in bytes, oldest out first.
class TestTrafficRecorder : public QObject
{
    Q_OBJECT

private slots:
    void boundedInFrames();
    void boundedInBytes_data();
    void boundedInBytes();
    void framesSinceSkipsWhatIsGone();
    void watchersCount();
};

void TestTrafficRecorder::boundedInFrames()
{
    // The byte limit is far above what 250 ten-byte frames cost, so only the frame limit pushes
    // frames out.
    TrafficRecorder recorder(100, 1 << 30);
    for (int i = 0; i < 250; ++i)
        recorder.record(frameOf(10));
    QCOMPARE(recorder.frameCount(), 100);
    // Numbering starts at 0: of frames 0 to 249 the last 100 stay, so the oldest held is 150 and
    // the next to come is 250.
    QCOMPARE(recorder.firstSequence(), quint64(150));
    QCOMPARE(recorder.nextSequence(), quint64(250));
    QCOMPARE(recorder.heldBytes(), 100 * TrafficRecorder::costOf(frameOf(10)));
    const QVector<TrafficFrame> frames = recorder.framesSince(0);
    QCOMPARE(frames.size(), 100);
    for (int i = 0; i < frames.size(); ++i)
        QCOMPARE(frames.at(i).sequence, quint64(150 + i));
}

void TestTrafficRecorder::boundedInBytes_data()
{
    QTest::addColumn<int>("frameSize");
    // The largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
    QTest::newRow("largest datagrams") << 65507;
    QTest::newRow("serial frames") << 256;
    // Even an empty frame must have a cost above zero, as boundedInBytes() divides by it.
    QTest::newRow("empty time-out rows") << 0;
}

void TestTrafficRecorder::boundedInBytes()
{
    QFETCH(int, frameSize);
    const qint64 limit = 4 * 1024 * 1024;
    TrafficRecorder recorder(1000000, limit);
    const qint64 cost = TrafficRecorder::costOf(frameOf(frameSize));
    // Records about three times what fits, checking the limit after each frame rather than only at
    // the end.
    for (int i = 0; i < 3 * limit / cost; ++i) {
        recorder.record(frameOf(frameSize));
        QVERIFY(recorder.heldBytes() <= limit);
    }
    QCOMPARE(recorder.frameCount(), int(limit / cost));
    QCOMPARE(recorder.heldBytes(), recorder.frameCount() * cost);
}

void TestTrafficRecorder::framesSinceSkipsWhatIsGone()
{
    TrafficRecorder recorder(10, 1 << 30);
    // Each payload is as long as its sequence number, so a size tells which frame came back; 5 to
    // 14 remain.
    for (int i = 0; i < 15; ++i)
        recorder.record(frameOf(i));
    QCOMPARE(recorder.framesSince(3).first().sequence, quint64(5));
    QCOMPARE(recorder.framesSince(12).size(), 3);
    QCOMPARE(recorder.framesSince(12, 2).size(), 2);
    QVERIFY(recorder.framesSince(15).isEmpty());
    QCOMPARE(recorder.framesSince(14).first().bytes.size(), 14);
    recorder.clear();
    QCOMPARE(recorder.frameCount(), 0);
    QCOMPARE(recorder.heldBytes(), qint64(0));
    // Clearing keeps the numbering going, so a sequence number is not used twice.
    QCOMPARE(recorder.firstSequence(), quint64(15));
    recorder.record(frameOf(1));
    QCOMPARE(recorder.framesSince(0).first().sequence, quint64(15));
}

void TestTrafficRecorder::watchersCount()
{
    QVERIFY(!TrafficRecorder::active());
    // Watchers are counted: after two starts, one stop still leaves recording active.
    TrafficRecorder::startWatching();
    TrafficRecorder::startWatching();
    TrafficRecorder::stopWatching();
    QVERIFY(TrafficRecorder::active());
    TrafficRecorder::stopWatching();
    QVERIFY(!TrafficRecorder::active());
}

QTEST_GUILESS_MAIN(TestTrafficRecorder)
#include "tst_trafficrecorder.moc"
