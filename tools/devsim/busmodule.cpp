// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/busmodule.h"

#include "comm/traffic/rtuframe.h"

#include <cstdio>

namespace {
// "$" and the address in two characters, each "0" plus one nibble, then the command and CR LF.
const QByteArray asciiSwitchTail = QByteArrayLiteral("CM_QVASCII_TO_MODBUSRTU\r\n");
const int asciiSwitchSize = 28;
const int crcBytes = 2;
// Unit address, function code and CRC.
const int shortestFrame = 4;

// Whether a frame is as long as its function says: a read names start and count, a write adds a byte count
// and that many bytes. A frame of another length is broken, although its last two bytes may happen to be
// the CRC of the rest (a good frame followed by a stray zero byte always is).
bool fitsItsFunction(const QByteArray &frame)
{
    switch (uchar(frame.at(1))) {
    case 0x03:
        return frame.size() == 8;
    case 0x10:
        return frame.size() >= 9 && frame.size() == 9 + uchar(frame.at(6));
    default:
        return true;
    }
}

SimModuleConfig onBus(SimModuleConfig module, const BusModuleConfig &config)
{
    module.reportPrefix = "unit " + QByteArray::number(config.address) + ": ";
    module.uartAddr = quint16(config.address);
    module.uartBaud = quint32(config.format.baud);
    module.uartParity = config.format.parity == 'O' ? 1 : config.format.parity == 'E' ? 2 : 0;
    module.uartStopBits = quint16(config.format.stopBits);
    return module;
}
} // namespace

BusModule::BusModule(const SimModuleConfig &module, const BusModuleConfig &config)
    : sim(onBus(module, config))
    , cfg(config)
{
}

int BusModule::address() const
{
    return cfg.address;
}

const BusLine::Format &BusModule::format() const
{
    return cfg.format;
}

bool BusModule::isAsciiSwitch(const QByteArray &bytes, int *address)
{
    if (bytes.size() != asciiSwitchSize || bytes.at(0) != '$' || !bytes.endsWith(asciiSwitchTail))
        return false;
    const int high = uchar(bytes.at(1)) - '0';
    const int low = uchar(bytes.at(2)) - '0';
    if (high < 0 || high > 15 || low < 0 || low > 15)
        return false;
    *address = high << 4 | low;
    return true;
}

bool BusModule::isRtuFrame(const QByteArray &bytes)
{
    return bytes.size() >= shortestFrame && RtuFrame::crcMatches(bytes);
}

QByteArray BusModule::hear(const QByteArray &frame, bool quiet)
{
    const QByteArray &prefix = sim.config().reportPrefix;
    int switchAddress = 0;
    if (isAsciiSwitch(frame, &switchAddress)) {
        if (switchAddress != cfg.address)
            return {};
        cfg.asciiProtocol = false;
        std::fprintf(stdout, "%sascii-to-rtu\n", prefix.constData());
        std::fflush(stdout);
        return {};
    }
    if (!isRtuFrame(frame))
        return {};
    const int unit = uchar(frame.at(0));
    if (unit != cfg.address && unit != 0)
        return {};
    const QByteArray request = frame.left(frame.size() - crcBytes);
    if (!fitsItsFunction(frame)) {
        if (!quiet)
            std::fprintf(stderr, "%sdrops a frame of %d bytes that does not fit its function\n", prefix.constData(),
                         int(frame.size()));
        return {};
    }
    if (cfg.asciiProtocol) {
        if (!quiet)
            std::fprintf(stderr, "%sspeaks the ASCII protocol, ignores %s\n", prefix.constData(),
                         SimModule::requestText(request).constData());
        return {};
    }
    if (!quiet)
        std::fprintf(stderr, "%srequest %s\n", prefix.constData(), SimModule::requestText(request).constData());
    if (sim.config().silent)
        return {};
    const QByteArray answer = sim.respond(request, false);
    const QByteArray reply = RtuFrame::frame(quint8(answer.at(0)), answer.mid(1));
    // A write to every unit is carried out and never answered.
    return unit == 0 ? QByteArray() : reply;
}

int BusModule::takeDelayMs()
{
    const SimModuleConfig &faults = sim.config();
    if (faults.delayMs <= 0 || (faults.delayCount >= 0 && delayedReplies >= faults.delayCount))
        return 0;
    ++delayedReplies;
    return faults.delayMs;
}
