// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/mbconvert.h"

#include <QtTest>

#include <cstring>

// Checks the MbConvert conversions between Modbus register blocks and configuration records, in
// both directions, from tables of rows. QtTest calls a slot ending in _data first to fill the
// table, then runs the slot of the same name without that ending once per row, which fetches its
// values by column name. The helpers at the top build register blocks and records, so that a row
// shows just the values that matter. A decode row also names the expected status, and a rejected
// block has to leave the record as a fresh one. The metatype declarations let the records and the
// status travel through the table columns.
Q_DECLARE_METATYPE(UART_CONF_V1)
Q_DECLARE_METATYPE(ETH_CONF_V1)
Q_DECLARE_METATYPE(MQTT_CONF_V1)
Q_DECLARE_METATYPE(MbConvert::Decode)

using Regs = QVector<quint16>;

namespace {

// A block of count registers, the given ones first, the rest 0.
Regs block(int count, std::initializer_list<quint16> first)
{
    Regs regs(first);
    // The registers that resize adds are value-initialised to 0; a list longer than count would be
    // cut.
    regs.resize(count);
    return regs;
}

// A string half of 60 registers from raw bytes, first byte high.
Regs half(const QByteArray &bytes)
{
    Regs regs(MbConvert::STRING_REG_CNT, 0);
    // Two bytes share a register, so 120 bytes fill the 60 registers and the bound keeps the index
    // inside them. "abc" gives 0x6162, 0x6300: an odd length leaves the last low byte 0. The uchar
    // casts stop a byte such as 0xE9 from being sign-extended into the other half.
    for (int i = 0; i < bytes.size() && i < 120; ++i)
        regs[i / 2] |= (i % 2 == 0) ? quint16(uchar(bytes.at(i)) << 8) : uchar(bytes.at(i));
    return regs;
}

// Gives the 120 registers of a string block: the second string starts at register 60 however short
// the first one is.
Regs strings(const QByteArray &first, const QByteArray &second)
{
    return half(first) + half(second);
}

// The parameters are wider than some register fields so that a row can pass an oversized value,
// such as an interval of 0x12345.
UART_CONF_V1 uart(quint32 baud, quint32 devAddr, quint32 stopBits, quint32 parity, quint32 protocol,
                  quint32 asciiAutoSend, quint32 ms)
{
    UART_CONF_V1 conf;
    conf.baud = baud;
    conf.devAddr = devAddr;
    conf.stopBits = stopBits;
    conf.parity = parity;
    conf.protocol = protocol;
    conf.asciiAutoSend = asciiAutoSend;
    conf.asciiAutoSendMs = ms;
    return conf;
}

// 192.168.1.30 with its first octet in the lowest byte.
constexpr quint32 IP_192_168_1_30 = 192u | (168u << 8) | (1u << 16) | (30u << 24);

// Builds a full device data block whose identification and version are the caller's choice, so
// that a row can spoil one of them while the rest stays valid.
Regs devCommDataBlock(quint16 ident, quint16 version)
{
    Regs regs(MbConvert::DEV_COMM_DATA_REG_CNT, 0);
    regs[1] = ident;
    const char model[] = "QV-IO-16DI-8DO-E"; // 16 characters, no room for a zero
    // Packs two characters per register, the first one high: 'Q' and 'V' give 0x5156 in register
    // 2, and the last pair lands in register 9.
    for (int i = 0; i < 8; ++i)
        regs[2 + i] = quint16(uchar(model[2 * i]) << 8 | uchar(model[2 * i + 1]));
    regs[10] = version;
    // A 32-bit value takes two registers, high word first: 0x0000 and 0x0091 read as 0x91.
    regs[16] = 0x0000;
    regs[17] = 0x0091;
    // Registers 26 to 31 hold three 32-bit words, each high half first, so 0x0123 and 0x4567 read
    // as 0x01234567. The differing digits make a swapped pair show up.
    regs[26] = 0x0123;
    regs[27] = 0x4567;
    regs[28] = 0x89AB;
    regs[29] = 0xCDEF;
    regs[30] = 0x0000;
    regs[31] = 0x0001;
    // The MAC address spans three registers, highest first, and fills the low 48 bits of a 64-bit
    // number.
    regs[32] = 0x0012;
    regs[33] = 0x3456;
    regs[34] = 0x789A;
    return regs;
}

// Returns the bit pattern of a float for exact comparison, because QCOMPARE on two floats accepts
// values that are merely close. memcpy reads the bits without breaking the aliasing rules.
quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// QtTest finds the tests through the private slots, so a new test has to be declared here, and its
// table slot must carry the same name plus _data. The tests share no members; each one builds its
// own records.
class TestMbConvert : public QObject
{
    Q_OBJECT

private slots:
    void uartDecode_data();
    void uartDecode();
    void uartEncode_data();
    void uartEncode();
    void ethDecode_data();
    void ethDecode();
    void ethEncode_data();
    void ethEncode();
    void can_data();
    void can();
    void devCommData_data();
    void devCommData();
    void mqttConf1Encode_data();
    void mqttConf1Encode();
    void mqttConf1Decode_data();
    void mqttConf1Decode();
    void mqttStringsEncode_data();
    void mqttStringsEncode();
    void mqttStringsDecode_data();
    void mqttStringsDecode();
    void stringField_data();
    void stringField();
};

void TestMbConvert::uartDecode_data()
{
    QTest::addColumn<Regs>("regs");
    QTest::addColumn<MbConvert::Decode>("status");
    QTest::addColumn<UART_CONF_V1>("expected");

    // Register by register: version 1, protocol 1, address 5, stop bits 1, parity 0, rate 96 in
    // units of 100 bit/s, auto-send 0, interval 1000. The last two registers have no field in the
    // record.
    QTest::newRow("device example 9600 address 5")
        << Regs { 1, 1, 5, 1, 0, 96, 0, 1000, 0, 0 } << MbConvert::Decode::Ok << uart(9600, 5, 1, 0, 1, 0, 1000);
    QTest::newRow("rate register 10 reads 1000 bit/s")
        << Regs { 1, 0, 1, 2, 2, 10, 1, 0, 0, 0 } << MbConvert::Decode::Ok << uart(1000, 1, 2, 2, 0, 1, 0);
    // Garbage above the used bits must not reach the record: 0xFFF9 reads as protocol 1, 0x1234 as
    // address 0x34, 0xFFFE as 2 stop bits, 0xFFFC as auto-send 0. The interval uses its whole
    // register.
    QTest::newRow("high bits masked off") << Regs { 1, 0xFFF9, 0x1234, 0xFFFE, 0xFFF1, 1152, 0xFFFC, 0xFFFF, 7, 7 }
                                          << MbConvert::Decode::Ok << uart(115200, 0x34, 2, 1, 1, 0, 0xFFFF);
    // The same block as the first row except for the version, so nothing else can be the cause of
    // the rejection.
    QTest::newRow("version 2 decodes nothing")
        << Regs { 2, 1, 5, 1, 0, 96, 0, 1000, 0, 0 } << MbConvert::Decode::BadVersion << UART_CONF_V1();
    QTest::newRow("nine registers decode nothing")
        << Regs { 1, 1, 5, 1, 0, 96, 0, 1000, 0 } << MbConvert::Decode::ShortBlock << UART_CONF_V1();
    // The length has to be tested before the version, since an empty block has no register 0 to
    // read.
    QTest::newRow("empty block decodes nothing") << Regs {} << MbConvert::Decode::ShortBlock << UART_CONF_V1();
}

void TestMbConvert::uartDecode()
{
    QFETCH(Regs, regs);
    QFETCH(MbConvert::Decode, status);
    QFETCH(UART_CONF_V1, expected);

    UART_CONF_V1 conf;
    // The status comes first: a failing QCOMPARE leaves the function, so the fields are compared
    // only after the expected status.
    QCOMPARE(MbConvert::decodeUartConf(regs, &conf), status);
    QCOMPARE(conf.baud, expected.baud);
    // The casts bring both sides to one plain number type, independent of how the record stores
    // the field.
    QCOMPARE(quint32(conf.devAddr), quint32(expected.devAddr));
    QCOMPARE(quint32(conf.stopBits), quint32(expected.stopBits));
    QCOMPARE(quint32(conf.parity), quint32(expected.parity));
    QCOMPARE(quint32(conf.protocol), quint32(expected.protocol));
    QCOMPARE(quint32(conf.asciiAutoSend), quint32(expected.asciiAutoSend));
    QCOMPARE(conf.asciiAutoSendMs, expected.asciiAutoSendMs);
}

void TestMbConvert::uartEncode_data()
{
    QTest::addColumn<UART_CONF_V1>("conf");
    QTest::addColumn<Regs>("regs");

    // Reading and writing back does not restore the block: decoding keeps the 1 of register 3 as
    // stopBits 1, while encoding writes 1 for stopBits 0 and 2 for the values 1 and 3 used here.
    UART_CONF_V1 decoded;
    MbConvert::decodeUartConf({ 1, 1, 5, 1, 0, 96, 0, 1000, 0, 0 }, &decoded);
    QTest::newRow("decoded device example writes two stop bits")
        << decoded << Regs { 1, 1, 5, 2, 0, 96, 0, 1000, 0, 0 };
    QTest::newRow("stopBits 0 writes one stop bit")
        << uart(9600, 1, 0, 2, 1, 0, 0) << Regs { 1, 1, 1, 1, 2, 96, 0, 0, 0, 0 };
    QTest::newRow("stopBits 3 writes two stop bits")
        << uart(9600, 1, 3, 1, 1, 0, 0) << Regs { 1, 1, 1, 2, 1, 96, 0, 0, 0, 0 };
    // 115200 does not fit in 16 bits, which the unit of 100 bit/s solves: 115200 / 100 = 1152.
    QTest::newRow("115200 as 1152") << uart(115200, 247, 0, 0, 0, 1, 500)
                                    << Regs { 1, 0, 247, 1, 0, 1152, 1, 500, 0, 0 };
    QTest::newRow("1000 as 10") << uart(1000, 1, 0, 0, 1, 0, 0) << Regs { 1, 1, 1, 1, 0, 10, 0, 0, 0, 0 };
    // 9650 / 100 is 96 in whole numbers, so the block stands for 9600 bit/s.
    QTest::newRow("rate not a whole hundred rounds down")
        << uart(9650, 1, 0, 0, 1, 0, 0) << Regs { 1, 1, 1, 1, 0, 96, 0, 0, 0, 0 };
    // Only the low 16 bits go out: 0x12345 (74565 ms) becomes 0x2345 (9029 ms).
    QTest::newRow("interval cut to 16 bits")
        << uart(9600, 1, 0, 0, 0, 1, 0x12345) << Regs { 1, 0, 1, 1, 0, 96, 1, 0x2345, 0, 0 };
}

void TestMbConvert::uartEncode()
{
    QFETCH(UART_CONF_V1, conf);
    QFETCH(Regs, regs);

    // Comparing whole blocks also pins the version in register 0 and the zeros in registers 8 and
    // 9.
    QCOMPARE(MbConvert::encodeUartConf(conf, MbConvert::UART_CONF_REG_CNT), regs);
}

void TestMbConvert::ethDecode_data()
{
    QTest::addColumn<Regs>("regs");
    QTest::addColumn<MbConvert::Decode>("status");
    QTest::addColumn<bool>("protoA");
    QTest::addColumn<bool>("protoB");
    QTest::addColumn<bool>("dhcpEn");
    QTest::addColumn<quint32>("ip");
    QTest::addColumn<quint32>("curIp");

    QTest::newRow("r1 2 is protoB only, r2 7 is DHCP on")
        << block(27, { 1, 2, 7, 0x1E01, 0xA8C0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A01, 0xA8C0 }) << MbConvert::Decode::Ok
        << false << true << true << IP_192_168_1_30 << (192u | 168u << 8 | 1u << 16 | 10u << 24);
    QTest::newRow("r1 1 is protoA only, DHCP off")
        << block(27, { 1, 1, 0 }) << MbConvert::Decode::Ok << true << false << false << 0u << 0u;
    // The registers after the version are filled in, so that a decoder writing before its version
    // check would be noticed.
    QTest::newRow("version 0 decodes nothing") << block(27, { 0, 3, 1, 0x1E01, 0xA8C0 })
                                               << MbConvert::Decode::BadVersion << false << false << false << 0u << 0u;
    QTest::newRow("26 registers decode nothing")
        << block(26, { 1, 3, 1, 0x1E01, 0xA8C0 }) << MbConvert::Decode::ShortBlock << false << false << false << 0u
        << 0u;
}

void TestMbConvert::ethDecode()
{
    QFETCH(Regs, regs);
    QFETCH(MbConvert::Decode, status);

    ETH_CONF_V1 conf;
    QCOMPARE(MbConvert::decodeEthConf(regs, &conf), status);
    // QTEST looks the column up by the type of its first argument, so the casts to bool must match
    // the bool columns.
    QTEST(bool(conf.protoA), "protoA");
    QTEST(bool(conf.protoB), "protoB");
    QTEST(bool(conf.dhcpEn), "dhcpEn");
    QTEST(conf.ip, "ip");
    QTEST(conf.curIp, "curIp");
}

void TestMbConvert::ethEncode_data()
{
    QTest::addColumn<ETH_CONF_V1>("conf");
    QTest::addColumn<Regs>("regs");

    ETH_CONF_V1 conf;
    conf.protoA = 1;
    conf.protoB = 1;
    conf.ip = IP_192_168_1_30;
    conf.mask = 0x00FFFFFF; // 255.255.255.0
    conf.gateway = 192u | 168u << 8 | 1u << 16 | 1u << 24;
    conf.dns1 = 0x08080808;
    conf.dns2 = 0x04040808; // 8.8.4.4
    // The current address is set to a striking value to prove that it is not encoded: registers 13
    // and 14 stay 0 in the expected block.
    conf.curIp = 0xDEADBEEF;
    QTest::newRow("192.168.1.30 as 0x1E01 0xA8C0, no curIp")
        << conf
        << block(27, { 1, 3, 0, 0x1E01, 0xA8C0, 0x00FF, 0xFFFF, 0x0101, 0xA8C0, 0x0808, 0x0808, 0x0404, 0x0808 });

    ETH_CONF_V1 protoAOnly;
    protoAOnly.protoA = 1;
    protoAOnly.dhcpEn = 1;
    protoAOnly.curIp = 0xFFFFFFFF;
    QTest::newRow("protoA only writes r1 1, DHCP r2 1") << protoAOnly << block(27, { 1, 1, 1 });

    // A decoded record keeps DHCP as on or off, not the raw 7, so encoding writes 1. The current
    // address 0x12345678 was read but is not sent back.
    ETH_CONF_V1 decodedDhcp;
    MbConvert::decodeEthConf(block(27, { 1, 2, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1234, 0x5678 }), &decodedDhcp);
    QTest::newRow("r2 7 written back as 1, r13 r14 zero") << decodedDhcp << block(27, { 1, 2, 1 });
}

void TestMbConvert::ethEncode()
{
    QFETCH(ETH_CONF_V1, conf);
    QFETCH(Regs, regs);

    QCOMPARE(MbConvert::encodeEthConf(conf, MbConvert::ETH_CONF_REG_CNT), regs);
}

void TestMbConvert::can_data()
{
    QTest::addColumn<quint16>("protocol");
    QTest::addColumn<quint16>("devAddr");
    QTest::addColumn<quint16>("baudKbps");
    QTest::addColumn<Regs>("regs");

    // The encoder writes 1 to register 1 whatever the record's protocol says; 0 and 7 try this
    // from both sides.
    QTest::newRow("protocol 0 still written 1") << quint16(0) << quint16(3) << quint16(500) << Regs { 1, 1, 3, 500 };
    QTest::newRow("protocol 7 still written 1")
        << quint16(7) << quint16(127) << quint16(1000) << Regs { 1, 1, 127, 1000 };
}

void TestMbConvert::can()
{
    QFETCH(quint16, protocol);
    QFETCH(quint16, devAddr);
    QFETCH(quint16, baudKbps);
    QFETCH(Regs, regs);

    CAN_CONF_V1 conf;
    conf.protocol = protocol;
    conf.devAddr = devAddr;
    conf.baudKbps = baudKbps;
    QCOMPARE(MbConvert::encodeCanConf(conf, MbConvert::CAN_CONF_REG_CNT), regs);

    CAN_CONF_V1 back;
    QCOMPARE(MbConvert::decodeCanConf(regs, &back), MbConvert::Decode::Ok);
    // Compared with 1, not with the row's protocol, because the encoder has replaced that value.
    QCOMPARE(back.protocol, quint16(1));
    QCOMPARE(back.devAddr, devAddr);
    QCOMPARE(back.baudKbps, baudKbps);

    // A copy that differs in the version alone; regs stays valid for the short block check below,
    // which drops one of the four registers.
    Regs version2 = regs;
    version2[0] = 2;
    QCOMPARE(MbConvert::decodeCanConf(version2, &back), MbConvert::Decode::BadVersion);
    QCOMPARE(MbConvert::decodeCanConf(regs.mid(0, 3), &back), MbConvert::Decode::ShortBlock);
}

void TestMbConvert::devCommData_data()
{
    QTest::addColumn<Regs>("regs");
    QTest::addColumn<MbConvert::Decode>("status");

    // 0x4A58 is "JX" in ASCII with the first letter in the high byte; the next row swaps the two
    // bytes.
    QTest::newRow("JX version 1") << devCommDataBlock(0x4A58, 1) << MbConvert::Decode::Ok;
    QTest::newRow("XJ is not the identification") << devCommDataBlock(0x584A, 1) << MbConvert::Decode::BadIdent;
    // Both values are wrong here, so the status tells which check runs first. Swapping the checks
    // would report BadVersion.
    QTest::newRow("identification before version") << devCommDataBlock(0x0000, 2) << MbConvert::Decode::BadIdent;
    QTest::newRow("version 2") << devCommDataBlock(0x4A58, 2) << MbConvert::Decode::BadVersion;
    QTest::newRow("34 registers") << devCommDataBlock(0x4A58, 1).mid(0, 34) << MbConvert::Decode::ShortBlock;
    // The identification is right, but the version in register 10 is not there, so the length has
    // to decide.
    QTest::newRow("two registers") << Regs { 0, 0x4A58 } << MbConvert::Decode::ShortBlock;
}

void TestMbConvert::devCommData()
{
    QFETCH(Regs, regs);
    QFETCH(MbConvert::Decode, status);

    DEV_COMM_DATA_A000_V1 data;
    QCOMPARE(MbConvert::decodeDevCommData(regs, &data), status);
    // Apart from the two-register row, the rejected blocks carry a non-zero version and MAC
    // address, so zeros here show that nothing was copied before the checks ended.
    if (status != MbConvert::Decode::Ok) {
        QCOMPARE(data.version, quint16(0));
        QCOMPARE(data.mac, quint64(0));
        return;
    }
    // The model fills its 16 characters without a closing zero, so the length must be given;
    // reading it as a C string would run past the field.
    QCOMPARE(QByteArray(data.model, 16), QByteArray("QV-IO-16DI-8DO-E"));
    QCOMPARE(data.version, quint16(1));
    QCOMPARE(data.commIfMask, 0x91u);
    QCOMPARE(data.mcuUidWords[0], 0x01234567u);
    QCOMPARE(data.mcuUidWords[1], 0x89ABCDEFu);
    QCOMPARE(data.mcuUidWords[2], 0x00000001u);
    QCOMPARE(data.mac, Q_UINT64_C(0x00123456789A)); // 00-12-34-56-78-9A
}

void TestMbConvert::mqttConf1Encode_data()
{
    QTest::addColumn<MQTT_CONF_V1>("conf");
    QTest::addColumn<Regs>("regs");

    // The default interval of 60 s is the float 0x42700000, sent high word first as 0x4270, 0.
    QTest::newRow("default record") << MQTT_CONF_V1() << block(15, { 1, 0, 0, 0x4270, 0, 1883 });

    // Register 2 joins two fields, pubMode in the high byte and type in the low one: 1 << 8 | 1 =
    // 0x0101.
    MQTT_CONF_V1 cloud;
    cloud.enable = true;
    cloud.pubMode = 1;
    cloud.type = 1;
    cloud.pubIntervalSec = 0.1f;
    cloud.serverPort = 8883;
    QTest::newRow("pubMode 1 type 1 as 0x0101, 0.1 s as 0x3DCC 0xCCCD")
        << cloud << block(15, { 1, 1, 0x0101, 0x3DCC, 0xCCCD, 8883 });

    // 0x1FF << 8 | 2 is 0x1FF02, and the register keeps 0xFF02; the overflow of pubMode is lost
    // and does not disturb type.
    MQTT_CONF_V1 wide;
    wide.pubMode = 0x1FF;
    wide.type = 2;
    QTest::newRow("r2 cut to 16 bits") << wide << block(15, { 1, 0, 0xFF02, 0x4270, 0, 1883 });
}

void TestMbConvert::mqttConf1Encode()
{
    QFETCH(MQTT_CONF_V1, conf);
    QFETCH(Regs, regs);

    QCOMPARE(MbConvert::encodeMqttConf1(conf, MbConvert::MQTT_CONF1_REG_CNT), regs);
}

void TestMbConvert::mqttConf1Decode_data()
{
    QTest::addColumn<Regs>("regs");
    QTest::addColumn<MbConvert::Decode>("status");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("pubMode");
    QTest::addColumn<int>("type");
    // The interval travels as its bit pattern, so that a wrong last bit fails the row.
    QTest::addColumn<quint32>("intervalBits");
    QTest::addColumn<quint16>("serverPort");

    QTest::newRow("r2 0x0200 is pubMode 2 type 0, 0x3DCC 0xCCCD is 0.1 exactly")
        << block(15, { 1, 3, 0x0200, 0x3DCC, 0xCCCD, 1884 }) << MbConvert::Decode::Ok << true << 2 << 0 << bitsOf(0.1f)
        << quint16(1884);
    QTest::newRow("r2 0x0101 is pubMode 1 type 1")
        << block(15, { 1, 0, 0x0101, 0x4270, 0, 1883 }) << MbConvert::Decode::Ok << false << 1 << 1 << bitsOf(60.0f)
        << quint16(1883);
    // The registers differ from the defaults in each compared field, so a partial decode would
    // show.
    QTest::newRow("version 2 keeps the defaults")
        << block(15, { 2, 1, 0x0101, 0x3DCC, 0xCCCD, 1 }) << MbConvert::Decode::BadVersion << false << 0 << 0
        << bitsOf(60.0f) << quint16(1883);
    QTest::newRow("14 registers keep the defaults")
        << block(14, { 1, 1, 0x0101, 0x3DCC, 0xCCCD, 1 }) << MbConvert::Decode::ShortBlock << false << 0 << 0
        << bitsOf(60.0f) << quint16(1883);
}

void TestMbConvert::mqttConf1Decode()
{
    QFETCH(Regs, regs);
    QFETCH(MbConvert::Decode, status);

    MQTT_CONF_V1 conf;
    QCOMPARE(MbConvert::decodeMqttConf1(regs, &conf), status);
    QTEST(conf.enable, "enable");
    QTEST(conf.pubMode, "pubMode");
    QTEST(conf.type, "type");
    QTEST(bitsOf(conf.pubIntervalSec), "intervalBits");
    QTEST(conf.serverPort, "serverPort");
}

void TestMbConvert::mqttStringsEncode_data()
{
    QTest::addColumn<MQTT_CONF_V1>("conf");
    QTest::addColumn<Regs>("block2");
    QTest::addColumn<Regs>("block3");
    QTest::addColumn<Regs>("block4");

    // Each string field is filled, whatever the type, so that a credential written for the wrong
    // type appears in a block where it is not expected.
    MQTT_CONF_V1 all;
    all.userName = "user";
    all.password = "pass";
    all.clientId = "client";
    all.productKey = "a1Key";
    all.deviceName = "dev01";
    all.deviceSecret = "s3cret";
    all.serverAddr = "broker.local";
    all.pubTopic = "up";
    all.subTopic = "down";

    QTest::newRow("type 0 writes no cloud credentials")
        << all << strings("user", "pass") << strings("client", "broker.local") << strings("up", "down");
    // Type 1 puts the product key, device name and device secret in the places that type 0 uses
    // for user name, password and client id. Server address and topics keep their places.
    MQTT_CONF_V1 cloud = all;
    cloud.type = 1;
    QTest::newRow("type 1 writes no broker credentials")
        << cloud << strings("a1Key", "dev01") << strings("s3cret", "broker.local") << strings("up", "down");
    MQTT_CONF_V1 unknown = all;
    unknown.type = 2;
    QTest::newRow("type 2 writes only address and topics")
        << unknown << Regs(120, 0) << strings("", "broker.local") << strings("up", "down");
    // "QV" is 0x5156 in one register, at the start of each half. The other default strings are
    // empty and give blocks of zeros.
    Regs qvTopics(120, 0);
    qvTopics[0] = 0x5156;
    qvTopics[60] = 0x5156;
    QTest::newRow("default record has QV in both topics") << MQTT_CONF_V1() << Regs(120, 0) << Regs(120, 0) << qvTopics;
}

void TestMbConvert::mqttStringsEncode()
{
    QFETCH(MQTT_CONF_V1, conf);
    QFETCH(Regs, block2);
    QFETCH(Regs, block3);
    QFETCH(Regs, block4);

    QCOMPARE(MbConvert::encodeMqttConf2(conf, MbConvert::MQTT_STRINGS_REG_CNT), block2);
    QCOMPARE(MbConvert::encodeMqttConf3(conf, MbConvert::MQTT_STRINGS_REG_CNT), block3);
    QCOMPARE(MbConvert::encodeMqttConf4(conf, MbConvert::MQTT_STRINGS_REG_CNT), block4);
}

void TestMbConvert::mqttStringsDecode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("fields"); // user, password, client, key, name, secret, server

    QTest::newRow("type 0 reads broker credentials") << 0 << QStringList { "AAA", "BBB", "CCC", "", "", "", "server" };
    QTest::newRow("type 1 reads empty user fields") << 1 << QStringList { "", "", "", "AAA", "BBB", "CCC", "server" };
    QTest::newRow("type 2 reads neither block, not even the server") << 2 << QStringList { "", "", "", "", "", "", "" };
}

void TestMbConvert::mqttStringsDecode()
{
    QFETCH(int, type);
    QFETCH(QStringList, fields);

    MQTT_CONF_V1 conf;
    // The string blocks do not say which credentials they carry; the decoders choose the fields by
    // the type already in the record. Block 1, which brings the type, therefore has to be decoded
    // before blocks 2 and 3.
    conf.type = type;
    QCOMPARE(MbConvert::decodeMqttConf2(strings("AAA", "BBB"), &conf), MbConvert::Decode::Ok);
    QCOMPARE(MbConvert::decodeMqttConf3(strings("CCC", "server"), &conf), MbConvert::Decode::Ok);
    QCOMPARE(MbConvert::decodeMqttConf4(strings("up", "down"), &conf), MbConvert::Decode::Ok);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QStringList { conf.userName, conf.password, conf.clientId, conf.productKey, conf.deviceName,
                            conf.deviceSecret, conf.serverAddr }),
             fields);
    // The topics are read for each of the three types, unlike the credentials and the server
    // address.
    QCOMPARE(conf.pubTopic, QString("up"));
    QCOMPARE(conf.subTopic, QString("down"));

    MQTT_CONF_V1 untouched;
    untouched.type = type;
    // One register below the 120 needed. The decoders must reject it as a whole, even though the
    // first string is complete in it.
    const Regs shortBlock = strings("XXX", "YYY").mid(0, 119);
    QCOMPARE(MbConvert::decodeMqttConf2(shortBlock, &untouched), MbConvert::Decode::ShortBlock);
    QCOMPARE(MbConvert::decodeMqttConf3(shortBlock, &untouched), MbConvert::Decode::ShortBlock);
    QCOMPARE(MbConvert::decodeMqttConf4(shortBlock, &untouched), MbConvert::Decode::ShortBlock);
    QCOMPARE(untouched.userName, QString());
    QCOMPARE(untouched.productKey, QString());
    // The topic keeps its default "QV", which an early write would have replaced by "XXX".
    QCOMPARE(untouched.pubTopic, QString("QV"));
}

// The text read back has its own column because the trip is not lossless: long text is cut and
// some characters change.
void TestMbConvert::stringField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Regs>("regs");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("abc") << "abc" << block(60, { 0x6162, 0x6300 }) << "abc";
    QTest::newRow("empty") << "" << Regs(60, 0) << "";
    // 65 times two characters is 130, while 60 registers hold 120 bytes, so the last ten are
    // dropped.
    const QString topic130 = QString("t/").repeated(65);
    QTest::newRow("130-character topic cut to 120")
        << topic130 << half(topic130.left(120).toLatin1()) << topic130.left(120);
    // The accented letter goes out as one Latin-1 byte. A lone 0xE9 is not valid UTF-8, and
    // reading gives the replacement character U+FFFD (bytes EF BF BD) in its place.
    QTest::newRow("e acute written as 0xE9, read back not as itself")
        << QString::fromUtf8("x\xC3\xA9y") << block(60, { 0x78E9, 0x7900 }) << QString::fromUtf8("x\xEF\xBF\xBDy");
    QTest::newRow("outside Latin-1 becomes ?") << QString::fromUtf8("\xE2\x82\xAC") << block(60, { 0x3F00 }) << "?";
}

void TestMbConvert::stringField()
{
    QFETCH(QString, text);
    QFETCH(Regs, regs);
    QFETCH(QString, readBack);

    // Filled with 0xFFFF rather than 0, so that the test sees both a write outside the half that
    // starts at register 60 and padding the encoder failed to clear.
    Regs written(120, 0xFFFF);
    MbConvert::encodeString(text, &written, 60);
    QCOMPARE(written.mid(0, 60), Regs(60, 0xFFFF));
    QCOMPARE(written.mid(60), regs);
    QCOMPARE(MbConvert::decodeString(written, 60), readBack);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMbConvert)
#include "tst_mbconvert.moc"
