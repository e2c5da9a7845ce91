// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/traffic/trafficrecorder.h"
#include "prj/device/deviceblocks.h"
#include "prj/modbus/udpmbfunction.h"
#include "prj/session/devicesession.h"
#include "tests/support/netns.h"
#include "ui/trafficview.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// Without loss every module identified and read inside the search window up to 250 modules, within 2 s of
// the search broadcast for more. With loss, the session's goals: 5 % each way, within 2 s; beyond that
// (30 %), within 5 s.
constexpr int searchWindowMs = DeviceSession::searchWindowMs;
constexpr int crowdedGoalMs = 2000;
constexpr int crowdedFrom = 251;
constexpr int lossyGoalMs = 2000;
constexpr int heavyLossFrom = 10;
constexpr int heavyLossGoalMs = 5000;
// How long a round waits for stragglers before it counts what arrived.
constexpr int roundLimitMs = 10000;
// The device data, UART, CAN and Ethernet blocks and the four MQTT blocks.
constexpr int repliesPerModule = 8;

int goalMsFor(int modules, int lossPercent)
{
    if (lossPercent >= heavyLossFrom)
        return heavyLossGoalMs;
    if (lossPercent > 0)
        return lossyGoalMs;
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
    double lastMs = 0; // broadcast to last completion (session: to the last module fully read)
    double endMs = 0; // session and CLI: to the end of the whole operation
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

// The window as it reads today: UdPMbFunction's search, and on every module identified the four
// configuration reads it makes.
Round windowRound(int modules, const Counters &counters, bool trafficView = false)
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

// The device session, as the window drives it: search, and every block of every module found read at once;
// lastMs is when the last module had all its blocks.
Round sessionRound(const Counters &counters)
{
    Round round;
    const UdpCounters pcBefore = counters.pc();
    const UdpCounters modulesBefore = counters.modules();
    DeviceSession session;
    quint32 everyBlock = 0;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all())
        everyBlock |= block.bit();
    QSet<QString> complete;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(&session, &DeviceSession::moduleUpdated, [&](const QString &mcuUid, quint32 blocks) {
        round.completions += blocks != 0;
        if (complete.contains(mcuUid) || session.module(mcuUid).readBlocks != everyBlock)
            return;
        complete.insert(mcuUid);
        round.lastMs = clock.nsecsElapsed() / 1e6;
    });
    QObject::connect(&session, &DeviceSession::finished, [&] {
        round.endMs = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    session.openEthernet();
    clock.start();
    session.search();
    QTimer::singleShot(roundLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    settle(counters, pcBefore, modulesBefore, &round);
    round.identified = session.modules().size();
    round.fullyRead = complete.size();
    return round;
}

// confdev-cli search --json, the whole process as a script runs it: the modules it lists with their
// address in use (its Ethernet block read).
Round cliRound(NetNs *net, const QString &pcNs, const Counters &counters)
{
    Round round;
    const UdpCounters pcBefore = counters.pc();
    const UdpCounters modulesBefore = counters.modules();
    QElapsedTimer clock;
    clock.start();
    QProcess *cli = net->start(pcNs, QStringLiteral(CONFDEV_CLI_PATH), { "search", "--json" });
    cli->waitForFinished(roundLimitMs + 60000);
    round.endMs = round.lastMs = clock.nsecsElapsed() / 1e6;
    const QJsonArray found = QJsonDocument::fromJson(cli->readAllStandardOutput()).array();
    round.identified = found.size();
    for (const QJsonValue &module : found)
        round.fullyRead += module.toObject().value("ip").isString() ? 1 : 0;
    settle(counters, pcBefore, modulesBefore, &round);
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
        "search and the configuration reads of every module; by turns in another namespace, the device session "
        "(search and full reads, as the window drives it), confdev-cli search, the window's own path "
        "(UdPMbFunction, one search broadcast) and a bare UDP client. Needs root."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds of each side (default 5)."),
                                       QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption modulesOpt(QStringLiteral("modules"),
                                        QStringLiteral("Module counts, comma-separated (default 1,50,250,1000)."),
                                        QStringLiteral("list"), QStringLiteral("1,50,250,1000"));
    const QCommandLineOption broadcastOpt(
        QStringLiteral("broadcast-reply"),
        QStringLiteral("The modules answer by broadcast, as modules on another subnet than the PC's do."));
    const QCommandLineOption lossOpt(
        QStringLiteral("loss"),
        QStringLiteral("The modules lose this percentage of the requests and, independently, of their answers."),
        QStringLiteral("percent"), QStringLiteral("0"));
    const QCommandLineOption trafficOpt(
        QStringLiteral("traffic"),
        QStringLiteral("Each round also runs the window's path with the window's traffic view shown and recording, "
                       "after the path without it."));
    parser.addOptions({ roundsOpt, modulesOpt, broadcastOpt, lossOpt, trafficOpt });
    parser.process(app);
    const int rounds = qMax(1, parser.value(roundsOpt).toInt());
    bool lossOk = false;
    const int loss = parser.value(lossOpt).toInt(&lossOk);
    if (!lossOk || loss < 0 || loss > 100) {
        std::fprintf(stderr, "--loss needs a percentage from 0 to 100\n");
        return 2;
    }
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
        if (loss > 0)
            simArgs << "--loss" << QString::number(loss) << "--loss-seed" << QString::number(modules);
        QProcess *sim = net.start(segment, CONFDEV_DEVSIM_PATH, simArgs);
        sim->setReadChannel(QProcess::StandardError);
        if (!sim->waitForReadyRead(10000) || !sim->readAllStandardError().contains("ready: udp")) {
            std::fprintf(stderr, "simulator did not start\n");
            return 1;
        }
        const Counters counters(&net, segment);
        QVector<double> sessionMs, sessionEndMs, cliMs, windowMs, bareMs, viewedMs;
        bool viewedAll = true;
        Round sessionWorst, cliWorst, windowWorst, bareWorst;
        bool sessionInGoal = true;
        const auto worse = [](const Round &a, const Round &b) {
            return a.fullyRead < b.fullyRead || (a.fullyRead == b.fullyRead && a.lostAtPc > b.lostAtPc);
        };
        const auto keepWorst = [&](int r, const Round &round, Round *worst) {
            if (r == 0 || worse(round, *worst))
                *worst = round;
        };
        const int goalMs = goalMsFor(modules, loss);
        for (int r = 0; r < rounds; ++r) {
            const Round session = sessionRound(counters);
            const Round cli = cliRound(&net, pc, counters);
            const Round window = windowRound(modules, counters);
            const Round bare = bareRound(modules, counters, QHostAddress("10.9.0.1"));
            sessionMs << session.lastMs;
            sessionEndMs << session.endMs;
            cliMs << cli.endMs;
            windowMs << window.lastMs;
            bareMs << bare.lastMs;
            sessionInGoal = sessionInGoal && session.fullyRead == modules && session.lastMs <= goalMs;
            keepWorst(r, session, &sessionWorst);
            keepWorst(r, cli, &cliWorst);
            keepWorst(r, window, &windowWorst);
            keepWorst(r, bare, &bareWorst);
            std::printf("N=%d loss %d%% round %d: session %d listed, %d fully read, last at %.1f ms, done at %.1f ms, "
                        "%lld lost at the PC; cli %d listed, %d with address, %.1f ms; window %d identified, %d "
                        "fully read, %.1f ms; bare %d fully read, %.1f ms\n",
                        modules, loss, r + 1, session.identified, session.fullyRead, session.lastMs, session.endMs,
                        session.lostAtPc, cli.identified, cli.fullyRead, cli.endMs, window.identified, window.fullyRead,
                        window.lastMs, bare.fullyRead, bare.lastMs);
            std::fflush(stdout);
            if (!parser.isSet(trafficOpt))
                continue;
            const Round viewed = windowRound(modules, counters, true);
            viewedMs << viewed.lastMs;
            viewedAll = viewedAll && viewed.fullyRead == modules && viewed.lostAtPc == 0
                && quint64(viewed.viewRows) == viewed.framesRecorded;
            std::printf("N=%d round %d: tool with traffic view %d fully read, %lld lost at the PC, last after %.1f ms; "
                        "%llu frames recorded, %d rows shown\n",
                        modules, r + 1, viewed.fullyRead, viewed.lostAtPc, viewed.lastMs, viewed.framesRecorded,
                        viewed.viewRows);
            std::fflush(stdout);
        }
        summary << QString::asprintf(
            "N=%-4d loss %2d%%  session: all read at %7.1f ms (worst %7.1f), done at %7.1f ms, worst round %d/%d "
            "listed, %d/%d "
            "fully read, %lld lost at the PC, inside %d ms: %s | cli: %7.1f ms, worst %d/%d listed, %d with "
            "address | window: %7.1f ms, worst %d/%d identified, %d/%d fully read | bare: %7.1f ms, worst %d/%d "
            "fully read, %lld lost",
            modules, loss, median(sessionMs), *std::max_element(sessionMs.cbegin(), sessionMs.cend()),
            median(sessionEndMs), sessionWorst.identified, modules, sessionWorst.fullyRead, modules,
            sessionWorst.lostAtPc, goalMs, sessionInGoal ? "yes" : "no", median(cliMs), cliWorst.identified, modules,
            cliWorst.fullyRead, median(windowMs), windowWorst.identified, modules, windowWorst.fullyRead, modules,
            median(bareMs), bareWorst.fullyRead, modules, bareWorst.lostAtPc);
        if (!viewedMs.isEmpty()) {
            const double viewed = median(viewedMs), tool = median(windowMs);
            summary << QString::asprintf("N=%-4d tool with traffic view %7.1f ms  with / without %5.2f  all read, "
                                         "nothing lost and every frame shown: %s",
                                         modules, viewed, tool > 0 ? viewed / tool : 0.0, viewedAll ? "yes" : "no");
        }
    }
    QFile limit(QStringLiteral("/proc/sys/net/core/rmem_max"));
    const QByteArray rmemMax = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed() : QByteArray("?");
    std::printf("\nmedians of %d rounds from the search, modules answering by %s, %d %% lost each way, "
                "net.core.rmem_max %s\n",
                rounds, parser.isSet(broadcastOpt) ? "broadcast" : "unicast", loss, rmemMax.constData());
    for (const QString &line : qAsConst(summary))
        std::printf("%s\n", qPrintable(line));
    return 0;
}
