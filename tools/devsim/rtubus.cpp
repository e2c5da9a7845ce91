// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/rtubus.h"

#include "comm/lib/modbus/rtulinetiming.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {
// The longest RTU frame is 256 bytes; what runs on beyond that is garbage in any case and is not kept.
const int maxFrameBytes = 512;
// How often the wait for a first byte looks whether the simulator was told to stop.
const qint64 idleWakeUs = 200000;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

qint64 nowUs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

timespec spanOf(qint64 us)
{
    return { time_t(us / 1000000), long(us % 1000000) * 1000 };
}

void sleepUs(qint64 us)
{
    const timespec span = spanOf(us);
    nanosleep(&span, nullptr);
}

RtuLineTiming timingOf(const BusLine::Format &format)
{
    // Any parity adds one bit to a character, whichever it is.
    return RtuLineTiming(format.baud > 0 ? format.baud : 9600,
                         format.parity == 'N' ? QSerialPort::NoParity : QSerialPort::EvenParity,
                         format.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
}
} // namespace

RtuBus::RtuBus(const RtuBusConfig &config, std::vector<std::unique_ptr<BusModule>> busModules)
    : cfg(config)
    , modules(std::move(busModules))
{
}

int RtuBus::run()
{
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaction(signal, &action, nullptr);

    QString error;
    if (!line.open(cfg.linkPath, &error)) {
        std::fprintf(stderr, "confdev-devsim: %s\n", qPrintable(error));
        return 1;
    }
    QByteArray units;
    for (const auto &m : modules)
        units += ' ' + QByteArray::number(m->address()) + " (" + m->format().text() + ')';
    std::fprintf(stderr, "ready: bus %s units%s\n", qPrintable(cfg.linkPath), units.constData());
    std::fflush(stderr);

    while (!stopRequested) {
        BusLine::Format format;
        bool formatChanged = false;
        const QByteArray frame = readFrame(&format, &formatChanged);
        if (frame.isEmpty())
            continue;
        dispatch(frame, format, formatChanged);
        std::fflush(stderr);
    }
    if (cfg.noiseBytesPerSecond > 0)
        std::fprintf(stderr, "noise: %lld bytes\n", noiseWritten);
    std::fprintf(stderr, "bus closed\n");
    return 0;
}

QByteArray RtuBus::readFrame(BusLine::Format *format, bool *formatChanged)
{
    QByteArray frame;
    RtuLineTiming timing;
    // When the last byte received would have left the tool's UART.
    qint64 busyUntil = 0;
    char buffer[maxFrameBytes];
    while (!stopRequested) {
        qint64 waitUs = idleWakeUs;
        if (!frame.isEmpty()) {
            waitUs = busyUntil + timing.silentIntervalUs() - nowUs();
            if (waitUs <= 0) {
                *formatChanged = line.format() != *format;
                return frame;
            }
        }
        if (cfg.noiseBytesPerSecond > 0) {
            noiseDue(nowUs());
            waitUs = qMax<qint64>(0, qMin(waitUs, nextNoiseUs - nowUs()));
        }
        pollfd ready { line.fd(), POLLIN, 0 };
        const timespec span = spanOf(waitUs);
        const int n = ppoll(&ready, 1, &span, nullptr);
        if (n <= 0 || !(ready.revents & POLLIN)) {
            if (n < 0 && errno != EINTR) {
                std::fprintf(stderr, "bus line failed: %s\n", std::strerror(errno));
                stopRequested = 1;
            }
            continue;
        }
        const ssize_t got = read(line.fd(), buffer, sizeof buffer);
        if (got <= 0)
            continue;
        const qint64 now = nowUs();
        if (frame.isEmpty()) {
            *format = line.format();
            timing = timingOf(*format);
            busyUntil = now;
        }
        frame.append(buffer, int(qMin<qint64>(got, maxFrameBytes - frame.size())));
        busyUntil = cfg.lineRate ? qMax(now, busyUntil) + timing.charsUs(int(got)) : now;
    }
    return {};
}

void RtuBus::dispatch(const QByteArray &frame, const BusLine::Format &format, bool formatChanged)
{
    QByteArray garbageFor;
    bool heard = false;
    BusModule *replier = nullptr;
    QByteArray reply;
    for (const auto &m : modules) {
        // A UART at other settings, or one whose line changed under the frame, sees framing and parity errors.
        if (formatChanged || m->format() != format) {
            garbageFor += ' ' + QByteArray::number(m->address());
            continue;
        }
        heard = true;
        const QByteArray answer = m->hear(frame, cfg.quiet);
        if (!answer.isEmpty() && !replier) {
            replier = m.get();
            reply = answer;
        }
    }
    int switchAddress = 0;
    const bool ascii = BusModule::isAsciiSwitch(frame, &switchAddress);
    const bool intact = BusModule::isRtuFrame(frame);
    if (!cfg.quiet && !garbageFor.isEmpty())
        std::fprintf(stderr, "garbage for units%s: %d bytes at %s\n", garbageFor.constData(), int(frame.size()),
                     format.text().constData());
    if (!cfg.quiet && heard && !intact && !ascii)
        std::fprintf(stderr, "frame of %d bytes at %s fails its CRC, dropped\n", int(frame.size()),
                     format.text().constData());
    const RtuLineTiming timing = timingOf(format);
    if (replier) {
        sleepUs(qint64(replier->takeDelayMs()) * 1000);
        transmit(reply, timing);
        return;
    }
    const bool broadcast = intact && frame.at(0) == 0;
    if (cfg.noise && !broadcast)
        transmit(noiseBurst(), timing);
}

void RtuBus::transmit(const QByteArray &bytes, const RtuLineTiming &timing)
{
    const qint64 start = nowUs();
    int sent = 0;
    while (sent < bytes.size()) {
        // Each byte reaches the tool once its last bit has: all bytes due by now go at once.
        int due = bytes.size();
        if (cfg.lineRate) {
            const qint64 elapsed = nowUs() - start;
            due = sent;
            while (due < bytes.size() && timing.charsUs(due + 1) <= elapsed)
                ++due;
            if (due == sent) {
                sleepUs(timing.charsUs(sent + 1) - elapsed);
                continue;
            }
        }
        const ssize_t n = write(line.fd(), bytes.constData() + sent, size_t(due - sent));
        if (n <= 0) {
            std::fprintf(stderr, "reply not sent: %s\n", std::strerror(errno));
            return;
        }
        sent += int(n);
    }
}

quint32 RtuBus::nextNoise()
{
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    return noiseState;
}

void RtuBus::noiseDue(qint64 now)
{
    if (nextNoiseUs == 0)
        nextNoiseUs = now;
    if (now < nextNoiseUs)
        return;
    // Only when the tool's end has room: before the tool opens it, the bytes wait there until it is full.
    pollfd room { line.fd(), POLLOUT, 0 };
    if (poll(&room, 1, 0) == 1 && (room.revents & POLLOUT)) {
        const char byte = char(nextNoise());
        if (write(line.fd(), &byte, 1) == 1)
            ++noiseWritten;
    }
    // The gaps vary from half to one and a half of the mean; a time missed while a module answered is not
    // made up for.
    const qint64 meanUs = 1000000 / cfg.noiseBytesPerSecond;
    const qint64 gap = meanUs / 2 + qint64(nextNoise() % quint32(meanUs + 1));
    nextNoiseUs = nextNoiseUs + gap < now ? now + gap : nextNoiseUs + gap;
}

QByteArray RtuBus::noiseBurst()
{
    const auto next = [this] { return nextNoise(); };
    QByteArray bytes;
    const int size = 3 + int(next() % 10);
    for (int i = 0; i < size; ++i)
        bytes.append(char(next()));
    // Noise that happened to hold a run ending in a good CRC would be a frame: bend that run's last byte
    // until no run of the burst is one.
    for (bool clean = false; !clean;) {
        clean = true;
        for (int end = 4; end <= size; ++end) {
            for (int begin = 0; begin + 4 <= end; ++begin) {
                if (BusModule::isRtuFrame(bytes.mid(begin, end - begin))) {
                    bytes[end - 1] = char(bytes.at(end - 1) + 1);
                    clean = false;
                }
            }
        }
    }
    return bytes;
}
