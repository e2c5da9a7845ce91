// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/virmodbusport.h"
#include "confdevconfig.h"
#include "tests/support/hostiledatagrams.h"
#include "tests/support/udpreplies.h"

#include <QRegularExpression>
#include <QtTest>

#include <malloc.h>

namespace {

const char idText[] = "0123456789abcdef01234567";

// fromHex skips characters that are not hex digits, so the tables can group fields with spaces:
// "06 0103" gives the three bytes 06 01 03.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A reply frame from the module 0123456789abcdef01234567 carrying these blocks, with a valid check.
QByteArray reply(const QByteArray &blocks, const QByteArray &header = QByteArray("JX\0", 3))
{
    // A caller can pass a wrong header and still get a matching check, which leaves the header as
    // the only reason to refuse the frame.
    return UdpReplies::frame(hex("0123456789abcdef01234567"), blocks, header);
}

// Puts the record into one line, so that one comparison covers all the fields printed here and a
// mismatch is readable. The start address and registers print in hex without padding, the count in
// decimal: registers 0x0001 and 0x03ff show as "1 3ff", a count of 0x23 as 35.
QString describe(const MB_DATA &record)
{
    const auto words = [](const QVector<quint16> &values) {
        QStringList list;
        for (quint16 v : values)
            list << QString::number(v, 16);
        return list.join(' ');
    };
    return QStringLiteral("rw %1 err %2 unit %3 start %4 count %5 type %6 values [%7] read [%8] uid '%9'")
        .arg(record.rw)
        .arg(record.err)
        .arg(record.devId)
        .arg(record.unit.startAddress(), 0, 16)
        .arg(record.unit.valueCount())
        .arg(record.unit.registerType())
        .arg(words(record.unit.values()))
        .arg(words(record.readValues))
        .arg(record.mcuUid);
}

} // namespace

// Checks the layout of the UDP frames directly on VirModbusPort's functions, with no socket open.
// A frame is three header bytes, twelve id bytes, blocks that each start with a length byte, and a
// two-byte check, high byte first. The first tests go from id text and PDU to a request frame. The
// later ones go from a reply datagram to records, where an echo of the request and the response
// behind it make one record.
class TestUdpFrame : public QObject
{
    Q_OBJECT

private slots:
    void frameCheckFollowsItsAccumulators_data();
    void frameCheckFollowsItsAccumulators();
    void frameCheckByteArrayFormStopsAtItsEnd();
    void requestFrame_data();
    void requestFrame();
    void badMcuUid_data();
    void badMcuUid();
    void mcuUidFromWordsPadsLowerCase();
    void oversizedWriteBuildsNoFrame();
    void writeWithWrongValueCountSendsZeros();
    void decodeReply_data();
    void decodeReply();
    void hostileDatagramCostsItsSize_data();
    void hostileDatagramCostsItsSize();
};

// The check keeps two 16-bit sums: a starts as length + seed, b as length ^ seed. For each byte a
// += byte and then b ^= a, and the result is a + b. With a seed of 0x1000 the byte 51 would give a
// = 0x1052, b = 0x1001 ^ 0x1052 = 0x0053 and the check 0x10A5.
void TestUdpFrame::frameCheckFollowsItsAccumulators_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");
    const quint16 seed = CONFDEV_FRAME_CHECK_SEED;
    QTest::newRow("empty range") << QByteArray() << int(quint16(seed + seed));
    // Arithmetic on quint16 is done in int, so each step is cut back to 16 bits by hand.
    const quint16 a1 = quint16(1 + seed + 0x51);
    QTest::newRow("one byte") << hex("51") << int(quint16(a1 + (quint16(1 ^ seed) ^ a1)));
    const quint16 a2 = quint16(2 + seed + 0xFF);
    const quint16 b2 = quint16(2 ^ seed) ^ a2;
    const quint16 a2b = quint16(a2 + 0xFF);
    QTest::newRow("two 0xff bytes carry") << hex("ffff") << int(quint16(a2b + (b2 ^ a2b)));
}

void TestUdpFrame::frameCheckFollowsItsAccumulators()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    QCOMPARE(int(VirModbusPort::frameCheck(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size())),
             expected);
    QCOMPARE(int(VirModbusPort::frameCheck(bytes, bytes.size())), expected);
}

void TestUdpFrame::frameCheckByteArrayFormStopsAtItsEnd()
{
    const QByteArray bytes = hex("0102030405");
    QCOMPARE(VirModbusPort::frameCheck(bytes, 3), VirModbusPort::frameCheck(hex("010203"), 3));
    // The count must be cut to 5 before the sums start, because the length is part of their
    // starting values.
    QCOMPARE(VirModbusPort::frameCheck(bytes, 50), VirModbusPort::frameCheck(bytes, 5));
}

void TestUdpFrame::requestFrame_data()
{
    QTest::addColumn<QString>("mcuUid");
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<QByteArray>("expected"); // without the two check bytes

    const QByteArray readPdu = VirModbusPort::getMbOriCommDataReadHoldingReg(1, 0xA000, 35);
    // Header QV and zero, the id, then length 06 and the PDU: unit 01, function 03, start a000,
    // count 0023 (35).
    QTest::newRow("read 35 at 0xa000") << QString(idText) << readPdu
                                       << hex("515600 0123456789abcdef01234567 06 0103a0000023");
    QTest::newRow("upper-case id gives the same bytes")
        << QString(idText).toUpper() << readPdu << hex("515600 0123456789abcdef01234567 06 0103a0000023");
    QTest::newRow("all-devices id is twelve 0xff")
        << VirModbusPort::allDevicesUid << readPdu << hex("515600 ffffffffffffffffffffffff 06 0103a0000023");
    QTest::newRow("start address keeps its low 16 bits")
        << QString(idText) << VirModbusPort::getMbOriCommDataReadHoldingReg(7, 0x1051F, 1)
        << hex("515600 0123456789abcdef01234567 06 0703051f0001");
    QTest::newRow("write two registers") << QString(
        idText) << VirModbusPort::getMbOriCommDataWriteHoldingReg(1, 0x0515, 2, { 0x1234, 0xABCD })
                                         << hex("515600 0123456789abcdef01234567 0b 01100515000204 1234abcd");
}

void TestUdpFrame::requestFrame()
{
    QFETCH(QString, mcuUid);
    QFETCH(QByteArray, pdu);
    QFETCH(QByteArray, expected);
    bool ok = false;
    const QByteArray id = VirModbusPort::mcuUidToBytes(mcuUid, &ok);
    QVERIFY(ok);
    const QByteArray frame = VirModbusPort::buildRequestFrame(id, pdu);
    QCOMPARE(frame.size(), expected.size() + 2);
    QCOMPARE(frame.left(expected.size()).toHex(), expected.toHex());
    const quint16 check = VirModbusPort::frameCheck(frame, frame.size() - 2);
    QCOMPARE(frame.right(2).toHex(), QByteArray().append(char(check >> 8)).append(char(check & 0xFF)).toHex());
}

void TestUdpFrame::badMcuUid_data()
{
    QTest::addColumn<QString>("mcuUid");
    QTest::newRow("23 characters") << QString(idText).left(23);
    QTest::newRow("25 characters") << QString(idText) + "8";
    QTest::newRow("empty") << QString();
    QTest::newRow("pair that is not hex") << QStringLiteral("0123456789abcdefg1234567");
    // A plain number conversion would take +1 as 1, so the digits need a check of their own.
    QTest::newRow("sign inside a pair") << QStringLiteral("+123456789abcdef01234567");
}

void TestUdpFrame::badMcuUid()
{
    QFETCH(QString, mcuUid);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ERR mcuUid"));
    bool ok = true;
    const QByteArray bytes = VirModbusPort::mcuUidToBytes(mcuUid, &ok);
    QVERIFY(!ok);
    // Twelve bytes come back even on failure, so a caller must go by ok and not by the size.
    QCOMPARE(bytes.size(), 12);
}

void TestUdpFrame::mcuUidFromWordsPadsLowerCase()
{
    QCOMPARE(VirModbusPort::mcuUidFromWords(0x1, 0xABCDEF, 0), QStringLiteral("0000000100abcdef00000000"));
    QCOMPARE(VirModbusPort::mcuUidFromWords(0x01234567, 0x89ABCDEF, 0x01234567), QString(idText));
}

void TestUdpFrame::oversizedWriteBuildsNoFrame()
{
    bool ok = false;
    const QByteArray id = VirModbusPort::mcuUidToBytes(idText, &ok);
    QVERIFY(ok);
    // 124 registers make a PDU of 7 + 248 = 255 bytes, the most a one-byte length can state; 125
    // make 257. The other 18 bytes of the frame are header 3, id 12, length 1 and check 2.
    const QVector<quint16> values124(124, 0x5555);
    QCOMPARE(VirModbusPort::buildRequestFrame(id, VirModbusPort::getMbOriCommDataWriteHoldingReg(1, 0, 124, values124))
                 .size(),
             255 + 18);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("buildRequestFrame err para"));
    const QVector<quint16> values125(125, 0x5555);
    QVERIFY(VirModbusPort::buildRequestFrame(id, VirModbusPort::getMbOriCommDataWriteHoldingReg(1, 0, 125, values125))
                .isEmpty());
}

void TestUdpFrame::writeWithWrongValueCountSendsZeros()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("getMbOriCommDataWriteHoldingReg err para"));
    // Count 2 and byte count 04 stay, with two zero registers behind them; the single value 1234
    // is dropped as a whole.
    QCOMPARE(VirModbusPort::getMbOriCommDataWriteHoldingReg(1, 0x0515, 2, { 0x1234 }).toHex(),
             QByteArray("0110051500020400000000"));
}

void TestUdpFrame::decodeReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("records");

    // The echoed read (length 06: unit 01, function 03, start a000, count 0001) and its response
    // (length 05: unit, function, byte count 02, register 1234). The blocks take 7 + 6 bytes; with
    // 15 in front and 2 for the check that is 30.
    const QByteArray worked = hex("06 0103a0000001 05 0103021234");
    QCOMPARE(reply(worked).size(), 30);
    QTest::newRow("worked 30-byte reply") << reply(worked)
                                          << QStringList { "rw 1 err 0 unit 1 start a000 count 1 type 0 values [] "
                                                           "read [1234] uid ''" };
    QTest::newRow("two read blocks in frame order")
        << reply(worked + hex("06 0203a1000002 07 02030400010002"))
        << QStringList { "rw 1 err 0 unit 1 start a000 count 1 type 0 values [] read [1234] uid ''",
                         "rw 1 err 0 unit 2 start a100 count 2 type 0 values [] read [1 2] uid ''" };
    // 7 / 2 gives three registers and the odd byte ff is dropped. The count 4 is the one asked for
    // in the echo.
    QTest::newRow("byte count 7 gives 3 registers")
        << reply(hex("06 0103a0000004 0a 010307000100020003ff"))
        << QStringList { "rw 1 err 0 unit 1 start a000 count 4 type 0 values [] read [1 2 3] uid ''" };
    // 0x83 is function 03 with the top bit set. err tells that a read failed; the exception code
    // 02 does not show in the record.
    QTest::newRow("0x83 read exception") << reply(hex("06 0103a0000023 03 018302"))
                                         << QStringList { "rw 1 err 1 unit 1 start a000 count 35 type 0 values [] "
                                                          "read [] uid ''" };
    QTest::newRow("unknown read response function is err 8")
        << reply(hex("06 0103a0000001 03 010402"))
        << QStringList { "rw 1 err 8 unit 1 start a000 count 1 type 0 values [] read [] uid ''" };
    QTest::newRow("0x90 write exception keeps the echoed values")
        << reply(hex("0b 011005150002041234abcd 03 019004"))
        << QStringList { "rw 0 err 2 unit 1 start 515 count 2 type 0 values [1234 abcd] read [] uid ''" };
    QTest::newRow("write acknowledged") << reply(hex("0b 011005150002041234abcd 06 011005150002"))
                                        << QStringList { "rw 0 err 0 unit 1 start 515 count 2 type 0 values "
                                                         "[1234 abcd] read [] uid ''" };
    // Two registers need 4 bytes, but 05 is claimed, so the values are left out while start and
    // count are still reported.
    QTest::newRow("write byte count disagrees keeps its count, no values")
        << reply(hex("0b 011005150002051234abcd 06 011005150002"))
        << QStringList { "rw 0 err 0 unit 1 start 515 count 2 type 0 values [] read [] uid ''" };
    // The count alone must not size the record: 65535 registers would need 131070 bytes, and the
    // block brings four.
    QTest::newRow("write claiming 65535 registers keeps its count, no values")
        << reply(hex("0b 01100515ffff051234abcd 06 01100515ffff"))
        << QStringList { "rw 0 err 0 unit 1 start 515 count 65535 type 0 values [] read [] uid ''" };
    QTest::newRow("single-register write and 0x86")
        << reply(hex("06 0106051f5a51 03 018602"))
        << QStringList { "rw 0 err 2 unit 1 start 51f count 1 type 0 values [5a51] read [] uid ''" };
    QTest::newRow("unknown write response function is err 8")
        << reply(hex("06 0106051f5a51 03 010302"))
        << QStringList { "rw 0 err 8 unit 1 start 51f count 1 type 0 values [5a51] read [] uid ''" };
    // Read from ee, the function byte is 01, which is unknown, so the scan moves on by one byte
    // and finds the pair. A known function with a length that runs too far ends the scan instead,
    // as in the f0 row below.
    QTest::newRow("unknown echo function slides one byte")
        << reply(hex("ee") + worked)
        << QStringList { "rw 1 err 0 unit 1 start a000 count 1 type 0 values [] read [1234] uid ''" };

    QByteArray checkOff = reply(worked);
    checkOff[checkOff.size() - 1] = char(checkOff.at(checkOff.size() - 1) ^ 0x01);
    QTest::newRow("check off by one bit") << checkOff << QStringList();
    QByteArray dataOff = reply(worked);
    // Byte 20 is the high byte of the echoed count: 15 bytes of header and id, then length, unit,
    // function and two start bytes.
    dataOff[20] = char(dataOff.at(20) ^ 0x10);
    QTest::newRow("data off by one bit") << dataOff << QStringList();
    QTest::newRow("header off by one bit") << reply(worked, QByteArray("JY\0", 3)) << QStringList();
    QTest::newRow("third byte not zero") << reply(worked, QByteArray("JX\1", 3)) << QStringList();
    QTest::newRow("request header") << reply(worked, QByteArray("QV\0", 3)) << QStringList();
    QTest::newRow("shorter than 24 bytes") << reply(hex("06 0103a00000")) << QStringList();
    QTest::newRow("header only") << QByteArray("JX\0", 3) << QStringList();
    QTest::newRow("empty datagram") << QByteArray() << QStringList();
    // The second response claims 9 bytes and has 3; the record found before it is still reported.
    QTest::newRow("response past the check ends the scan")
        << reply(worked + hex("06 0203a1000002 09 020304"))
        << QStringList { "rw 1 err 0 unit 1 start a000 count 1 type 0 values [] read [1234] uid ''" };
    QTest::newRow("echo past the check ends the scan") << reply(hex("f0 0103a0000001 05 0103021234")) << QStringList();
    QTest::newRow("byte count past the check ends the scan")
        << reply(hex("06 0103a0000001 05 0103ff1234")) << QStringList();
    QTest::newRow("write values past the check end the scan") << reply(hex("06 011005150040 80 01")) << QStringList();
    // The echo's length is 0, so the function and values read from it lie outside the block.
    QTest::newRow("write values past their echo end the scan")
        << reply(hex("00 00 10 0515 0002 04 1234abcd")) << QStringList();
    QStringList sixteen;
    for (int i = 0; i < VirModbusPort::maxReplyBlocks; ++i)
        sixteen << "rw 1 err 0 unit 1 start a000 count 1 type 0 values [] read [1234] uid ''";
    // One block pair more than the limit goes in, and exactly the limit comes out.
    QTest::newRow("blocks past the sixteenth are not reported")
        << reply(worked.repeated(VirModbusPort::maxReplyBlocks + 1)) << sixteen;
    // This row and the next three put a good pair behind the bad one; an empty result shows that
    // the scan stopped and did not skip ahead.
    QTest::newRow("echo shorter than its fields ends the scan")
        << reply(hex("05 0103a00000 05 0103021234") + worked) << QStringList();
    QTest::newRow("response shorter than its function ends the scan")
        << reply(hex("06 0103a0000001 01 01") + worked) << QStringList();
    QTest::newRow("read response without its byte count ends the scan")
        << reply(hex("06 0103a0000001 02 0103") + worked) << QStringList();
    QTest::newRow("registers past their response end the scan")
        << reply(hex("06 0103a0000001 02 0103 02 1234") + worked) << QStringList();
}

void TestUdpFrame::decodeReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, records);
    const QVector<VirModbusPort::ReplyBlock> blocks = VirModbusPort::decodeReplyFrame(datagram);
    QStringList got;
    for (const VirModbusPort::ReplyBlock &block : blocks) {
        got << describe(block.first);
        // The id comes beside the record; the record's own mcuUid stays empty, hence uid '' in the
        // tables.
        QCOMPARE(block.second, QString(idText));
    }
    QCOMPARE(got, records);
}

void TestUdpFrame::hostileDatagramCostsItsSize_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("blocks");
    const QByteArray id = hex("0123456789abcdef01234567");
    using namespace HostileDatagrams;
    // Where the blocks can be decoded the result stops at this limit; 0 marks the rows whose scan
    // ends without a single record.
    const int most = VirModbusPort::maxReplyBlocks;
    QTest::newRow("write echoes claiming 65535") << writesClaimingMaxCount(maxSize, id) << most;
    QTest::newRow("smallest blocks") << smallestBlocks(maxSize, id) << most;
    QTest::newRow("blocks shorter than their fields") << undersizedBlocks(maxSize, id) << 0;
    QTest::newRow("overlapping write echoes") << overlappingWrites(maxSize, id) << 0;
    QTest::newRow("sliding scan") << slidingBytes(maxSize, id) << 0;
    QTest::newRow("full read blocks") << fullReadBlocks(maxSize, id) << most;
    QTest::newRow("first MQTT blocks") << mqttFirstBlocks(maxSize, id) << most;
    QTest::newRow("device data blocks") << deviceIdentities(maxSize, id) << most;
}

// Whatever counts the blocks claim, a datagram of the largest size decodes into records that hold
// no more registers than its bytes carry, in a few MiB.
void TestUdpFrame::hostileDatagramCostsItsSize()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, blocks);
    QCOMPARE(datagram.size(), HostileDatagrams::maxSize);
    // mallinfo2 counts large blocks, which malloc gets from mmap, in hblkhd and not in uordblks,
    // so both are added.
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    const qint64 before = heapInUse();
    const QVector<VirModbusPort::ReplyBlock> decoded = VirModbusPort::decodeReplyFrame(datagram);
    const qint64 held = heapInUse() - before;
    QCOMPARE(decoded.size(), blocks);
    qint64 registers = 0;
    for (const VirModbusPort::ReplyBlock &block : decoded)
        registers += block.first.readValues.size() + block.first.unit.values().size();
    // A register takes two bytes, so a datagram cannot carry more of them than half its size.
    QVERIFY2(registers <= datagram.size() / 2, qPrintable(QString::number(registers)));
    QVERIFY2(held < 8 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes held").arg(held)));
}

QTEST_GUILESS_MAIN(TestUdpFrame)
#include "tst_udpframe.moc"
