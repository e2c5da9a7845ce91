// SPDX-License-Identifier: Apache-2.0
#include "tests/support/portholderprocess.h"

#include <QElapsedTimer>

// Runs the holder program as a child process and learns from the first line of its output whether
// it has the port; stop() ends it and judges how it went.
PortHolderProcess::PortHolderProcess() = default;

PortHolderProcess::~PortHolderProcess()
{
    stop();
}

bool PortHolderProcess::start(const QString &port, int timeoutMs)
{
    proc.start(QStringLiteral(CONFDEV_PORTHOLDER_PATH), { port });
    QElapsedTimer clock;
    clock.start();
    QByteArray said;
    // The line may arrive in pieces, so it is judged only once complete; left shrinks each round
    // to keep the whole wait within timeoutMs.
    while (!said.contains('\n')) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !proc.waitForReadyRead(int(left))) {
            stop();
            return false;
        }
        said += proc.readAllStandardOutput();
    }
    return said.startsWith("held");
}

bool PortHolderProcess::stop()
{
    if (proc.state() == QProcess::NotRunning)
        return true;
    proc.terminate();
    if (!proc.waitForFinished(10000)) {
        proc.kill();
        proc.waitForFinished(5000);
        return false;
    }
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}
