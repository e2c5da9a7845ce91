// SPDX-License-Identifier: Apache-2.0
#include "tests/support/devsimprocess.h"

#include <QElapsedTimer>

// Runs the simulator as a child process and gathers its output. start() returns true only after
// the ready line has come, and a failed wait stops the child again. Output moves from the process
// into two growing buffers through collect(), which the readers call first, so each call sees all
// output since the last start().
DevSimProcess::DevSimProcess() = default;

DevSimProcess::~DevSimProcess()
{
    stop();
}

bool DevSimProcess::start(const QStringList &args, int timeoutMs)
{
    // Dropped first, or a ready line from an earlier run would end the wait at once.
    out.clear();
    err.clear();
    proc.start(QStringLiteral(CONFDEV_DEVSIM_PATH), args);
    if (!proc.waitForStarted(timeoutMs))
        return false;
    QElapsedTimer clock;
    // Started after waitForStarted(), so the ready line gets a full timeoutMs of its own.
    clock.start();
    // Counts only at the start of a line; "not ready" does not match.
    while (!err.startsWith("ready") && !err.contains("\nready")) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || proc.state() != QProcess::Running) {
            qWarning("confdev-devsim did not start: %s", err.constData());
            stop();
            return false;
        }
        // This waits on stdout, the default read channel, while the ready line comes on stderr.
        // Short slices let collect() look there: with 40 ms left it waits 40, with 5000 left 100.
        proc.waitForReadyRead(int(qMin<qint64>(left, 100)));
        collect();
    }
    return true;
}

bool DevSimProcess::startSerial(const QString &port, const QStringList &args, int timeoutMs)
{
    return start(QStringList { QStringLiteral("--serial"), port } + args, timeoutMs);
}

bool DevSimProcess::startBus(const QString &link, const QStringList &args, int timeoutMs)
{
    return start(QStringList { QStringLiteral("--bus"), link } + args, timeoutMs);
}

bool DevSimProcess::waitUntilReady(QProcess *process, int timeoutMs)
{
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains("ready") && clock.elapsed() < timeoutMs && process->state() == QProcess::Running) {
        process->waitForReadyRead(100);
        // Appended, so a word split over two reads, "rea" and "dy", is still found.
        err += process->readAllStandardError();
    }
    return err.contains("ready");
}

void DevSimProcess::stop()
{
    if (proc.state() == QProcess::NotRunning)
        return;
    proc.terminate();
    // Can block for up to 3 seconds here and 5 more after the kill.
    if (proc.waitForFinished(3000))
        return;
    proc.kill();
    proc.waitForFinished(5000);
}

bool DevSimProcess::isRunning() const
{
    return proc.state() == QProcess::Running;
}

void DevSimProcess::collect()
{
    out += proc.readAllStandardOutput();
    err += proc.readAllStandardError();
}

QStringList DevSimProcess::lines()
{
    collect();
    // The last piece is empty or a line still being written.
    QStringList result = QString::fromLatin1(out).split(QLatin1Char('\n'));
    // "a\nb" gives only a until the newline after b arrives. Splitting empty output still gives
    // one piece, so there is always one to remove.
    result.removeLast();
    return result;
}

bool DevSimProcess::hasLine(const QString &line)
{
    return lines().contains(line);
}

QByteArray DevSimProcess::diagnostics()
{
    collect();
    return err;
}
