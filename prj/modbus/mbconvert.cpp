// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/mbconvert.h"

#include <QByteArray>

#include <cstring>

namespace MbConvert {

namespace {

    // versionedBlock puts this in register 0 and checkVersioned expects it there; the identity
    // block carries it in register 10 instead.
    constexpr quint16 LAYOUT_VERSION = 1;
    constexpr quint16 DEV_COMM_DATA_IDENT = 0x4A58; // "JX"
    constexpr int STRING_BYTES = 2 * STRING_REG_CNT;

    // Encoders size their vectors from the caller's count; a register past its end is not written.
    void setReg(QVector<quint16> *regs, int index, quint32 value)
    {
        if (index < regs->size())
            (*regs)[index] = static_cast<quint16>(value);
    }

    // 32-bit values travel high half first.
    void setReg32(QVector<quint16> *regs, int index, quint32 value)
    {
        // 0x12345678 becomes 0x1234 at index and 0x5678 at index + 1.
        setReg(regs, index, value >> 16);
        setReg(regs, index + 1, value & 0xFFFF);
    }

    // Reads index and index + 1 without a length check of its own, so a decoder must have compared
    // the block's size with its full register count first.
    quint32 reg32(const QVector<quint16> &regs, int index)
    {
        return (quint32(regs.at(index)) << 16) | regs.at(index + 1);
    }

    QVector<quint16> versionedBlock(quint16 regCnt)
    {
        // Registers that an encoder does not set go out as 0.
        QVector<quint16> regs(regCnt, 0);
        setReg(&regs, 0, LAYOUT_VERSION);
        return regs;
    }

    // The length is tested before register 0 is read, so an empty answer is a ShortBlock. A block
    // longer than regCnt passes, and its extra registers are ignored.
    Decode checkVersioned(const QVector<quint16> &regs, quint16 regCnt)
    {
        if (regs.size() < regCnt)
            return Decode::ShortBlock;
        return regs.at(0) == LAYOUT_VERSION ? Decode::Ok : Decode::BadVersion;
    }

    // Copies the bit pattern, where a cast would convert the number: 60.0f becomes 0x42700000,
    // which setReg32 splits into 0x4270 and 0x0000.
    quint32 floatBits(float value)
    {
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    float floatFromBits(quint32 bits)
    {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

} // namespace

QVector<quint16> encodeUartConf(const UART_CONF_V1 &conf, quint16 regCnt)
{
    QVector<quint16> regs = versionedBlock(regCnt);
    setReg(&regs, 1, conf.protocol);
    setReg(&regs, 2, conf.devAddr);
    // The register carries the count; a record built for a write says 0 for one stop bit.
    setReg(&regs, 3, conf.stopBits == 0 ? 1 : 2);
    setReg(&regs, 4, conf.parity);
    // The register counts hundreds of bit/s, as 115200 itself would not fit in 16 bits: it travels
    // as 1152. The division drops any remainder below 100.
    setReg(&regs, 5, conf.baud / 100);
    setReg(&regs, 6, conf.asciiAutoSend);
    setReg(&regs, 7, conf.asciiAutoSendMs & 0xFFFF);
    return regs;
}

// On any status but Ok, conf is left as it was; the other versioned decoders keep the same rule.
Decode decodeUartConf(const QVector<quint16> &regs, UART_CONF_V1 *conf)
{
    const Decode status = checkVersioned(regs, UART_CONF_REG_CNT);
    if (status != Decode::Ok)
        return status;
    // The masks here match the widths of the record's bit fields.
    conf->protocol = regs.at(1) & 7;
    conf->devAddr = regs.at(2) & 0xFF;
    // This is the module's count, not the form encodeUartConf takes: a decoded 1 handed straight
    // back would go out as 2, so one stop bit must be turned into 0 before a write.
    conf->stopBits = regs.at(3) & 3;
    conf->parity = regs.at(4) & 3;
    conf->baud = quint32(regs.at(5)) * 100;
    conf->asciiAutoSend = regs.at(6) & 3;
    conf->asciiAutoSendMs = regs.at(7);
    return Decode::Ok;
}

// curIp is read only and is not encoded; if regCnt reaches registers 13 and 14, they stay 0.
QVector<quint16> encodeEthConf(const ETH_CONF_V1 &conf, quint16 regCnt)
{
    QVector<quint16> regs = versionedBlock(regCnt);
    // protoA is bit 0 and protoB bit 1, so both together give 3.
    setReg(&regs, 1, (conf.protoA ? 1 : 0) | (conf.protoB ? 2 : 0));
    setReg(&regs, 2, conf.dhcpEn ? 1 : 0);
    setReg32(&regs, 3, conf.ip);
    setReg32(&regs, 5, conf.mask);
    setReg32(&regs, 7, conf.gateway);
    setReg32(&regs, 9, conf.dns1);
    setReg32(&regs, 11, conf.dns2);
    return regs;
}

Decode decodeEthConf(const QVector<quint16> &regs, ETH_CONF_V1 *conf)
{
    const Decode status = checkVersioned(regs, ETH_CONF_REG_CNT);
    if (status != Decode::Ok)
        return status;
    conf->protoA = regs.at(1) & 1;
    conf->protoB = (regs.at(1) >> 1) & 1;
    conf->dhcpEn = regs.at(2) != 0;
    conf->ip = reg32(regs, 3);
    conf->mask = reg32(regs, 5);
    conf->gateway = reg32(regs, 7);
    conf->dns1 = reg32(regs, 9);
    conf->dns2 = reg32(regs, 11);
    conf->curIp = reg32(regs, 13);
    return Decode::Ok;
}

QVector<quint16> encodeCanConf(const CAN_CONF_V1 &conf, quint16 regCnt)
{
    QVector<quint16> regs = versionedBlock(regCnt);
    // QV-CAN V1 is the only protocol the modules speak.
    setReg(&regs, 1, 1);
    setReg(&regs, 2, conf.devAddr);
    setReg(&regs, 3, conf.baudKbps);
    return regs;
}

Decode decodeCanConf(const QVector<quint16> &regs, CAN_CONF_V1 *conf)
{
    const Decode status = checkVersioned(regs, CAN_CONF_REG_CNT);
    if (status != Decode::Ok)
        return status;
    // Kept as the module reports it, although encodeCanConf writes 1 whatever the record holds.
    conf->protocol = regs.at(1);
    conf->devAddr = regs.at(2);
    conf->baudKbps = regs.at(3);
    return Decode::Ok;
}

// Length, identity mark and layout version are all checked before the first field is stored, so a
// refused block leaves data unchanged.
Decode decodeDevCommData(const QVector<quint16> &regs, DEV_COMM_DATA_A000_V1 *data)
{
    if (regs.size() < DEV_COMM_DATA_REG_CNT)
        return Decode::ShortBlock;
    if (regs.at(1) != DEV_COMM_DATA_IDENT)
        return Decode::BadIdent;
    if (regs.at(10) != LAYOUT_VERSION)
        return Decode::BadVersion;
    // Two characters per register, the high byte first, from registers 2 to 9. All 16 bytes may be
    // text and no terminator is added, so modelText is the way to read them.
    for (int i = 0; i < 8; ++i) {
        data->model[2 * i] = static_cast<char>(regs.at(2 + i) >> 8);
        data->model[2 * i + 1] = static_cast<char>(regs.at(2 + i) & 0xFF);
    }
    data->version = regs.at(10);
    data->value11 = reg32(regs, 11);
    data->value13 = regs.at(13);
    data->value14 = reg32(regs, 14);
    data->commIfMask = reg32(regs, 16);
    data->value18 = reg32(regs, 18);
    data->value20 = regs.at(20);
    data->value21 = regs.at(21);
    data->value24 = reg32(regs, 24);
    for (int i = 0; i < 3; ++i)
        data->mcuUidWords[i] = reg32(regs, 26 + 2 * i);
    // The first octet is the high byte of register 32. The casts widen before the shift, as a
    // 32-bit value cannot be shifted by 32. Registers 0x0011, 0x2233, 0x4455 give 0x001122334455,
    // which AddrText::macToText shows as 00:11:22:33:44:55.
    data->mac = (quint64(regs.at(32)) << 32) | (quint64(regs.at(33)) << 16) | regs.at(34);
    return Decode::Ok;
}

QVector<quint16> encodeMqttConf1(const MQTT_CONF_V1 &conf, quint16 regCnt)
{
    QVector<quint16> regs = versionedBlock(regCnt);
    setReg(&regs, 1, conf.enable ? 1 : 0);
    // One register holds both, the publish mode in the high byte and the server type in the low
    // one: mode 2 with type 1 is 0x0201.
    setReg(&regs, 2, (quint32(conf.pubMode) << 8) | quint32(conf.type));
    setReg32(&regs, 3, floatBits(conf.pubIntervalSec));
    setReg(&regs, 5, conf.serverPort);
    return regs;
}

// This block has no version register; its two string slots start at register 0. What they mean
// depends on the type, which travels in the block of encodeMqttConf1, so the two must come from
// the same record. Any other type leaves both slots zero.
QVector<quint16> encodeMqttConf2(const MQTT_CONF_V1 &conf, quint16 regCnt)
{
    QVector<quint16> regs(regCnt, 0);
    if (conf.type == 0) {
        encodeString(conf.userName, &regs, 0);
        encodeString(conf.password, &regs, STRING_REG_CNT);
    } else if (conf.type == 1) {
        encodeString(conf.productKey, &regs, 0);
        encodeString(conf.deviceName, &regs, STRING_REG_CNT);
    }
    return regs;
}

QVector<quint16> encodeMqttConf3(const MQTT_CONF_V1 &conf, quint16 regCnt)
{
    QVector<quint16> regs(regCnt, 0);
    if (conf.type == 0)
        encodeString(conf.clientId, &regs, 0);
    else if (conf.type == 1)
        encodeString(conf.deviceSecret, &regs, 0);
    // The server address shares this block with the client id or device secret and is written
    // whatever the type is.
    encodeString(conf.serverAddr, &regs, STRING_REG_CNT);
    return regs;
}

QVector<quint16> encodeMqttConf4(const MQTT_CONF_V1 &conf, quint16 regCnt)
{
    QVector<quint16> regs(regCnt, 0);
    encodeString(conf.pubTopic, &regs, 0);
    encodeString(conf.subTopic, &regs, STRING_REG_CNT);
    return regs;
}

Decode decodeMqttConf1(const QVector<quint16> &regs, MQTT_CONF_V1 *conf)
{
    const Decode status = checkVersioned(regs, MQTT_CONF1_REG_CNT);
    if (status != Decode::Ok)
        return status;
    conf->enable = regs.at(1) & 1;
    conf->pubMode = regs.at(2) >> 8;
    // decodeMqttConf2 and decodeMqttConf3 choose their fields by this value, so this block has to
    // be decoded into the same record before theirs.
    conf->type = regs.at(2) & 0xFF;
    conf->pubIntervalSec = floatFromBits(reg32(regs, 3));
    conf->serverPort = regs.at(5);
    return Decode::Ok;
}

// Relies on conf->type being set already. The fields of the other server type keep what they held,
// and an unknown type changes nothing yet still returns Ok.
Decode decodeMqttConf2(const QVector<quint16> &regs, MQTT_CONF_V1 *conf)
{
    if (regs.size() < MQTT_STRINGS_REG_CNT)
        return Decode::ShortBlock;
    if (conf->type == 0) {
        conf->userName = decodeString(regs, 0);
        conf->password = decodeString(regs, STRING_REG_CNT);
    } else if (conf->type == 1) {
        conf->productKey = decodeString(regs, 0);
        conf->deviceName = decodeString(regs, STRING_REG_CNT);
    }
    return Decode::Ok;
}

Decode decodeMqttConf3(const QVector<quint16> &regs, MQTT_CONF_V1 *conf)
{
    if (regs.size() < MQTT_STRINGS_REG_CNT)
        return Decode::ShortBlock;
    // An unknown server type leaves the whole block unread, the server address included.
    if (conf->type != 0 && conf->type != 1)
        return Decode::Ok;
    if (conf->type == 0)
        conf->clientId = decodeString(regs, 0);
    else
        conf->deviceSecret = decodeString(regs, 0);
    conf->serverAddr = decodeString(regs, STRING_REG_CNT);
    return Decode::Ok;
}

Decode decodeMqttConf4(const QVector<quint16> &regs, MQTT_CONF_V1 *conf)
{
    if (regs.size() < MQTT_STRINGS_REG_CNT)
        return Decode::ShortBlock;
    conf->pubTopic = decodeString(regs, 0);
    conf->subTopic = decodeString(regs, STRING_REG_CNT);
    return Decode::Ok;
}

// Fills one slot of STRING_REG_CNT registers, high byte first: "ABC" gives 0x4142, 0x4300 and then
// zeros. Text that fills the slot has no terminating zero, and longer text is cut.
void encodeString(const QString &text, QVector<quint16> *regs, int firstReg)
{
    const QByteArray bytes = text.toLatin1().left(STRING_BYTES);
    // Past the end of the text this yields 0, which pads the slot. The cast to uchar keeps a byte
    // from 0x80 up from being sign-extended into the other half of the register.
    const auto byteAt = [&bytes](int i) -> quint16 { return i < bytes.size() ? static_cast<uchar>(bytes.at(i)) : 0; };
    for (int i = 0; i < STRING_REG_CNT; ++i)
        setReg(regs, firstReg + i, (byteAt(2 * i) << 8) | byteAt(2 * i + 1));
}

QString decodeString(const QVector<quint16> &regs, int firstReg)
{
    QByteArray bytes;
    bytes.reserve(STRING_BYTES);
    // The second condition ends the loop at the end of a short vector, so a slot cut off there
    // gives the text that did arrive.
    for (int i = 0; i < STRING_REG_CNT && firstReg + i < regs.size(); ++i) {
        const quint16 reg = regs.at(firstReg + i);
        bytes.append(static_cast<char>(reg >> 8));
        bytes.append(static_cast<char>(reg & 0xFF));
    }
    // The text ends at the first zero byte; without one, the slot is full and all its bytes count.
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

QString modelText(const DEV_COMM_DATA_A000_V1 &data)
{
    // The length is bounded by the array's size because a 16-character model has no terminator to
    // stop at.
    return QString::fromUtf8(data.model, int(qstrnlen(data.model, sizeof data.model)));
}

} // namespace MbConvert
