// SPDX-License-Identifier: Apache-2.0
#include "tests/support/clirun.h"

#include <QProcess>

// Runs a program to its end and returns its exit status and output. of() does all the process
// handling; onTerminal() only builds a shell command line and passes it to script through of().
CliRun CliRun::of(const QString &program, const QStringList &args, const std::function<void(QProcess *)> &prepare,
                  int timeoutMs)
{
    QProcess p;
    if (prepare)
        prepare(&p);
    p.start(program, args);
    CliRun r;
    // Also false when the program could not be started, so that case gives the same message and
    // status -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = program.toUtf8() + " did not finish";
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

CliRun CliRun::onTerminal(const QString &program, const QStringList &args, int timeoutMs)
{
    QStringList quoted = { program };
    quoted += args;
    // Single quotes keep the shell from splitting or expanding a word; it's becomes 'it'\''s'.
    for (QString &word : quoted)
        word = QLatin1Char('\'') + word.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    return of(QStringLiteral("script"), { "--quiet", "--return", "--command", quoted.join(' '), "/dev/null" }, {},
              timeoutMs);
}
