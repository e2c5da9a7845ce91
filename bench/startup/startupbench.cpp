// SPDX-License-Identifier: Apache-2.0
// Starts the tool and the empty-window reference by turns, offscreen, and compares the time from
// process start to the main window shown and the peak resident memory up to then. Ratios come last.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Starts two programs as child processes in alternation, drops the first rounds, and reduces the
// remaining samples to medians and quartiles. runOnce fills one Sample from the line the child
// prints, main gathers the samples per Program, and field and quantile turn them into the printed
// figures. The start is stamped here and the end in the child, so both must read the same clock.
// One failed start ends the run with status 1; a missed goal is only printed.
struct Sample
{
    double ms = 0;
    double mib = 0;
};

struct Program
{
    const char *name;
    QString path;
    std::vector<Sample> samples;
};

// The probe stamps its moment with steady_clock too. On Linux that clock has one origin for all
// processes, so the two readings can be subtracted.
long long monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One start to the shown window; the probe in the program prints the moment and its peak memory.
bool runOnce(const QString &path, const QString &home, Sample *sample)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    // Taken before start(), so creating the process counts towards the result.
    const long long startNs = monotonicNs();
    p.start(path, QStringList());
    // Also false when the program could not be started, not only after 30 s. A child still running
    // is killed and waited for before p is destroyed.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    long long shownNs = 0;
    long peakKib = 0;
    // sscanf matches from the start of stdout, so the probe's line has to come first. A probe that
    // cannot read its peak prints -1, which the last test rejects; *sample is written only after
    // these checks.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0
        || std::sscanf(p.readAllStandardOutput().constData(), "shown_ns %lld peak_kib %ld", &shownNs, &peakKib) != 2
        || peakKib <= 0)
        return false;
    sample->ms = (shownNs - startNs) / 1e6;
    sample->mib = peakKib / 1024.0;
    return true;
}

// Interpolates between sorted neighbours: for {10, 20, 30, 40} and q 0.25, pos is 0.75 and the
// result 10 + 10 * 0.75 = 17.5. v must hold at least one value.
double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const double pos = q * (v.size() - 1);
    const size_t lo = static_cast<size_t>(pos);
    // At q = 1, or with a single value, lo is already the last index, so hi stays there too.
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - lo);
}

std::vector<double> field(const std::vector<Sample> &samples, double Sample::*member)
{
    std::vector<double> out;
    for (const Sample &s : samples)
        out.push_back(s.*member);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up time and peak memory of confdev against an empty "
                                                    "QMainWindow, both offscreen."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Measured starts of each program."),
                                          QStringLiteral("n"), QStringLiteral("100"));
    parser.addOption(roundsOption);
    parser.process(app);
    const int rounds = parser.value(roundsOption).toInt();
    // The first starts fill the page cache and are not counted.
    const int warmup = 3;
    // toInt gives 0 for text that is no number, so that ends here as well.
    if (rounds < 1) {
        std::fprintf(stderr, "--rounds needs a positive number\n");
        return 2;
    }

    // One HOME serves both programs for the whole run, so files left by the warm-up starts are
    // there for the measured ones.
    QTemporaryDir home;
    Program tool { "confdev", QStringLiteral(CONFDEV_STARTPROBE_PATH), {} };
    Program reference { "empty QMainWindow", QStringLiteral(CONFDEV_EMPTYWINDOW_PATH), {} };
    for (int round = 0; round < warmup + rounds; ++round) {
        // Alternate who goes first, so a drift of the machine falls on both alike.
        Program *order[2] = { &tool, &reference };
        if (round % 2)
            std::swap(order[0], order[1]);
        for (Program *program : order) {
            Sample s;
            if (!runOnce(program->path, home.path(), &s)) {
                std::fprintf(stderr, "%s did not report its shown window\n", program->name);
                return 1;
            }
            // With 100 rounds asked for, 103 are run; rounds 0 to 2 only lose their samples.
            if (round >= warmup)
                program->samples.push_back(s);
        }
    }

    std::printf("start-up to main window shown, offscreen, %d starts each after %d warm-up, nproc %d, %s\n\n", rounds,
                warmup, QThread::idealThreadCount(), qPrintable(QDate::currentDate().toString(Qt::ISODate)));
    std::printf("%-18s %12s %18s %16s\n", "program", "median ms", "quartiles ms", "peak RSS MiB");
    for (const Program *program : { &tool, &reference }) {
        const std::vector<double> ms = field(program->samples, &Sample::ms);
        std::printf("%-18s %12.1f %8.1f .. %6.1f %16.1f\n", program->name, quantile(ms, 0.5), quantile(ms, 0.25),
                    quantile(ms, 0.75), quantile(field(program->samples, &Sample::mib), 0.5));
    }
    const double timeRatio =
        quantile(field(tool.samples, &Sample::ms), 0.5) / quantile(field(reference.samples, &Sample::ms), 0.5);
    const double memoryMore =
        quantile(field(tool.samples, &Sample::mib), 0.5) - quantile(field(reference.samples, &Sample::mib), 0.5);
    std::printf("\ntime   confdev / empty window: %.2f   (goal <= 1.30: %s)\n", timeRatio,
                timeRatio <= 1.3 ? "met" : "not met");
    std::printf("memory confdev - empty window: %+.1f MiB (goal <= 15 MiB: %s)\n", memoryMore,
                memoryMore <= 15 ? "met" : "not met");
    return 0;
}
