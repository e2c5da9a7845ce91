// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/udprequestpacer.h"

#include <QtTest>

namespace {

const QString moduleA = QStringLiteral("0000000000000000000000aa");
const QString moduleB = QStringLiteral("0000000000000000000000bb");
constexpr int timeoutMs = 100;
constexpr int tries = 3;

UdpRequestPacer::Request readOf(const QString &mcuUid, quint16 start)
{
    UdpRequestPacer::Request request;
    request.mcuUid = mcuUid;
    request.rw = 1;
    request.startAddress = start;
    request.count = 4;
    request.frame = mcuUid.toLatin1() + QByteArray::number(start, 16);
    return request;
}

// The answer of mcuUid to a read of 4 registers at start.
VirModbusPort::ReplyBlock answerOf(const QString &mcuUid, quint16 start)
{
    MB_DATA data {};
    data.rw = 1;
    data.unit.setStartAddress(start);
    data.unit.setValueCount(4);
    data.readValues = { start, 1, 2, 3 };
    return { data, mcuUid };
}

// Module A's reads of first and second, both sent at time 0.
void sendTwoReads(UdpRequestPacer *pacer, quint16 first, quint16 second)
{
    pacer->setMaxInFlight(10);
    pacer->enqueue(readOf(moduleA, first));
    pacer->enqueue(readOf(moduleA, second));
    QCOMPARE(pacer->takeFramesToSend(0).size(), 2);
}

// "A:0xa100" per answer released, "A:0xa100 given up" per request given up, "A:0xa100 conflict" per
// answer that contradicts an earlier one.
QStringList describe(const QVector<UdpRequestPacer::Outcome> &outcomes)
{
    QStringList lines;
    for (const UdpRequestPacer::Outcome &outcome : outcomes) {
        if (!outcome.conflict.isEmpty()) {
            lines << QStringLiteral("%1:0x%2 conflict")
                         .arg(outcome.reply.second == moduleA ? "A" : "B")
                         .arg(outcome.reply.first.unit.startAddress(), 0, 16);
            continue;
        }
        const QString uid = outcome.answered ? outcome.reply.second : outcome.request.mcuUid;
        const int start = outcome.answered ? outcome.reply.first.unit.startAddress() : outcome.request.startAddress;
        lines << QStringLiteral("%1:0x%2%3")
                     .arg(uid == moduleA ? "A" : "B")
                     .arg(start, 0, 16)
                     .arg(outcome.answered ? "" : " given up");
    }
    return lines;
}

} // namespace

// The pacing, time-out and ordering rules of the Ethernet requests, on a clock of the test's own.
class TestUdpRequestPacer : public QObject
{
    Q_OBJECT

private slots:
    void boundKeepsTheRestWaiting();
    void overtakingAnswerWaitsForEarlierRequest();
    void unansweredIsAskedAgainThenGivenUp();
    void lateAnswerDroppedWhileModuleBusy();
    void unaskedAnswerPassesAtOnce();
    void secondAnswerComparedWithFirst_data();
    void secondAnswerComparedWithFirst();
    void answersExpectedCountOpenAndRecentRequests();
};

void TestUdpRequestPacer::boundKeepsTheRestWaiting()
{
    UdpRequestPacer pacer(timeoutMs, tries);
    pacer.setMaxInFlight(2);
    for (quint16 start : { 0xA100, 0xA200, 0xA300 })
        pacer.enqueue(readOf(moduleA, start));
    QCOMPARE(pacer.takeFramesToSend(0).size(), 2);
    QVERIFY(pacer.takeFramesToSend(1).isEmpty());
    QCOMPARE(describe(pacer.complete(answerOf(moduleA, 0xA100), 0)), QStringList { "A:0xa100" });
    QCOMPARE(pacer.takeFramesToSend(2), QVector<QByteArray> { readOf(moduleA, 0xA300).frame });
}

void TestUdpRequestPacer::overtakingAnswerWaitsForEarlierRequest()
{
    UdpRequestPacer pacer(timeoutMs, tries);
    pacer.setMaxInFlight(10);
    pacer.enqueue(readOf(moduleA, 0xA300));
    pacer.enqueue(readOf(moduleB, 0xA300));
    pacer.enqueue(readOf(moduleA, 0xA400));
    pacer.takeFramesToSend(0);
    // A's second answer waits for its first; B's answers are no business of A's.
    QVERIFY(pacer.complete(answerOf(moduleA, 0xA400), 0).isEmpty());
    QCOMPARE(describe(pacer.complete(answerOf(moduleB, 0xA300), 0)), QStringList { "B:0xa300" });
    QCOMPARE(describe(pacer.complete(answerOf(moduleA, 0xA300), 0)), QStringList({ "A:0xa300", "A:0xa400" }));
    QVERIFY(pacer.isIdle());
}

void TestUdpRequestPacer::unansweredIsAskedAgainThenGivenUp()
{
    UdpRequestPacer pacer(timeoutMs, tries);
    sendTwoReads(&pacer, 0xA100, 0xA200);
    QVERIFY(pacer.complete(answerOf(moduleA, 0xA200), 0).isEmpty());
    QCOMPARE(pacer.nextDeadline(), qint64(timeoutMs));

    QVERIFY(pacer.expire(timeoutMs - 1).isEmpty());
    QVERIFY(pacer.takeFramesToSend(timeoutMs - 1).isEmpty());
    for (int again = 1; again < tries; ++again) {
        const qint64 now = again * timeoutMs;
        QVERIFY(pacer.expire(now).isEmpty());
        QCOMPARE(pacer.takeFramesToSend(now), QVector<QByteArray> { readOf(moduleA, 0xA100).frame });
    }
    // The last send's time runs out: the request is given up and the answer held behind it goes on.
    QCOMPARE(describe(pacer.expire(tries * timeoutMs)), QStringList({ "A:0xa100 given up", "A:0xa200" }));
    QVERIFY(pacer.takeFramesToSend(tries * timeoutMs).isEmpty());
    QCOMPARE(pacer.nextDeadline(), qint64(-1));
    QVERIFY(pacer.isIdle());
}

void TestUdpRequestPacer::lateAnswerDroppedWhileModuleBusy()
{
    UdpRequestPacer pacer(timeoutMs, tries);
    sendTwoReads(&pacer, 0xA300, 0xA400);
    QCOMPARE(describe(pacer.complete(answerOf(moduleA, 0xA300), 0)), QStringList { "A:0xa300" });
    // A second answer to the first request, to an earlier send of it: it must not come between.
    bool dropped = false;
    QVERIFY(pacer.complete(answerOf(moduleA, 0xA300), 0, &dropped).isEmpty());
    QVERIFY(dropped);
    dropped = false;
    QCOMPARE(describe(pacer.complete(answerOf(moduleA, 0xA400), 0, &dropped)), QStringList { "A:0xa400" });
    QVERIFY(!dropped);
    // With nothing outstanding a late answer can disturb no order; saying what the first one said, it
    // adds nothing and is dropped too.
    QVERIFY(pacer.complete(answerOf(moduleA, 0xA400), 0).isEmpty());
}

void TestUdpRequestPacer::secondAnswerComparedWithFirst_data()
{
    QTest::addColumn<int>("changedValue");
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<QStringList>("outcome");
    QTest::newRow("the same again: dropped") << -1 << 10 << QStringList();
    QTest::newRow("other values: conflict") << 6 << 10 << QStringList { "A:0xa100 conflict" };
    QTest::newRow("an exception instead: conflict") << -2 << 10 << QStringList { "A:0xa100 conflict" };
    QTest::newRow("once forgotten: passed on") << 6 << UdpRequestPacer::answerMemoryMs << QStringList { "A:0xa100" };
}

void TestUdpRequestPacer::secondAnswerComparedWithFirst()
{
    QFETCH(int, changedValue);
    QFETCH(int, afterMs);
    QFETCH(QStringList, outcome);
    UdpRequestPacer pacer(timeoutMs, tries);
    pacer.enqueue(readOf(moduleA, 0xA100));
    pacer.takeFramesToSend(0);
    QCOMPARE(describe(pacer.complete(answerOf(moduleA, 0xA100), 0)), QStringList { "A:0xa100" });
    VirModbusPort::ReplyBlock second = answerOf(moduleA, 0xA100);
    if (changedValue >= 0) {
        second.first.readValues[2] = quint16(changedValue);
    } else if (changedValue == -2) {
        second.first.err = 1;
        second.first.readValues.clear();
    }
    QCOMPARE(describe(pacer.complete(second, afterMs)), outcome);
    // Asked again, the module may answer otherwise: the answer completes the new request.
    pacer.enqueue(readOf(moduleA, 0xA100));
    pacer.takeFramesToSend(afterMs);
    second.first.readValues = { 0xA100, 7, 7, 7 };
    second.first.err = 0;
    QCOMPARE(describe(pacer.complete(second, afterMs)), QStringList { "A:0xa100" });
}

void TestUdpRequestPacer::answersExpectedCountOpenAndRecentRequests()
{
    UdpRequestPacer pacer(timeoutMs, tries);
    QCOMPARE(pacer.answersExpected(moduleA, 0), 0);
    sendTwoReads(&pacer, 0xA300, 0xA400);
    QCOMPARE(pacer.answersExpected(moduleA, 0), 2);
    QCOMPARE(pacer.answersExpected(moduleB, 0), 0);
    // An answered request may still be answered once more, for a while.
    pacer.complete(answerOf(moduleA, 0xA300), 5);
    QCOMPARE(pacer.answersExpected(moduleA, 5), 2);
    QCOMPARE(pacer.answersExpected(moduleA, 5 + UdpRequestPacer::answerMemoryMs), 1);
}

void TestUdpRequestPacer::unaskedAnswerPassesAtOnce()
{
    UdpRequestPacer pacer(timeoutMs, tries);
    pacer.enqueue(readOf(moduleA, 0xA100));
    pacer.takeFramesToSend(0);
    // A search answer (the device data block) of a module with a request outstanding.
    QCOMPARE(describe(pacer.complete(answerOf(moduleA, 0xA000), 0)), QStringList { "A:0xa000" });
    QCOMPARE(describe(pacer.complete(answerOf(moduleB, 0xA000), 0)), QStringList { "B:0xa000" });
}

QTEST_GUILESS_MAIN(TestUdpRequestPacer)
#include "tst_udprequestpacer.moc"
