// SPDX-License-Identifier: Apache-2.0
#include "tests/support/ptypair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>

namespace {
// Runs socat as a child process that links two pseudo-terminals. The constructor only chooses the
// two link paths, start() launches socat and polls until both links exist, and stop() kills it.
// The counter tells the pairs of one process apart and is atomic, so pairs made in different
// threads still get different names.
std::atomic<int> pairCount { 0 };
} // namespace

PtyPair::PtyPair()
{
    // The port name's last part names the serial-port lock file, so it must be unique machine-wide.
    const QString stem = QStringLiteral("ttyCD%1x%2").arg(QCoreApplication::applicationPid()).arg(pairCount++);
    // The first pair of process 4711 gets ttyCD4711x0a and ttyCD4711x0b.
    nearPath = dir.filePath(stem + QStringLiteral("a"));
    farPath = dir.filePath(stem + QStringLiteral("b"));
}

PtyPair::~PtyPair()
{
    stop();
}

bool PtyPair::start(int timeoutMs)
{
    if (!dir.isValid())
        return false;
    socat.setStandardOutputFile(QProcess::nullDevice());
    socat.setStandardErrorFile(QProcess::nullDevice());
    socat.start(QStringLiteral("socat"),
                { QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=%1").arg(nearPath),
                  QStringLiteral("pty,raw,echo=0,link=%1").arg(farPath) });
    if (!socat.waitForStarted(timeoutMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    // A started socat has not necessarily created its links yet, and opening a path too early
    // would fail.
    while (!(QFileInfo::exists(nearPath) && QFileInfo::exists(farPath))) {
        if (clock.elapsed() > timeoutMs || socat.state() != QProcess::Running) {
            stop();
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

void PtyPair::stop()
{
    if (socat.state() == QProcess::NotRunning)
        return;
    socat.kill();
    socat.waitForFinished(5000);
}

bool PtyPair::isRunning() const
{
    return socat.state() == QProcess::Running;
}

QString PtyPair::nearEnd() const
{
    return nearPath;
}

QString PtyPair::farEnd() const
{
    return farPath;
}
