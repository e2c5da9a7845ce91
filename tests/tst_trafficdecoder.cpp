// SPDX-License-Identifier: Apache-2.0
#include "comm/traffic/rtuframe.h"
#include "comm/traffic/trafficframe.h"
#include "prj/modbus/mbconvert.h"
#include "prj/traffic/trafficdecoder.h"
#include "prj/traffic/traffictext.h"
#include "tests/support/secrettraces.h"
#include "tests/support/udpreplies.h"

#include <QtTest>

namespace {

const QString password = QStringLiteral("Pw-broker-7f3a9c");
const QString deviceSecret = QStringLiteral("Sec-cloud-91c2e8d4b6a0");
const QString userName = QStringLiteral("user.visible");
const QString serverAddr = QStringLiteral("broker.visible.example");
const QByteArray idBytes = QByteArray::fromHex("0123456789abcdef01234567");
const QString id = QStringLiteral("0123456789abcdef01234567");

QByteArray words(const QVector<quint16> &regs)
{
    QByteArray bytes;
    for (quint16 r : regs) {
        bytes.append(char(r >> 8));
        bytes.append(char(r & 0xFF));
    }
    return bytes;
}

// Block 2 of a broker record (user name, password) and block 3 of a cloud record (device secret, server).
QVector<quint16> block2()
{
    MQTT_CONF_V1 conf;
    conf.userName = userName;
    conf.password = password;
    return MbConvert::encodeMqttConf2(conf, MbConvert::MQTT_STRINGS_REG_CNT);
}

QVector<quint16> block3()
{
    MQTT_CONF_V1 conf;
    conf.type = 1;
    conf.deviceSecret = deviceSecret;
    conf.serverAddr = serverAddr;
    return MbConvert::encodeMqttConf3(conf, MbConvert::MQTT_STRINGS_REG_CNT);
}

QByteArray rtu(const QByteArray &addressAndPdu)
{
    return RtuFrame::frame(quint8(addressAndPdu.at(0)), addressAndPdu.mid(1));
}

QByteArray readPdu(quint16 start, quint16 count)
{
    return QByteArray::fromHex("03") + words({ start, count });
}

QByteArray writePdu(quint16 start, const QVector<quint16> &values)
{
    return QByteArray::fromHex("10") + words({ start, quint16(values.size()) }) + char(2 * values.size())
        + words(values);
}

QByteArray readAnswerPdu(const QVector<quint16> &values)
{
    return QByteArray::fromHex("03") + char(2 * values.size()) + words(values);
}

TrafficFrame serial(TrafficFrame::Direction direction, const QByteArray &bytes, const QByteArray &request = {},
                    TrafficFrame::Event event = TrafficFrame::Event::Frame)
{
    TrafficFrame frame;
    frame.transport = TrafficFrame::Transport::Serial;
    frame.direction = direction;
    frame.portName = QStringLiteral("/dev/ttyUSB0");
    frame.bytes = bytes;
    frame.request = request;
    frame.event = event;
    return frame;
}

TrafficFrame udp(TrafficFrame::Direction direction, const QByteArray &bytes,
                 TrafficFrame::Event event = TrafficFrame::Event::Frame)
{
    TrafficFrame frame;
    frame.transport = TrafficFrame::Transport::Udp;
    frame.direction = direction;
    frame.localIp = 0x0A090001;
    frame.localPort = 52445;
    frame.peerIp = direction == TrafficFrame::Direction::Sent ? 0xFFFFFFFF : 0x0A090002;
    frame.peerPort = 52685;
    frame.bytes = bytes;
    frame.event = event;
    return frame;
}

// A request frame "QV" 0x00, id, PDU length, unit 1 and pdu, check.
QByteArray udpRequest(const QByteArray &pdu)
{
    const QByteArray unitPdu = QByteArray(1, '\x01') + pdu;
    return UdpReplies::frame(idBytes, char(unitPdu.size()) + unitPdu, QByteArray("QV\0", 3));
}

// One reply block: echo of the request PDU, then the answer PDU, both with unit 1.
QByteArray replyBlock(const QByteArray &echoPdu, const QByteArray &answerPdu)
{
    const QByteArray echo = QByteArray(1, '\x01') + echoPdu;
    const QByteArray answer = QByteArray(1, '\x01') + answerPdu;
    return char(echo.size()) + echo + char(answer.size()) + answer;
}

// The fields of the text line after time, direction, transport and where.
QStringList meaning(const TrafficFrame &frame)
{
    return TrafficText::line(frame).split(QLatin1Char('\t')).mid(4, 5);
}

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
    void secretRegistersAreTheMqttHalves();
    void decodes_data();
    void decodes();
    void lineFormat();
};

void TestTrafficDecoder::secretRegistersAreTheMqttHalves()
{
    const QVector<QPair<int, int>> expected { { 0xA43C, 60 }, { 0xA500, 60 } };
    QCOMPARE(TrafficDecoder::secretRegisters(), expected);
}

void TestTrafficDecoder::decodes_data()
{
    QTest::addColumn<TrafficFrame>("frame");
    QTest::addColumn<QStringList>("fields"); // module, function, start, count, result
    QTest::addColumn<QString>("hex"); // the bytes field; empty: not compared
    QTest::addColumn<QStringList>("shown"); // texts whose bytes must still be shown
    QTest::addColumn<int>("maskedBytes");

    using D = TrafficFrame::Direction;
    using E = TrafficFrame::Event;
    const QByteArray uartRead = rtu(QByteArray::fromHex("01") + readPdu(0x0515, 10));
    const QByteArray block2Read = rtu(QByteArray::fromHex("01") + readPdu(0xA400, 120));
    const QByteArray block2Answer = rtu(QByteArray::fromHex("01") + readAnswerPdu(block2()));
    const QByteArray block3Write = rtu(QByteArray::fromHex("01") + writePdu(0xA500, block3()));

    QTest::newRow("rtu read request") << serial(D::Sent, uartRead) << QStringList { "1", "read", "0x0515", "10", "-" }
                                      << QString::fromLatin1(uartRead.toHex(' ')) << QStringList() << 0;
    const QByteArray uartAnswer = rtu(QByteArray::fromHex("01031400010002"
                                                          "0000000000000000000000000000000000000000")
                                          .left(23));
    QTest::newRow("rtu read answer") << serial(D::Received, uartAnswer, uartRead)
                                     << QStringList { "1", "read", "0x0515", "10", "ok" }
                                     << QString::fromLatin1(uartAnswer.toHex(' ')) << QStringList() << 0;
    QTest::newRow("rtu answer of block 2: password masked, user name shown")
        << serial(D::Received, block2Answer, block2Read) << QStringList { "1", "read", "0xA400", "120", "ok" }
        << QString() << QStringList { userName } << 122;
    QTest::newRow("rtu write of block 3: device secret masked, server shown")
        << serial(D::Sent, block3Write) << QStringList { "1", "write", "0xA500", "120", "-" } << QString()
        << QStringList { serverAddr } << 122;
    QTest::newRow("rtu answer without its request: every register masked")
        << serial(D::Received, block2Answer, {}, E::LateAnswerDropped)
        << QStringList { "1", "read", "-", "120", "late-answer-dropped" } << QString() << QStringList() << 242;
    QTest::newRow("rtu answer of another count: every register masked")
        << serial(D::Received, block2Answer, rtu(QByteArray::fromHex("01") + readPdu(0xA300, 15)), E::LateAnswerDropped)
        << QStringList { "1", "read", "0xA300", "15", "late-answer-dropped" } << QString() << QStringList() << 242;
    QByteArray broken = block2Answer;
    broken[broken.size() - 1] = char(broken.at(broken.size() - 1) ^ 1);
    QTest::newRow("rtu bytes failing their CRC: masked whole")
        << serial(D::Received, broken, {}, E::LateAnswerDropped)
        << QStringList { "-", "-", "-", "-", "late-answer-dropped" } << QString() << QStringList() << broken.size();
    QTest::newRow("rtu exception") << serial(D::Received, rtu(QByteArray::fromHex("018302")), uartRead)
                                   << QStringList { "1", "read", "0x0515", "10", "exception 2" }
                                   << QString::fromLatin1(rtu(QByteArray::fromHex("018302")).toHex(' '))
                                   << QStringList() << 0;
    const QByteArray save = rtu(QByteArray::fromHex("01") + writePdu(0x051F, { 0x5A51 }));
    QTest::newRow("rtu save") << serial(D::Sent, save) << QStringList { "1", "save", "0x051F", "1", "-" } << QString()
                              << QStringList() << 0;
    QTest::newRow("rtu restart answered")
        << serial(D::Received, rtu(QByteArray::fromHex("0110051f0001")),
                  rtu(QByteArray::fromHex("01") + writePdu(0x051F, { 0x5AA2 })))
        << QStringList { "1", "restart", "0x051F", "1", "ok" } << QString() << QStringList() << 0;
    QTest::newRow("rtu time-out") << serial(D::Received, {}, uartRead, E::TimeOut)
                                  << QStringList { "1", "read", "0x0515", "10", "time-out" } << QString("-")
                                  << QStringList() << 0;
    QTest::newRow("ascii-to-rtu, address 1")
        << serial(D::Sent, "$01CM_QVASCII_TO_MODBUSRTU\r\n") << QStringList { "1", "ascii-to-rtu", "-", "-", "-" }
        << hexOf("$01CM_QVASCII_TO_MODBUSRTU\r\n") << QStringList() << 0;
    QTest::newRow("ascii-to-rtu, address 255")
        << serial(D::Sent, "$??CM_QVASCII_TO_MODBUSRTU\r\n") << QStringList { "255", "ascii-to-rtu", "-", "-", "-" }
        << QString() << QStringList() << 0;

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
    const QByteArray block3Echo =
        UdpReplies::frame(idBytes, replyBlock(writePdu(0xA500, block3()), QByteArray::fromHex("10a5000078")));
    QTest::newRow("udp echo of a block 3 write")
        << udp(D::Received, block3Echo) << QStringList { id, "write", "0xA500", "120", "ok" } << QString()
        << QStringList { serverAddr } << 122;
    QTest::newRow("udp two blocks") << udp(
        D::Received,
        UdpReplies::frame(idBytes,
                          replyBlock(readPdu(0xA200, 1), readAnswerPdu({ 1 }))
                              + replyBlock(readPdu(0xA100, 1), QByteArray::fromHex("8302"))))
                                    << QStringList { id, "read,read", "0xA200,0xA100", "1,1", "ok,exception 2" }
                                    << QString() << QStringList() << 0;
    QByteArray badCheck = block2Reply;
    badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 1);
    QTest::newRow("udp reply failing its check: all after the id masked")
        << udp(D::Received, badCheck) << QStringList { id, "-", "-", "-", "invalid" } << QString() << QStringList()
        << badCheck.size() - 15;
    const QByteArray truncated =
        UdpReplies::frame(idBytes, replyBlock(readPdu(0xA400, 120), readAnswerPdu(block2())).left(200));
    QTest::newRow("udp block running past the check: masked from the block on")
        << udp(D::Received, truncated) << QStringList { id, "-", "-", "-", "invalid" } << QString() << QStringList()
        << truncated.size() - 15;
    QTest::newRow("udp datagram of no module: masked whole")
        << udp(D::Received, QByteArray("hello, Pw-broker-7f3a9c")) << QStringList { "-", "-", "-", "-", "invalid" }
        << QString() << QStringList() << 23;
    QTest::newRow("udp time-out") << udp(D::Received, {}, E::TimeOut) << QStringList { "-", "-", "-", "-", "time-out" }
                                  << QString("-") << QStringList() << 0;
    TrafficFrame timedOut = udp(D::Received, {}, E::TimeOut);
    timedOut.request = udpRequest(readPdu(0xA100, 27));
    QTest::newRow("udp time-out of a request")
        << timedOut << QStringList { id, "read", "0xA100", "27", "time-out" } << QString("-") << QStringList() << 0;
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
    QCOMPARE(TrafficDecoder::moduleOf(frame), fields.first() == QLatin1String("-") ? QString() : fields.first());
    const QString bytes = line.section(QLatin1Char('\t'), 9);
    if (!hex.isEmpty())
        QCOMPARE(bytes, hex);
    QCOMPARE(row.masked.count(true), maskedBytes);
    QCOMPARE(bytes.count(QStringLiteral("**")), maskedBytes);
    QCOMPARE(row.bytes.count(TrafficDecoder::maskByte) >= maskedBytes, true);
    for (const QString &secret : { password, deviceSecret }) {
        const QString trace = SecretTraces::foundIn(line, secret);
        QVERIFY2(trace.isEmpty(), qPrintable(QStringLiteral("line holds ") + trace));
    }
    for (const QString &text : shown)
        QVERIFY2(bytes.contains(hexOf(text)), qPrintable(text + QStringLiteral(" is hidden")));
}

void TestTrafficDecoder::lineFormat()
{
    TrafficFrame sent = udp(TrafficFrame::Direction::Sent, udpRequest(readPdu(0x0515, 10)));
    sent.msecsSinceEpoch = QDateTime(QDate(2026, 1, 5), QTime(9, 30, 7, 123)).toMSecsSinceEpoch();
    const QStringList fields = TrafficText::line(sent).split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 10);
    QCOMPARE(fields.mid(0, 4),
             (QStringList { "2026-01-05 09:30:07.123", "send", "udp", "10.9.0.1:52445 -> 255.255.255.255:52685" }));
    TrafficFrame received = udp(TrafficFrame::Direction::Received, QByteArray::fromHex("4a58"));
    QCOMPARE(TrafficText::line(received).split(QLatin1Char('\t')).at(3),
             QStringLiteral("10.9.0.2:52685 -> 10.9.0.1:52445"));
    const TrafficFrame line = serial(TrafficFrame::Direction::Sent, QByteArray::fromHex("01"));
    QCOMPARE(TrafficText::line(line).split(QLatin1Char('\t')).mid(1, 3),
             (QStringList { "send", "serial", "/dev/ttyUSB0" }));
}

QTEST_GUILESS_MAIN(TestTrafficDecoder)
#include "tst_trafficdecoder.moc"
