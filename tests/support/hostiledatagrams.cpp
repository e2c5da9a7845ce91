// SPDX-License-Identifier: Apache-2.0
#include "tests/support/hostiledatagrams.h"

#include "comm/lib/modbus/virmodbusport.h"

namespace {

// Header, id and blocks, with the given block repeated while it fits and bytes that form no block
// after it, then the check: exactly size bytes.
QByteArray repeated(int size, const QByteArray &idBytes, const QByteArray &block)
{
    QByteArray frame = QByteArray("JX\0", 3) + idBytes;
    const int end = size - VirModbusPort::frameCheckSize;
    frame.reserve(size);
    while (!block.isEmpty() && frame.size() + block.size() <= end)
        frame.append(block);
    frame.append(QByteArray(qMax(0, end - frame.size()), char(0xEE)));
    const quint16 check = VirModbusPort::frameCheck(frame, frame.size());
    frame.append(char(check >> 8));
    frame.append(char(check & 0xFF));
    return frame;
}

} // namespace

QByteArray HostileDatagrams::writesClaimingMaxCount(int size, const QByteArray &idBytes)
{
    // Echo: unit 1, function 16, start 0x0515, count 65535, byte count 0; answer: unit 1, function 16.
    return repeated(size, idBytes, QByteArray::fromHex("07 011005 15ffff00 02 0110"));
}

QByteArray HostileDatagrams::smallestBlocks(int size, const QByteArray &idBytes)
{
    // A read of one register at 0x8303 answered with an exception, without its code: 10 bytes.
    return repeated(size, idBytes, QByteArray::fromHex("06 01038303 0001 02 0183"));
}

QByteArray HostileDatagrams::undersizedBlocks(int size, const QByteArray &idBytes)
{
    // A read with an empty echo whose answer length is its unit byte 0, then a read echo of 3 bytes
    // reaching into the next repetition: two blocks every 7 bytes if fields could lie outside their block.
    return repeated(size, idBytes, QByteArray::fromHex("00 00 03 83 03 77 00"));
}

QByteArray HostileDatagrams::overlappingWrites(int size, const QByteArray &idBytes)
{
    // An empty echo of a write of 127 registers every 8 bytes, whose values would be the next 254 bytes.
    return repeated(size, idBytes, QByteArray::fromHex("00 06 10 10 00 00 7f fe"));
}

QByteArray HostileDatagrams::slidingBytes(int size, const QByteArray &idBytes)
{
    return repeated(size, idBytes, QByteArray());
}

QByteArray HostileDatagrams::fullReadBlocks(int size, const QByteArray &idBytes)
{
    // A read of 126 registers at 0xA400, whose 252 data bytes fill the longest response there is.
    return repeated(size, idBytes, QByteArray::fromHex("06 0103a400007e ff 0103fc") + QByteArray(252, char(0x41)));
}

QByteArray HostileDatagrams::mqttFirstBlocks(int size, const QByteArray &idBytes)
{
    // A read of the 15 registers at 0xA300, layout version 1.
    return repeated(size, idBytes,
                    QByteArray::fromHex("06 0103a300000f 21 01031e 0001 0001 0100 4270 0000 075b")
                        + QByteArray(18, '\0'));
}

QByteArray HostileDatagrams::deviceIdentities(int size, const QByteArray &idBytes)
{
    // Device data blocks with "JX", version 1, a serial and an Ethernet port, and the frame's module id
    // in the id registers with the block's number in its last word: a new module in every block.
    QByteArray frame = QByteArray("JX\0", 3) + idBytes;
    const int end = size - VirModbusPort::frameCheckSize;
    const QByteArray echoAndAnswer = QByteArray::fromHex("06 0103a0000023 49 010346");
    for (quint16 n = 0; frame.size() + echoAndAnswer.size() + 70 <= end; ++n) {
        QByteArray regs(70, '\0');
        regs[2] = 'J';
        regs[3] = 'X';
        regs.replace(4, 6, "QV-IOM");
        regs[21] = 1;
        regs[35] = char(0x81);
        regs.replace(52, 12, idBytes);
        regs[62] = char(n >> 8);
        regs[63] = char(n & 0xFF);
        frame.append(echoAndAnswer + regs);
    }
    frame.append(QByteArray(qMax(0, end - frame.size()), char(0xEE)));
    const quint16 check = VirModbusPort::frameCheck(frame, frame.size());
    frame.append(char(check >> 8));
    frame.append(char(check & 0xFF));
    return frame;
}

QVector<HostileDatagrams::Kind> HostileDatagrams::allKinds()
{
    return {
        { QStringLiteral("write echoes claiming 65535 registers"), writesClaimingMaxCount },
        { QStringLiteral("smallest blocks"), smallestBlocks },
        { QStringLiteral("blocks shorter than their fields"), undersizedBlocks },
        { QStringLiteral("overlapping write echoes"), overlappingWrites },
        { QStringLiteral("no block, sliding scan"), slidingBytes },
        { QStringLiteral("full read blocks"), fullReadBlocks },
        { QStringLiteral("first MQTT blocks"), mqttFirstBlocks },
        { QStringLiteral("device data blocks"), deviceIdentities },
    };
}

QByteArray HostileDatagrams::idBytesOf(quint32 n)
{
    QByteArray id = QByteArray::fromHex("f10dbeef0000000000000000");
    for (int i = 0; i < 4; ++i)
        id[11 - i] = char((n >> (8 * i)) & 0xFF);
    return id;
}
