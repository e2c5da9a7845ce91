// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/simmodule.h"

#include "comm/lib/modbus/modbusword.h"
#include "comm/lib/modbus/virmodbusport.h"

#include <cstdio>
#include <cstring>

namespace {
const int devDataAddr = 0xA000;
const int uartAddr = 0x0515;
const int ethAddr = 0xA100;
const int canAddr = 0xA200;
const int mqttAddr[4] = { 0xA300, 0xA400, 0xA500, 0xA600 };
// The register right after the ten of the UART block (0x0515 to 0x051E). It is a block of its own,
// so a request that runs from one into the other is refused.
const int cmdAddr = 0x051F;
const quint16 cmdSave = 0x5A51;
const quint16 cmdRestart = 0x5AA2;
const quint32 canIfBits = 0x0070;
const quint32 ethIfBit = 0x0080;
const int serverDeviceFailure = 4;
constexpr uchar fcReadHolding = VirModbusPort::fcReadHolding;
constexpr uchar fcWriteSingle = VirModbusPort::fcWriteSingle;
constexpr uchar fcWriteMultiple = VirModbusPort::fcWriteMultiple;
constexpr uchar exceptionFlag = VirModbusPort::exceptionFlag;
constexpr uchar illegalFunction = 0x01;
constexpr uchar illegalDataValue = 0x03;

} // namespace

// The register table covers the whole 16-bit address space, so the code below fills the Ethernet,
// CAN and MQTT registers even when the module lacks them. What a request can reach is decided by
// the list of blocks alone.
SimModule::SimModule(const SimModuleConfig &config)
    : cfg(config)
    , regs(0x10000, 0)
{
    // The reported interfaces must agree with the blocks offered: the default 0x0091 becomes
    // 0x0081 without CAN and 0x0011 without Ethernet.
    quint32 mask = cfg.commIfMask;
    if (!cfg.hasCan)
        mask &= ~canIfBits;
    if (!cfg.hasEth)
        mask &= ~ethIfBit;

    // Each entry is start, count, readable, writable: the device data can only be read, the
    // command register only written.
    blocks.append({ devDataAddr, 35, true, false });
    blocks.append({ uartAddr, 10, true, true });
    blocks.append({ cmdAddr, 1, false, true });
    if (cfg.hasEth)
        blocks.append({ ethAddr, 27, true, true });
    if (cfg.hasCan)
        blocks.append({ canAddr, 4, true, true });
    if (cfg.hasMqtt) {
        blocks.append({ mqttAddr[0], 15, true, true });
        for (int i = 1; i < 4; ++i)
            blocks.append({ mqttAddr[i], 120, true, true });
    }

    put(devDataAddr + 1, quint16('J') << 8 | quint16('X'));
    // Cut or padded to exactly 16 characters, so the loop can index all of them. "QV-IOM-100"
    // starts with 0x5156 and ends in three zero registers.
    const QByteArray model = cfg.model.toLatin1().left(16).leftJustified(16, '\0');
    for (int i = 0; i < 8; ++i)
        put(devDataAddr + 2 + i, quint16(quint8(model[2 * i])) << 8 | quint8(model[2 * i + 1]));
    put(devDataAddr + 10, 1);
    put(devDataAddr + 16, quint16(mask >> 16));
    put(devDataAddr + 17, quint16(mask));
    const QByteArray uid = cfg.mcuUid.left(12).leftJustified(12, '\0');
    for (int i = 0; i < 6; ++i)
        put(devDataAddr + 26 + i, quint16(quint8(uid[2 * i])) << 8 | quint8(uid[2 * i + 1]));
    const QByteArray mac = cfg.mac.left(6).leftJustified(6, '\0');
    for (int i = 0; i < 3; ++i)
        put(devDataAddr + 32 + i, quint16(quint8(mac[2 * i])) << 8 | quint8(mac[2 * i + 1]));

    put(uartAddr, 1);
    put(uartAddr + 1, 1); // Modbus RTU
    put(uartAddr + 2, cfg.uartAddr);
    put(uartAddr + 3, cfg.uartStopBits);
    put(uartAddr + 4, cfg.uartParity);
    // The rate is held in hundreds to fit 16 bits: 9600 is stored as 96 and 115200 as 1152.
    put(uartAddr + 5, quint16(cfg.uartBaud / 100));
    put(uartAddr + 7, cfg.factoryProfile ? 500 : 1000);

    put(ethAddr, 1);
    put(ethAddr + 1, 3);
    // One byte of nextIp other than zero is enough to select it. The configured address then
    // differs from the one in use, written below at r13 and r14, until a restart copies it over.
    const quint8 *configured = (cfg.nextIp[0] | cfg.nextIp[1] | cfg.nextIp[2] | cfg.nextIp[3]) ? cfg.nextIp : cfg.ip;
    putIp(ethAddr + 3, configured[0], configured[1], configured[2], configured[3]);
    putIp(ethAddr + 5, 255, 255, 255, 0);
    putIp(ethAddr + 7, 192, 168, 1, 1);
    putIp(ethAddr + 9, 192, 168, 1, 1);
    if (cfg.factoryProfile)
        putIp(ethAddr + 11, 114, 114, 114, 114);
    putIp(ethAddr + 13, cfg.ip[0], cfg.ip[1], cfg.ip[2], cfg.ip[3]);

    put(canAddr, 1);
    put(canAddr + 1, 1);
    put(canAddr + 2, 1);
    put(canAddr + 3, 500);

    // MQTT off, general broker, publish on change every 60 s (0x42700000), port 1883, topics "QV".
    put(mqttAddr[0], 1);
    put(mqttAddr[0] + 3, 0x4270);
    put(mqttAddr[0] + 5, 1883);
    // Each string of the three string blocks differs, so that a block shown or written in another's
    // place is seen at once.
    putText(mqttAddr[1], "user.sim");
    putText(mqttAddr[1] + 60, "password.sim");
    putText(mqttAddr[2], "client.sim");
    putText(mqttAddr[2] + 60, "broker.sim.example");
    putText(mqttAddr[3], "QV");
    putText(mqttAddr[3] + 60, "QV");
    if (cfg.mqttAtStart)
        putMqtt(cfg.mqttStart);
    // Decoded from the registers rather than taken from mqttStart, so the client starts with what
    // a master would read, such as texts cut to 120 bytes.
    const MQTT_CONF_V1 mqtt = mqttBlock();
    if (cfg.hasMqtt && mqtt.enable && cfg.mqttStarting)
        cfg.mqttStarting(cfg.mcuUid, mqtt, 0);
}

void SimModule::putHalf(int address, const QString &text)
{
    // Cleared first, because putText writes no terminating zero and a shorter text would keep the
    // tail of the longer one before it.
    for (int i = 0; i < 60; ++i)
        put(address + i, 0);
    putText(address, text.toLatin1().left(120));
}

QString SimModule::textAt(int address) const
{
    QByteArray bytes;
    for (int i = 0; i < 60; ++i) {
        const quint16 word = regs[address + i];
        bytes.append(char(word >> 8));
        bytes.append(char(word & 0xFF));
    }
    // A text of all 120 bytes has no zero of its own.
    bytes.append('\0');
    return QString::fromUtf8(bytes.left(bytes.indexOf('\0')));
}

// Block 1: version, switch, publish mode and server type, the interval as a float's bits, the port; then the
// strings, the second and third blocks holding the credentials of the server type.
void SimModule::putMqtt(const MQTT_CONF_V1 &conf)
{
    put(mqttAddr[0], 1);
    put(mqttAddr[0] + 1, conf.enable ? 1 : 0);
    put(mqttAddr[0] + 2, quint16((conf.pubMode << 8) | (conf.type & 0xFF)));
    quint32 bits = 0;
    // Copies the bit pattern without converting the number: 1.5 is 0x3FC00000 and goes out as
    // 0x3FC0, then 0x0000.
    std::memcpy(&bits, &conf.pubIntervalSec, sizeof bits);
    put(mqttAddr[0] + 3, quint16(bits >> 16));
    put(mqttAddr[0] + 4, quint16(bits));
    put(mqttAddr[0] + 5, conf.serverPort);
    // Both kinds of server share the same registers, so the type chooses which fields are stored.
    // mqttBlock() must make the same choice when it reads them back.
    const bool cloud = conf.type == MQTT_CONF_V1::TYPE_CLOUD;
    putHalf(mqttAddr[1], cloud ? conf.productKey : conf.userName);
    putHalf(mqttAddr[1] + 60, cloud ? conf.deviceName : conf.password);
    putHalf(mqttAddr[2], cloud ? conf.deviceSecret : conf.clientId);
    putHalf(mqttAddr[2] + 60, conf.serverAddr);
    putHalf(mqttAddr[3], conf.pubTopic);
    putHalf(mqttAddr[3] + 60, conf.subTopic);
}

MQTT_CONF_V1 SimModule::mqttBlock() const
{
    MQTT_CONF_V1 conf;
    // Bit 0 alone is the switch, so a register value of 2 reads as off.
    conf.enable = regs[mqttAddr[0] + 1] & 1;
    conf.pubMode = regs[mqttAddr[0] + 2] >> 8;
    conf.type = regs[mqttAddr[0] + 2] & 0xFF;
    const quint32 bits = quint32(regs[mqttAddr[0] + 3]) << 16 | regs[mqttAddr[0] + 4];
    std::memcpy(&conf.pubIntervalSec, &bits, sizeof bits);
    conf.serverPort = regs[mqttAddr[0] + 5];
    if (conf.type == MQTT_CONF_V1::TYPE_CLOUD) {
        conf.productKey = textAt(mqttAddr[1]);
        conf.deviceName = textAt(mqttAddr[1] + 60);
        conf.deviceSecret = textAt(mqttAddr[2]);
    } else {
        conf.userName = textAt(mqttAddr[1]);
        conf.password = textAt(mqttAddr[1] + 60);
        conf.clientId = textAt(mqttAddr[2]);
    }
    conf.serverAddr = textAt(mqttAddr[2] + 60);
    conf.pubTopic = textAt(mqttAddr[3]);
    conf.subTopic = textAt(mqttAddr[3] + 60);
    return conf;
}

// Two characters a register, the first in the high byte, as the MQTT string fields are packed.
void SimModule::putText(int address, const QByteArray &text)
{
    // An odd last character gets a zero low byte: "abc" becomes 0x6162, 0x6300. Registers after
    // the text are left as they are.
    for (int i = 0; i < text.size(); i += 2) {
        const quint16 low = i + 1 < text.size() ? quint8(text[i + 1]) : 0;
        put(address + i / 2, quint16(quint8(text[i])) << 8 | low);
    }
}

const SimModuleConfig &SimModule::config() const
{
    return cfg;
}

void SimModule::put(int address, quint16 value)
{
    regs[address] = value;
}

// a.b.c.d travels as the number a + (b << 8) + (c << 16) + (d << 24), high half first.
void SimModule::putIp(int address, quint32 a, quint32 b, quint32 c, quint32 d)
{
    const quint32 v = a | b << 8 | c << 16 | d << 24;
    put(address, quint16(v >> 16));
    put(address + 1, quint16(v));
}

void SimModule::printLine(const QByteArray &line) const
{
    const QByteArray text = cfg.reportPrefix + line + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Flushed for each line, as stdout into a pipe is buffered and a waiting reader would see the
    // report late.
    std::fflush(stdout);
}

const SimModule::Block *SimModule::blockOf(int startAddress, int count) const
{
    for (const Block &b : blocks) {
        // The whole range must fit in one block. For the UART block, 6 registers from 0x0519 end
        // exactly at its limit and are accepted, 7 are not. The pointer returned stays good
        // because the list is filled only in the constructor.
        if (startAddress >= b.start && startAddress + count <= b.start + b.count)
            return &b;
    }
    return nullptr;
}

bool SimModule::isStarting() const
{
    // The timer is invalid until the first restart command with a restartMs above 0, so a module
    // that has just been created does not count as starting.
    return restarted.isValid() && restarted.elapsed() < cfg.restartMs;
}

int SimModule::readHolding(int startAddress, int count, QVector<quint16> *values) const
{
    // The count is judged before the address, so a bad count gives 3 even where no block exists.
    // On any error *values is left untouched.
    if (count < 1 || count > 125)
        return 3;
    const Block *b = blockOf(startAddress, count);
    if (!b || !b->readable)
        return 2;
    // The default of -1 equals no block's start, which leaves the fault switched off.
    if (b->start == cfg.failBlock)
        return serverDeviceFailure;
    *values = regs.mid(startAddress, count);
    return 0;
}

int SimModule::writeHolding(int startAddress, const QVector<quint16> &values)
{
    const int count = values.size();
    // 123 registers are 246 data bytes. With the six bytes before them they still fit the 253
    // bytes Modbus allows after the unit address; 124 would not.
    if (count < 1 || count > 123)
        return 3;
    const Block *b = blockOf(startAddress, count);
    if (!b || !b->writable)
        return 2;
    if (b->start == cfg.failBlock || b->start == cfg.failWriteBlock)
        return serverDeviceFailure;
    // The command block is one register long, so values holds exactly one word here. Commands are
    // handled before the storing loop, so they work under ignoreWrites and their word is never
    // kept in regs.
    if (b->start == cmdAddr) {
        if (values[0] == cmdSave)
            printLine("command save");
        else if (values[0] == cmdRestart) {
            printLine("command restart");
            // Called whether or not the block enables MQTT, since a client that is already running
            // must learn that it has been switched off. It passes the block as last written, which
            // is how a changed MQTT configuration takes effect.
            if (cfg.hasMqtt && cfg.mqttStarting)
                cfg.mqttStarting(cfg.mcuUid, mqttBlock(), cfg.restartMs);
            if (cfg.restartMs > 0) {
                restarted.start();
                // The configured address is the one in use from now on.
                regs[ethAddr + 13] = regs[ethAddr + 3];
                regs[ethAddr + 14] = regs[ethAddr + 4];
            }
        } else
            return 3;
        return 0;
    }
    // The line lists the values as they were received, so it is complete even when ignoreWrites or
    // the address in use keeps some of them out of the registers.
    QByteArray line = QByteArray("write 0x") + QByteArray::number(startAddress, 16).toUpper().rightJustified(4, '0')
        + ' ' + QByteArray::number(count) + ':';
    for (int i = 0; i < count; ++i) {
        const int address = startAddress + i;
        // r13 and r14 of the Ethernet block are the address in use, which only a restart changes.
        if (!cfg.ignoreWrites && (b->start != ethAddr || (address != ethAddr + 13 && address != ethAddr + 14)))
            regs[address] = values[i];
        line += ' ' + QByteArray::number(values[i], 16).toUpper().rightJustified(4, '0');
    }
    printLine(line);
    return 0;
}

// Builds the answer in place: the unit address is copied from the request, then readHolding() or
// writeHolding() does the work, and any code other than 0 turns into an exception reply. The unit
// address is not compared with the module's own; that choice belongs to the caller.
QByteArray SimModule::respond(const QByteArray &request, bool singleWrites)
{
    QByteArray answer;
    const uchar function = uchar(request.at(1));
    answer.append(request.at(0));
    // Completes the answer that already holds the unit address, so it must be called before
    // anything else is appended.
    const auto exception = [&answer, function](int code) {
        answer.append(char(function | exceptionFlag));
        answer.append(char(code));
        return answer;
    };
    // Comes before the function is looked at, so a forced exception neither reads nor changes a
    // register.
    if (cfg.exceptionCode != 0)
        return exception(cfg.exceptionCode);
    // Six bytes are unit, function, address and count. A read of another length matches no branch
    // and ends as an illegal function.
    if (function == fcReadHolding && request.size() == 6) {
        QVector<quint16> values;
        const int code = readHolding(ModbusWord::at(request, 2), ModbusWord::at(request, 4), &values);
        if (code != 0)
            return exception(code);
        answer.append(char(function));
        // The byte count fits one byte because readHolding() allows at most 125 registers, which
        // make 250.
        answer.append(char(2 * values.size()));
        for (quint16 value : qAsConst(values))
            ModbusWord::append(&answer, value);
        return answer;
    }
    if (function == fcWriteSingle && singleWrites && request.size() == 6) {
        const int code = writeHolding(ModbusWord::at(request, 2), { ModbusWord::at(request, 4) });
        // A successful single write is answered with the request itself, unchanged.
        return code != 0 ? exception(code) : request;
    }
    if (function == fcWriteMultiple && request.size() >= 7) {
        const int count = ModbusWord::at(request, 4);
        // Both lengths must agree with the count before the loop reads the data: 10 registers need
        // a byte count of 20 and 27 bytes in all. A count above 127 fails here, as no single byte
        // can hold its double.
        if (uchar(request.at(6)) != 2 * count || request.size() != 7 + 2 * count)
            return exception(illegalDataValue);
        QVector<quint16> values;
        for (int j = 0; j < count; ++j)
            values.append(ModbusWord::at(request, 7 + 2 * j));
        const int code = writeHolding(ModbusWord::at(request, 2), values);
        if (code != 0)
            return exception(code);
        // The echo is unit, function, start address and count, without the data.
        return request.left(6);
    }
    return exception(illegalFunction);
}

QByteArray SimModule::requestText(const QByteArray &request)
{
    QByteArray text = "fc " + QByteArray::number(uchar(request.at(1)));
    // Shorter requests show their function code only. For function 6 the number printed as count
    // is the value to write.
    if (request.size() >= 6)
        text += " addr 0x" + QByteArray::number(ModbusWord::at(request, 2), 16).toUpper().rightJustified(4, '0')
            + " count " + QByteArray::number(ModbusWord::at(request, 4));
    return text;
}

SimModuleConfig SimModule::numbered(SimModuleConfig config, int i)
{
    // The id must have 12 bytes and the MAC 6. The addition carries within the last four id bytes:
    // with i = 75 the default ending 8293a4b5 becomes 8293a500.
    quint32 low = quint32(uchar(config.mcuUid.at(8))) << 24 | quint32(uchar(config.mcuUid.at(9))) << 16
        | quint32(uchar(config.mcuUid.at(10))) << 8 | uchar(config.mcuUid.at(11));
    low += quint32(i);
    for (int k = 0; k < 4; ++k)
        config.mcuUid[11 - k] = char(low >> (8 * k));
    // Only the last byte changes, without a carry: the default 0xA9 plus 87 wraps to 0x00.
    config.mac[5] = char(uchar(config.mac.at(5)) + i);
    return config;
}
