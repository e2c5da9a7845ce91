// SPDX-License-Identifier: Apache-2.0
#include "prj/traffic/trafficdetail.h"

#include "comm/lib/modbus/modbusword.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "comm/traffic/rtuframe.h"
#include "prj/device/deviceblocks.h"
#include "prj/modbus/mbconvert.h"
#include "prj/profile/profilecodec.h"
#include "prj/traffic/traffictext.h"

#include <QJsonObject>

namespace {

using Field = TrafficDetail::Field;
using Kind = TrafficDetail::Field::Kind;
using Block = TrafficRow::Block;

// An exception answer repeats the function code of its request with this bit set, so 0x83 is the
// exception to 0x03.
constexpr quint8 exceptionFlag = 0x80;
constexpr int crcSize = 2;
// QByteArrayLiteral takes the size of the literal, so the written \0 counts: startsWith on these
// headers compares three bytes, not two.
const QByteArray requestHeader = QByteArrayLiteral("QV\0");
const QByteArray replyHeader = QByteArrayLiteral("JX\0");

// Two digits at least, upper case behind a lower-case prefix: 3 gives "0x03" and 143 gives "0x8F".
// toUpper binds to the digits alone, before the prefix is joined on.
QString hexByte(int value)
{
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

// The register block of the map that holds register `address`: its profile key ("mqtt 2/4" for one of
// several), the command register as "command"; empty for none.
QString blockName(int address, int *blockStart = nullptr, int *blockCount = nullptr)
{
    // The command register is looked up by itself, ahead of the profile blocks, and only by its
    // exact start address.
    const MB_REG_BLOCK &command = VirMbFunction::DEV_CMD_REG;
    if (address == command.startAddr) {
        if (blockStart)
            *blockStart = command.startAddr;
        if (blockCount)
            *blockCount = command.regCnt;
        return QStringLiteral("command");
    }
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        for (int i = 0; i < block.registers.size(); ++i) {
            const MB_REG_BLOCK &regs = block.registers.at(i);
            // The range is half open: a block of 4 registers from 100 holds 100 to 103, and 104
            // goes on to the next one.
            if (address < regs.startAddr || address >= regs.startAddr + regs.regCnt)
                continue;
            if (blockStart)
                *blockStart = regs.startAddr;
            if (blockCount)
                *blockCount = regs.regCnt;
            QString name = QString::fromLatin1(block.profileKey);
            if (block.registers.size() > 1)
                name += QStringLiteral(" %1/%2").arg(i + 1).arg(block.registers.size());
            return name;
        }
    }
    // The two out parameters are left as they were when no block holds the address, so a caller
    // has to initialise them.
    return {};
}

// The registers of a whole record block starting at first decoded into *profile; the block's profile key,
// null for no such block or registers that do not decode.
const char *decodeRecord(int first, const QVector<quint16> &regs, Profile *profile)
{
    using MbConvert::Decode;
    if (first == VirMbFunction::DEV_COMM_DATA_REG.startAddr) {
        // words points into profile->device, so the uid may be put together only after
        // decodeDevCommData has filled the structure. With the two lines swapped it would come
        // from the values the structure had before.
        const quint32 *words = profile->device.mcuUidWords;
        profile->hasDevice = MbConvert::decodeDevCommData(regs, &profile->device) == Decode::Ok;
        profile->uid = VirModbusPort::mcuUidFromWords(words[0], words[1], words[2]);
        return profile->hasDevice ? "device" : nullptr;
    }
    if (first == VirMbFunction::UART_CONF_REG.startAddr)
        return (profile->hasUart = MbConvert::decodeUartConf(regs, &profile->uart) == Decode::Ok) ? "uart" : nullptr;
    if (first == VirMbFunction::CAN_CONF_REG.startAddr)
        return (profile->hasCan = MbConvert::decodeCanConf(regs, &profile->can) == Decode::Ok) ? "can" : nullptr;
    if (first == VirMbFunction::ETH_CONF_REG.startAddr) {
        // The address in use is written only for a profile of a module.
        profile->hasDevice = true;
        return (profile->hasEth = MbConvert::decodeEthConf(regs, &profile->eth) == Decode::Ok) ? "eth" : nullptr;
    }
    return nullptr;
}

// Walks the masked bytes of one decoded frame into fields, every read bounds-checked against the frame.
class Walker
{
public:
    // Keeps references to the row and its bytes, so the row must outlive the walker. mqttType is
    // only the starting value: a block 1 met on the way replaces it for the blocks that follow.
    Walker(const TrafficRow &decoded, int mqttType, QVector<Field> *fields)
        : row(decoded)
        , b(decoded.bytes)
        , type(mqttType)
        , out(fields)
    {
    }

    // True when the bytes from offset up to offset + length lie in the frame. A length of 0 right
    // at the end passes; an offset of -1, used for fields without bytes, does not.
    bool has(int offset, int length) const
    {
        return offset >= 0 && length >= 0 && offset + length <= b.size();
    }

    // Neither this nor wordAt checks its position: the caller must have compared the PDU length or
    // asked has() first.
    quint8 byteAt(int at) const
    {
        return quint8(b.at(at));
    }

    quint16 wordAt(int at) const
    {
        return ModbusWord::at(b, at);
    }

    // One masked byte is enough to count the whole range as masked, so a field that only partly
    // overlaps a secret loses its value too.
    bool maskedIn(int offset, int length) const
    {
        for (int i = qMax(0, offset); i < offset + length && i < row.masked.size(); ++i) {
            if (row.masked.testBit(i))
                return true;
        }
        return false;
    }

    // A field over bytes of the frame; its value is left out where any of them is masked.
    void add(Kind kind, int depth, int offset, int length, const QString &value, const QString &name = {})
    {
        Field field;
        field.kind = kind;
        field.depth = depth;
        field.name = name;
        field.offset = offset;
        field.length = length;
        // An offset of -1 means the field stands for no bytes, and such a field is never marked
        // masked. Anything that may show a secret must therefore pass its real offset. The name
        // stays even when the value is dropped, so the reader still sees which field it was.
        field.masked = offset >= 0 && maskedIn(offset, length);
        if (!field.masked)
            field.value = value;
        out->append(field);
    }

    // Applies to the field added just before, so it must follow an add directly; on an empty list
    // last() has nothing to refer to.
    void markLast(bool good)
    {
        out->last().good = good;
    }

    void section(Kind kind, int depth, const QString &value = {})
    {
        add(kind, depth, -1, 0, value);
    }

    // A length of 1 reads one byte, any other length reads a 16-bit word, so only 1 and 2 make
    // sense here. Outside the frame nothing is added.
    void number(Kind kind, int depth, int offset, int length)
    {
        if (has(offset, length))
            add(kind, depth, offset, length, QString::number(length == 1 ? byteAt(offset) : wordAt(offset)));
    }

    // Takes an end position, not a length. An empty or reversed range adds nothing, so callers may
    // pass what is left of a PDU without testing whether anything is.
    void bytes(int depth, int from, int to)
    {
        if (from < to && has(from, to - from))
            add(Kind::Bytes, depth, from, to - from, TrafficText::hex(row, from, to - from));
    }

    void start(int depth, int offset)
    {
        const int address = wordAt(offset);
        add(Kind::Start, depth, offset, 2, TrafficText::address(address));
        const QString block = blockName(address);
        if (!block.isEmpty())
            add(Kind::Block, depth, -1, 0, block);
    }

    // The four bytes after the function code at fc: the start, then a count, a register's value (0x06) or
    // a coil's (0x05).
    void startAndWord(int fc, int end, int depth)
    {
        // Reads up to fc + 4, so the callers come here only with a PDU of exactly 5 bytes. A 0x06
        // value goes through registers() as a run of one, which also gives it the fields of its
        // block if that block is a single register.
        const quint8 code = byteAt(fc);
        start(depth, fc + 1);
        if (code == 0x06)
            registers(fc + 3, 1, wordAt(fc + 1), depth);
        else if (code == 0x05)
            bytes(depth, fc + 3, end);
        else
            number(Kind::Count, depth, fc + 3, 2);
    }

    // The request PDU from its function code at fc to end (exclusive).
    void requestPdu(int fc, int end, int depth)
    {
        if (fc >= end || !has(fc, end - fc))
            return;
        const quint8 code = byteAt(fc);
        const int length = end - fc;
        add(Kind::Function, depth, fc, 1, hexByte(code));
        // Five bytes are the function code, the start and one more word. The same codes at another
        // length fall through to the plain bytes at the end.
        if (code >= 0x01 && code <= 0x06 && length == 5) {
            startAndWord(fc, end, depth);
            return;
        }
        if ((code == 0x0F || code == 0x10) && length >= 6) {
            start(depth, fc + 1);
            number(Kind::Count, depth, fc + 3, 2);
            number(Kind::ByteCount, depth, fc + 5, 1);
            const int count = wordAt(fc + 3);
            // The count, the byte count and the PDU length must all agree before values are placed
            // on registers: for 2 registers that is a byte count of 4 and a length of 10.
            // Otherwise, and for the coils of 0x0F, the values are shown as plain bytes.
            if (code == 0x10 && length == 6 + 2 * count && byteAt(fc + 5) == 2 * count) {
                registers(fc + 6, count, wordAt(fc + 1), depth);
                return;
            }
            bytes(depth, fc + 6, end);
            return;
        }
        bytes(depth, fc + 1, end);
    }

    // The answer PDU at fc to the request asked (start and count as far as known).
    void answerPdu(int fc, int end, const Block &asked, int depth)
    {
        if (fc >= end || !has(fc, end - fc))
            return;
        const quint8 code = byteAt(fc);
        const int length = end - fc;
        add(Kind::Function, depth, fc, 1, hexByte(code));
        if (code & exceptionFlag) {
            if (length == 2)
                number(Kind::ExceptionCode, depth, fc + 1, 1);
            else
                bytes(depth, fc + 1, end);
            return;
        }
        // The order of the tests matters: the byte count at fc + 1 may be read only once the
        // length is known to be at least 2. Answers with coil bits (0x01, 0x02) are not split up
        // and end as plain bytes.
        if ((code == 0x03 || code == 0x04) && length >= 2 && length == 2 + byteAt(fc + 1)) {
            number(Kind::ByteCount, depth, fc + 1, 1);
            const int byteCount = byteAt(fc + 1);
            // The answer itself carries no address. It gets the one asked for only if the sizes
            // fit, such as 4 bytes for 2 registers; otherwise -1 makes registers() number the
            // values from #0.
            const bool placed = asked.start >= 0 && byteCount == 2 * asked.count;
            registers(fc + 2, byteCount / 2, placed ? asked.start : -1, depth);
            return;
        }
        if ((code == 0x05 || code == 0x06 || code == 0x0F || code == 0x10) && length == 5) {
            startAndWord(fc, end, depth);
            return;
        }
        bytes(depth, fc + 1, end);
    }

    // count registers from offset, the first at register address first (-1: not known), and the fields of
    // the block they make up when they are one whole block of the map.
    void registers(int offset, int count, int first, int depth)
    {
        if (count <= 0 || !has(offset, 2 * count))
            return;
        section(Kind::Registers, depth, QString::number(count));
        for (int i = 0; i < count; ++i) {
            const QString name = first >= 0 ? TrafficText::address(first + i) : QStringLiteral("#%1").arg(i);
            add(Kind::Register, depth + 1, offset + 2 * i, 2, TrafficText::address(wordAt(offset + 2 * i)), name);
        }
        int blockStart = -1;
        int blockCount = 0;
        const QString block = first >= 0 ? blockName(first, &blockStart, &blockCount) : QString();
        // Only a run that starts and ends with its block is decoded further. A read of part of a
        // block, or one reaching beyond it, keeps just its list of registers.
        if (block.isEmpty() || blockStart != first || blockCount != count)
            return;
        QVector<quint16> regs;
        regs.reserve(count);
        for (int i = 0; i < count; ++i)
            regs.append(wordAt(offset + 2 * i));
        blockFields(block, first, regs, offset, depth);
    }

private:
    // Without an offset the value is not tied to bytes, so add() cannot hide it.
    void field(int depth, const QString &path, const QJsonValue &value, int offset = -1, int length = 0)
    {
        add(Kind::BlockField, depth, offset, length, ProfileCodec::shownValue(value), path);
    }

    // The fields of a record block (those named, or all), as a profile file writes them.
    void recordFields(int depth, const Profile &profile, const char *key, const QStringList &names = {})
    {
        const QJsonObject record = ProfileCodec::toJsonObject(profile, false).value(QLatin1String(key)).toObject();
        const QStringList all = ProfileCodec::fieldNames(QLatin1String(key));
        // Walking the list of names rather than the record keeps the order of that list, as a
        // QJsonObject sorts its keys. A name the record lacks is skipped.
        for (const QString &name : names.isEmpty() ? all : names) {
            if (record.contains(name))
                field(depth, QLatin1String(key) + QLatin1Char('.') + name, record.value(name));
        }
    }

    // A string half of an MQTT block: which field it is depends on the server type; with the type unknown
    // both names are given.
    void stringHalf(int depth, const QVector<quint16> &regs, int offset, int half, const char *ofBroker,
                    const char *ofCloud)
    {
        // half is 0 or 1 and first counts registers within the block, while the field needs bytes,
        // hence the factor 2 below. A null ofCloud means that the half holds the same field for
        // both server types.
        const int first = half * MbConvert::STRING_REG_CNT;
        QString name;
        if (type == 0 || ofCloud == nullptr)
            name = QStringLiteral("mqtt.") + QLatin1String(ofBroker);
        else if (type == 1)
            name = QStringLiteral("mqtt.") + QLatin1String(ofCloud);
        else
            name = QStringLiteral("mqtt.%1 | mqtt.%2").arg(QLatin1String(ofBroker), QLatin1String(ofCloud));
        // Passing the real byte range is what keeps secrets out: with type 0 the decoder masks the
        // second half of MQTT block 2, so mqtt.password appears by name with no value.
        const int byteOffset = offset + 2 * first;
        const int length = 2 * MbConvert::STRING_REG_CNT;
        field(depth, name, MbConvert::decodeString(regs, first), byteOffset, length);
    }

    void blockFields(const QString &block, int first, const QVector<quint16> &regs, int offset, int depth)
    {
        Profile profile;
        const int inner = depth + 1;
        // Called in each branch only once the registers are known to decode, so that a block that
        // fails leaves no heading without fields.
        const auto sectionFor = [&] { section(Kind::Fields, depth, block); };
        if (first == VirMbFunction::DEV_CMD_REG.startAddr) {
            sectionFor();
            const quint16 word = regs.at(0);
            const QString what = word == VirMbFunction::CMD_SAVE_CONF ? QStringLiteral("save")
                : word == VirMbFunction::CMD_RESET_DEV                ? QStringLiteral("restart")
                                                                      : TrafficText::address(word);
            add(Kind::BlockField, inner, offset, 2, what, QStringLiteral("command"));
        } else if (const char *key = decodeRecord(first, regs, &profile)) {
            sectionFor();
            recordFields(inner, profile, key);
        } else if (first == VirMbFunction::MQTT_CONF_REG[0].startAddr) {
            // m refers into profile, so decoding fills the very profile that recordFields turns
            // into JSON below.
            MQTT_CONF_V1 &m = profile.mqtt;
            if (MbConvert::decodeMqttConf1(regs, &m) != MbConvert::Decode::Ok)
                return;
            // What the string blocks after it in the same datagram hold.
            type = m.type == 0 || m.type == 1 ? m.type : TrafficDecoder::unknownMqttType;
            profile.hasMqtt = true;
            sectionFor();
            // The names are listed because block 1 has only these; the string fields of the record
            // come from the later blocks, through stringHalf with their byte ranges.
            recordFields(inner, profile, "mqtt", { "enable", "pubMode", "pubIntervalSec", "type", "serverPort" });
        } else if (first == VirMbFunction::MQTT_CONF_REG[1].startAddr) {
            sectionFor();
            stringHalf(inner, regs, offset, 0, "userName", "productKey");
            stringHalf(inner, regs, offset, 1, "password", "deviceName");
        } else if (first == VirMbFunction::MQTT_CONF_REG[2].startAddr) {
            sectionFor();
            stringHalf(inner, regs, offset, 0, "clientId", "deviceSecret");
            stringHalf(inner, regs, offset, 1, "serverAddr", nullptr);
        } else if (first == VirMbFunction::MQTT_CONF_REG[3].startAddr) {
            sectionFor();
            stringHalf(inner, regs, offset, 0, "pubTopic", nullptr);
            stringHalf(inner, regs, offset, 1, "subTopic", nullptr);
        }
    }

    const TrafficRow &row;
    const QByteArray &b;
    int type;
    QVector<Field> *out;
};

bool checkMatches(const QByteArray &frame)
{
    // body is the number of bytes the check covers. A frame no longer than the check itself fails
    // here before anything is read.
    const int body = frame.size() - VirModbusPort::frameCheckSize;
    return body > 0 && VirModbusPort::frameCheck(frame, body) == ModbusWord::at(frame, body);
}

void walkSerial(const TrafficFrame &frame, const TrafficRow &row, Walker *w, int depth)
{
    const QByteArray &b = row.bytes;
    // The CRC is tested on frame.bytes, not on b: where the decoder has overwritten a secret, the
    // masked copy would no longer match. The shortest valid frame has 4 bytes: address, function
    // code and CRC.
    const bool valid = b.size() > crcSize + 1 && RtuFrame::crcMatches(frame.bytes);
    if (!row.blocks.isEmpty() && row.blocks.first().function == TrafficRow::Function::AsciiToRtu) {
        w->add(Kind::Unit, depth, 1, 2, row.module);
        QString text = QString::fromLatin1(b);
        // Line ends are written out as \r and \n so that the command stays on one line.
        text.replace(QLatin1String("\r"), QLatin1String("\\r")).replace(QLatin1String("\n"), QLatin1String("\\n"));
        w->add(Kind::Command, depth, 0, b.size(), text);
        return;
    }
    // The decoder has masked such a frame completely, so this gives one field with its length but
    // no value.
    if (!valid) {
        w->bytes(depth, 0, b.size());
        return;
    }
    const int end = b.size() - crcSize;
    w->number(Kind::Unit, depth, 0, 1);
    if (frame.direction == TrafficFrame::Direction::Sent)
        w->requestPdu(1, end, depth);
    else
        w->answerPdu(1, end, row.blocks.value(0), depth);
    w->add(Kind::Crc, depth, end, crcSize, TrafficText::hex(row, end, crcSize));
}

void walkUdp(const TrafficFrame &frame, const TrafficRow &row, Walker *w, int depth)
{
    const QByteArray &b = row.bytes;
    // The first byte after the module id: the PDU length in a request, the length of the first
    // echo in a reply.
    const int idEnd = VirModbusPort::frameHeaderSize + VirModbusPort::mcuUidByteCount;
    const bool request = b.startsWith(requestHeader);
    if (b.size() < VirModbusPort::framePduOffset || (!request && !b.startsWith(replyHeader))) {
        w->bytes(depth, 0, b.size());
        return;
    }
    w->add(Kind::Header, depth, 0, VirModbusPort::frameHeaderSize, QString::fromLatin1(b.left(2)));
    w->add(Kind::ModuleId, depth, VirModbusPort::frameHeaderSize, VirModbusPort::mcuUidByteCount, row.module);
    const int end = b.size() - VirModbusPort::frameCheckSize;
    // Tested on the recorded bytes for the same reason as the CRC of a serial frame: masking
    // changes bytes that the check covers.
    const bool checked = checkMatches(frame.bytes);
    if (!checked) {
        w->bytes(depth, idEnd, end);
    } else if (request) {
        w->number(Kind::PduLength, depth, idEnd, 1);
        const int pduEnd = VirModbusPort::framePduOffset + w->byteAt(idEnd);
        // The PDU has to end exactly where the check begins and must hold at least the unit
        // address and the function code.
        if (pduEnd != end || w->byteAt(idEnd) < 2) {
            w->bytes(depth, VirModbusPort::framePduOffset, end);
        } else {
            w->section(Kind::Request, depth);
            w->number(Kind::Unit, depth + 1, VirModbusPort::framePduOffset, 1);
            w->requestPdu(VirModbusPort::framePduOffset + 1, pduEnd, depth + 1);
        }
    } else {
        // Each block is an echo length, the echo, an answer length and the answer. Reading 2
        // registers, the echo has 6 bytes, so q is p + 7; the answer has 7 (unit, code, byte
        // count, 4 data bytes), so the next block starts at q + 8, which is p + 15.
        int p = idEnd;
        for (int block = 0; p < end; ++block) {
            const int echoLength = w->byteAt(p);
            const int q = p + 1 + echoLength;
            // Where the echo already reaches the check there is no answer length to read; -1 then
            // fails the test for at least 2 below.
            const int answerLength = q < end ? w->byteAt(q) : -1;
            // The decoder lists no more blocks than this; what follows is shown as bytes.
            if (block == TrafficDecoder::maxBlocks || echoLength < 2 || answerLength < 2
                || q + 1 + answerLength > end) {
                w->bytes(depth, p, end);
                break;
            }
            w->section(Kind::ReplyBlock, depth, QString::number(block + 1));
            w->number(Kind::EchoLength, depth + 1, p, 1);
            w->section(Kind::Echo, depth + 1);
            w->number(Kind::Unit, depth + 2, p + 1, 1);
            w->requestPdu(p + 2, q, depth + 2);
            w->number(Kind::AnswerLength, depth + 1, q, 1);
            w->section(Kind::Answer, depth + 1);
            w->number(Kind::Unit, depth + 2, q + 1, 1);
            // The entry of the same number carries the start and count that the decoder took from
            // this echo. value() gives a default block instead of failing if there is none.
            w->answerPdu(q + 2, q + 1 + answerLength, row.blocks.value(block), depth + 2);
            p = q + 1 + answerLength;
        }
    }
    // If anything before it was masked, the decoder has masked the check as well, and the field
    // shows only whether it matched.
    w->add(Kind::Check, depth, end, VirModbusPort::frameCheckSize, TrafficText::hex(row, end, 2));
    w->markLast(checked);
}

// Decodes first, as the walker relies on the masking and on the blocks of the row. The raw frame
// is still handed on for its checksum and its direction. depth is the level of the outermost
// fields.
void walk(const TrafficFrame &frame, int mqttType, int depth, QVector<Field> *fields)
{
    const TrafficRow row = TrafficDecoder::decode(frame, mqttType);
    Walker w(row, mqttType, fields);
    if (frame.transport == TrafficFrame::Transport::Serial)
        walkSerial(frame, row, &w, depth);
    else
        walkUdp(frame, row, &w, depth);
}

} // namespace

// Lists the frame's own bytes at depth 0 and then, where it applies, the request behind it at
// depth 1 under a heading. An Ethernet reply needs no such part, since each of its blocks echoes
// its request.
QVector<Field> TrafficDetail::decode(const TrafficFrame &frame, int mqttType)
{
    QVector<Field> fields;
    const bool timedOut = frame.event == TrafficFrame::Event::TimeOut;
    if (!timedOut && !frame.bytes.isEmpty())
        walk(frame, mqttType, 0, &fields);
    // A time-out has no bytes of its own, and a serial answer does not say what it answers: the request
    // they belong to.
    const bool withRequest = timedOut || frame.transport == TrafficFrame::Transport::Serial;
    // A time-out gets its heading even if no request bytes were recorded; for a serial answer the
    // heading appears only when there is a request to put under it.
    if (withRequest && (timedOut || !frame.request.isEmpty())) {
        Field section;
        section.kind = timedOut ? Kind::TimedOutRequest : Kind::AnsweredRequest;
        fields.append(section);
    }
    if (withRequest && !frame.request.isEmpty()) {
        TrafficFrame request = frame;
        request.direction = TrafficFrame::Direction::Sent;
        // The copy has to pass as an ordinary sent frame. Were the event still TimeOut, decodeUdp
        // would take its time-out path and return before masking these bytes; the direction makes
        // walkSerial read them as a request.
        request.event = TrafficFrame::Event::Frame;
        request.bytes = frame.request;
        request.request.clear();
        walk(request, mqttType, 1, &fields);
    }
    return fields;
}
