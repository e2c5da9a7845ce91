// SPDX-License-Identifier: Apache-2.0
// The write planner over a segment of many modules fresh from the factory (every block read, all on one
// address), planning every one of them: the values of a site's defaults (serial, Ethernet, CAN and MQTT blocks)
// with a range of addresses, as confdev-cli plans "write --all --ip-from" (identities as given) and as the
// batch dialog plans (each module keeping its own); and a site file giving each module its own address and
// client id. Medians and worst over the rounds.
#include "prj/device/deviceblocks.h"
#include "prj/modbus/addrtext.h"
#include "prj/plan/writeplanner.h"
#include "prj/profile/profilecodec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Goal: a plan of 10,000 modules within 50 ms.
constexpr double goalMs = 50;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

quint32 ip(const char *text)
{
    quint32 v = 0;
    ProfileCodec::ipFromText(QString::fromLatin1(text), &v);
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The write planner over a segment of many modules."));
    parser.addHelpOption();
    const QCommandLineOption modulesOpt(QStringLiteral("modules"), QStringLiteral("Modules (default 10000)."),
                                        QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds (default 20)."),
                                       QStringLiteral("n"), QStringLiteral("20"));
    parser.addOptions({ modulesOpt, roundsOpt });
    parser.process(app);
    const int modules = std::max(1, parser.value(modulesOpt).toInt());
    const int rounds = std::max(1, parser.value(roundsOpt).toInt());

    Profile defaults = ProfileCodec::factoryDefaults();
    defaults.eth.mask = ip("255.255.0.0");
    defaults.hasMqtt = true;
    defaults.mqtt.serverAddr = QStringLiteral("broker.site");
    defaults.mqtt.clientId = QStringLiteral("client.sim");

    WritePlanner::Request request;
    for (int i = 0; i < modules; ++i) {
        DEV_INFO info;
        info.mcuUid = QStringLiteral("%1").arg(0xc0000000u + quint32(i), 24, 16, QLatin1Char('0'));
        info.commData.commIfMask = 0x91;
        for (const DeviceBlocks::Block &block : DeviceBlocks::all())
            info.markBlock(block.readFunc);
        info.uartConf = defaults.uart;
        info.canConf = defaults.can;
        info.ethConf = ProfileCodec::factoryDefaults().eth;
        info.ethConf.curIp = info.ethConf.ip;
        info.mqttConf = defaults.mqtt;
        request.segment.insert(info.mcuUid, info);
        request.targets << info.mcuUid;
    }
    request.profile = defaults;
    request.assignIp = true;
    request.ipFrom = ip("10.0.0.1");

    WritePlanner::Request site = request;
    site.assignIp = false;
    for (int i = 0; i < modules; ++i) {
        Profile own = defaults;
        bool valid = false;
        own.eth.ip = AddrText::textToIp(QStringLiteral("10.1.%1.%2").arg(i / 250).arg(1 + i % 250), &valid);
        own.mqtt.clientId = QStringLiteral("line-%1").arg(i);
        site.perModule.insert(request.targets.at(i), own);
    }
    site.task = WritePlan::Task::Apply;

    struct Case
    {
        const char *name;
        WritePlanner::Request request;
        std::vector<double> ms;
        bool ok = false;
        int planned = 0;
    };
    Case cases[] = {
        { "defaults with a range, identities as given (confdev-cli write --all --ip-from)", request, {} },
        { "defaults with a range, each keeping its own (batch dialog)", request, {} },
        { "a site file, each its own address and client id (confdev-cli apply)", site, {} },
    };
    cases[1].request.identities = WritePlanner::Identities::Keep;
    for (int round = 0; round < rounds; ++round) {
        for (Case &c : cases) {
            QElapsedTimer clock;
            clock.start();
            const WritePlanner::Outcome outcome = WritePlanner::plan(c.request);
            c.ms.push_back(clock.nsecsElapsed() / 1e6);
            c.ok = outcome.ok();
            c.planned = outcome.plan.modules.size();
        }
    }
    std::printf("write planner: %d modules, %d rounds\n\n", modules, rounds);
    std::printf("| plan | median ms | worst ms | modules planned | goal |\n|---|---:|---:|---|---|\n");
    for (const Case &c : cases)
        std::printf("| %s | %.1f | %.1f | %d / %d%s | <= %.0f ms: %s |\n", c.name, median(c.ms), worst(c.ms), c.planned,
                    modules, c.ok ? "" : ", refused", goalMs, median(c.ms) <= goalMs ? "met" : "not met");
    return 0;
}
