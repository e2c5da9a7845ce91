// SPDX-License-Identifier: Apache-2.0
// The real window's device table with many modules, offscreen. The modules' blocks reach the session's
// registry as a search brings them (every block through the session, one at a time), then the table is
// rebuilt from the registry and shown, and a filter is typed keystroke by keystroke. Each time counts until
// the events the change posted (layout, paint) have run. Medians and worst over the rounds.
#include "prj/device/deviceblocks.h"
#include "prj/session/devicesession.h"
#include "ui/confdevui.h"
#include "ui/devicetablemodel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Goals: the table rebuilt after a search within 50 ms, a filter keystroke within 20 ms.
constexpr double rebuildGoalMs = 50;
constexpr double keystrokeGoalMs = 20;

double elapsedMs(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// Until the layout and paint requests the change posted have run.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// One block of a module as a search brings it: the module's entry holding that block.
struct Arrival
{
    DEV_INFO info;
    quint32 bit = 0;
};

// Module i: a third of them on the factory address (a conflict now and to come), the others each on an
// address of its own.
QVector<Arrival> blocksOf(int i)
{
    DEV_INFO info;
    info.mcuUid = QStringLiteral("%1").arg(0xc0000000u + quint32(i), 24, 16, QLatin1Char('0'));
    qstrncpy(info.commData.model, "QV-IOM-100", sizeof info.commData.model);
    info.commData.commIfMask = 0x91;
    info.commData.mac = Q_UINT64_C(0x001234000000) + quint64(i);
    info.uartConf.devAddr = quint8(1 + i % 247);
    info.uartConf.baud = 9600;
    info.canConf.baudKbps = 500;
    const quint32 host = i % 3 == 0 ? 30 : quint32(31 + i);
    // First octet in the low byte, as the module holds it: 192.168.x.y.
    info.ethConf.ip = 0xC0u | 0xA8u << 8 | ((host >> 8) & 0xFF) << 16 | (host & 0xFF) << 24;
    info.ethConf.curIp = info.ethConf.ip;
    QVector<Arrival> arrivals;
    for (DeviceBlocks::Id id :
         { DeviceBlocks::Device, DeviceBlocks::Uart, DeviceBlocks::Can, DeviceBlocks::Eth, DeviceBlocks::Mqtt }) {
        Arrival a { info, DeviceBlocks::of(id).bit() };
        a.info.readBlocks = a.bit;
        arrivals << a;
    }
    return arrivals;
}

} // namespace

// The session lets this benchmark put entries into its registry, as a search's reads do, without a segment.
struct RegistryFeeder
{
    static void take(DeviceSession *session, const DEV_INFO &info, quint32 bit)
    {
        session->mergeInfo(info, bit);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The window's device table with many modules: filled as a search fills it, rebuilt from the "
                       "registry, and filtered keystroke by keystroke."));
    parser.addHelpOption();
    const QCommandLineOption modulesOpt(QStringLiteral("modules"), QStringLiteral("Modules (default 1000)."),
                                        QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds (default 10)."),
                                       QStringLiteral("n"), QStringLiteral("10"));
    parser.addOptions({ modulesOpt, roundsOpt });
    parser.process(app);
    const int modules = std::max(1, parser.value(modulesOpt).toInt());
    const int rounds = std::max(1, parser.value(roundsOpt).toInt());

    ConfDevUI window;
    window.resize(1366, 704);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::printf("devicetablebench: the window was not shown\n");
        return 1;
    }
    auto *session = window.findChild<DeviceSession *>();
    auto *model = window.findChild<DeviceTableModel *>();
    auto *view = window.findChild<QTableView *>(QStringLiteral("tabVDevList"));
    auto *filter = window.findChild<QLineEdit *>(QStringLiteral("ltxDevFilter"));
    if (!session || !model || !view || !filter) {
        std::printf("devicetablebench: the window has no device table\n");
        return 1;
    }
    std::vector<QVector<Arrival>> all;
    for (int i = 0; i < modules; ++i)
        all.push_back(blocksOf(i));

    std::vector<double> fillMs, rebuildMs, sortedRebuildMs, keyMs;
    const QString typed = QStringLiteral("192.168.001.5");
    for (int round = 0; round < rounds; ++round) {
        view->horizontalHeader()->setSortIndicator(DeviceTableModel::ColUid, Qt::AscendingOrder);
        // A search empties the registry, then every block of every module arrives, module after module.
        model->rebuild();
        session->close();
        settle();
        QElapsedTimer clock;
        clock.start();
        for (const QVector<Arrival> &blocks : all) {
            for (const Arrival &block : blocks)
                RegistryFeeder::take(session, block.info, block.bit);
        }
        settle();
        fillMs.push_back(elapsedMs(clock));
        if (model->rowCount() != modules) {
            std::printf("devicetablebench: %d rows for %d modules\n", model->rowCount(), modules);
            return 1;
        }

        clock.start();
        model->rebuild();
        settle();
        rebuildMs.push_back(elapsedMs(clock));

        view->horizontalHeader()->setSortIndicator(DeviceTableModel::ColIp, Qt::AscendingOrder);
        settle();
        clock.start();
        model->rebuild();
        settle();
        sortedRebuildMs.push_back(elapsedMs(clock));

        filter->setFocus();
        for (const QChar c : typed) {
            clock.start();
            QTest::keyClick(filter, c.toLatin1());
            settle();
            keyMs.push_back(elapsedMs(clock));
        }
        filter->clear();
        settle();
    }

    std::printf("device table, %d modules, %d rounds, offscreen, window 1366 x 704\n\n", modules, rounds);
    std::printf("| step | median ms | worst ms | goal |\n|---|---:|---:|---|\n");
    std::printf("| every block of every module through the session, one at a time, shown | %.1f | %.1f | - |\n",
                median(fillMs), worst(fillMs));
    std::printf("| rebuilt from the registry and shown | %.1f | %.1f | <= %.0f ms: %s |\n", median(rebuildMs),
                worst(rebuildMs), rebuildGoalMs, worst(rebuildMs) <= rebuildGoalMs ? "met" : "not met");
    std::printf("| the same, sorted by address | %.1f | %.1f | <= %.0f ms: %s |\n", median(sortedRebuildMs),
                worst(sortedRebuildMs), rebuildGoalMs, worst(sortedRebuildMs) <= rebuildGoalMs ? "met" : "not met");
    std::printf("| one filter keystroke (\"%s\" typed) | %.1f | %.1f | <= %.0f ms: %s |\n", qPrintable(typed),
                median(keyMs), worst(keyMs), keystrokeGoalMs, worst(keyMs) <= keystrokeGoalMs ? "met" : "not met");
    return 0;
}
