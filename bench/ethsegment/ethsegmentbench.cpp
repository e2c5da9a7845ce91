// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/traffic/trafficrecorder.h"
#include "prj/modbus/udpmbfunction.h"
#include "tests/support/netns.h"
#include "ui/trafficview.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Every module identified and read inside the window's search window up to 250 modules, within 2 s of
// the search broadcast for more.
constexpr int searchWindowMs = 1400;
constexpr int crowdedGoalMs = 2000;
constexpr int crowdedFrom = 251;
// How long a round waits for stragglers before it counts what arrived.
constexpr int roundLimitMs = 5000;
// The device data, UART, CAN and Ethernet blocks and the four MQTT blocks.
constexpr int repliesPerModule = 8;

int goalMsFor(int modules)
{
    return modules >= crowdedFrom ? crowdedGoalMs : searchWindowMs;
}

// The UDP counters of the namespace the calling thread is in (/proc/net/snmp).
struct UdpCounters
{
    qint64 in = 0; // datagrams delivered to sockets
    qint64 out = 0; // datagrams sent
    qint64 receiveBufferErrors = 0; // dropped because a socket's receive buffer was full
    qint64 sendBufferErrors = 0;
};

UdpCounters readUdpCounters()
{
    QFile file(QStringLiteral("/proc/thread-self/net/snmp"));
    UdpCounters counters;
    if (!file.open(QIODevice::ReadOnly))
        return counters;
    QList<QByteArray> names;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("Udp: "))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        for (int i = 1; i < fields.size() && i < names.size(); ++i) {
            const qint64 value = fields.at(i).toLongLong();
            if (names.at(i) == "InDatagrams")
                counters.in = value;
            else if (names.at(i) == "OutDatagrams")
                counters.out = value;
            else if (names.at(i) == "RcvbufErrors")
                counters.receiveBufferErrors = value;
            else if (names.at(i) == "SndbufErrors")
                counters.sendBufferErrors = value;
        }
        break;
    }
    return counters;
}

// Counts what the modules sent and what the PC lost; the bench thread sits in the PC's namespace.
class Counters
{
public:
    Counters(NetNs *network, const QString &segmentNs)
        : net(network)
        , segment(segmentNs)
    {
    }
    UdpCounters pc() const
    {
        return readUdpCounters();
    }
    UdpCounters modules() const
    {
        UdpCounters counters;
        net->runIn(segment, [&] { counters = readUdpCounters(); });
        return counters;
    }

private:
    NetNs *net;
    QString segment;
};

struct Round
{
    int identified = 0;
    int fullyRead = 0;
    int completions = 0;
    qint64 moduleDatagrams = 0; // sent by the modules
    qint64 failedSends = 0; // the modules' send buffer was full
    qint64 lostAtPc = 0; // the PC's receive buffers were full
    double lastMs = 0; // broadcast to last completion
    quint64 framesRecorded = 0; // with the traffic view: frames of the round, and the rows it shows
    int viewRows = 0;
};

// Waits until the modules have been quiet for a moment, so that a round ends on an idle segment, and
// counts their datagrams and the PC's losses since the round began.
void settle(const Counters &counters, const UdpCounters &pcBefore, const UdpCounters &modulesBefore, Round *round)
{
    int quiet = 0;
    qint64 sent = -1;
    while (quiet < 3) {
        QTest::qWait(100);
        const qint64 now = counters.modules().out;
        quiet = now == sent ? quiet + 1 : 0;
        sent = now;
    }
    const UdpCounters modulesAfter = counters.modules();
    round->moduleDatagrams = modulesAfter.out - modulesBefore.out;
    round->failedSends = modulesAfter.sendBufferErrors - modulesBefore.sendBufferErrors;
    round->lostAtPc = counters.pc().receiveBufferErrors - pcBefore.receiveBufferErrors;
}

// Runs the event loop, as the window does, until the last answer quits it or the round's limit passes;
// what did arrive is counted either way.
void runUntilAllAnswered(const Round *round, int modules, QEventLoop *loop)
{
    if (round->completions >= modules * repliesPerModule)
        return;
    QTimer::singleShot(roundLimitMs, loop, &QEventLoop::quit);
    loop->exec();
}

// The tool: UdPMbFunction's search, and on every module identified the four configuration reads the
// window makes.
Round toolRound(int modules, const Counters &counters, bool trafficView = false)
{
    // The window's traffic view, shown, records every frame of the round and follows it in its table.
    std::unique_ptr<TrafficView> view;
    const quint64 firstFrame = TrafficRecorder::global().nextSequence();
    if (trafficView) {
        view = std::make_unique<TrafficView>();
        view->show();
        // Open before the search, as a user opens it: its first paint is not part of the round.
        if (!QTest::qWaitForWindowExposed(view.get()))
            std::fprintf(stderr, "the traffic view was not shown\n");
        QTest::qWait(TrafficView::updateIntervalMs);
    }
    Round round;
    const UdpCounters pcBefore = counters.pc();
    const UdpCounters modulesBefore = counters.modules();
    UdPMbFunction function;
    QSet<QString> identified;
    // The different blocks read of each module: an answer that came twice counts once.
    QHash<QString, QSet<int>> blocksRead;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(function.mbPort.get(), &VirModbusPort::mbRwFinish_sig, [&] {
        ++round.completions;
        round.lastMs = clock.nsecsElapsed() / 1e6;
        if (round.completions >= modules * repliesPerModule)
            loop.quit();
    });
    QObject::connect(&function, &VirMbFunction::sigMbRwAnalysisFinish,
                     [&](int err, VirMbFunction::EFUNC func, void *, QString mcuUid) {
                         if (err != 0)
                             return;
                         if (func == VirMbFunction::R_DEV_COMM_DATA_A000_V1) {
                             identified.insert(mcuUid);
                             function.readUartConf(mcuUid);
                             function.readCanConf(mcuUid);
                             function.readEthConf(mcuUid);
                             function.readMqttConf(mcuUid);
                         } else if (func == VirMbFunction::R_UART_CONF_V1 || func == VirMbFunction::R_CAN_CONF_V1
                                    || func == VirMbFunction::R_ETH_CONF_V1 || func == VirMbFunction::R_MQTT_CONF_V1) {
                             blocksRead[mcuUid].insert(int(func));
                         }
                     });
    clock.start();
    function.searchDevByEth(VirModbusPort::allDevicesUid);
    runUntilAllAnswered(&round, modules, &loop);
    settle(counters, pcBefore, modulesBefore, &round);
    round.identified = identified.size();
    round.fullyRead = int(std::count_if(blocksRead.cbegin(), blocksRead.cend(),
                                        [](const QSet<int> &blocks) { return blocks.size() == 4; }));
    if (view) {
        QTest::qWait(2 * TrafficView::updateIntervalMs);
        round.framesRecorded = TrafficRecorder::global().nextSequence() - firstFrame;
        round.viewRows = view->shownLines().size();
    }
    return round;
}

// The reference: a bare UDP client that sends the same frames and, on each device data answer, the
// same seven reads, and only decodes what comes back.
Round bareRound(int modules, const Counters &counters, const QHostAddress &localAddress)
{
    Round round;
    const UdpCounters pcBefore = counters.pc();
    const UdpCounters modulesBefore = counters.modules();
    // Like the tool: unicast answers come back to the sending socket, broadcast ones to the any-address one.
    QUdpSocket sender;
    QUdpSocket receiver;
    const auto mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    sender.bind(localAddress, ModbusPortForUdpBroadcast::localPort, mode);
    receiver.bind(QHostAddress::AnyIPv4, ModbusPortForUdpBroadcast::localPort, mode);
    for (QUdpSocket *socket : { &sender, &receiver })
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                ModbusPortForUdpBroadcast::receiveBufferSize);
    const QVector<QPair<int, int>> reads { { 0x0515, 10 },  { 0xA200, 4 },   { 0xA100, 27 }, { 0xA300, 15 },
                                           { 0xA400, 120 }, { 0xA500, 120 }, { 0xA600, 120 } };
    const auto send = [&](const QString &mcuUid, int start, int count) {
        bool ok = false;
        const QByteArray frame = VirModbusPort::buildRequestFrame(
            VirModbusPort::mcuUidToBytes(mcuUid, &ok), VirModbusPort::getMbOriCommDataReadHoldingReg(1, start, count));
        sender.writeDatagram(frame, QHostAddress::Broadcast, ModbusPortForUdpBroadcast::devicePort);
    };
    QSet<QString> identified;
    // The different blocks read of each module: an answer that came twice counts once.
    QHash<QString, QSet<int>> blocksRead;
    QElapsedTimer clock;
    QEventLoop loop;
    const auto readFrom = [&](QUdpSocket *socket) {
        while (socket->hasPendingDatagrams()) {
            const QVector<VirModbusPort::ReplyBlock> blocks =
                VirModbusPort::decodeReplyFrame(socket->receiveDatagram().data());
            for (const VirModbusPort::ReplyBlock &block : blocks) {
                ++round.completions;
                round.lastMs = clock.nsecsElapsed() / 1e6;
                if (round.completions >= modules * repliesPerModule)
                    loop.quit();
                if (block.first.err != 0)
                    continue;
                if (block.first.unit.startAddress() == 0xA000) {
                    identified.insert(block.second);
                    for (const QPair<int, int> &read : reads)
                        send(block.second, read.first, read.second);
                } else {
                    blocksRead[block.second].insert(block.first.unit.startAddress());
                }
            }
        }
    };
    QObject::connect(&sender, &QUdpSocket::readyRead, [&] { readFrom(&sender); });
    QObject::connect(&receiver, &QUdpSocket::readyRead, [&] { readFrom(&receiver); });
    clock.start();
    send(VirModbusPort::allDevicesUid, 0xA000, 35);
    runUntilAllAnswered(&round, modules, &loop);
    settle(counters, pcBefore, modulesBefore, &round);
    round.identified = identified.size();
    round.fullyRead = int(std::count_if(blocksRead.cbegin(), blocksRead.cend(),
                                        [&](const QSet<int> &blocks) { return blocks.size() == reads.size(); }));
    return round;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    // The traffic view is a widget; nothing is shown on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Ethernet segment benchmark: one confdev-devsim with N modules in one network namespace answers a "
        "search and the configuration reads of every module; the tool (UdPMbFunction) and a bare UDP client "
        "run by turns in another namespace. Needs root."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds of each side (default 5)."),
                                       QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption modulesOpt(QStringLiteral("modules"),
                                        QStringLiteral("Module counts, comma-separated (default 1,50,250,1000)."),
                                        QStringLiteral("list"), QStringLiteral("1,50,250,1000"));
    const QCommandLineOption broadcastOpt(
        QStringLiteral("broadcast-reply"),
        QStringLiteral("The modules answer by broadcast, as modules on another subnet than the PC's do."));
    const QCommandLineOption trafficOpt(
        QStringLiteral("traffic"),
        QStringLiteral("Each round also runs the tool with the window's traffic view shown and recording, after the "
                       "tool without it."));
    parser.addOptions({ roundsOpt, modulesOpt, broadcastOpt, trafficOpt });
    parser.process(app);
    const int rounds = qMax(1, parser.value(roundsOpt).toInt());
    if (!NetNs::available()) {
        std::fprintf(stderr, "needs root and iproute2 for its network namespaces\n");
        return 2;
    }

    QStringList summary;
    for (const QString &count : parser.value(modulesOpt).split(',')) {
        const int modules = count.toInt();
        if (modules < 1)
            continue;
        NetNs net;
        const QString pc = net.addNamespace("pc");
        const QString segment = net.addNamespace("modules");
        if (pc.isEmpty() || segment.isEmpty() || !net.addLink(pc, "eth0", "10.9.0.1/16", segment, "m0", "10.9.0.2/16")
            || !net.enter(pc)) {
            std::fprintf(stderr, "cannot build the network: %s\n", qPrintable(net.lastError()));
            return 1;
        }
        QStringList simArgs { "--udp",     "--quiet",
                              "--modules", QString::number(modules),
                              "--mcu-id",  "5a0000000000000000000000" };
        if (parser.isSet(broadcastOpt))
            simArgs << "--broadcast-reply";
        QProcess *sim = net.start(segment, CONFDEV_DEVSIM_PATH, simArgs);
        sim->setReadChannel(QProcess::StandardError);
        if (!sim->waitForReadyRead(10000) || !sim->readAllStandardError().contains("ready: udp")) {
            std::fprintf(stderr, "simulator did not start\n");
            return 1;
        }
        const Counters counters(&net, segment);
        QVector<double> toolMs, bareMs, viewedMs;
        bool viewedAll = true;
        Round toolWorst, bareWorst;
        bool toolAll = true, bareAll = true, toolInGoal = true;
        const auto worse = [](const Round &a, const Round &b) {
            return a.fullyRead < b.fullyRead || (a.fullyRead == b.fullyRead && a.lostAtPc > b.lostAtPc);
        };
        for (int r = 0; r < rounds; ++r) {
            const Round tool = toolRound(modules, counters);
            const Round bare = bareRound(modules, counters, QHostAddress("10.9.0.1"));
            toolMs << tool.lastMs;
            bareMs << bare.lastMs;
            toolAll = toolAll && tool.fullyRead == modules && tool.lostAtPc == 0;
            bareAll = bareAll && bare.fullyRead == modules && bare.lostAtPc == 0;
            toolInGoal = toolInGoal && tool.fullyRead == modules && tool.lastMs <= goalMsFor(modules);
            if (r == 0 || worse(tool, toolWorst))
                toolWorst = tool;
            if (r == 0 || worse(bare, bareWorst))
                bareWorst = bare;
            std::printf("N=%d round %d: tool %d identified, %d fully read, %d completions of %lld datagrams sent, "
                        "%lld lost at the PC (%lld sends failed), last after %.1f ms; bare %d fully read, %d of "
                        "%lld, %lld lost, %.1f ms\n",
                        modules, r + 1, tool.identified, tool.fullyRead, tool.completions, tool.moduleDatagrams,
                        tool.lostAtPc, tool.failedSends, tool.lastMs, bare.fullyRead, bare.completions,
                        bare.moduleDatagrams, bare.lostAtPc, bare.lastMs);
            std::fflush(stdout);
            if (!parser.isSet(trafficOpt))
                continue;
            const Round viewed = toolRound(modules, counters, true);
            viewedMs << viewed.lastMs;
            viewedAll = viewedAll && viewed.fullyRead == modules && viewed.lostAtPc == 0
                && quint64(viewed.viewRows) == viewed.framesRecorded;
            std::printf("N=%d round %d: tool with traffic view %d fully read, %lld lost at the PC, last after %.1f ms; "
                        "%llu frames recorded, %d rows shown\n",
                        modules, r + 1, viewed.fullyRead, viewed.lostAtPc, viewed.lastMs, viewed.framesRecorded,
                        viewed.viewRows);
            std::fflush(stdout);
        }
        const double tool = median(toolMs), bare = median(bareMs);
        summary << QString::asprintf(
            "N=%-4d tool %7.1f ms  bare %7.1f ms  tool/bare %5.2f  worst round: tool %d/%d identified, %d/%d "
            "fully read, %lld lost at the PC; bare %d/%d fully read, %lld lost  all read and nothing lost: tool "
            "%s, bare %s  tool inside %d ms: %s",
            modules, tool, bare, bare > 0 ? tool / bare : 0.0, toolWorst.identified, modules, toolWorst.fullyRead,
            modules, toolWorst.lostAtPc, bareWorst.fullyRead, modules, bareWorst.lostAtPc, toolAll ? "yes" : "no",
            bareAll ? "yes" : "no", goalMsFor(modules), toolInGoal ? "yes" : "no");
        if (!viewedMs.isEmpty()) {
            const double viewed = median(viewedMs);
            summary << QString::asprintf("N=%-4d tool with traffic view %7.1f ms  with / without %5.2f  all read, "
                                         "nothing lost and every frame shown: %s",
                                         modules, viewed, tool > 0 ? viewed / tool : 0.0, viewedAll ? "yes" : "no");
        }
    }
    QFile limit(QStringLiteral("/proc/sys/net/core/rmem_max"));
    const QByteArray rmemMax = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed() : QByteArray("?");
    std::printf("\nmedians of %d rounds, broadcast to last completion, modules answering by %s, "
                "net.core.rmem_max %s\n",
                rounds, parser.isSet(broadcastOpt) ? "broadcast" : "unicast", rmemMax.constData());
    for (const QString &line : qAsConst(summary))
        std::printf("%s\n", qPrintable(line));
    return 0;
}
