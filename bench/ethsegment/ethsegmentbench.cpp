#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "prj/modbus/udpmbfunction.h"
#include "tests/support/netns.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>

namespace {

// The window's search window: every module must be identified and read inside it.
constexpr int searchWindowMs = 1400;
// How long a round waits for stragglers before it counts what arrived.
constexpr int roundLimitMs = 5000;
// The device data, UART, CAN and Ethernet blocks and the four MQTT blocks.
constexpr int repliesPerModule = 8;

struct Round
{
    int identified = 0;
    int fullyRead = 0;
    int completions = 0;
    int moduleDatagrams = 0;
    int failedSends = 0;
    double lastMs = 0; // broadcast to last completion
};

// Lines "reply: <sent> of <size> bytes ..." the simulator wrote since the last call.
void countReplies(QProcess *sim, Round *round)
{
    sim->waitForReadyRead(0);
    const QList<QByteArray> lines = sim->readAllStandardError().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("reply: "))
            continue;
        ++round->moduleDatagrams;
        if (line.startsWith("reply: -1"))
            ++round->failedSends;
    }
}

// Waits until the simulator has been quiet for a moment, so that a round starts on an idle segment.
void settle(QProcess *sim, Round *round)
{
    int quiet = 0;
    while (quiet < 3) {
        QTest::qWait(100);
        const int before = round->moduleDatagrams;
        countReplies(sim, round);
        quiet = round->moduleDatagrams == before ? quiet + 1 : 0;
    }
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
Round toolRound(int modules, QProcess *sim)
{
    Round round;
    UdPMbFunction function;
    QSet<QString> identified;
    QHash<QString, int> blocksRead;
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
                             ++blocksRead[mcuUid];
                         }
                     });
    clock.start();
    function.searchDevByEth(VirModbusPort::allDevicesUid);
    runUntilAllAnswered(&round, modules, &loop);
    QTest::qWait(50);
    settle(sim, &round);
    round.identified = identified.size();
    round.fullyRead = int(std::count(blocksRead.cbegin(), blocksRead.cend(), 4));
    return round;
}

// The reference: a bare UDP client that sends the same frames and, on each device data answer, the
// same seven reads, and only decodes what comes back.
Round bareRound(int modules, QProcess *sim, const QHostAddress &localAddress)
{
    Round round;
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
    QHash<QString, int> blocksRead;
    QElapsedTimer clock;
    QEventLoop loop;
    const auto readFrom = [&](QUdpSocket *socket) {
        while (socket->hasPendingDatagrams()) {
            const QVector<VirModbusPort::ReplyBlock> blocks
                = VirModbusPort::decodeReplyFrame(socket->receiveDatagram().data());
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
                    ++blocksRead[block.second];
                }
            }
        }
    };
    QObject::connect(&sender, &QUdpSocket::readyRead, [&] { readFrom(&sender); });
    QObject::connect(&receiver, &QUdpSocket::readyRead, [&] { readFrom(&receiver); });
    clock.start();
    send(VirModbusPort::allDevicesUid, 0xA000, 35);
    runUntilAllAnswered(&round, modules, &loop);
    QTest::qWait(50);
    settle(sim, &round);
    round.identified = identified.size();
    round.fullyRead = int(std::count(blocksRead.cbegin(), blocksRead.cend(), int(reads.size())));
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
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Ethernet segment benchmark: one confdev-devsim with N modules in one network namespace answers a "
        "search and the configuration reads of every module; the tool (UdPMbFunction) and a bare UDP client "
        "run by turns in another namespace. Needs root."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds of each side (default 5)."),
                                       QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption modulesOpt(QStringLiteral("modules"),
                                        QStringLiteral("Module counts, comma-separated (default 1,50,250)."),
                                        QStringLiteral("list"), QStringLiteral("1,50,250"));
    const QCommandLineOption broadcastOpt(
        QStringLiteral("broadcast-reply"),
        QStringLiteral("The modules answer by broadcast, as modules on another subnet than the PC's do."));
    parser.addOptions({ roundsOpt, modulesOpt, broadcastOpt });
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
        QProcess *sim
            = net.start(segment, CONFDEV_DEVSIM_PATH,
                        { "--udp", "--modules", QString::number(modules), "--mcu-id", "5a0000000000000000000000" });
        sim->setReadChannel(QProcess::StandardError);
        if (!sim->waitForReadyRead(10000) || !sim->readAllStandardError().contains("ready: udp")) {
            std::fprintf(stderr, "simulator did not start\n");
            return 1;
        }
        QVector<double> toolMs, bareMs;
        Round toolWorst, bareWorst;
        bool toolAll = true, bareAll = true, toolInWindow = true;
        for (int r = 0; r < rounds; ++r) {
            const Round tool = toolRound(modules, sim);
            const Round bare = bareRound(modules, sim, QHostAddress("10.9.0.1"));
            toolMs << tool.lastMs;
            bareMs << bare.lastMs;
            toolAll = toolAll && tool.fullyRead == modules && tool.completions == tool.moduleDatagrams;
            bareAll = bareAll && bare.fullyRead == modules && bare.completions == bare.moduleDatagrams;
            toolInWindow = toolInWindow && tool.fullyRead == modules && tool.lastMs <= searchWindowMs;
            if (r == 0 || tool.completions - tool.moduleDatagrams < toolWorst.completions - toolWorst.moduleDatagrams)
                toolWorst = tool;
            if (r == 0 || bare.completions - bare.moduleDatagrams < bareWorst.completions - bareWorst.moduleDatagrams)
                bareWorst = bare;
            std::printf("N=%d round %d: tool %d identified, %d fully read, %d of %d datagrams completed "
                        "(%d sends failed), last after %.1f ms; bare %d fully read, %d of %d, %.1f ms\n",
                        modules, r + 1, tool.identified, tool.fullyRead, tool.completions, tool.moduleDatagrams,
                        tool.failedSends, tool.lastMs, bare.fullyRead, bare.completions, bare.moduleDatagrams,
                        bare.lastMs);
            std::fflush(stdout);
        }
        const double tool = median(toolMs), bare = median(bareMs);
        summary << QString::asprintf(
            "N=%-4d tool %7.1f ms  bare %7.1f ms  tool/bare %5.2f  worst round: %d/%d identified, %d/%d fully "
            "read, %d of %d datagrams completed  all read and nothing lost: tool %s, bare %s  inside %d ms: %s",
            modules, tool, bare, bare > 0 ? tool / bare : 0.0, toolWorst.identified, modules, toolWorst.fullyRead,
            modules, toolWorst.completions, toolWorst.moduleDatagrams, toolAll ? "yes" : "no", bareAll ? "yes" : "no",
            searchWindowMs, toolInWindow ? "yes" : "no");
    }
    std::printf("\nmedians of %d rounds, broadcast to last completion, modules answering by %s\n", rounds,
                parser.isSet(broadcastOpt) ? "broadcast" : "unicast");
    for (const QString &line : qAsConst(summary))
        std::printf("%s\n", qPrintable(line));
    return 0;
}
