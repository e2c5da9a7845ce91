// SPDX-License-Identifier: Apache-2.0
// The change journal and the handover report at a site's scale, offscreen. A journal is filled with
// --events events over --modules modules (every module read, then written again and again, one field each
// time, now and then with its MQTT password and now and then failing), and the history of one module is
// asked for --rounds times, each time another module; then the handover report of a commissioning day of
// --report-modules modules (each read, written and, one in ten, failed once) is collected from its journal and
// made into HTML and PDF. Medians and worst over the rounds.
#include "prj/journal/journal.h"
#include "prj/modbus/addrtext.h"
#include "prj/profile/profilecodec.h"
#include "prj/report/handoverreport.h"
#include "prj/report/reporthtml.h"
#include "report/reportpdf.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Goals: the history of one module among 100,000 events within 50 ms, a report of 250 modules within 2 s.
constexpr double historyGoalMs = 50;
constexpr double reportGoalMs = 2000;

// Taken from nanoseconds, so steps shorter than a millisecond keep their fraction.
double elapsedMs(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// Sorts its own copy, so the caller's rounds keep their order. An even count gives the upper of
// the two middle values: 20 rounds give v[10], the 11th smallest. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// 24 hex digits, padded with zeros on the left: module 1 gives sixteen zeros and then c0000001.
// The same index gives the same uid each time, which is how the history rounds in main() find the
// modules that fill() wrote.
QString uidOf(int i)
{
    return QStringLiteral("%1").arg(0xc0000000u + quint32(i), 24, 16, QLatin1Char('0'));
}

// The result depends on i alone, so recordOf() and eventOf() can call this again for the same
// module and get matching addresses and blocks instead of keeping the profiles around.
Profile moduleRead(int i)
{
    Profile p = ProfileCodec::factoryDefaults();
    p.hasDevice = true;
    p.uid = uidOf(i);
    qstrncpy(p.device.model, "QV-IOM-100", sizeof p.device.model);
    p.device.version = 1;
    p.device.commIfMask = 0xFF;
    p.device.mac = Q_UINT64_C(0x001234000000) + quint64(i);
    // The host number runs from 30 to 229 and sits in the top byte. It repeats every 200 modules,
    // so modules 0 and 200 share an address and only the uid, MAC and names tell them apart.
    p.eth.ip = 0x0001a8c0u + (quint32(30 + i % 200) << 24);
    p.eth.curIp = p.eth.ip;
    p.hasMqtt = true;
    p.mqtt.enable = true;
    p.mqtt.serverAddr = QStringLiteral("broker.example.com");
    p.mqtt.pubTopic = QStringLiteral("plant/line%1/io").arg(i);
    p.mqtt.subTopic = QStringLiteral("plant/line%1/set").arg(i);
    p.mqtt.userName = QStringLiteral("plant");
    p.mqtt.password = QStringLiteral("site-password");
    p.mqtt.clientId = QStringLiteral("line-%1").arg(i);
    return p;
}

// Builds the record of a success; callers that want a failure clear ok and verified afterwards and
// set the error. A read is never marked verified, as nothing was written that could be read back.
JournalRecord recordOf(JournalKind kind, int module, const Profile &after)
{
    JournalRecord r;
    r.kind = kind;
    r.face = QStringLiteral("cli write");
    r.uid = uidOf(module);
    r.model = QStringLiteral("QV-IOM-100");
    // Taken from the module's read profile, because the after of a write carries only the block
    // written and has no address in it.
    r.address = AddrText::ipText(moduleRead(module).eth.ip);
    r.after = after;
    r.blocks = QStringList { QStringLiteral("uart") };
    r.ok = true;
    r.verified = kind != JournalKind::Read;
    return r;
}

// Event n of module m: the first its read, then writes of the serial address; every 50th writes the MQTT
// block with a password, every 20th fails.
JournalRecord eventOf(int m, int n)
{
    // The read carries the whole configuration. It also keeps n = 0, which both 50 and 20 divide,
    // out of the rules below.
    if (n == 0)
        return recordOf(JournalKind::Read, m, moduleRead(m));
    Profile write;
    if (n % 50 == 0) {
        write.hasMqtt = true;
        // The rest of the block stays as it was read, so only the password changes, and the number
        // in it makes each of these writes differ from the one before.
        write.mqtt = moduleRead(m).mqtt;
        write.mqtt.password = QStringLiteral("password-%1").arg(n);
    } else {
        write.hasUart = true;
        write.uart = moduleRead(m).uart;
        // Stays within 1 to 247: n = 246 gives 247 and n = 247 starts again at 1. Neighbouring
        // values of n never give the same address, so each serial write changes the field.
        write.uart.devAddr = 1 + n % 247;
    }
    JournalRecord r = recordOf(JournalKind::Write, m, write);
    // Independent of the choice of block above: n = 20 is a failed serial write, n = 100 a failed
    // MQTT write. The profile that was to be written stays in the record.
    if (n % 20 == 0) {
        r.ok = r.verified = false;
        r.error = QStringLiteral("no answer after 8 sends");
    }
    return r;
}

// Deals the events out in turn, so the histories of the modules grow side by side. With 250
// modules, events 0 to 249 are the reads and event 1003 is event 4 of module 3. Stops at the first
// record that fails.
bool fill(Journal &journal, int modules, int events, std::vector<double> *recordMs)
{
    QString error;
    for (int e = 0; e < events; ++e) {
        QElapsedTimer clock;
        // Started before eventOf() runs, so each time includes building the record as well as
        // storing it.
        clock.start();
        if (!journal.record(eventOf(e % modules, e / modules), nullptr, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        recordMs->push_back(elapsedMs(clock));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption eventsOption("events", "Events in the journal.", "n", "100000");
    const QCommandLineOption modulesOption("modules", "Modules the events are spread over.", "n", "250");
    const QCommandLineOption roundsOption("rounds", "Histories asked for, and reports made.", "n", "20");
    const QCommandLineOption reportOption("report-modules", "Modules of the report.", "n", "250");
    parser.addOptions({ eventsOption, modulesOption, roundsOption, reportOption });
    parser.process(app);
    const int events = parser.value(eventsOption).toInt();
    const int modules = parser.value(modulesOption).toInt();
    const int rounds = parser.value(roundsOption).toInt();
    const int reportModules = parser.value(reportOption).toInt();
    // toInt() gives 0 for text that is no number, so that is refused here too. The code below
    // divides by events and modules and needs at least one round.
    if (events < 1 || modules < 1 || rounds < 1 || reportModules < 1) {
        std::fprintf(stderr, "journalbench: counts must be positive\n");
        return 2;
    }

    // Declared ahead of both journals, so it is destroyed, and its files removed, after them.
    QTemporaryDir dir;
    QString error;
    Journal journal;
    if (!journal.open(dir.filePath(QStringLiteral("journal.sqlite")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::vector<double> recordMs;
    QElapsedTimer fillClock;
    fillClock.start();
    if (!fill(journal, modules, events, &recordMs))
        return 1;
    const double fillS = elapsedMs(fillClock) / 1000;
    // Measured while the journal is open, since SQLite can keep recent pages in the -wal file and
    // may fold them into the database on closing. A file that does not exist counts as 0.
    const qint64 bytes = QFileInfo(journal.path()).size() + QFileInfo(journal.path() + "-wal").size();

    std::vector<double> historyMs;
    std::vector<double> lastKnownMs;
    std::vector<double> stateAfterMs;
    std::size_t changesSeen = 0;
    for (int r = 0; r < rounds; ++r) {
        // Steps of 37 spread the rounds over the modules: with 250 of them, round 1 asks for
        // module 37 and round 7 for 259 % 250 = 9. As 37 and 250 share no factor, no module comes
        // twice within 250 rounds.
        const QString uid = uidOf((r * 37) % modules);
        QList<JournalEvent> history;
        QElapsedTimer clock;
        clock.start();
        if (!journal.events({ uid, {} }, &history, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        historyMs.push_back(elapsedMs(clock));
        // Runs after the time is taken, so the counting is not part of the figure.
        for (const JournalEvent &e : history)
            changesSeen += std::size_t(e.changes.size());
        Profile state;
        clock.restart();
        if (!journal.lastKnown(uid, &state, &error))
            return 1;
        lastKnownMs.push_back(elapsedMs(clock));
        // Starts halfway through the history and moves on to the first event that has a state. If
        // there is none, middle ends at the size and stateAfter() is not called. The search is
        // over before the clock restarts.
        int middle = int(history.size()) / 2;
        while (middle < history.size() && !history.at(middle).hasState)
            ++middle;
        clock.restart();
        if (middle < history.size() && !journal.stateAfter(history.at(middle).id, &state, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        stateAfterMs.push_back(elapsedMs(clock));
    }
    journal.close();

    // A commissioning day: each module read, written, read back; one in ten failed once.
    Journal day;
    // A journal of its own, so the report covers the --report-modules modules and none of the
    // events filled in above.
    if (!day.open(dir.filePath(QStringLiteral("day.sqlite")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (int m = 0; m < reportModules; ++m) {
        for (int n : { 0, 1, 2 }) {
            JournalRecord r = eventOf(m, n);
            // Event 1 writes serial address 1 + 1 % 247 = 2, the value the error text names. Event
            // 2 then succeeds, so a module that failed still ends on a verified write.
            if (n == 1 && m % 10 == 0) {
                r.ok = r.verified = false;
                r.error = QStringLiteral("read-back differs: uart.devAddr: wrote 2, read 1");
            }
            if (!day.record(r, nullptr, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
    }
    std::vector<double> collectMs;
    std::vector<double> htmlMs;
    std::vector<double> pdfMs;
    std::vector<double> totalHtmlMs;
    std::vector<double> totalPdfMs;
    qint64 htmlBytes = 0;
    qint64 pdfBytes = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        HandoverReport report;
        // Collected anew in each round, so the totals below add up steps of the same round.
        if (!HandoverReport::collect(day, nullptr, QString(), QDateTime(), &report, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        collectMs.push_back(elapsedMs(clock));
        clock.restart();
        const QString html = ReportHtml::build(report);
        const QByteArray htmlFile = html.toUtf8();
        // The conversion to UTF-8 and the writing both fall within the HTML time.
        if (!HandoverReport::writeFile(dir.filePath(QStringLiteral("report.html")), htmlFile, &error))
            return 1;
        htmlMs.push_back(elapsedMs(clock));
        clock.restart();
        if (!ReportPdf::write(html, QStringLiteral("report"), dir.filePath(QStringLiteral("report.pdf")), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        pdfMs.push_back(elapsedMs(clock));
        totalHtmlMs.push_back(collectMs.back() + htmlMs.back());
        // The PDF is printed from the HTML string, so its total includes the HTML step; the total
        // for HTML leaves the PDF out.
        totalPdfMs.push_back(collectMs.back() + htmlMs.back() + pdfMs.back());
        htmlBytes = htmlFile.size();
        // Each round writes to the same two paths, so the sizes printed are those of the last
        // round.
        pdfBytes = QFileInfo(dir.filePath(QStringLiteral("report.pdf"))).size();
    }

    std::printf("journal: %d events over %d modules filled in %.1f s, %.3f ms an event (%.1f MiB); %zu changes in "
                "the histories\n",
                events, modules, fillS, fillS * 1000 / events, bytes / 1048576.0, changesSeen);
    std::printf("report: %d modules, HTML %.0f KiB, PDF %.0f KiB\n", reportModules, htmlBytes / 1024.0,
                pdfBytes / 1024.0);
    std::printf("\n| step | median ms | worst ms | goal |\n|---|---:|---:|---|\n");
    // A goal of 0 prints a dash. Otherwise the worst round decides, not the median: one history of
    // 60 ms misses the 50 ms goal even if the median is 10. The text behind qPrintable() lives
    // until printf returns, so it must stay inside the call.
    const auto row = [](const char *step, const std::vector<double> &v, double goal) {
        std::printf("| %s | %.2f | %.2f | %s |\n", step, median(v), worst(v),
                    goal <= 0              ? "-"
                        : worst(v) <= goal ? qPrintable(QStringLiteral("≤ %1 ms: met").arg(goal))
                                           : qPrintable(QStringLiteral("≤ %1 ms: not met").arg(goal)));
    };
    row("record one event (filling the journal)", recordMs, 0);
    row("history of one module, with its changes", historyMs, historyGoalMs);
    row("last known configuration of one module", lastKnownMs, 0);
    row("configuration after one event", stateAfterMs, 0);
    row("report: collect from the journal", collectMs, 0);
    row("report: HTML made and written", htmlMs, 0);
    row("report: PDF printed and written", pdfMs, 0);
    row("report as HTML, all told", totalHtmlMs, reportGoalMs);
    row("report as PDF, all told", totalPdfMs, reportGoalMs);
    return 0;
}
