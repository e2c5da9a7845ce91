// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/virmodbusport.h"

#include "comm/lib/modbus/modbusword.h"
#include "confdevconfig.h"
#include "confdevlog.h"

namespace {
const char *const TAG = "virmodbusport";

constexpr int mcuUidTextLength = 24;
// Blocks follow the id; a block is looked for only while 8 bytes (echo length, unit, function, start,
// count and the check) remain behind its position.
constexpr int firstBlock = VirModbusPort::frameHeaderSize + VirModbusPort::mcuUidByteCount;
constexpr int blockTail = 8;

// Ethernet completions report 1 / 2 for a read / write exception; any other reply function is reported
// as QModbusDevice::UnknownError.
constexpr int errReadException = 1;
constexpr int errWriteException = 2;
constexpr int errUnknownFunction = 8;

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

VirModbusPort::VirModbusPort(QObject *parent)
    : QObject(parent)
{
}

void VirModbusPort::closePort() { }

int VirModbusPort::writeHoldingReg(int, ushort, QVector<quint16>, QString)
{
    return -1;
}

int VirModbusPort::writeHoldingReg(uchar, int, ushort, QVector<quint16>, QString)
{
    return -1;
}

int VirModbusPort::readHoldingReg(int, ushort, QString)
{
    return -1;
}

int VirModbusPort::readHoldingReg(uchar, int, ushort, QString)
{
    return -1;
}

QByteArray VirModbusPort::getMbOriCommDataReadHoldingReg(uchar devId, int startAddress, ushort cnt)
{
    QByteArray pdu;
    pdu.append(char(devId));
    pdu.append(char(fcReadHolding));
    ModbusWord::append(&pdu, quint16(startAddress));
    ModbusWord::append(&pdu, cnt);
    return pdu;
}

QByteArray VirModbusPort::getMbOriCommDataWriteHoldingReg(uchar devId, int startAddress, ushort cnt,
                                                          QVector<quint16> data)
{
    QByteArray pdu;
    pdu.append(char(devId));
    pdu.append(char(fcWriteMultiple));
    ModbusWord::append(&pdu, quint16(startAddress));
    ModbusWord::append(&pdu, cnt);
    pdu.append(char(2 * cnt));
    if (data.size() != cnt) {
        CDLOG_WARN(TAG) << "getMbOriCommDataWriteHoldingReg err para";
        pdu.append(QByteArray(2 * cnt, '\0'));
        return pdu;
    }
    for (quint16 value : data)
        ModbusWord::append(&pdu, value);
    return pdu;
}

QByteArray VirModbusPort::mcuUidToBytes(QString mcuUid, bool *ok)
{
    *ok = true;
    if (mcuUid.size() != mcuUidTextLength) {
        CDLOG_WARN(TAG) << "ERR mcuUid" << mcuUid;
        mcuUid = QStringLiteral("000000000000000000000001");
        *ok = false;
    }
    QByteArray bytes(mcuUidByteCount, '\0');
    bool hex = true;
    for (int i = 0; i < mcuUidByteCount; ++i) {
        const int high = hexDigit(mcuUid.at(2 * i));
        const int low = hexDigit(mcuUid.at(2 * i + 1));
        if (high < 0 || low < 0) {
            hex = false;
            continue;
        }
        bytes[i] = char(high << 4 | low);
    }
    // A request refused for its id shows in the log whatever made the id unusable.
    if (!hex) {
        CDLOG_WARN(TAG) << "ERR mcuUid" << mcuUid;
        *ok = false;
    }
    return bytes;
}

QString VirModbusPort::mcuUidFromWords(quint32 word0, quint32 word1, quint32 word2)
{
    const QLatin1Char pad('0');
    return QStringLiteral("%1%2%3").arg(word0, 8, 16, pad).arg(word1, 8, 16, pad).arg(word2, 8, 16, pad);
}

quint16 VirModbusPort::frameCheck(const uchar *bytes, int length)
{
    const quint16 seed = CONFDEV_FRAME_CHECK_SEED;
    quint16 a = quint16(length + seed);
    quint16 b = quint16(length) ^ seed;
    for (int i = 0; i < length; ++i) {
        a = quint16(a + bytes[i]);
        b ^= a;
    }
    return quint16(a + b);
}

quint16 VirModbusPort::frameCheck(const QByteArray &bytes, int length)
{
    return frameCheck(reinterpret_cast<const uchar *>(bytes.constData()), qBound(0, length, bytes.size()));
}

QByteArray VirModbusPort::buildRequestFrame(const QByteArray &mcuUidBytes, const QByteArray &pdu)
{
    // The PDU length travels in one byte, so a write carries at most 124 registers.
    if (pdu.size() > maxPduSize || mcuUidBytes.size() != mcuUidByteCount) {
        CDLOG_WARN(TAG) << "buildRequestFrame err para" << pdu.size();
        return QByteArray();
    }
    QByteArray frame(pdu.size() + framePduOffset + frameCheckSize, '\0');
    frame[0] = 'Q';
    frame[1] = 'V';
    frame.replace(frameHeaderSize, mcuUidByteCount, mcuUidBytes);
    frame[framePduOffset - 1] = char(pdu.size());
    frame.replace(framePduOffset, pdu.size(), pdu);
    const quint16 check = frameCheck(frame, framePduOffset + pdu.size());
    frame[frame.size() - 2] = char(check >> 8);
    frame[frame.size() - 1] = char(check & 0xFF);
    return frame;
}

QVector<VirModbusPort::ReplyBlock> VirModbusPort::decodeReplyFrame(QByteArray datagram)
{
    QVector<ReplyBlock> blocks;
    const int size = datagram.size();
    if (size < frameHeaderSize || datagram.at(0) != 'J' || datagram.at(1) != 'X' || datagram.at(2) != 0)
        return blocks;
    CDLOG_INFO(TAG) << "decodeReplyFrame size" << size;
    if (size < frameHeaderSize + frameCheckSize
        || frameCheck(datagram, size - frameCheckSize) != ModbusWord::at(datagram, size - frameCheckSize)) {
        CDLOG_WARN(TAG) << "decodeReplyFrame check err";
        return blocks;
    }
    // Too short for one block (under 24 bytes): nothing to report, and the id bytes may not even be there.
    if (size - blockTail <= firstBlock)
        return blocks;

    const auto idWord = [&datagram](int at) {
        return quint32(ModbusWord::at(datagram, at)) << 16 | ModbusWord::at(datagram, at + 2);
    };
    const QString mcuUid = mcuUidFromWords(idWord(3), idWord(7), idWord(11));
    // Every field is read below this end; the two check bytes and anything past them are never blocks.
    const int end = size - frameCheckSize;
    int p = firstBlock;
    while (p < size - blockTail) {
        const int e = uchar(datagram.at(p));
        const uchar echoFunction = uchar(datagram.at(p + 2));
        if (echoFunction != fcReadHolding && echoFunction != fcWriteSingle && echoFunction != fcWriteMultiple) {
            ++p;
            continue;
        }
        // Every field is read from inside its own block: the echo holds unit, function, start and count
        // (and a multiple write's byte count), the response at least unit and function. Fields taken from
        // the blocks after it would let one datagram yield more records and registers than it has bytes.
        if (e < (echoFunction == fcWriteMultiple ? 7 : 6))
            break;
        const int q = p + 1 + e;
        if (q >= end)
            break;
        const int r = uchar(datagram.at(q));
        const int blockEnd = q + 1 + r;
        if (r < 2 || blockEnd > end)
            break;
        const uchar responseFunction = uchar(datagram.at(q + 2));

        MB_DATA record;
        record.devId = uchar(datagram.at(p + 1));
        record.unit.setStartAddress(ModbusWord::at(datagram, p + 3));
        const quint16 count = ModbusWord::at(datagram, p + 5);
        if (echoFunction == fcReadHolding) {
            record.rw = 1;
            record.unit.setValueCount(count);
            if (responseFunction == fcReadHolding) {
                if (r < 3)
                    break;
                const int registers = uchar(datagram.at(q + 3)) / 2;
                if (q + 4 + 2 * registers > blockEnd)
                    break;
                record.err = 0;
                record.readValues.reserve(registers);
                for (int k = 0; k < registers; ++k)
                    record.readValues.append(ModbusWord::at(datagram, q + 4 + 2 * k));
            } else {
                record.err =
                    responseFunction == (fcReadHolding | exceptionFlag) ? errReadException : errUnknownFunction;
            }
        } else {
            record.rw = 0;
            QVector<quint16> values;
            if (echoFunction == fcWriteSingle) {
                values.append(count);
            } else if (uchar(datagram.at(p + 7)) == 2 * count) {
                if (p + 8 + 2 * count > q)
                    break;
                values.reserve(count);
                for (int j = 0; j < count; ++j)
                    values.append(ModbusWord::at(datagram, p + 8 + 2 * j));
            }
            record.unit.setValues(values);
            // An echo whose byte count disagrees carries no values to trust: it keeps the count it claims,
            // which matches it to its block, but no vector of that many registers is made for it.
            if (echoFunction == fcWriteMultiple)
                record.unit.setValueCount(count);
            if (responseFunction == fcWriteSingle || responseFunction == fcWriteMultiple)
                record.err = 0;
            else if (responseFunction == (fcWriteSingle | exceptionFlag)
                     || responseFunction == (fcWriteMultiple | exceptionFlag))
                record.err = errWriteException;
            else
                record.err = errUnknownFunction;
        }
        if (blocks.size() == maxReplyBlocks) {
            CDLOG_WARN(TAG) << "decodeReplyFrame more blocks than" << maxReplyBlocks;
            break;
        }
        blocks.append(ReplyBlock(record, mcuUid));
        p = blockEnd;
    }
    return blocks;
}
