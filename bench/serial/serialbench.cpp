// Times the eight reads the window makes after a serial connect, from the first request to the last
// completion, through UartMbFunction and ModbusPort, against two references in the same run: the wire time
// of the same frames, and a bare Qt RTU client issuing the same reads back to back on the same line
// and simulator. The simulator paces its answers to the line rate. Ratios come last.
#include "comm/lib/modbus/modbusport.h"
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
const int runTimeoutMs = 30000;

// 11 bits a character; before each frame the Modbus silent interval: 3.5 characters up to 19200 baud,
// 1.75 ms above.
double wireMs(int baud)
{
    const double charMs = 11 * 1000.0 / baud;
    const double silentMs = baud <= 19200 ? 3.5 * charMs : 1.75;
    double total = 0;
    for (const Block &b : fullRead) {
        const int requestChars = 8;
        const int replyChars = 5 + 2 * b.count;
        total += (requestChars + replyChars) * charMs + 2 * silentMs;
    }
    return total;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The window's road: read the device data, and on its answer the UART, CAN, Ethernet and MQTT blocks.
bool runTool(const QString &port, int baud, double *ms)
{
    UartMbFunction func;
    if (func.mbPort->connectPort(port, baud, 1, QSerialPort::NoParity, QSerialPort::OneStop, 500, true) != 0)
        return false;
    QEventLoop loop;
    int completions = 0;
    bool ok = true;
    QObject::connect(func.mbPort, &VirModbusPort::mbRwFinish_sig, &loop, [&](MB_DATA data, QString) {
        ok = ok && data.err == 0;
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
    func.readDevCommData(QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFF"));
    loop.exec();
    *ms = clock.nsecsElapsed() / 1e6;
    func.mbPort->closePort();
    return ok && completions == fullReadCount;
}

// The same eight reads handed to Qt's client at once; it sends each as soon as the previous one ended.
bool runBare(const QString &port, int baud, double *ms)
{
    QModbusRtuSerialClient client;
    client.setConnectionParameter(QModbusDevice::SerialPortNameParameter, port);
    client.setConnectionParameter(QModbusDevice::SerialParityParameter, QSerialPort::NoParity);
    client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, baud);
    client.setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    client.setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
    client.setTimeout(500);
    client.setNumberOfRetries(1);
    if (!client.connectDevice())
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
        QModbusReply *reply
            = client.sendReadRequest(QModbusDataUnit(QModbusDataUnit::HoldingRegisters, b.start, quint16(b.count)), 1);
        if (!reply)
            return false;
        QObject::connect(reply, &QModbusReply::finished, &loop, [&, reply] {
            ok = ok && reply->error() == QModbusDevice::NoError;
            reply->deleteLater();
            if (++completions == fullReadCount)
                loop.quit();
        });
    }
    loop.exec();
    *ms = clock.nsecsElapsed() / 1e6;
    client.disconnectDevice();
    return ok && completions == fullReadCount;
}

struct Result
{
    int baud;
    double wire;
    double bare;
    double tool;
};

bool measure(int baud, int rounds, Result *result)
{
    PtyPair line;
    DevSimProcess sim;
    if (!line.start() || !sim.startSerial(line.farEnd(), { "--baud", QString::number(baud), "--line-rate" })) {
        std::fprintf(stderr, "cannot set up the line at %d baud\n", baud);
        return false;
    }
    std::vector<double> tool;
    std::vector<double> bare;
    // Tool and reference by turns, so that the machine's noise falls on both; one warm-up round of each.
    for (int i = 0; i <= rounds; ++i) {
        double t = 0;
        double b = 0;
        if (!runTool(line.nearEnd(), baud, &t) || !runBare(line.nearEnd(), baud, &b)) {
            std::fprintf(stderr, "a full read failed at %d baud\n", baud);
            return false;
        }
        if (i == 0)
            continue;
        tool.push_back(t);
        bare.push_back(b);
        std::printf("  %6d baud  round %2d  tool %8.1f ms  bare %8.1f ms\n", baud, i, t, b);
        std::fflush(stdout);
    }
    *result = { baud, wireMs(baud), median(bare), median(tool) };
    return true;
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
        QStringLiteral("rounds"), QStringLiteral("Measured rounds at each rate (default 5 at 9600, 20 at 115200)."),
        QStringLiteral("n"));
    parser.addOption(roundsOpt);
    parser.process(app);
    const int rounds = parser.value(roundsOpt).toInt();

    // Keep the diagnostic log of every request off the console; it is not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    std::vector<Result> results;
    for (int baud : { 9600, 115200 }) {
        Result r {};
        if (!measure(baud, rounds > 0 ? rounds : (baud == 9600 ? 5 : 20), &r))
            return 1;
        results.push_back(r);
    }

    std::printf("\nSerial full read of one module (8 reads, 451 registers), %s, %d cores, medians:\n",
                qPrintable(QDate::currentDate().toString(Qt::ISODate)), QThread::idealThreadCount());
    std::printf("  %6s  %9s  %9s  %9s\n", "baud", "wire ms", "bare ms", "tool ms");
    for (const Result &r : results)
        std::printf("  %6d  %9.1f  %9.1f  %9.1f\n", r.baud, r.wire, r.bare, r.tool);
    std::printf("\nRatios (goals: tool / wire <= 1.10, tool / bare <= 1.05):\n");
    for (const Result &r : results) {
        const double toWire = r.tool / r.wire;
        const double toBare = r.tool / r.bare;
        std::printf("  %6d baud  tool / wire %.3f %s  tool / bare %.3f %s\n", r.baud, toWire,
                    toWire <= 1.10 ? "met" : "NOT met", toBare, toBare <= 1.05 ? "met" : "NOT met");
    }
    return 0;
}
