// SPDX-License-Identifier: Apache-2.0
// Times the eight reads the window makes after a serial connect, from the first request to the last
// completion, through UartMbFunction and ModbusPort, against two references in the same run: the wire time
// of the same frames, and a bare Qt RTU client issuing the same reads back to back on the same line
// and simulator. The simulator paces its answers to the line rate. Every completion is compared with its
// block as read alone beforehand, so that one carrying another block's registers is counted. Ratios come last.
#include "comm/lib/modbus/modbusport.h"
#include "comm/lib/modbus/rtulinetiming.h"
#include "comm/qtcompat.h"
#include "prj/modbus/uartmbfunction.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/ptypair.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QModbusReply>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Block
{
    int start;
    int count;
};

// In the order the window issues them: the device data first, the rest once it has arrived.
const Block fullRead[] = { { 0xA000, 35 }, { 0x0515, 10 },  { 0xA200, 4 },   { 0xA100, 27 },
                           { 0xA300, 15 }, { 0xA400, 120 }, { 0xA500, 120 }, { 0xA600, 120 } };
const int fullReadCount = 8;
const int runTimeoutMs = 120000;
const int marginMs = 500;

// Each block as the module holds it, by start address.
using Snapshot = std::map<int, QVector<quint16>>;

// The same frames the tool sends and the module answers, at the line's own timing.
double wireMs(int baud)
{
    const RtuLineTiming timing(baud);
    qint64 us = 0;
    for (const Block &b : fullRead) {
        const QModbusDataUnit unit(QModbusDataUnit::HoldingRegisters, b.start, quint16(b.count));
        us += timing.transactionUs(RtuLineTiming::requestBytes(1, unit), RtuLineTiming::longestReplyBytes(1, unit));
    }
    return us / 1000.0;
}

// Long enough for the largest reply at this rate, so that the bare client never gives up on the line.
int bareTimeoutMs(int baud)
{
    return RtuLineTiming(baud).responseTimeoutMs(
        1, QModbusDataUnit(QModbusDataUnit::HoldingRegisters, 0xA400, quint16(120)), marginMs);
}

bool isOwnBlock(const Snapshot &blocks, int start, const QVector<quint16> &values)
{
    const auto it = blocks.find(start);
    return it != blocks.end() && it->second == values;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The window's road: read the device data, and on its answer the UART, CAN, Ethernet and MQTT blocks.
bool runTool(const QString &port, int baud, const Snapshot &blocks, double *ms, int *foreign)
{
    UartMbFunction func;
    if (func.mbPort->connectPort(port, baud, 1, QSerialPort::NoParity, QSerialPort::OneStop, marginMs, true) != 0)
        return false;
    QEventLoop loop;
    int completions = 0;
    bool ok = true;
    QObject::connect(func.mbPort.get(), &VirModbusPort::mbRwFinish_sig, &loop, [&](MB_DATA data, QString) {
        ok = ok && data.err == 0;
        if (data.err == 0 && !isOwnBlock(blocks, data.unit.startAddress(), data.readValues))
            ++*foreign;
        if (++completions == fullReadCount)
            loop.quit();
    });
    QObject::connect(&func, &VirMbFunction::sigMbRwAnalysisFinish, &loop,
                     [&](int err, VirMbFunction::EFUNC f, void *, QString mcuUid) {
                         if (err != 0 || f != VirMbFunction::R_DEV_COMM_DATA_A000_V1)
                             return;
                         func.readUartConf(mcuUid);
                         func.readCanConf(mcuUid);
                         func.readEthConf(mcuUid);
                         func.readMqttConf(mcuUid);
                     });
    QTimer::singleShot(runTimeoutMs, &loop, [&] {
        ok = false;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    func.readDevCommData(VirModbusPort::allDevicesUid);
    loop.exec();
    *ms = clock.nsecsElapsed() / 1e6;
    func.mbPort->closePort();
    return ok && completions == fullReadCount;
}

QModbusRtuSerialClient *openBare(const QString &port, int baud)
{
    auto *client = new QModbusRtuSerialClient;
    client->setConnectionParameter(QModbusDevice::SerialPortNameParameter, port);
    client->setConnectionParameter(QModbusDevice::SerialParityParameter, QSerialPort::NoParity);
    client->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, baud);
    client->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    client->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
    client->setTimeout(bareTimeoutMs(baud));
    client->setNumberOfRetries(1);
    if (!client->connectDevice()) {
        delete client;
        return nullptr;
    }
    return client;
}

// The eight reads handed to Qt's client at once (or, with oneAtATime, each after the previous answer);
// it sends each as soon as the previous one ended. Every successful completion's registers go to done.
bool runBare(const QString &port, int baud, bool oneAtATime, double *ms,
             std::vector<std::pair<int, QVector<quint16>>> *done)
{
    QModbusRtuSerialClient *client = openBare(port, baud);
    if (!client)
        return false;
    QEventLoop loop;
    int completions = 0;
    bool ok = true;
    QTimer::singleShot(runTimeoutMs, &loop, [&] {
        ok = false;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    for (const Block &b : fullRead) {
        QModbusReply *reply =
            client->sendReadRequest(QModbusDataUnit(QModbusDataUnit::HoldingRegisters, b.start, quint16(b.count)), 1);
        if (!reply) {
            ok = false;
            break;
        }
        QObject::connect(reply, &QModbusReply::finished, &loop, [&, reply, b] {
            ok = ok && reply->error() == QModbusDevice::NoError;
            if (reply->error() == QModbusDevice::NoError)
                done->push_back({ b.start, reply->result().values() });
            reply->deleteLater();
            ++completions;
            if (oneAtATime || completions == fullReadCount)
                loop.quit();
        });
        if (oneAtATime)
            loop.exec();
    }
    if (!oneAtATime && ok)
        loop.exec();
    *ms = clock.nsecsElapsed() / 1e6;
    client->disconnectDevice();
    delete client;
    return ok && completions == fullReadCount;
}

struct Result
{
    int baud;
    double wire;
    double bare;
    double tool;
    int toolForeign;
    int bareForeign;
};

bool measure(int baud, int rounds, Result *result)
{
    PtyPair line;
    DevSimProcess sim;
    if (!line.start() || !sim.startSerial(line.farEnd(), { "--baud", QString::number(baud), "--line-rate" })) {
        std::fprintf(stderr, "cannot set up the line at %d baud\n", baud);
        return false;
    }
    // The module's blocks, each read alone with nothing else on the line.
    Snapshot blocks;
    std::vector<std::pair<int, QVector<quint16>>> alone;
    double ignored = 0;
    if (!runBare(line.nearEnd(), baud, true, &ignored, &alone)) {
        std::fprintf(stderr, "reading the blocks one by one failed at %d baud\n", baud);
        return false;
    }
    for (const auto &block : alone)
        blocks[block.first] = block.second;

    std::vector<double> tool;
    std::vector<double> bare;
    int toolForeign = 0;
    int bareForeign = 0;
    // Tool and reference by turns, so that the machine's noise falls on both; one warm-up round of each.
    for (int i = 0; i <= rounds; ++i) {
        double t = 0;
        double b = 0;
        std::vector<std::pair<int, QVector<quint16>>> bareDone;
        if (!runTool(line.nearEnd(), baud, blocks, &t, &toolForeign)
            || !runBare(line.nearEnd(), baud, false, &b, &bareDone)) {
            std::fprintf(stderr, "a full read failed at %d baud\n", baud);
            return false;
        }
        for (const auto &done : bareDone)
            bareForeign += isOwnBlock(blocks, done.first, done.second) ? 0 : 1;
        if (i == 0)
            continue;
        tool.push_back(t);
        bare.push_back(b);
        std::printf("  %6d baud  round %2d  tool %8.1f ms  bare %8.1f ms\n", baud, i, t, b);
        std::fflush(stdout);
    }
    *result = { baud, wireMs(baud), median(bare), median(tool), toolForeign, bareForeign };
    return true;
}

int defaultRounds(int baud)
{
    if (baud <= 1200)
        return 2;
    if (baud <= 4800)
        return 3;
    return baud <= 9600 ? 5 : 20;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Full serial read of one module: tool against wire and bare client."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(
        QStringLiteral("rounds"),
        QStringLiteral(
            "Measured rounds at each rate (default 2 at 1200, 3 at 2400 and 4800, 5 at 9600, 20 at 115200)."),
        QStringLiteral("n"));
    parser.addOption(roundsOpt);
    parser.process(app);
    const int rounds = parser.value(roundsOpt).toInt();

    // Keep the diagnostic log of every request off the console; it is not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    std::vector<Result> results;
    for (int baud : { 1200, 2400, 4800, 9600, 115200 }) {
        Result r {};
        if (!measure(baud, rounds > 0 ? rounds : defaultRounds(baud), &r))
            return 1;
        results.push_back(r);
    }

    std::printf("\nSerial full read of one module (8 reads, 451 registers), %s, %d cores, medians:\n",
                qPrintable(QDate::currentDate().toString(Qt::ISODate)), QThread::idealThreadCount());
    std::printf("  %6s  %9s  %9s  %9s  %s\n", "baud", "wire ms", "bare ms", "tool ms",
                "completions with another block's registers (tool / bare, all rounds)");
    for (const Result &r : results)
        std::printf("  %6d  %9.1f  %9.1f  %9.1f  %d / %d\n", r.baud, r.wire, r.bare, r.tool, r.toolForeign,
                    r.bareForeign);
    std::printf("\nRatios (goals: tool / wire <= 1.10, tool / bare <= 1.05, no foreign registers):\n");
    for (const Result &r : results) {
        const double toWire = r.tool / r.wire;
        const double toBare = r.tool / r.bare;
        std::printf("  %6d baud  tool / wire %.3f %s  tool / bare %.3f %s  foreign %d %s\n", r.baud, toWire,
                    toWire <= 1.10 ? "met" : "NOT met", toBare, toBare <= 1.05 ? "met" : "NOT met", r.toolForeign,
                    r.toolForeign == 0 ? "met" : "NOT met");
    }
    return 0;
}
