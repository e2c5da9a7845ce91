// SPDX-License-Identifier: Apache-2.0
#ifndef CLIRUN_H
#define CLIRUN_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// One run of a command-line program, as a test starts it: its exit status (-1 when it crashed or did not
// finish within the time given) and what it wrote.
//
//     const CliRun r = CliRun::of(QStringLiteral(CONFDEV_CLI_PATH), { "scan", "--serial", link });
struct CliRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;

    // prepare, when given, sets the process up before it starts.
    static CliRun of(const QString &program, const QStringList &args,
                     const std::function<void(QProcess *)> &prepare = {}, int timeoutMs = 60000);
    // As a person runs it, stdout and stderr on a terminal (script's pseudo-terminal); both in out.
    static CliRun onTerminal(const QString &program, const QStringList &args, int timeoutMs = 60000);
};

#endif // CLIRUN_H
