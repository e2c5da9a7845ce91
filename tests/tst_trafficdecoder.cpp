// SPDX-License-Identifier: Apache-2.0
#include "comm/traffic/rtuframe.h"
#include "comm/traffic/trafficframe.h"
#include "prj/modbus/mbconvert.h"
#include "prj/traffic/mqtttypememory.h"
#include "prj/traffic/trafficdecoder.h"
#include "prj/traffic/trafficdetail.h"
#include "prj/traffic/traffictext.h"
#include "tests/support/recordedframes.h"
#include "tests/support/secrettraces.h"
#include "tests/support/udpreplies.h"

#include <QtTest>

namespace {

// Builds recorded serial and UDP Modbus frames by hand and checks how they are decoded: the
// columns of a text line, the named fields of a detail view, and which bytes are masked. The
// helpers work in layers: registers become bytes, bytes become PDUs, and PDUs become RTU frames or
// UDP datagrams with valid checks, so a row breaks a frame only on purpose. Most tests are pairs,
// a _data slot that lists frames with expected results and a slot of the same name that runs once
// for each row. Tests of a single frame hand it straight to the decoder, while those of a sequence
// feed one MqttTypeMemory in recorded order, because the server type seen in block 1 decides what
// is masked in blocks 2 and 3.
const QString password = QStringLiteral("Pw-broker-7f3a9c");
const QString deviceSecret = QStringLiteral("Sec-cloud-91c2e8d4b6a0");
const QString userName = QStringLiteral("user.visible");
const QString serverAddr = QStringLiteral("broker.visible.example");
// Module id of 12 bytes, used as the default id of the UDP frames built here.
const QByteArray idBytes = QByteArray::fromHex("0123456789abcdef01234567");
// The text of idBytes as 24 lower-case hex digits. Change both together: frames are built from the
// bytes, while the expected module column is compared with this text.
const QString id = QStringLiteral("0123456789abcdef01234567");

// Puts the high byte of each register first, the Modbus order, so { 0xA43C, 60 } becomes a4 3c 00
// 3c.
QByteArray words(const QVector<quint16> &regs)
{
    QByteArray bytes;
    for (quint16 r : regs) {
        bytes.append(char(r >> 8));
        bytes.append(char(r & 0xFF));
    }
    return bytes;
}

// The visible strings must differ from each other and from the two secrets, as the tests tell a
// shown half from a hidden one by searching the line for the bytes of these texts.
const QString clientId = QStringLiteral("client.visible");
const QString productKey = QStringLiteral("product.visible");
const QString deviceName = QStringLiteral("device.visible");

// A broker record (type 0) or a cloud record (type 1) with every string the type carries.
MQTT_CONF_V1 mqttRecord(int type)
{
    // Both kinds of record are filled alike. Which strings reach the registers depends on the type
    // and the encoder: block 2 carries user name and password for type 0, but product key and
    // device name for type 1.
    MQTT_CONF_V1 conf;
    conf.type = type;
    conf.serverAddr = serverAddr;
    conf.userName = userName;
    conf.password = password;
    conf.clientId = clientId;
    conf.productKey = productKey;
    conf.deviceName = deviceName;
    conf.deviceSecret = deviceSecret;
    return conf;
}

// Block 2 of a broker record (user name, password) and block 3 of a cloud record (device secret, server).
QVector<quint16> block2()
{
    // The block is 120 registers long, 60 for each string: the user name from 0xA400 and the
    // password from 0xA43C.
    return MbConvert::encodeMqttConf2(mqttRecord(0), MbConvert::MQTT_STRINGS_REG_CNT);
}

QVector<quint16> block3()
{
    // In this block the secret comes first: the device secret takes the 60 registers from 0xA500,
    // and the server address the 60 after them.
    return MbConvert::encodeMqttConf3(mqttRecord(1), MbConvert::MQTT_STRINGS_REG_CNT);
}

// Splits off the first byte as the unit address and lets RtuFrame add the CRC. The input must hold
// at least that byte, since at(0) needs one.
QByteArray rtu(const QByteArray &addressAndPdu)
{
    return RtuFrame::frame(quint8(addressAndPdu.at(0)), addressAndPdu.mid(1));
}

// Function 3 with start and count, so readPdu(0x0515, 10) gives 03 05 15 00 0a.
QByteArray readPdu(quint16 start, quint16 count)
{
    return QByteArray::fromHex("03") + words({ start, count });
}

// Function 16 with start, count, byte count and values, so writePdu(0x051F, { 0x5A51 }) gives 10
// 05 1f 00 01 02 5a 51. The byte count is a single byte, which limits values to 127 registers; the
// largest block here needs 240 bytes.
QByteArray writePdu(quint16 start, const QVector<quint16> &values)
{
    return QByteArray::fromHex("10") + words({ start, quint16(values.size()) }) + char(2 * values.size())
        + words(values);
}

// Holds a byte count and the values but no start address: { 1 } gives 03 02 00 01. A decoder can
// therefore place the registers only with the help of the request.
QByteArray readAnswerPdu(const QVector<quint16> &values)
{
    return QByteArray::fromHex("03") + char(2 * values.size()) + words(values);
}

using RecordedFrames::serial;
using RecordedFrames::udp;

// A request frame "QV" 0x00, id, PDU length, unit 1 and pdu, check.
QByteArray udpRequest(const QByteArray &pdu, const QByteArray &moduleId = idBytes)
{
    // The length put before this counts the unit byte too: a read PDU of 5 bytes is sent as 06 01
    // 03 and so on, and a write of 120 registers has length 247, which still fits in one byte.
    const QByteArray unitPdu = QByteArray(1, '\x01') + pdu;
    // The explicit length 3 keeps the zero byte of the header; taken as a plain C string, it would
    // end after "QV".
    return UdpReplies::frame(moduleId, char(unitPdu.size()) + unitPdu, QByteArray("QV\0", 3));
}

// One reply block: echo of the request PDU, then the answer PDU, both with unit 1.
QByteArray replyBlock(const QByteArray &echoPdu, const QByteArray &answerPdu)
{
    // Each half has its own length byte that counts the unit. Reading one register at 0xA200 with
    // value 1 gives 06 01 03 a2 00 00 01 and then 05 01 03 02 00 01. Blocks built this way can be
    // joined to put several answers into one datagram.
    const QByteArray echo = QByteArray(1, '\x01') + echoPdu;
    const QByteArray answer = QByteArray(1, '\x01') + answerPdu;
    return char(echo.size()) + echo + char(answer.size()) + answer;
}

// The frames of one module of either transport, as the ports record them: module 0 is the one at
// address 1 or with id idBytes, module 1 another one.
class ModuleFrames
{
public:
    // Turns the module number into both identities at once, address 1 or 2 for serial and one of
    // two ids for UDP, so the same row can be written once and run over either transport.
    ModuleFrames(TrafficFrame::Transport transport, int module)
        : udpTransport(transport == TrafficFrame::Transport::Udp)
        , address(char(1 + module))
        , moduleId(module == 0 ? idBytes : QByteArray::fromHex("00112233445566778899aabb"))
    {
    }

    TrafficFrame readRequest(quint16 start, quint16 count) const
    {
        return request(readPdu(start, count));
    }
    TrafficFrame readAnswer(quint16 start, const QVector<quint16> &regs,
                            TrafficFrame::Event event = TrafficFrame::Event::Frame) const
    {
        // The request is derived from the number of registers in the answer, so the two agree in
        // count and the decoder can give each register its address.
        const QByteArray asked = readPdu(start, quint16(regs.size()));
        TrafficFrame frame = answer(asked, readAnswerPdu(regs));
        frame.event = event;
        return frame;
    }
    TrafficFrame write(quint16 start, const QVector<quint16> &regs) const
    {
        return request(writePdu(start, regs));
    }
    // One datagram answering several reads, each (start, registers).
    TrafficFrame readAnswers(const QVector<QPair<quint16, QVector<quint16>>> &blocks) const
    {
        // Builds a UDP datagram whatever the transport of the object, as a serial answer has room
        // for one read only. Callers use it with UDP modules.
        QByteArray all;
        for (const auto &block : blocks)
            all += replyBlock(readPdu(block.first, quint16(block.second.size())), readAnswerPdu(block.second));
        return udp(TrafficFrame::Direction::Received, UdpReplies::frame(moduleId, all));
    }

private:
    // Frames the PDU for the chosen transport as a sent frame. Reads and writes both pass through
    // here, so they differ in nothing but the PDU.
    TrafficFrame request(const QByteArray &pdu) const
    {
        if (udpTransport)
            return udp(TrafficFrame::Direction::Sent, udpRequest(pdu, moduleId));
        return serial(TrafficFrame::Direction::Sent, rtu(address + pdu));
    }
    TrafficFrame answer(const QByteArray &askedPdu, const QByteArray &answerPdu) const
    {
        // A UDP reply repeats the request inside its block, so nothing else is recorded with it.
        if (udpTransport)
            return udp(TrafficFrame::Direction::Received, UdpReplies::frame(moduleId, replyBlock(askedPdu, answerPdu)));
        // A serial answer does not say which registers it holds, so the request goes along as the
        // third argument; without it the decoder would have no start address.
        return serial(TrafficFrame::Direction::Received, rtu(address + answerPdu), rtu(address + askedPdu));
    }

    // Picks which of the two identities below is used: the id for UDP, the address for serial.
    bool udpTransport;
    char address;
    QByteArray moduleId;
};

// The named fields of a frame's detail as "name=value", "masked" for a masked value, and the other
// fields as "<kind>=value", the kind's number.
QStringList detailTexts(const QVector<TrafficDetail::Field> &fields)
{
    QStringList texts;
    for (const TrafficDetail::Field &field : fields) {
        // A field without a name is labelled with the number of its kind, in the same form that
        // kind() gives, so the expected lists can name it.
        const QString name = field.name.isEmpty() ? QStringLiteral("<%1>").arg(int(field.kind)) : field.name;
        // The value of a masked field is left out, so a test compares the fact of masking and not
        // what stands in its place. The suffix " bad" marks a field that is not good, such as a
        // failed check.
        texts << name + QLatin1Char('=') + (field.masked ? QStringLiteral("masked") : field.value)
                + (field.good ? QString() : QStringLiteral(" bad"));
    }
    return texts;
}

// Must give the same text as the label in detailTexts, or no expected field without a name would
// be found.
QString kind(TrafficDetail::Field::Kind kind)
{
    return QStringLiteral("<%1>").arg(int(kind));
}

// The fields of the text line after time, direction, transport and where.
QStringList meaning(const TrafficFrame &frame)
{
    // The line has ten columns separated by tabs. Columns 4 to 8 are module, function, start,
    // count and result; the bytes in column 9 are compared separately.
    return TrafficText::line(frame).split(QLatin1Char('\t')).mid(4, 5);
}

// Writes a text the way the bytes column does, in lower-case hex with spaces between. Registers
// hold two characters each, high byte first, so a string stands in the frame as one unbroken run
// and can be searched for whole.
QString hexOf(const QString &text)
{
    return QString::fromLatin1(text.toLatin1().toHex(' '));
}

} // namespace

// The decoding of recorded frames: what each means, and that the MQTT password and the device secret
// are masked wherever they travel while nothing else is.
class TestTrafficDecoder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared and calls a slot ending in _data before its
    // namesake to fetch the rows.
    void secretRegistersAreTheMqttHalves();
    void decodes_data();
    void decodes();
    void knownTypeMasksOnlyItsSecret_data();
    void knownTypeMasksOnlyItsSecret();
    void typeMemoryBounded();
    void lineFormat();
    void detailNamesTheFields_data();
    void detailNamesTheFields();
};

void TestTrafficDecoder::secretRegistersAreTheMqttHalves()
{
    // 0xA43C is 0xA400 + 60, the second half of block 2, and 0xA500 begins the first half of block
    // 3. With no type given, or with one other than 0 and 1, both ranges count as secret; a known
    // type leaves just its own range.
    const QVector<QPair<int, int>> both { { 0xA43C, 60 }, { 0xA500, 60 } };
    QCOMPARE(TrafficDecoder::secretRegisters(), both);
    QCOMPARE(TrafficDecoder::secretRegisters(2), both);
    QCOMPARE(TrafficDecoder::secretRegisters(0), (QVector<QPair<int, int>> { { 0xA43C, 60 } }));
    QCOMPARE(TrafficDecoder::secretRegisters(1), (QVector<QPair<int, int>> { { 0xA500, 60 } }));
}

void TestTrafficDecoder::decodes_data()
{
    // The rows are decoded without a known server type, so both secret halves are masked.
    // maskedBytes counts the check as well: a secret half is 60 registers or 120 bytes, and with
    // the 2 bytes of the check that gives 122.
    QTest::addColumn<TrafficFrame>("frame");
    QTest::addColumn<QStringList>("fields"); // module, function, start, count, result
    QTest::addColumn<QString>("hex"); // the bytes field; empty: not compared
    QTest::addColumn<QStringList>("shown"); // texts whose bytes must still be shown
    QTest::addColumn<int>("maskedBytes");

    using D = TrafficFrame::Direction;
    using E = TrafficFrame::Event;
    const QByteArray uartRead = rtu(QByteArray::fromHex("01") + readPdu(0x0515, 10));
    const QByteArray block2Read = rtu(QByteArray::fromHex("01") + readPdu(0xA400, 120));
    // 245 bytes long: address, function and byte count, 240 bytes of registers, and the 2 bytes of
    // the CRC.
    const QByteArray block2Answer = rtu(QByteArray::fromHex("01") + readAnswerPdu(block2()));
    const QByteArray block3Write = rtu(QByteArray::fromHex("01") + writePdu(0xA500, block3()));

    QTest::newRow("rtu read request") << serial(D::Sent, uartRead) << QStringList { "1", "read", "0x0515", "10", "-" }
                                      << QString::fromLatin1(uartRead.toHex(' ')) << QStringList() << 0;
    // The hex text holds 27 bytes and is cut to 23, which is address, function, byte count 0x14
    // and the 20 bytes of ten registers. Without the cut the byte count would not match the
    // length.
    const QByteArray uartAnswer = rtu(QByteArray::fromHex("01031400010002"
                                                          "0000000000000000000000000000000000000000")
                                          .left(23));
    QTest::newRow("rtu read answer") << serial(D::Received, uartAnswer, uartRead)
                                     << QStringList { "1", "read", "0x0515", "10", "ok" }
                                     << QString::fromLatin1(uartAnswer.toHex(' ')) << QStringList() << 0;
    // The hex column stays empty for frames with a secret; the user name that must show and the
    // exact number of masked bytes describe the result instead.
    QTest::newRow("rtu answer of block 2: password masked, user name shown")
        << serial(D::Received, block2Answer, block2Read) << QStringList { "1", "read", "0xA400", "120", "ok" }
        << QString() << QStringList { userName } << 122;
    QTest::newRow("rtu write of block 3: device secret masked, server shown")
        << serial(D::Sent, block3Write) << QStringList { "1", "write", "0xA500", "120", "-" } << QString()
        << QStringList { serverAddr } << 122;
    // With no request the start is unknown and any register could belong to a secret, so all 240
    // bytes and the CRC are masked, 242 in all. The count of 120 still comes from the answer's own
    // byte count.
    QTest::newRow("rtu answer without its request: every register masked")
        << serial(D::Received, block2Answer, {}, E::LateAnswerDropped)
        << QStringList { "1", "read", "-", "120", "late-answer-dropped" } << QString() << QStringList() << 242;
    // The request asked for 15 registers and the answer brings 120, so its start cannot be used to
    // place them. The line shows start and count of the request, but the registers are masked as
    // if there were none.
    QTest::newRow("rtu answer of another count: every register masked")
        << serial(D::Received, block2Answer, rtu(QByteArray::fromHex("01") + readPdu(0xA300, 15)), E::LateAnswerDropped)
        << QStringList { "1", "read", "0xA300", "15", "late-answer-dropped" } << QString() << QStringList() << 242;
    QByteArray broken = block2Answer;
    // Flipping the lowest bit of the last byte makes the check fail and leaves the rest as it was.
    // Since no byte can then be relied on, the address is masked too and the module column is "-".
    broken[broken.size() - 1] = char(broken.at(broken.size() - 1) ^ 1);
    QTest::newRow("rtu bytes failing their CRC: masked whole")
        << serial(D::Received, broken, {}, E::LateAnswerDropped)
        << QStringList { "-", "-", "-", "-", "late-answer-dropped" } << QString() << QStringList() << broken.size();
    QTest::newRow("rtu exception") << serial(D::Received, rtu(QByteArray::fromHex("018302")), uartRead)
                                   << QStringList { "1", "read", "0x0515", "10", "exception 2" }
                                   << QString::fromLatin1(rtu(QByteArray::fromHex("018302")).toHex(' '))
                                   << QStringList() << 0;
    // Register 0x051F takes commands: the value 0x5A51 is shown as save and 0x5AA2, in the next
    // row, as restart.
    const QByteArray save = rtu(QByteArray::fromHex("01") + writePdu(0x051F, { 0x5A51 }));
    QTest::newRow("rtu save") << serial(D::Sent, save) << QStringList { "1", "save", "0x051F", "1", "-" } << QString()
                              << QStringList() << 0;
    // The answer to a write repeats start and count but not the value, so the word restart can
    // come only from the recorded request.
    QTest::newRow("rtu restart answered")
        << serial(D::Received, rtu(QByteArray::fromHex("0110051f0001")),
                  rtu(QByteArray::fromHex("01") + writePdu(0x051F, { 0x5AA2 })))
        << QStringList { "1", "restart", "0x051F", "1", "ok" } << QString() << QStringList() << 0;
    // Nothing was received, so the bytes column is "-" and the other columns describe the request
    // that got no answer.
    QTest::newRow("rtu time-out") << serial(D::Received, {}, uartRead, E::TimeOut)
                                  << QStringList { "1", "read", "0x0515", "10", "time-out" } << QString("-")
                                  << QStringList() << 0;
    QTest::newRow("ascii-to-rtu, address 1")
        << serial(D::Sent, "$01CM_QVASCII_TO_MODBUSRTU\r\n") << QStringList { "1", "ascii-to-rtu", "-", "-", "-" }
        << hexOf("$01CM_QVASCII_TO_MODBUSRTU\r\n") << QStringList() << 0;
    // The two question marks in place of the address digits are read as address 255.
    QTest::newRow("ascii-to-rtu, address 255")
        << serial(D::Sent, "$??CM_QVASCII_TO_MODBUSRTU\r\n") << QStringList { "255", "ascii-to-rtu", "-", "-", "-" }
        << QString() << QStringList() << 0;

    // A search is sent to an id of all 0xFF bytes. The length 06 covers the unit byte and the 5
    // bytes of the read PDU.
    const QByteArray search = UdpReplies::frame(
        QByteArray(12, '\xFF'), QByteArray::fromHex("0601") + readPdu(0xA000, 35), QByteArray("QV\0", 3));
    QTest::newRow("udp search") << udp(D::Sent, search)
                                << QStringList { "ffffffffffffffffffffffff", "read", "0xA000", "35", "-" }
                                << QString::fromLatin1(search.toHex(' ')) << QStringList() << 0;
    const QByteArray block2Reply =
        UdpReplies::frame(idBytes, replyBlock(readPdu(0xA400, 120), readAnswerPdu(block2())));
    QTest::newRow("udp answer of block 2")
        << udp(D::Received, block2Reply) << QStringList { id, "read", "0xA400", "120", "ok" } << QString()
        << QStringList { userName } << 122;
    QTest::newRow("udp write of block 3")
        << udp(D::Sent, udpRequest(writePdu(0xA500, block3()))) << QStringList { id, "write", "0xA500", "120", "-" }
        << QString() << QStringList { serverAddr } << 122;
    // The echo in the reply repeats the whole write, secret included, so it needs the same 122
    // masked bytes as the request. The answer after it holds just function, start and count, with
    // 0x78 for 120 registers.
    const QByteArray block3Echo =
        UdpReplies::frame(idBytes, replyBlock(writePdu(0xA500, block3()), QByteArray::fromHex("10a5000078")));
    QTest::newRow("udp echo of a block 3 write")
        << udp(D::Received, block3Echo) << QStringList { id, "write", "0xA500", "120", "ok" } << QString()
        << QStringList { serverAddr } << 122;
    // Each block adds one entry to the function, start, count and result columns, joined by commas
    // in the order of the blocks. The second answer has function 0x83, which is 3 with the top bit
    // set, and code 2.
    QTest::newRow("udp two blocks") << udp(
        D::Received,
        UdpReplies::frame(idBytes,
                          replyBlock(readPdu(0xA200, 1), readAnswerPdu({ 1 }))
                              + replyBlock(readPdu(0xA100, 1), QByteArray::fromHex("8302"))))
                                    << QStringList { id, "read,read", "0xA200,0xA100", "1,1", "ok,exception 2" }
                                    << QString() << QStringList() << 0;
    QByteArray badCheck = block2Reply;
    // Spoils the check alone. What stays visible is the 3 bytes of the header and the 12 of the
    // id, hence the 15 taken off the size below.
    badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 1);
    QTest::newRow("udp reply failing its check: all after the id masked")
        << udp(D::Received, badCheck) << QStringList { id, "-", "-", "-", "invalid" } << QString() << QStringList()
        << badCheck.size() - 15;
    // A full block is 251 bytes, 7 of echo and 244 of answer with their length bytes. It is cut to
    // 200 before framing, so the check is right but the answer's length of 243 points past the
    // end.
    const QByteArray truncated =
        UdpReplies::frame(idBytes, replyBlock(readPdu(0xA400, 120), readAnswerPdu(block2())).left(200));
    QTest::newRow("udp block running past the check: masked from the block on")
        << udp(D::Received, truncated) << QStringList { id, "-", "-", "-", "invalid" } << QString() << QStringList()
        << truncated.size() - 15;
    // The text has neither header nor id, so all 23 bytes are masked. It holds the password as
    // plain characters, which shows that masking does not depend on finding registers.
    QTest::newRow("udp datagram of no module: masked whole")
        << udp(D::Received, QByteArray("hello, Pw-broker-7f3a9c")) << QStringList { "-", "-", "-", "-", "invalid" }
        << QString() << QStringList() << 23;
    QTest::newRow("udp time-out") << udp(D::Received, {}, E::TimeOut) << QStringList { "-", "-", "-", "-", "time-out" }
                                  << QString("-") << QStringList() << 0;
    // A UDP time-out can carry its request or not. Without one, as in the row above, all columns
    // but the result are "-"; with one they are taken from the request.
    TrafficFrame timedOut = udp(D::Received, {}, E::TimeOut);
    timedOut.request = udpRequest(readPdu(0xA100, 27));
    QTest::newRow("udp time-out of a request")
        << timedOut << QStringList { id, "read", "0xA100", "27", "time-out" } << QString("-") << QStringList() << 0;
    // A late serial answer loses its request and is masked in full, but a UDP reply brings its own
    // echo, so the registers are still placed and the user name stays visible.
    QTest::newRow("udp late answer dropped") << udp(D::Received, block2Reply, E::LateAnswerDropped)
                                             << QStringList { id, "read", "0xA400", "120", "late-answer-dropped" }
                                             << QString() << QStringList { userName } << 122;
}

void TestTrafficDecoder::decodes()
{
    QFETCH(TrafficFrame, frame);
    QFETCH(QStringList, fields);
    QFETCH(QString, hex);
    QFETCH(QStringList, shown);
    QFETCH(int, maskedBytes);

    const TrafficRow row = TrafficDecoder::decode(frame);
    const QString line = TrafficText::line(frame, row);
    QCOMPARE(meaning(frame), fields);
    // moduleOf must agree with the module column, with an empty string where the line writes "-".
    QCOMPARE(TrafficDecoder::moduleOf(frame), fields.first() == QLatin1String("-") ? QString() : fields.first());
    const QString bytes = line.section(QLatin1Char('\t'), 9);
    if (!hex.isEmpty())
        QCOMPARE(bytes, hex);
    // The masking is counted twice, in the decoded row and in the written line, so a byte that is
    // marked but still printed would fail here.
    QCOMPARE(row.masked.count(true), maskedBytes);
    QCOMPARE(bytes.count(QStringLiteral("**")), maskedBytes);
    // At least, not exactly, because an unmasked byte may happen to have the same value as
    // maskByte.
    QCOMPARE(row.bytes.count(TrafficDecoder::maskByte) >= maskedBytes, true);
    for (const QString &secret : { password, deviceSecret }) {
        // Searches the whole line and not just its bytes column; an empty result means that no
        // trace was found.
        const QString trace = SecretTraces::foundIn(line, secret);
        QVERIFY2(trace.isEmpty(), qPrintable(QStringLiteral("line holds ") + trace));
    }
    for (const QString &text : shown)
        QVERIFY2(bytes.contains(hexOf(text)), qPrintable(text + QStringLiteral(" is hidden")));
}

void TestTrafficDecoder::knownTypeMasksOnlyItsSecret_data()
{
    QTest::addColumn<QList<TrafficFrame>>("frames"); // in the order recorded
    QTest::addColumn<QStringList>("shown"); // texts whose bytes the lines show
    QTest::addColumn<QStringList>("hidden"); // texts whose bytes they do not

    using T = TrafficFrame::Transport;
    // The names give the kind of record and the block. Type 0 has its secret in the second half of
    // block 2 and type 1 in the first half of block 3; the other type keeps a plain string in the
    // same place, which is what a known type lets through.
    const QVector<quint16> broker1 = MbConvert::encodeMqttConf1(mqttRecord(0), MbConvert::MQTT_CONF1_REG_CNT);
    const QVector<quint16> cloud1 = MbConvert::encodeMqttConf1(mqttRecord(1), MbConvert::MQTT_CONF1_REG_CNT);
    const QVector<quint16> broker2 = MbConvert::encodeMqttConf2(mqttRecord(0), MbConvert::MQTT_STRINGS_REG_CNT);
    const QVector<quint16> broker3 = MbConvert::encodeMqttConf3(mqttRecord(0), MbConvert::MQTT_STRINGS_REG_CNT);
    const QVector<quint16> cloud2 = MbConvert::encodeMqttConf2(mqttRecord(1), MbConvert::MQTT_STRINGS_REG_CNT);
    const QVector<quint16> cloud3 = MbConvert::encodeMqttConf3(mqttRecord(1), MbConvert::MQTT_STRINGS_REG_CNT);
    QVector<quint16> otherType1 = cloud1;
    // Register 2 of block 1 holds the type, the register 0xA302 when the block starts at 0xA300.
    otherType1[2] = 2;
    QVector<quint16> otherVersion1 = cloud1;
    // Register 0 holds the layout version. With an unknown version the type in the block is not
    // used, even though it still says 1.
    otherVersion1[0] = 2;
    const QStringList brokerShown { userName, clientId, serverAddr };
    const QStringList cloudShown { productKey, deviceName, serverAddr };
    for (T transport : { T::Serial, T::Udp }) {
        const QString on = transport == T::Serial ? QStringLiteral("serial: ") : QStringLiteral("udp: ");
        const ModuleFrames m(transport, 0);
        const ModuleFrames other(transport, 1);
        // A request for block 1, used both in ordinary reads and on its own, where it makes the
        // remembered type unknown again until the answer arrives.
        const TrafficFrame ask1 = m.readRequest(0xA300, 15);
        QTest::newRow(qPrintable(on + "broker read"))
            << QList<TrafficFrame> { ask1, m.readAnswer(0xA300, broker1), m.readRequest(0xA400, 120),
                                     m.readAnswer(0xA400, broker2), m.readAnswer(0xA500, broker3) }
            << brokerShown << QStringList { password };
        // The device name stands in the registers that hold a broker's password, so it shows only
        // because block 1 said type 1 first.
        QTest::newRow(qPrintable(on + "cloud read"))
            << QList<TrafficFrame> { ask1, m.readAnswer(0xA300, cloud1), m.readAnswer(0xA400, cloud2),
                                     m.readAnswer(0xA500, cloud3) }
            << cloudShown << QStringList { deviceSecret };
        QTest::newRow(qPrintable(on + "broker write"))
            << QList<TrafficFrame> { m.write(0xA300, broker1), m.write(0xA400, broker2), m.write(0xA500, broker3) }
            << brokerShown << QStringList { password };
        // The type is learnt from writes as well, and the last block 1 counts: the write replaces
        // the type 0 read before, or the device name would stay hidden.
        QTest::newRow(qPrintable(on + "cloud write, after a broker read"))
            << QList<TrafficFrame> { m.readAnswer(0xA300, broker1), m.write(0xA300, cloud1), m.write(0xA400, cloud2),
                                     m.write(0xA500, cloud3) }
            << cloudShown << QStringList { deviceSecret };
        // With no type both halves are masked, so the harmless device name is hidden along with
        // the device secret. The strings in the other halves still show.
        QTest::newRow(qPrintable(on + "no block 1 seen: both masked"))
            << QList<TrafficFrame> { m.readAnswer(0xA400, cloud2), m.readAnswer(0xA500, cloud3) }
            << QStringList { productKey, serverAddr } << QStringList { deviceName, deviceSecret };
        QTest::newRow(qPrintable(on + "block 1 asked again, its answer not in yet: both masked"))
            << QList<TrafficFrame> { m.readAnswer(0xA300, cloud1), ask1, m.readAnswer(0xA400, cloud2) }
            << QStringList { productKey } << QStringList { deviceName };
        // The type is kept for each module apart, by address on serial and by id on UDP.
        QTest::newRow(qPrintable(on + "another module's type: both masked"))
            << QList<TrafficFrame> { other.readAnswer(0xA300, cloud1), m.readAnswer(0xA400, cloud2) }
            << QStringList { productKey } << QStringList { deviceName };
        QTest::newRow(qPrintable(on + "server type 2: both masked"))
            << QList<TrafficFrame> { m.readAnswer(0xA300, otherType1), m.readAnswer(0xA400, cloud2) }
            << QStringList { productKey } << QStringList { deviceName };
        QTest::newRow(qPrintable(on + "layout version 2: both masked"))
            << QList<TrafficFrame> { m.readAnswer(0xA300, otherVersion1), m.readAnswer(0xA400, cloud2) }
            << QStringList { productKey } << QStringList { deviceName };
        // The type is known here, yet an answer dropped as late does not get the benefit of it and
        // both halves are masked.
        QTest::newRow(qPrintable(on + "late answer: both masked"))
            << QList<TrafficFrame> { m.readAnswer(0xA300, cloud1),
                                     m.readAnswer(0xA400, cloud2, TrafficFrame::Event::LateAnswerDropped) }
            << QStringList { productKey } << QStringList { deviceName };
        // Writing the type register alone, even with the value 1 it already had, leaves the type
        // unknown. Just a whole block 1 sets it.
        QTest::newRow(qPrintable(on + "block 1 written in part: both masked"))
            << QList<TrafficFrame> { m.readAnswer(0xA300, cloud1), m.write(0xA302, { 0x0001 }),
                                     m.write(0xA400, cloud2) }
            << QStringList { productKey } << QStringList { deviceName };
    }
    // Blocks are decoded in order inside a datagram, so the type from the first already applies to
    // the second. This needs several answers in one frame and so has no serial row.
    const ModuleFrames m(T::Udp, 0);
    QTest::newRow("udp: block 1 and block 2 in one datagram")
        << QList<TrafficFrame> { m.readAnswers({ { 0xA300, cloud1 }, { 0xA400, cloud2 } }) }
        << QStringList { productKey, deviceName } << QStringList();
}

void TestTrafficDecoder::knownTypeMasksOnlyItsSecret()
{
    QFETCH(QList<TrafficFrame>, frames);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    // One memory for all frames of a row, fed in recorded order, since each frame may change the
    // type used for the next.
    MqttTypeMemory memory;
    QString bytes;
    for (const TrafficFrame &frame : frames) {
        const QString line = TrafficText::line(frame, memory.decode(frame));
        bytes += line.section(QLatin1Char('\t'), 9) + QLatin1Char('\n');
        for (const QString &secret : { password, deviceSecret }) {
            const QString trace = SecretTraces::foundIn(line, secret);
            QVERIFY2(trace.isEmpty(), qPrintable(QStringLiteral("line holds ") + trace));
        }
    }
    for (const QString &text : shown)
        QVERIFY2(bytes.contains(hexOf(text)), qPrintable(text + QStringLiteral(" is hidden")));
    // Looks through the lines of all frames together, so a text counts as hidden only if no frame
    // of the row shows it.
    for (const QString &text : hidden)
        QVERIFY2(!bytes.contains(hexOf(text)), qPrintable(text + QStringLiteral(" is shown")));
    // Decoded later, each with the type noted for it, the frames read the same.
    MqttTypeMemory noting;
    QString later;
    QList<int> types;
    // All frames are noted before the first is decoded. The number noted for each must therefore
    // be enough by itself, whatever the memory has learnt from later frames.
    for (const TrafficFrame &frame : frames)
        types << noting.note(frame);
    for (int i = 0; i < frames.size(); ++i)
        later += TrafficText::line(frames.at(i), TrafficDecoder::decode(frames.at(i), types.at(i))).section('\t', 9)
            + QLatin1Char('\n');
    QCOMPARE(later, bytes);
}

void TestTrafficDecoder::typeMemoryBounded()
{
    const QVector<quint16> cloud1 = MbConvert::encodeMqttConf1(mqttRecord(1), MbConvert::MQTT_CONF1_REG_CNT);
    const QVector<quint16> cloud2 = MbConvert::encodeMqttConf2(mqttRecord(1), MbConvert::MQTT_STRINGS_REG_CNT);
    const auto answerOf = [&](int module, quint16 start, const QVector<quint16> &regs) {
        // A local copy that hides the file's id; changing it leaves idBytes as it is. The module
        // number goes into the last 4 bytes, high byte first, so each number gives a different id.
        QByteArray id = idBytes;
        id[8] = char(module >> 24);
        id[9] = char(module >> 16);
        id[10] = char(module >> 8);
        id[11] = char(module);
        return udp(TrafficFrame::Direction::Received,
                   UdpReplies::frame(id, replyBlock(readPdu(start, quint16(regs.size())), readAnswerPdu(regs))));
    };
    MqttTypeMemory memory;
    // One module more than the memory holds, so that exactly one has to be dropped.
    const int modules = MqttTypeMemory::maxModules + 1;
    for (int module = 0; module < modules; ++module)
        memory.decode(answerOf(module, 0xA300, cloud1));
    QCOMPARE(memory.size(), MqttTypeMemory::maxModules);
    const QString deviceNameHex = hexOf(deviceName);
    // The module noted first is forgotten, the last is known.
    QVERIFY(!TrafficText::hex(memory.decode(answerOf(0, 0xA400, cloud2))).contains(deviceNameHex));
    // The last module added is still known, so reaching the limit drops a single entry and does
    // not empty the memory.
    QVERIFY(TrafficText::hex(memory.decode(answerOf(modules - 1, 0xA400, cloud2))).contains(deviceNameHex));
    memory.clear();
    QCOMPARE(memory.size(), 0);
    // Asks for the module that was known just before, so the hidden name is the work of clear().
    QVERIFY(!TrafficText::hex(memory.decode(answerOf(modules - 1, 0xA400, cloud2))).contains(deviceNameHex));
}

void TestTrafficDecoder::lineFormat()
{
    TrafficFrame sent = udp(TrafficFrame::Direction::Sent, udpRequest(readPdu(0x0515, 10)));
    // The time is built as local time and expected back with the same clock reading, so the line
    // has to be written in local time for this to hold in any time zone.
    sent.msecsSinceEpoch = QDateTime(QDate(2026, 1, 5), QTime(9, 30, 7, 123)).toMSecsSinceEpoch();
    const QStringList fields = TrafficText::line(sent).split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 10);
    QCOMPARE(fields.mid(0, 4),
             (QStringList { "2026-01-05 09:30:07.123", "send", "udp", "10.9.0.1:52445 -> 255.255.255.255:52685" }));
    // Two bytes make no complete reply, but the column with the two ends depends on the direction
    // alone: for a received frame the sender comes first, so the ends swap places.
    TrafficFrame received = udp(TrafficFrame::Direction::Received, QByteArray::fromHex("4a58"));
    QCOMPARE(TrafficText::line(received).split(QLatin1Char('\t')).at(3),
             QStringLiteral("10.9.0.2:52685 -> 10.9.0.1:52445"));
    // A serial line has no two ends, so the column holds just the port name, whichever way the
    // frame went.
    const TrafficFrame line = serial(TrafficFrame::Direction::Sent, QByteArray::fromHex("01"));
    QCOMPARE(TrafficText::line(line).split(QLatin1Char('\t')).mid(1, 3),
             (QStringList { "send", "serial", "/dev/ttyUSB0" }));
}

void TestTrafficDecoder::detailNamesTheFields_data()
{
    QTest::addColumn<TrafficFrame>("frame");
    QTest::addColumn<int>("mqttType"); // known before the frame
    QTest::addColumn<QStringList>("fields"); // in this order among the detail's fields

    using D = TrafficFrame::Direction;
    using K = TrafficDetail::Field::Kind;
    // The values differ where possible, so that a mix-up of fields would show. Baud 19200 is
    // stored in hundreds: register 0x051A holds 0x00C0, which is 192.
    UART_CONF_V1 uart;
    uart.protocol = 1;
    uart.baud = 19200;
    uart.stopBits = 1;
    uart.parity = 2;
    uart.devAddr = 7;
    const QVector<quint16> uartRegs = MbConvert::encodeUartConf(uart, MbConvert::UART_CONF_REG_CNT);
    const ModuleFrames serialModule(TrafficFrame::Transport::Serial, 0);
    const ModuleFrames udpModule(TrafficFrame::Transport::Udp, 0);

    // The type -1 stands for not known. The answer's own fields come first, with byte count 20 for
    // ten registers, and the request's fields follow after AnsweredRequest; the start address is
    // found among these.
    QTest::newRow("rtu answer of the serial block: its fields, from the request it answers")
        << serialModule.readAnswer(0x0515, uartRegs) << -1
        << QStringList { kind(K::Unit) + "=1",
                         kind(K::Function) + "=0x03",
                         kind(K::ByteCount) + "=20",
                         kind(K::Registers) + "=10",
                         "0x0515=0x0001",
                         "0x051A=0x00C0",
                         kind(K::Fields) + "=uart",
                         "uart.baud=19200",
                         "uart.parity=2",
                         "uart.devAddr=7",
                         kind(K::Crc) + "="
                             + QString::fromLatin1(
                                 rtu(QByteArray::fromHex("01") + readAnswerPdu(uartRegs)).right(2).toHex(' ')),
                         kind(K::AnsweredRequest) + "=",
                         kind(K::Start) + "=0x0515",
                         kind(K::Block) + "=uart",
                         kind(K::Count) + "=10" };
    QTest::newRow("udp search request")
        << udp(D::Sent,
               UdpReplies::frame(QByteArray(12, '\xFF'), QByteArray::fromHex("0601") + readPdu(0xA000, 35),
                                 QByteArray("QV\0", 3)))
        << -1 << QStringList { kind(K::Header) + "=QV",    kind(K::ModuleId) + "=ffffffffffffffffffffffff",
                               kind(K::PduLength) + "=6",  kind(K::Request) + "=",
                               kind(K::Unit) + "=1",       kind(K::Function) + "=0x03",
                               kind(K::Start) + "=0xA000", kind(K::Block) + "=device",
                               kind(K::Count) + "=35" };
    // The first register is 0x7573, the letters "us" of the user name. From 0xA43C on both the raw
    // registers and the decoded password are masked, and so is the check, which is computed over
    // them.
    QTest::newRow("udp write of block 2 of a broker: the password masked, the user name shown")
        << udpModule.write(0xA400, block2()) << 0
        << QStringList { kind(K::Start) + "=0xA400",
                         kind(K::Block) + "=mqtt 2/4",
                         kind(K::Count) + "=120",
                         kind(K::ByteCount) + "=240",
                         "0xA400=0x7573",
                         "0xA43C=masked",
                         kind(K::Fields) + "=mqtt 2/4",
                         "mqtt.userName=\"" + userName + "\"",
                         "mqtt.password=masked",
                         kind(K::Check) + "=masked" };
    // Without a type the first half may be a client id or a device secret, so the field carries
    // both names and no value. The answer length 243 is unit, function and byte count plus 240
    // bytes.
    QTest::newRow("udp answer of block 3, type unknown: both names, the secret's half masked")
        << udpModule.readAnswer(0xA500, block3()) << -1
        << QStringList { kind(K::Header) + "=JX",
                         kind(K::ModuleId) + "=" + id,
                         kind(K::ReplyBlock) + "=1",
                         kind(K::EchoLength) + "=6",
                         kind(K::Echo) + "=",
                         kind(K::Start) + "=0xA500",
                         kind(K::AnswerLength) + "=243",
                         kind(K::Answer) + "=",
                         kind(K::Fields) + "=mqtt 3/4",
                         "mqtt.clientId | mqtt.deviceSecret=masked",
                         "mqtt.serverAddr=\"" + serverAddr + "\"" };
    // The type passed in is -1, so the names in block 2 can come only from the type in the block
    // before it.
    QTest::newRow("udp block 1 and block 2 in one datagram: the type the first says names the second")
        << udpModule.readAnswers(
               { { 0xA300, MbConvert::encodeMqttConf1(mqttRecord(1), MbConvert::MQTT_CONF1_REG_CNT) },
                 { 0xA400, MbConvert::encodeMqttConf2(mqttRecord(1), MbConvert::MQTT_STRINGS_REG_CNT) } })
        << -1
        << QStringList { "mqtt.type=1", kind(K::ReplyBlock) + "=2", "mqtt.productKey=\"" + productKey + "\"",
                         "mqtt.deviceName=\"" + deviceName + "\"" };
    QTest::newRow("rtu save") << serial(D::Sent, rtu(QByteArray::fromHex("01") + writePdu(0x051F, { 0x5A51 }))) << -1
                              << QStringList { kind(K::Function) + "=0x10", kind(K::Block) + "=command",
                                               "0x051F=0x5A51", "command=save" };
    // The function field shows the raw 0x83, unlike the text line, which writes read and exception
    // 2. An exception names no registers, so the start comes from the request.
    QTest::newRow("rtu exception") << serial(D::Received, rtu(QByteArray::fromHex("018302")),
                                             rtu(QByteArray::fromHex("01") + readPdu(0x0515, 10)))
                                   << -1
                                   << QStringList { kind(K::Function) + "=0x83", kind(K::ExceptionCode) + "=2",
                                                    kind(K::AnsweredRequest) + "=", kind(K::Start) + "=0x0515" };
    TrafficFrame timedOut = udp(D::Received, {}, TrafficFrame::Event::TimeOut);
    timedOut.request = udpRequest(readPdu(0xA100, 27));
    QTest::newRow("udp time-out: the request nothing answered")
        << timedOut << -1
        << QStringList { kind(K::TimedOutRequest) + "=", kind(K::Header) + "=QV", kind(K::Start) + "=0xA100",
                         kind(K::Block) + "=eth", kind(K::Count) + "=27" };
    // These registers hold no secret, but with a failed check the contents cannot be told, so they
    // appear as one masked run of bytes after the id.
    QByteArray badCheck = UdpReplies::frame(idBytes, replyBlock(readPdu(0xA200, 1), readAnswerPdu({ 1 })));
    badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 1);
    QTest::newRow("udp reply failing its check: masked bytes, the check bad")
        << udp(D::Received, badCheck) << -1
        << QStringList { kind(K::ModuleId) + "=" + id, kind(K::Bytes) + "=masked", kind(K::Check) + "=masked bad" };
    // Carriage return and line feed are written as \r and \n in characters, which keeps the value
    // on one line.
    QTest::newRow("ascii-to-rtu") << serial(D::Sent, "$01CM_QVASCII_TO_MODBUSRTU\r\n") << -1
                                  << QStringList { kind(K::Unit) + "=1",
                                                   kind(K::Command) + "=$01CM_QVASCII_TO_MODBUSRTU\\r\\n" };
}

void TestTrafficDecoder::detailNamesTheFields()
{
    QFETCH(TrafficFrame, frame);
    QFETCH(int, mqttType);
    QFETCH(QStringList, fields);
    const QVector<TrafficDetail::Field> detail = TrafficDetail::decode(frame, mqttType);
    const QStringList texts = detailTexts(detail);
    // Searching goes on after the last match, so other fields may stand between the expected ones
    // but the order must hold. It also lets one list ask for a kind that occurs twice, such as the
    // function of an echo and of its answer.
    int at = 0;
    for (const QString &wanted : fields) {
        const int found = texts.indexOf(wanted, at);
        QVERIFY2(found >= 0,
                 qPrintable(wanted + QStringLiteral(" not after field ") + QString::number(at) + ":\n"
                            + texts.join(QLatin1Char('\n'))));
        at = found + 1;
    }
    // No field shows a secret, nor the bytes outside the frame.
    for (const QString &secret : { password, deviceSecret }) {
        const QString trace = SecretTraces::foundIn(texts.join(QLatin1Char('\n')), secret);
        QVERIFY2(trace.isEmpty(), qPrintable(QStringLiteral("detail holds ") + trace));
    }
    // Offsets count through the frame's bytes and on into those of its request, so the limit is
    // the sum of both. A negative offset marks a field with no bytes of its own and is not
    // checked.
    const int size = frame.bytes.size() + frame.request.size();
    for (const TrafficDetail::Field &field : detail)
        QVERIFY(field.offset < 0 || field.offset + field.length <= size);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestTrafficDecoder)
#include "tst_trafficdecoder.moc"
