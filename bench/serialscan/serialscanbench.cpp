// SPDX-License-Identifier: Apache-2.0
// What a scan of an RS-485 line for modules costs, on the simulated bus paced at its rate (confdev-devsim --bus
// --line-rate, modules at 1, 17 and 200): the cost of one silent address and of addresses 1-247 at 9600, 19200
// and 115200 baud 8N1, and the time from starting a scan to the module at the default settings (9600 8N1,
// address 1) being listed. Each probe is a read of the device data block 0xA000; an answer lists its module
// when it is whole and valid (CRC, address, "JX", layout version 1).
//
// Two scans are measured:
// - the tool's: DeviceSession::scanLine, as the window's "搜索串口设备…" and confdev-cli scan run it (the port
//   in probe mode), from the call to the end of the probes; the cost of a silent address is the time from its
//   probe to the next one (scanProgress);
// - a probe loop of this benchmark's own over a plain QSerialPort with the same first-byte time-out: a silent
//   address ends when no byte has arrived within the request's wire time, 3.5 characters and 10 ms
//   (RtuLineTiming::firstByteTimeoutUs); an answer that has started is read to its end. A reference to
//   measure the tool's against.
//
// The session's scan is measured once more on a noisy line: the bus puts single bytes of garbage between the
// frames at a tenth of the line's capacity (confdev-devsim --bus-noise-rate), already waiting when the line
// opens. Every module must still be listed, and a silent address cost no more than 1.1 times its cost on the
// quiet line.
#include "comm/lib/modbus/rtulinetiming.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "comm/traffic/rtuframe.h"
#include "prj/session/devicesession.h"
#include "tests/support/devsimprocess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace {

const int rates[] = { 9600, 19200, 115200 };
const int busUnits[] = { 1, 17, 200 };
const int lastAddress = 247;
const int probeStart = 0xA000;
const int probeCount = 35;
const QModbusDataUnit probeUnit(QModbusDataUnit::HoldingRegisters, probeStart, quint16(probeCount));
const int scanTimeoutMs = 120000;

QElapsedTimer benchClock;

qint64 nowUs()
{
    return benchClock.nsecsElapsed() / 1000;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double maximum(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

QByteArray probeFrame(int address)
{
    QByteArray pdu;
    pdu.append(char(VirModbusPort::fcReadHolding));
    pdu.append(char(probeStart >> 8));
    pdu.append(char(probeStart & 0xFF));
    pdu.append(char(0));
    pdu.append(char(probeCount));
    return RtuFrame::frame(quint8(address), pdu);
}

// How long the answer read so far must become: a read's data or an exception; 0 while that is not known.
int expectedLength(const QByteArray &reply)
{
    if (reply.size() >= 2 && uchar(reply.at(1)) == (VirModbusPort::fcReadHolding | VirModbusPort::exceptionFlag))
        return 5;
    if (reply.size() >= 3 && uchar(reply.at(1)) == VirModbusPort::fcReadHolding)
        return 5 + uchar(reply.at(2));
    return 0;
}

// The device data block of a module at address: whole, with "JX" in r1 and layout version 1 in r10.
bool listsModule(const QByteArray &reply, int address)
{
    const int data = 3;
    return reply.size() == 5 + 2 * probeCount && RtuFrame::crcMatches(reply) && uchar(reply.at(0)) == address
        && uchar(reply.at(1)) == VirModbusPort::fcReadHolding && uchar(reply.at(2)) == 2 * probeCount
        && reply.mid(data + 2, 2) == "JX" && reply.mid(data + 20, 2) == QByteArray("\0\1", 2);
}

// The benchmark's own probe loop: one request at a time on a plain serial port, first-byte time-out.
class FirstByteProber
{
public:
    bool open(const QString &link, int baud)
    {
        timing = RtuLineTiming(baud);
        port.setPortName(link);
        port.setBaudRate(baud);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setDataBits(QSerialPort::Data8);
        return port.open(QIODevice::ReadWrite);
    }

    // Probes address; *silent tells a silent address from one that sent something. Returns whether the
    // answer lists a module.
    bool probe(int address, bool *silent)
    {
        const qint64 sent = nowUs();
        const QByteArray frame = probeFrame(address);
        port.write(frame);
        port.waitForBytesWritten(100);
        QByteArray reply;
        *silent = !waitUntil(sent + timing.firstByteTimeoutUs(1, probeUnit));
        if (*silent)
            return false;
        const qint64 end = nowUs() + timing.wholeReplyUs(1, probeUnit);
        reply += port.readAll();
        while ((expectedLength(reply) == 0 || reply.size() < expectedLength(reply)) && waitUntil(end))
            reply += port.readAll();
        // The next request may leave once the line has been quiet for 3.5 characters.
        sleepUs(timing.silentIntervalUs());
        reply += port.readAll();
        return listsModule(reply, address);
    }

    void close()
    {
        port.close();
    }

private:
    // Whether bytes are there by the deadline, waited for to the microsecond.
    bool waitUntil(qint64 deadlineUs)
    {
        for (;;) {
            if (port.bytesAvailable() > 0)
                return true;
            const qint64 left = deadlineUs - nowUs();
            if (left <= 0)
                return false;
            if (left >= 1000) {
                port.waitForReadyRead(int(left / 1000));
            } else {
                sleepUs(left);
                port.waitForReadyRead(0);
            }
        }
    }

    static void sleepUs(qint64 us)
    {
        if (us > 0)
            QThread::usleep(static_cast<unsigned long>(us));
    }

    QSerialPort port;
    RtuLineTiming timing;
};

struct ScanResult
{
    double ms = 0;
    int listed = 0;
    std::vector<double> silentMs;
    qint64 noiseBytes = 0;
};

bool scanWithProber(const QString &link, int baud, ScanResult *result)
{
    FirstByteProber prober;
    if (!prober.open(link, baud))
        return false;
    const qint64 start = nowUs();
    for (int address = 1; address <= lastAddress; ++address) {
        const qint64 before = nowUs();
        bool silent = false;
        if (prober.probe(address, &silent))
            ++result->listed;
        if (silent)
            result->silentMs.push_back((nowUs() - before) / 1000.0);
    }
    result->ms = (nowUs() - start) / 1000.0;
    prober.close();
    return true;
}

// From opening the line to the module at address 1 listed.
double firstListedWithProber(const QString &link, int baud)
{
    const qint64 start = nowUs();
    FirstByteProber prober;
    bool silent = false;
    if (!prober.open(link, baud) || !prober.probe(1, &silent))
        return -1;
    const double ms = (nowUs() - start) / 1000.0;
    prober.close();
    return ms;
}

// The session's scan of 1-247 at baud 8N1: its time, the modules listed and the cost of each silent address.
bool scanWithSession(const QString &link, int baud, ScanResult *result)
{
    DeviceSession session;
    LineScanner::Options options;
    options.portName = link;
    QString error;
    if (!options.plan.setBauds(QString::number(baud), &error) || !options.plan.setParities("none", &error)
        || !options.plan.setStopBits("1", &error))
        return false;
    std::vector<qint64> probedUs;
    std::vector<int> probedAddress;
    QEventLoop loop;
    QObject::connect(&session, &DeviceSession::scanProgress, &loop, [&](const LineScanner::Progress &p) {
        probedUs.push_back(nowUs());
        probedAddress.push_back(p.address);
    });
    QObject::connect(&session, &DeviceSession::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(scanTimeoutMs, &loop, &QEventLoop::quit);
    const qint64 start = nowUs();
    if (!session.scanLine(options, false))
        return false;
    loop.exec();
    result->ms = (nowUs() - start) / 1000.0;
    result->listed = session.moduleIds().size();
    result->noiseBytes = session.scanNoiseBytes();
    const std::set<int> modules(std::begin(busUnits), std::end(busUnits));
    for (size_t i = 0; i + 1 < probedUs.size(); ++i) {
        if (!modules.count(probedAddress[i]))
            result->silentMs.push_back((probedUs[i + 1] - probedUs[i]) / 1000.0);
    }
    return probedUs.size() == size_t(lastAddress);
}

// From the start of a scan with the default plan to the module at 9600 8N1, address 1, in the registry.
double firstListedWithSession(const QString &link)
{
    DeviceSession session;
    LineScanner::Options options;
    options.portName = link;
    double ms = -1;
    QEventLoop loop;
    qint64 start = 0;
    QObject::connect(&session, &DeviceSession::moduleUpdated, &loop, [&] {
        if (ms < 0)
            ms = (nowUs() - start) / 1000.0;
        session.cancel();
    });
    QObject::connect(&session, &DeviceSession::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(scanTimeoutMs, &loop, &QEventLoop::quit);
    start = nowUs();
    if (!session.scanLine(options, false))
        return -1;
    loop.exec();
    return ms;
}

struct RateResult
{
    int baud = 0;
    double goalMs = 0;
    // The probe loop's and the session's: a silent address (median, worst) and 1-247 (median).
    double loopSilentMedian = 0;
    double loopSilentMax = 0;
    double loopScanMs = 0;
    int loopListed = 0;
    double silentMedian = 0;
    double silentMax = 0;
    double scanMs = 0;
    int listed = 0;
    // The session's on the noisy line.
    int noiseRate = 0;
    double noisySilentMedian = 0;
    double noisySilentMax = 0;
    double noisyScanMs = 0;
    int noisyListed = 0;
    qint64 noiseBytes = 0;
};

// Bytes a second that are a tenth of what the line carries (11 bits a character).
int tenthOfCapacity(int baud)
{
    return baud / 11 / 10;
}

QStringList busArgs(int baud)
{
    QStringList args = { "--line-rate", "--quiet", "--baud", QString::number(baud) };
    for (int unit : busUnits)
        args << "--bus-module" << QStringLiteral("addr=%1").arg(unit);
    return args;
}

// The session's scans of the noisy line.
bool measureNoisy(int baud, int rounds, RateResult *r)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyCD%1noisy").arg(QCoreApplication::applicationPid()));
    r->noiseRate = tenthOfCapacity(baud);
    DevSimProcess sim;
    if (!sim.startBus(link, busArgs(baud) + QStringList { "--bus-noise-rate", QString::number(r->noiseRate) })) {
        std::fprintf(stderr, "cannot start the noisy bus at %d baud\n", baud);
        return false;
    }
    std::vector<double> scans;
    std::vector<double> silent;
    for (int i = 0; i < rounds; ++i) {
        // Garbage waits on the line before each scan.
        QThread::msleep(200);
        ScanResult scan;
        if (!scanWithSession(link, baud, &scan)) {
            std::fprintf(stderr, "the session's scan did not go through the noisy bus at %d baud\n", baud);
            return false;
        }
        scans.push_back(scan.ms);
        silent.insert(silent.end(), scan.silentMs.begin(), scan.silentMs.end());
        r->noisyListed = scan.listed;
        r->noiseBytes = scan.noiseBytes;
        std::printf("  %6d baud  noisy round %d  1-%d: session %8.1f ms, %d listed, %lld bytes of noise ignored\n",
                    baud, i + 1, lastAddress, scan.ms, scan.listed, scan.noiseBytes);
        std::fflush(stdout);
    }
    r->noisyScanMs = median(scans);
    r->noisySilentMedian = median(silent);
    r->noisySilentMax = maximum(silent);
    return true;
}

bool measure(int baud, int rounds, RateResult *r)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyCD%1scan").arg(QCoreApplication::applicationPid()));
    DevSimProcess sim;
    if (!sim.startBus(link, busArgs(baud))) {
        std::fprintf(stderr, "cannot start the bus at %d baud\n", baud);
        return false;
    }
    r->baud = baud;
    r->goalMs = RtuLineTiming(baud).firstByteTimeoutUs(1, probeUnit) / 1000.0;
    std::vector<double> loopScans;
    std::vector<double> loopSilent;
    std::vector<double> scans;
    std::vector<double> silent;
    // By turns, so that both see the same load.
    for (int i = 0; i < rounds; ++i) {
        ScanResult loopScan;
        if (!scanWithProber(link, baud, &loopScan)) {
            std::fprintf(stderr, "the probe loop cannot open the bus at %d baud\n", baud);
            return false;
        }
        loopScans.push_back(loopScan.ms);
        loopSilent.insert(loopSilent.end(), loopScan.silentMs.begin(), loopScan.silentMs.end());
        r->loopListed = loopScan.listed;
        ScanResult scan;
        if (!scanWithSession(link, baud, &scan)) {
            std::fprintf(stderr, "the session's scan did not go through the bus at %d baud\n", baud);
            return false;
        }
        scans.push_back(scan.ms);
        silent.insert(silent.end(), scan.silentMs.begin(), scan.silentMs.end());
        r->listed = scan.listed;
        std::printf("  %6d baud  round %d  1-%d: session %8.1f ms, %d listed; probe loop %8.1f ms, %d listed\n", baud,
                    i + 1, lastAddress, scan.ms, scan.listed, loopScan.ms, loopScan.listed);
        std::fflush(stdout);
    }
    r->loopScanMs = median(loopScans);
    r->loopSilentMedian = median(loopSilent);
    r->loopSilentMax = maximum(loopSilent);
    r->scanMs = median(scans);
    r->silentMedian = median(silent);
    r->silentMax = maximum(silent);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchClock.start();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Line scan on the simulated RS-485 bus: silent addresses, "
                                                    "1-247 and the first module listed."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"),
                                       QStringLiteral("Scans of 1-247 by each scan at each rate (default 3)."),
                                       QStringLiteral("n"), QStringLiteral("3"));
    parser.addOption(roundsOpt);
    parser.process(app);
    const int rounds = qMax(1, parser.value(roundsOpt).toInt());

    // Keep the diagnostic log of every request off the console; it is not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    std::vector<RateResult> results;
    double firstProber = -1;
    double firstSession = -1;
    for (int baud : rates) {
        RateResult r;
        if (!measure(baud, rounds, &r) || !measureNoisy(baud, rounds, &r))
            return 1;
        results.push_back(r);
    }
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyCD%1first").arg(QCoreApplication::applicationPid()));
        DevSimProcess sim;
        if (!sim.startBus(link, { "--line-rate", "--quiet", "--bus-module", "addr=1" }))
            return 1;
        std::vector<double> loopFirsts;
        std::vector<double> firsts;
        for (int i = 0; i < 5; ++i) {
            loopFirsts.push_back(firstListedWithProber(link, 9600));
            firsts.push_back(firstListedWithSession(link));
        }
        firstProber = median(loopFirsts);
        firstSession = median(firsts);
    }

    std::printf("\nLine scan on the simulated bus (line-paced, modules at 1, 17, 200), %s, %d cores:\n",
                qPrintable(QDate::currentDate().toString(Qt::ISODate)), QThread::idealThreadCount());
    std::printf("  %6s  %8s  %21s  %16s  %21s  %16s\n", "baud", "goal ms", "session silent ms", "session 1-247",
                "probe loop silent ms", "probe loop 1-247");
    std::printf("  %6s  %8s  %21s  %16s  %21s  %16s\n", "", "silent", "median (worst)", "ms (listed)", "median (worst)",
                "ms (listed)");
    for (const RateResult &r : results)
        std::printf("  %6d  %8.1f  %12.1f (%6.1f)  %10.0f (%d)  %12.1f (%6.1f)  %10.0f (%d)\n", r.baud, r.goalMs,
                    r.silentMedian, r.silentMax, r.scanMs, r.listed, r.loopSilentMedian, r.loopSilentMax, r.loopScanMs,
                    r.loopListed);
    std::printf("\nThe session's scan on a noisy line (garbage between the frames at a tenth of the capacity):\n");
    std::printf("  %6s  %8s  %21s  %8s  %16s  %14s\n", "baud", "noise", "silent ms", "x quiet", "1-247",
                "noise ignored");
    std::printf("  %6s  %8s  %21s  %8s  %16s  %14s\n", "", "bytes/s", "median (worst)", "", "ms (listed)", "bytes");
    for (const RateResult &r : results)
        std::printf("  %6d  %8d  %12.1f (%6.1f)  %8.2f  %10.0f (%d)  %14lld\n", r.baud, r.noiseRate,
                    r.noisySilentMedian, r.noisySilentMax, r.noisySilentMedian / r.silentMedian, r.noisyScanMs,
                    r.noisyListed, r.noiseBytes);
    bool noisyMet = true;
    for (const RateResult &r : results)
        noisyMet = noisyMet && r.noisyListed == int(std::size(busUnits)) && r.noisySilentMedian <= 1.1 * r.silentMedian;
    std::printf("Goal on the noisy line: every module listed, a silent address <= 1.1 x the quiet line's: %s\n",
                noisyMet ? "met" : "NOT met");
    std::printf("\nModule at 9600 8N1, address 1, listed after the start (median of 5): session %.1f ms, probe loop "
                "%.1f ms (goal 500 ms)\n",
                firstSession, firstProber);
    const RateResult &at9600 = results.front();
    std::printf("Goals at 9600: a silent address <= %.1f ms: session %.1f ms (%+.2f ms, worst %.1f) %s; 1-247 <= 6000 "
                "ms: session %.0f ms %s; first module <= 500 ms: session %s\n",
                at9600.goalMs, at9600.silentMedian, at9600.silentMedian - at9600.goalMs, at9600.silentMax,
                at9600.silentMedian <= at9600.goalMs ? "met" : "NOT met", at9600.scanMs,
                at9600.scanMs <= 6000 ? "met" : "NOT met",
                firstSession >= 0 && firstSession <= 500 ? "met" : "NOT met");
    return 0;
}
