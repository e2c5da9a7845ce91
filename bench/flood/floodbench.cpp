// SPDX-License-Identifier: Apache-2.0
#include "bench/flood/heapcounter.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "prj/modbus/virmbfunction.h"
#include "tests/support/confdevdriver.h"
#include "tests/support/hostiledatagrams.h"
#include "tests/support/netns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The address floodWindow() gives to eth0 in the pc namespace; flood() sends to it, so the two
// change together.
const char pcAddress[] = "10.62.0.1";
constexpr quint16 toolPort = 52445;
// With floodSeconds this makes 1000 * 5 = 5000 datagrams a round, which is also the step between
// the first ids of two rounds.
constexpr int floodRate = 1000; // datagrams a second
constexpr int floodSeconds = 5;
constexpr int floodRounds = 4;
constexpr int probePeriodMs = 20;
constexpr int settleMs = 3000;
// Odd like analysisRounds, so the median is a true middle sample: index 10 of 21, index 2 of 5.
constexpr int decodeRounds = 21;
constexpr int analysisRounds = 5;

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// The second field of statm is the resident size in pages, hence the page size factor. Returns 0
// when it cannot be read. The probe thread and the main thread both call it; each call opens its
// own file.
qint64 rssBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Datagrams the kernel of the calling thread's namespace dropped for a full receive buffer.
qint64 udpReceiveBufferErrors()
{
    // Network namespaces belong to threads, so thread-self is read: self would give the namespace
    // of the process's main thread whichever thread asks.
    QFile snmp(QStringLiteral("/proc/thread-self/net/snmp"));
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> names;
    for (const QByteArray &line : snmp.readAll().split('\n')) {
        if (!line.startsWith("Udp: "))
            continue;
        // Two lines start with "Udp: ", the names first and the values second. The prefix is cut
        // from both, so a name's index is also the index of its value.
        const QList<QByteArray> fields = line.mid(5).split(' ');
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        // -1 means unknown, which a caller must tell apart from 0 drops before it subtracts.
        const int at = names.indexOf("RcvbufErrors");
        return at >= 0 && at < fields.size() ? fields.at(at).toLongLong() : -1;
    }
    return -1;
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: index 2 of 4.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Log lines of the tool counted on their way to the console: how many datagrams and completions the
// window got through.
std::atomic<int> datagramLines { 0 };
std::atomic<int> completionLines { 0 };
// The handler in place before countingHandler; messages are passed on to it, so the cost of
// console output stays in the measurements.
QtMessageHandler consoleHandler = nullptr;

// Counts by the text of the log lines: if their wording changes in the tool, the counts stay at
// zero without any error. The counters are atomic because Qt calls the handler on whichever thread
// logs.
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (msg.contains(QLatin1String("decodeReplyFrame size")))
        ++datagramLines;
    else if (msg.contains(QLatin1String("slot slotMbOriRwFinishCb")))
        ++completionLines;
    consoleHandler(type, context, msg);
}

// What one datagram of each kind costs: the decoder alone, and the decoder with the analysis of the
// function layer behind it (the log writing to the console, as in the window).
void decodeTable()
{
    const QByteArray id = QByteArray::fromHex("0123456789abcdef01234567");
    std::printf("One datagram of %d bytes (median of %d decodes, %d decodes with analysis):\n",
                HostileDatagrams::maxSize, decodeRounds, analysisRounds);
    std::printf("  %-40s %7s %10s %12s %12s %12s\n", "kind", "blocks", "decode ms", "decode MiB", "+analysis ms",
                "+analysis MiB");
    for (const HostileDatagrams::Kind &kind : HostileDatagrams::allKinds()) {
        const QByteArray datagram = kind.build(HostileDatagrams::maxSize, id);
        QVector<double> decodeMs;
        qint64 decodePeak = 0;
        int blocks = 0;
        for (int round = 0; round < decodeRounds; ++round) {
            // Heap in use before the decode is subtracted from the peak, so the datagram and the
            // samples kept so far are not charged to it. The table shows the largest peak of the
            // rounds but the median time.
            const qint64 before = HeapCounter::current();
            HeapCounter::resetPeak();
            QElapsedTimer timer;
            timer.start();
            // The decoded blocks are a temporary that dies at the end of this statement, so the
            // time includes freeing them.
            blocks = VirModbusPort::decodeReplyFrame(datagram).size();
            decodeMs << timer.nsecsElapsed() / 1e6;
            decodePeak = std::max(decodePeak, HeapCounter::peak() - before);
        }
        QVector<double> analysisMs;
        qint64 analysisPeak = 0;
        // One object serves all the analysis rounds of a kind, so whatever it keeps from one round
        // is there in the next; the next kind starts with a new one.
        VirMbFunction function;
        for (int round = 0; round < analysisRounds; ++round) {
            const qint64 before = HeapCounter::current();
            HeapCounter::resetPeak();
            QElapsedTimer timer;
            timer.start();
            // Decodes again inside the timed part, so the analysis columns include the decoding: 2
            // ms decoded and 5 ms here would mean about 3 ms of analysis. The blocks live until
            // the loop ends and count towards the peak.
            for (const VirModbusPort::ReplyBlock &block : VirModbusPort::decodeReplyFrame(datagram))
                function.slotMbOriRwFinishCb(block.first, block.second);
            analysisMs << timer.nsecsElapsed() / 1e6;
            analysisPeak = std::max(analysisPeak, HeapCounter::peak() - before);
        }
        std::printf("  %-40s %7d %10.2f %12.2f %12.2f %12.2f\n", qPrintable(kind.name), blocks, median(decodeMs),
                    mib(decodePeak), median(analysisMs), mib(analysisPeak));
    }
}

// Latencies of the window's event loop: a probe thread posts a call every few milliseconds and the
// event loop notes how long each waited; the probe also samples the resident size.
class EventLoopProbe
{
public:
    void start()
    {
        // Set before the thread exists; otherwise run() could see false and end at once.
        running = true;
        thread = std::thread([this] { run(); });
    }

    void stop()
    {
        running = false;
        // After the join no new call can be posted, so processEvents() below drains the last ones.
        // They hold a pointer to this probe and are tied to qApp, so they must run before the
        // probe is destroyed. Call stop() on the application's thread.
        thread.join();
        // Calls still queued have waited at least until now.
        QCoreApplication::processEvents();
    }

    QVector<double> latenciesMs() const
    {
        QMutexLocker lock(&mutex);
        return latencies;
    }

    // Written by the probe thread without the lock, so read it only after stop() has joined that
    // thread.
    qint64 peakRss = 0;

private:
    void run()
    {
        while (running) {
            const auto posted = std::chrono::steady_clock::now();
            // Queued to qApp, the call runs on the window's thread once its event loop gets there.
            // Posting does not wait for that: during a stall of 200 ms about ten calls pile up,
            // with waits of roughly 200, 180, 160 ms and so on, so a long stall weighs in the
            // percentiles too.
            QMetaObject::invokeMethod(
                qApp,
                [this, posted] {
                    const double waited =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted).count();
                    QMutexLocker lock(&mutex);
                    latencies << waited;
                },
                Qt::QueuedConnection);
            peakRss = std::max(peakRss, rssBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(probePeriodMs));
        }
    }

    std::atomic<bool> running { false };
    std::thread thread;
    mutable QMutex mutex;
    QVector<double> latencies;
};

// Sends floodRate datagrams a second for floodSeconds, in turn of each of kinds, each datagram of first
// MQTT blocks or device data for module ids never used before (firstId onwards); returns how many were sent.
int flood(int socket, quint32 firstId, const QVector<HostileDatagrams::Kind> &kinds)
{
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(toolPort);
    inet_pton(AF_INET, pcAddress, &to.sin_addr);
    // Built before the clock starts, one for each kind so that k indexes both lists, even for
    // kinds whose datagrams are built anew below. kinds must not be empty, as i is taken modulo
    // its size.
    QVector<QByteArray> fixed;
    for (const HostileDatagrams::Kind &kind : kinds)
        fixed << kind.build(HostileDatagrams::maxSize, HostileDatagrams::idBytesOf(0));
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    for (int i = 0; i < floodRate * floodSeconds; ++i) {
        // Due times are counted from the start, so a late send does not delay the later ones; they
        // catch up. Datagram 1500 is due at 1500000 microseconds. The LL keeps the product from
        // overflowing int, which it would from i = 2148.
        std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000LL / floodRate));
        const int k = i % kinds.size();
        const bool perModule = kinds.at(k).build == HostileDatagrams::mqttFirstBlocks
            || kinds.at(k).build == HostileDatagrams::deviceIdentities;
        const QByteArray datagram = perModule
            ? kinds.at(k).build(HostileDatagrams::maxSize, HostileDatagrams::idBytesOf(firstId + quint32(i)))
            : fixed.at(k);
        // A datagram that could not be sent is neither retried nor counted, so the result can be
        // below 5000.
        if (::sendto(socket, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr *>(&to),
                     sizeof to)
            == datagram.size())
            ++sent;
    }
    return sent;
}

// The real window, connected over Ethernet in a PC namespace, and a host in a second namespace that
// floods its port; nothing leaves the two namespaces.
int floodWindow()
{
    NetNs net;
    const QString pc = net.addNamespace(QStringLiteral("pc"));
    const QString host = net.addNamespace(QStringLiteral("host"));
    if (pc.isEmpty() || host.isEmpty()
        || !net.addLink(pc, QStringLiteral("eth0"), QStringLiteral("10.62.0.1/24"), host, QStringLiteral("h0"),
                        QStringLiteral("10.62.0.2/24"))
        || !net.enter(pc)) {
        std::fprintf(stderr, "namespaces: %s\n", qPrintable(net.lastError()));
        return 1;
    }
    int sender = -1;
    // A socket stays in the namespace it was created in, so the flooder thread can later send from
    // host without entering it.
    net.runIn(host, [&sender] { sender = ::socket(AF_INET, SOCK_DGRAM, 0); });
    if (sender < 0) {
        std::perror("socket");
        return 1;
    }
    const int sendBuffer = 4 << 20;
    setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);

    // One simulated module, which the window finds and reads, so that the flood meets a connected window.
    QProcess *module =
        net.start(host, QStringLiteral(CONFDEV_DEVSIM_PATH),
                  { QStringLiteral("--udp"), QStringLiteral("--mcu-id"), QStringLiteral("a1a1a1a1a1a1a1a1a1a1a1a1") });
    QByteArray said;
    // The output is gathered over the reads because "ready" may arrive in pieces. Gives up after
    // about 10 s.
    for (int waited = 0; module && !said.contains("ready") && waited < 10000; waited += 50) {
        QTest::qWait(50);
        said += module->readAllStandardError();
    }
    if (!said.contains("ready")) {
        std::fprintf(stderr, "the simulated module did not start: %s\n", said.constData());
        return 1;
    }
    // Created after net.enter(pc), so that the sockets the window opens on this thread belong to
    // the pc namespace.
    auto ui = std::make_unique<ConfDevDriver>();
    ui->chooseEth();
    ui->click("btnConnDev");
    QTest::qWait(2500);
    if (ui->tableModel()->rowCount() != 1) {
        std::fprintf(stderr, "the window did not find the simulated module\n");
        return 1;
    }
    // Taken once the window is connected and has its module, so the growth printed for each round
    // leaves out what that took.
    const qint64 heapAtStart = HeapCounter::current();
    // Three floods of the datagrams that end in the decoder and the analysis, then one of device data
    // blocks, to which the window answers with the reads of each module's blocks.
    QVector<HostileDatagrams::Kind> analysed;
    QVector<HostileDatagrams::Kind> identities;
    for (const HostileDatagrams::Kind &kind : HostileDatagrams::allKinds())
        (kind.build == HostileDatagrams::deviceIdentities ? identities : analysed) << kind;
    std::printf("\nFlood: %d datagrams a second of %d bytes for %d s at the port of the window, connected to one\n"
                "module; %d floods, %d s apart:\n",
                floodRate, HostileDatagrams::maxSize, floodSeconds, floodRounds, settleMs / 1000);
    for (int round = 1; round <= floodRounds; ++round) {
        const qint64 heapBefore = HeapCounter::current();
        const qint64 rssBefore = rssBytes();
        // The counter runs on over the rounds, so a round's drops are a difference; -1 is printed
        // if it could not be read.
        const qint64 dropsBefore = udpReceiveBufferErrors();
        datagramLines = 0;
        completionLines = 0;

        // A new probe for each round, so latencies and peak resident size are that round's alone.
        EventLoopProbe probe;
        probe.start();
        // About 25 probes before the flood. They and those of the settling time count in the
        // latencies, so the median also covers idle time.
        QTest::qWait(500);
        int sent = 0;
        const QVector<HostileDatagrams::Kind> &kinds = round < floodRounds ? analysed : identities;
        std::printf(" round %d, %s:\n", round,
                    round < floodRounds ? "every kind but device data in turn" : "device data blocks");
        // Round 1 starts at id 5000, round 2 at 10000; with 5000 datagrams each, no two rounds
        // pass the same id to the builders.
        std::thread flooder([&] { sent = flood(sender, quint32(round * floodRate * floodSeconds), kinds); });
        QElapsedTimer floodTimer;
        floodTimer.start();
        // The window lives on this thread, so the wait has to run its event loop; joining the
        // flooder straight away would block the very loop being measured. 5000 + 3000 = 8000 ms in
        // all.
        while (floodTimer.elapsed() < floodSeconds * 1000 + settleMs)
            QTest::qWait(10);
        flooder.join();
        probe.stop();

        const qint64 heapAfter = HeapCounter::current();
        QVector<double> latencies = probe.latenciesMs();
        std::sort(latencies.begin(), latencies.end());
        const double worst = latencies.isEmpty() ? 0 : latencies.last();
        // The index is cut to an integer and stays below the size: 425 samples give 420.
        const double p99 = latencies.isEmpty() ? 0 : latencies.at(int(latencies.size() * 0.99));
        std::printf("  sent %d, decoded by the window %d, completions analysed %d, dropped by the kernel %lld\n", sent,
                    datagramLines.load(), completionLines.load(),
                    dropsBefore < 0 ? -1LL : udpReceiveBufferErrors() - dropsBefore);
        std::printf("  event loop: %d probes every %d ms, median %.2f ms, 99th percentile %.2f ms, worst %.2f ms\n",
                    int(latencies.size()), probePeriodMs, median(latencies), p99, worst);
        std::printf(
            "  heap in use: before %.2f MiB, %d s after the flood %.2f MiB (%+.2f MiB since before the first)\n",
            mib(heapBefore), settleMs / 1000, mib(heapAfter), mib(heapAfter - heapAtStart));
        std::printf("  resident: before %.2f MiB, peak %.2f MiB, after %.2f MiB\n", mib(rssBefore), mib(probe.peakRss),
                    mib(rssBytes()));
    }
    ::close(sender);
    ui.reset();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    consoleHandler = qInstallMessageHandler(countingHandler);
    // Needs no namespaces, so the table is printed even where the flood cannot run.
    decodeTable();
    std::fflush(stdout);
    if (!NetNs::available()) {
        std::fprintf(stderr, "the flood needs root and iproute2 for its namespaces\n");
        return 1;
    }
    return floodWindow();
}
