// SPDX-License-Identifier: Apache-2.0
// What a scan of an RS-485 line for modules costs, on the simulated bus paced at its rate (confdev-devsim --bus
// --line-rate, modules at 1, 17 and 200): the cost of one silent address and of addresses 1-247 at 9600, 19200
// and 115200 baud 8N1, and the time from starting a scan to the module at the default settings (9600 8N1,
// address 1) being listed. Each probe is a read of the device data block 0xA000; an answer lists its module
// when it is whole and valid (CRC, address, "JX", layout version 1).
//
// Two ways of probing are measured:
// - the tool's ModbusPort, whose wait for an answer is the whole reply's time plus the margin given to
//   connectPort (500 ms from the window, and one retry; also with 10 ms and none), and which after a request
//   without answer waits for the line to be quiet for one such time-out;
// - a probe loop of this benchmark's own over a plain QSerialPort with a first-byte time-out: a silent
//   address ends when no byte has arrived within the request's wire time, 3.5 characters and 10 ms
//   (RtuLineTiming::firstByteTimeoutUs); an answer that has started is read to its end. This loop is a
//   harness to measure against, not the tool's scan.
#include "comm/lib/modbus/modbusport.h"
#include "comm/lib/modbus/rtulinetiming.h"
#include "tests/support/devsimprocess.h"
#include "tools/devsim/rtuframe.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int rates[] = { 9600, 19200, 115200 };
const int busUnits[] = { 1, 17, 200 };
const int lastAddress = 247;
const int probeStart = 0xA000;
const int probeCount = 35;
const QModbusDataUnit probeUnit(QModbusDataUnit::HoldingRegisters, probeStart, quint16(probeCount));
// Silent addresses timed through ModbusPort at each rate, as the window connects it and with the smallest
// margin; a scan of 1-247 through it is projected from them.
const int portSilentSamples = 3;
const int portQuickSamples = 10;
const int portTimeoutMs = 120000;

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
    QByteArray frame;
    frame.append(char(address));
    frame.append(char(VirModbusPort::fcReadHolding));
    frame.append(char(probeStart >> 8));
    frame.append(char(probeStart & 0xFF));
    frame.append(char(0));
    frame.append(char(probeCount));
    return RtuFrame::sealed(frame);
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
    return reply.size() == 5 + 2 * probeCount && RtuFrame::intact(reply) && uchar(reply.at(0)) == address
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

// Reads of the device data block at each address through ModbusPort, queued at once as a scan would issue
// them one by one; the time of each completion after the start.
bool probeWithPort(const QString &link, int baud, int marginMs, int retries, const std::vector<int> &addresses,
                   std::vector<double> *doneMs, std::vector<int> *errors)
{
    ModbusPort port;
    QEventLoop loop;
    const qint64 start = nowUs();
    if (port.connectPort(link, baud, 1, QSerialPort::NoParity, QSerialPort::OneStop, marginMs, true) != 0)
        return false;
    port.setRepeatTimes(retries);
    QObject::connect(&port, &VirModbusPort::mbRwFinish_sig, &loop, [&](MB_DATA data, QString) {
        doneMs->push_back((nowUs() - start) / 1000.0);
        errors->push_back(data.err);
        if (doneMs->size() == addresses.size())
            loop.quit();
    });
    for (int address : addresses)
        port.readHoldingReg(uchar(address), probeStart, ushort(probeCount), QStringLiteral("probe"));
    QTimer::singleShot(portTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    port.closePort();
    return doneMs->size() == addresses.size();
}

struct PortCost
{
    double silentMs = 0; // one silent address, the quiet wait after it included
    double answerMs = 0; // one address that answers
    double firstListedMs = 0; // connect and the module at address 1 listed
};

// The modules at 1, 17 and 200, then silent addresses 2, 3, ...: the gaps between completions are what each
// address costs, the quiet wait after a silent one included.
bool measurePort(const QString &link, int baud, int marginMs, int retries, int samples, PortCost *cost)
{
    std::vector<int> addresses(std::begin(busUnits), std::end(busUnits));
    const size_t answering = addresses.size();
    for (int i = 0; i < samples; ++i)
        addresses.push_back(2 + i);
    std::vector<double> done;
    std::vector<int> errors;
    if (!probeWithPort(link, baud, marginMs, retries, addresses, &done, &errors))
        return false;
    std::vector<double> answers;
    std::vector<double> silent;
    for (size_t i = 1; i < done.size(); ++i)
        (i < answering ? answers : silent).push_back(done[i] - done[i - 1]);
    for (size_t i = 0; i < answering; ++i) {
        if (errors[i] != 0)
            return false;
    }
    cost->firstListedMs = done.front();
    cost->answerMs = median(answers);
    cost->silentMs = median(silent);
    return true;
}

struct RateResult
{
    int baud = 0;
    double goalMs = 0;
    double silentMedian = 0;
    double silentMax = 0;
    double scanMs = 0;
    int listed = 0;
    PortCost window;
    PortCost quick;
};

bool measure(int baud, int rounds, RateResult *r)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyCD%1scan").arg(QCoreApplication::applicationPid()));
    QStringList args = { "--line-rate", "--quiet", "--baud", QString::number(baud) };
    for (int unit : busUnits)
        args << "--bus-module" << QStringLiteral("addr=%1").arg(unit);
    DevSimProcess sim;
    if (!sim.startBus(link, args)) {
        std::fprintf(stderr, "cannot start the bus at %d baud\n", baud);
        return false;
    }
    r->baud = baud;
    r->goalMs = RtuLineTiming(baud).firstByteTimeoutUs(1, probeUnit) / 1000.0;
    std::vector<double> scans;
    std::vector<double> silent;
    for (int i = 0; i < rounds; ++i) {
        ScanResult scan;
        if (!scanWithProber(link, baud, &scan)) {
            std::fprintf(stderr, "the probe loop cannot open the bus at %d baud\n", baud);
            return false;
        }
        scans.push_back(scan.ms);
        silent.insert(silent.end(), scan.silentMs.begin(), scan.silentMs.end());
        r->listed = scan.listed;
        std::printf("  %6d baud  probe loop  round %d  1-%d in %8.1f ms, %d listed\n", baud, i + 1, lastAddress,
                    scan.ms, scan.listed);
        std::fflush(stdout);
    }
    r->scanMs = median(scans);
    r->silentMedian = median(silent);
    r->silentMax = maximum(silent);
    if (!measurePort(link, baud, 500, 1, portSilentSamples, &r->window)
        || !measurePort(link, baud, 10, 0, portQuickSamples, &r->quick)) {
        std::fprintf(stderr, "ModbusPort could not probe the bus at %d baud\n", baud);
        return false;
    }
    std::printf("  %6d baud  ModbusPort  silent address %.1f ms (margin 500 ms, 1 retry), %.1f ms (10 ms, none)\n",
                baud, r->window.silentMs, r->quick.silentMs);
    std::fflush(stdout);
    return true;
}

double projectedScanMs(const PortCost &c)
{
    const int modules = int(sizeof busUnits / sizeof busUnits[0]);
    return (lastAddress - modules) * c.silentMs + modules * c.answerMs;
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
                                       QStringLiteral("Scans of 1-247 by the probe loop at each rate (default 3)."),
                                       QStringLiteral("n"), QStringLiteral("3"));
    parser.addOption(roundsOpt);
    parser.process(app);
    const int rounds = qMax(1, parser.value(roundsOpt).toInt());

    // Keep the diagnostic log of every request off the console; it is not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    std::vector<RateResult> results;
    double firstProber = -1;
    double firstPort = -1;
    for (int baud : rates) {
        RateResult r;
        if (!measure(baud, rounds, &r))
            return 1;
        results.push_back(r);
        if (baud == 9600) {
            firstPort = r.window.firstListedMs;
            QTemporaryDir dir;
            const QString link = dir.filePath(QStringLiteral("ttyCD%1first").arg(QCoreApplication::applicationPid()));
            DevSimProcess sim;
            if (!sim.startBus(link, { "--line-rate", "--quiet", "--bus-module", "addr=1" }))
                return 1;
            std::vector<double> firsts;
            for (int i = 0; i < 5; ++i)
                firsts.push_back(firstListedWithProber(link, baud));
            firstProber = median(firsts);
        }
    }

    std::printf("\nLine scan on the simulated bus (line-paced, modules at 1, 17, 200), %s, %d cores:\n",
                qPrintable(QDate::currentDate().toString(Qt::ISODate)), QThread::idealThreadCount());
    std::printf("  %6s  %8s  %21s  %13s  %13s  %14s  %14s  %14s\n", "baud", "goal ms", "probe loop silent ms",
                "port ms", "port ms", "1-247 loop ms", "1-247 port ms", "1-247 port ms");
    std::printf("  %6s  %8s  %21s  %13s  %13s  %14s  %14s  %14s\n", "", "silent", "median (max)", "500, 1 retry",
                "10, no retry", "(listed)", "500, 1 retry", "10, no retry");
    for (const RateResult &r : results)
        std::printf("  %6d  %8.1f  %12.1f (%6.1f)  %13.1f  %13.1f  %9.0f (%d)  %14.0f  %14.0f\n", r.baud, r.goalMs,
                    r.silentMedian, r.silentMax, r.window.silentMs, r.quick.silentMs, r.scanMs, r.listed,
                    projectedScanMs(r.window), projectedScanMs(r.quick));
    std::printf("  (port columns of 1-247 projected from %d and %d silent addresses and one answer)\n",
                portSilentSamples, portQuickSamples);
    std::printf("\nModule at 9600 8N1, address 1, listed after the start: probe loop %.1f ms, ModbusPort %.1f ms "
                "(goal 500 ms)\n",
                firstProber, firstPort);
    const RateResult &at9600 = results.front();
    const double timeoutMs = at9600.goalMs;
    const double windowScan = projectedScanMs(at9600.window);
    std::printf("Goals at 9600: a silent address <= %.1f ms: the probe loop's time-out is that (met), measured %.1f ms "
                "(max %.1f), ModbusPort %.1f ms (%s); 1-247 <= 6000 ms: probe loop %.0f ms %s, ModbusPort "
                "%.0f ms %s; first module <= 500 ms: probe loop %s, ModbusPort %s\n",
                timeoutMs, at9600.silentMedian, at9600.silentMax, at9600.window.silentMs,
                at9600.window.silentMs <= timeoutMs ? "met" : "NOT met", at9600.scanMs,
                at9600.scanMs <= 6000 ? "met" : "NOT met", windowScan, windowScan <= 6000 ? "met" : "NOT met",
                firstProber >= 0 && firstProber <= 500 ? "met" : "NOT met",
                firstPort >= 0 && firstPort <= 500 ? "met" : "NOT met");
    return 0;
}
