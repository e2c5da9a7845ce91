// SPDX-License-Identifier: Apache-2.0
#include "prj/traffic/trafficdecoder.h"

#include "comm/lib/modbus/modbusword.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "comm/traffic/rtuframe.h"
#include "prj/modbus/mbconvert.h"
#include "prj/modbus/virmbfunction.h"

namespace {

using Block = TrafficRow::Block;
using Function = TrafficRow::Function;
using Result = TrafficRow::Result;

constexpr quint8 fcExceptionFlag = 0x80;
constexpr int rtuCrcSize = 2;
// "$", the two address characters, then this.
const QByteArray asciiToRtuTail = QByteArrayLiteral("CM_QVASCII_TO_MODBUSRTU\r\n");
const QByteArray requestHeader = QByteArrayLiteral("QV\0");
const QByteArray replyHeader = QByteArrayLiteral("JX\0");

const VirMbFunction &registerMap()
{
    static const VirMbFunction map;
    return map;
}

quint8 byteAt(const QByteArray &bytes, int at)
{
    return quint8(bytes.at(at));
}

// Marks bytes of row as masked and overwrites them, by the MQTT server type known of the module so far.
class Masking
{
public:
    explicit Masking(TrafficRow *target, int mqttType = TrafficDecoder::unknownMqttType)
        : row(target)
        , type(mqttType)
    {
        row->masked = QBitArray(row->bytes.size());
    }

    int mqttType() const
    {
        return type;
    }

    // What count registers from start of a PDU, their values at offset in b (-1: not carried), say of
    // the module's server type. Only the whole MQTT block 1 with its layout version tells it; a request
    // to read it makes it unknown until the answer tells, and any other PDU touching it leaves it unknown.
    void noteBlock1(const QByteArray &b, int start, int count, int offset)
    {
        const MB_REG_BLOCK &block1 = registerMap().mqttConfReg[0];
        if (start < 0 || start + count <= block1.startAddr || start >= block1.startAddr + block1.regCnt)
            return;
        type = TrafficDecoder::unknownMqttType;
        if (offset < 0 || start != block1.startAddr || count != block1.regCnt)
            return;
        QVector<quint16> regs;
        regs.reserve(count);
        for (int i = 0; i < count; ++i)
            regs.append(ModbusWord::at(b, offset + 2 * i));
        MQTT_CONF_V1 conf;
        if (MbConvert::decodeMqttConf1(regs, &conf) == MbConvert::Decode::Ok && (conf.type == 0 || conf.type == 1))
            type = conf.type;
    }

    void mask(int from, int length)
    {
        const int begin = qMax(0, from);
        const int end = qMin(row->bytes.size(), from + qMax(0, length));
        for (int i = begin; i < end; ++i) {
            row->bytes[i] = TrafficDecoder::maskByte;
            row->masked.setBit(i);
            used = true;
        }
    }

    void maskFrom(int from)
    {
        mask(from, row->bytes.size() - from);
    }

    // The registers of a secret field among regs registers from start, register i at offset + 2 i.
    void maskSecretRegisters(int offset, int start, int regs)
    {
        for (const QPair<int, int> &field : TrafficDecoder::secretRegisters(type)) {
            const int first = qMax(start, field.first);
            const int last = qMin(start + regs, field.first + field.second);
            if (first < last)
                mask(offset + 2 * (first - start), 2 * (last - first));
        }
    }

    bool any() const
    {
        return used;
    }

private:
    TrafficRow *row;
    int type;
    bool used = false;
};

Function writeFunction(int start, int count, int firstValue)
{
    if (start != registerMap().devCmdReg.startAddr || count != 1)
        return Function::Write;
    if (firstValue == VirMbFunction::CMD_SAVE_CONF)
        return Function::Save;
    if (firstValue == VirMbFunction::CMD_RESET_DEV)
        return Function::Restart;
    return Function::Write;
}

// The request PDU whose function code is at fc and which ends before end. Masks the secret values of a
// write, and everything after the function code of a PDU it cannot follow; false for such a PDU.
bool decodeRequestPdu(const QByteArray &b, int fc, int end, Masking *masking, Block *block)
{
    if (fc >= end) {
        block->function = Function::Unknown;
        return false;
    }
    const int length = end - fc;
    switch (byteAt(b, fc)) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
        block->function = Function::Read;
        if (length != 5)
            break;
        block->start = ModbusWord::at(b, fc + 1);
        block->count = ModbusWord::at(b, fc + 3);
        masking->noteBlock1(b, block->start, block->count, -1);
        return true;
    case 0x05:
    case 0x06:
        block->function = Function::Write;
        if (length != 5)
            break;
        block->start = ModbusWord::at(b, fc + 1);
        block->count = 1;
        if (byteAt(b, fc) == 0x06) {
            block->function = writeFunction(block->start, 1, ModbusWord::at(b, fc + 3));
            masking->noteBlock1(b, block->start, 1, -1);
            masking->maskSecretRegisters(fc + 3, block->start, 1);
        }
        return true;
    case 0x0F:
    case 0x10: {
        block->function = Function::Write;
        if (length < 6)
            break;
        block->start = ModbusWord::at(b, fc + 1);
        block->count = ModbusWord::at(b, fc + 3);
        masking->noteBlock1(b, block->start, block->count, -1);
        const int byteCount = byteAt(b, fc + 5);
        if (length != 6 + byteCount)
            break;
        if (byteAt(b, fc) == 0x0F)
            return true;
        // Values that do not fill their count exactly cannot be placed on their registers.
        if (byteCount != 2 * block->count)
            break;
        block->function = writeFunction(block->start, block->count, block->count > 0 ? ModbusWord::at(b, fc + 6) : -1);
        masking->noteBlock1(b, block->start, block->count, fc + 6);
        masking->maskSecretRegisters(fc + 6, block->start, block->count);
        return true;
    }
    default:
        block->function = Function::Unknown;
        break;
    }
    masking->mask(fc + 1, end - fc - 1);
    return false;
}

// The answer PDU at fc (ending before end) to the request asked, as far as that is known. A register
// answer is masked by the registers asked for; one whose registers are not known is masked whole.
bool decodeResponsePdu(const QByteArray &b, int fc, int end, const Block &asked, Masking *masking, Block *block)
{
    *block = asked;
    block->result = Result::Invalid;
    if (fc >= end)
        return false;
    const quint8 code = byteAt(b, fc);
    const int length = end - fc;
    if (code & fcExceptionFlag) {
        if (length != 2) {
            masking->mask(fc + 1, length - 1);
            return false;
        }
        block->result = Result::Exception;
        block->exceptionCode = byteAt(b, fc + 1);
        return true;
    }
    switch (code) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04: {
        if (block->function == Function::None)
            block->function = Function::Read;
        const int byteCount = length >= 2 ? byteAt(b, fc + 1) : -1;
        if (length < 2 || length != 2 + byteCount)
            break;
        const bool registers = code == 0x03 || code == 0x04;
        if (registers && asked.function == Function::Read && asked.start >= 0 && byteCount == 2 * asked.count) {
            masking->noteBlock1(b, asked.start, asked.count, fc + 2);
            masking->maskSecretRegisters(fc + 2, asked.start, asked.count);
        } else if (registers) {
            masking->mask(fc + 2, byteCount);
        }
        if (registers && block->count < 0)
            block->count = byteCount / 2;
        block->result = Result::Ok;
        return true;
    }
    case 0x05:
    case 0x06:
    case 0x0F:
    case 0x10:
        if (block->function == Function::None)
            block->function = Function::Write;
        if (length != 5)
            break;
        if (block->start < 0) {
            block->start = ModbusWord::at(b, fc + 1);
            block->count = code == 0x05 || code == 0x06 ? 1 : ModbusWord::at(b, fc + 3);
        }
        if (code == 0x06) {
            masking->noteBlock1(b, ModbusWord::at(b, fc + 1), 1, -1);
            masking->maskSecretRegisters(fc + 3, ModbusWord::at(b, fc + 1), 1);
        }
        block->result = Result::Ok;
        return true;
    default:
        if (block->function == Function::None)
            block->function = Function::Unknown;
        break;
    }
    masking->mask(fc + 1, length - 1);
    return false;
}

bool isAsciiToRtu(const QByteArray &b)
{
    return b.size() == 3 + asciiToRtuTail.size() && b.at(0) == '$' && b.endsWith(asciiToRtuTail);
}

// The module writes each address nibble as '0' plus its value.
QString asciiAddress(const QByteArray &b)
{
    const int high = byteAt(b, 1) - '0';
    const int low = byteAt(b, 2) - '0';
    if (high < 0 || high > 15 || low < 0 || low > 15)
        return {};
    return QString::number(high << 4 | low);
}

bool isEthernetFrame(const QByteArray &b)
{
    return b.size() >= VirModbusPort::framePduOffset && (b.startsWith(requestHeader) || b.startsWith(replyHeader));
}

QString ethernetModule(const QByteArray &b)
{
    return QString::fromLatin1(b.mid(VirModbusPort::frameHeaderSize, VirModbusPort::mcuUidByteCount).toHex());
}

bool checkMatches(const QByteArray &b)
{
    const int body = b.size() - VirModbusPort::frameCheckSize;
    return body > 0 && VirModbusPort::frameCheck(b, body) == ModbusWord::at(b, body);
}

// The bytes a row's module comes from: a row without bytes has only its request.
const QByteArray &mainBytes(const TrafficFrame &frame)
{
    return frame.bytes.isEmpty() ? frame.request : frame.bytes;
}

QString moduleOfBytes(TrafficFrame::Transport transport, const QByteArray &b)
{
    if (transport == TrafficFrame::Transport::Udp)
        return isEthernetFrame(b) ? ethernetModule(b) : QString();
    if (isAsciiToRtu(b))
        return asciiAddress(b);
    return RtuFrame::crcMatches(b) && b.size() > rtuCrcSize + 1 ? QString::number(byteAt(b, 0)) : QString();
}

// The request a serial answer or time-out belongs to, from its own copy of the request's bytes.
Block askedOf(const QByteArray &request)
{
    Block asked;
    if (request.size() <= rtuCrcSize + 1 || !RtuFrame::crcMatches(request))
        return asked;
    TrafficRow scratch;
    scratch.bytes = request;
    Masking masking(&scratch);
    if (!decodeRequestPdu(request, 1, request.size() - rtuCrcSize, &masking, &asked))
        return Block();
    return asked;
}

void decodeSerial(const TrafficFrame &frame, TrafficRow *row, Masking *masking)
{
    const QByteArray &b = row->bytes;
    // A time-out, or an answer whose bytes the port did not see: all there is, is the request.
    if (b.isEmpty()) {
        Block block = askedOf(frame.request);
        block.result = Result::TimeOut;
        row->blocks.append(block);
        return;
    }
    if (isAsciiToRtu(b)) {
        Block block;
        block.function = Function::AsciiToRtu;
        row->blocks.append(block);
        return;
    }
    Block block;
    // What fails its CRC is no frame, or not one frame: any of its bytes may be a secret's.
    if (b.size() <= rtuCrcSize + 1 || !RtuFrame::crcMatches(b)) {
        masking->maskFrom(0);
        block.result = Result::Invalid;
    } else if (frame.direction == TrafficFrame::Direction::Sent) {
        decodeRequestPdu(b, 1, b.size() - rtuCrcSize, masking, &block);
    } else {
        decodeResponsePdu(b, 1, b.size() - rtuCrcSize, askedOf(frame.request), masking, &block);
    }
    // The CRC is computed over the secret as well.
    if (masking->any())
        masking->mask(b.size() - rtuCrcSize, rtuCrcSize);
    row->blocks.append(block);
}

// The blocks of a reply datagram, each an echo of its request and the answer. A block that runs past
// the check, or a function the scan cannot follow, masks everything from there on.
void decodeReplyBlocks(const QByteArray &b, TrafficRow *row, Masking *masking)
{
    const int end = b.size() - VirModbusPort::frameCheckSize;
    int p = VirModbusPort::frameHeaderSize + VirModbusPort::mcuUidByteCount;
    while (p < end) {
        const int echoLength = byteAt(b, p);
        const int q = p + 1 + echoLength;
        const int responseLength = q < end ? byteAt(b, q) : -1;
        if (echoLength < 2 || responseLength < 2 || q + 1 + responseLength > end) {
            masking->mask(p, end - p);
            Block bad;
            bad.result = Result::Invalid;
            row->blocks.append(bad);
            return;
        }
        Block asked;
        Block block;
        const bool echoOk = decodeRequestPdu(b, p + 2, q, masking, &asked);
        if (!decodeResponsePdu(b, q + 2, q + 1 + responseLength, asked, masking, &block) || !echoOk)
            block.result = Result::Invalid;
        if (row->blocks.size() < TrafficDecoder::maxBlocks)
            row->blocks.append(block);
        p = q + 1 + responseLength;
    }
}

void decodeUdp(const TrafficFrame &frame, TrafficRow *row, Masking *masking)
{
    const QByteArray &b = row->bytes;
    if (frame.event == TrafficFrame::Event::TimeOut) {
        const QByteArray &request = frame.request;
        Block block;
        if (request.startsWith(requestHeader) && request.size() > VirModbusPort::framePduOffset + 1) {
            TrafficRow scratch;
            scratch.bytes = request;
            Masking scratchMasking(&scratch);
            decodeRequestPdu(request, VirModbusPort::framePduOffset + 1, request.size() - VirModbusPort::frameCheckSize,
                             &scratchMasking, &block);
        }
        block.result = Result::TimeOut;
        row->blocks.append(block);
        return;
    }
    const int idEnd = VirModbusPort::frameHeaderSize + VirModbusPort::mcuUidByteCount;
    Block block;
    block.result = Result::Invalid;
    if (!isEthernetFrame(b)) {
        // Not a frame of the modules: nothing says where a secret could be.
        masking->maskFrom(0);
        row->blocks.append(block);
        return;
    }
    if (!checkMatches(b)) {
        masking->maskFrom(idEnd);
        row->blocks.append(block);
        return;
    }
    if (b.startsWith(requestHeader)) {
        const int pduLength = byteAt(b, idEnd);
        const int pduEnd = VirModbusPort::framePduOffset + pduLength;
        if (pduEnd + VirModbusPort::frameCheckSize != b.size() || pduLength < 2) {
            masking->maskFrom(VirModbusPort::framePduOffset);
            row->blocks.append(block);
            return;
        }
        block.result = Result::None;
        // The PDU starts with the unit address, then the function code.
        decodeRequestPdu(b, VirModbusPort::framePduOffset + 1, pduEnd, masking, &block);
        row->blocks.append(block);
    } else {
        decodeReplyBlocks(b, row, masking);
    }
    if (masking->any())
        masking->mask(b.size() - VirModbusPort::frameCheckSize, VirModbusPort::frameCheckSize);
}

} // namespace

QVector<QPair<int, int>> TrafficDecoder::secretRegisters(int mqttType)
{
    // MbConvert lays the strings out by server type: the second half of MQTT block 2 is the broker
    // password (type 0) or the device name (type 1), the first half of block 3 the client id (type 0)
    // or the device secret (type 1). Without the type both halves are masked.
    static const QPair<int, int> password { registerMap().mqttConfReg[1].startAddr + MbConvert::STRING_REG_CNT,
                                            MbConvert::STRING_REG_CNT };
    static const QPair<int, int> deviceSecret { registerMap().mqttConfReg[2].startAddr, MbConvert::STRING_REG_CNT };
    if (mqttType == 0)
        return { password };
    if (mqttType == 1)
        return { deviceSecret };
    return { password, deviceSecret };
}

QString TrafficDecoder::moduleOf(const TrafficFrame &frame)
{
    return moduleOfBytes(frame.transport, mainBytes(frame));
}

TrafficRow TrafficDecoder::decode(const TrafficFrame &frame, int mqttType, int *mqttTypeAfter)
{
    TrafficRow row;
    row.module = moduleOf(frame);
    row.bytes = frame.bytes;
    // A late answer may be one of before the type last seen was written.
    const bool late = frame.event == TrafficFrame::Event::LateAnswerDropped;
    Masking masking(&row, late ? unknownMqttType : mqttType);
    if (frame.transport == TrafficFrame::Transport::Serial)
        decodeSerial(frame, &row, &masking);
    else
        decodeUdp(frame, &row, &masking);
    if (late) {
        for (Block &block : row.blocks)
            block.result = Result::LateAnswerDropped;
    }
    if (mqttTypeAfter)
        *mqttTypeAfter = late ? mqttType : masking.mqttType();
    return row;
}
