// SPDX-License-Identifier: Apache-2.0
#include "cli/cliarguments.h"
#include "cli/clioutput.h"
#include "cli/clisession.h"
#include "confdevconfig.h"
#include "confdevlog.h"
#include "prj/traffic/traffictrace.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>

namespace {
const char *const TAG = "main";
} // namespace

int main(int argc, char *argv[])
{
    // The diagnostic log goes to its file when the marker file asks for it; on the console it would mix
    // with the program's own output, so it stays off there.
    if (QFile::exists(logDirPath + QStringLiteral("/1"))) {
        initLog();
        CDLOG_INFO(TAG) << "confdev-cli start.";
    } else {
        QLoggingCategory::setFilterRules(QStringLiteral("log=false"));
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("confdev-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CONFDEV_VERSION));

    CliArguments arguments;
    switch (arguments.parse(QCoreApplication::arguments())) {
    case CliArguments::Outcome::Help:
        std::fputs(arguments.message().toUtf8().constData(), stdout);
        return 0;
    case CliArguments::Outcome::Error:
        std::fprintf(stderr, "confdev-cli: %s\n", qPrintable(arguments.message()));
        return CliArguments::usageStatus(QCoreApplication::arguments());
    case CliArguments::Outcome::Run:
        break;
    }
    TrafficTrace trace;
    QString traceError;
    if (!arguments.trace.isEmpty() && !trace.open(arguments.trace, &traceError)) {
        std::fprintf(stderr, "confdev-cli: --trace: %s\n", qPrintable(traceError));
        return CliArguments::usageStatus(QCoreApplication::arguments());
    }
    int status = 0;
    {
        CliSession session(arguments);
        status = session.run();
    }
    // Closed once the session has closed its interface, so that the last frames are in it; a trace that could
    // not be written whole fails the command.
    if (!trace.close(&traceError)) {
        std::fprintf(stderr, "confdev-cli: --trace: %s\n", qPrintable(traceError));
        return status == 0 ? 2 : status;
    }
    // Results that did not reach stdout (a full disk behind a redirection) are lost, not given.
    if (const int error = CliOutput::printError()) {
        std::fprintf(stderr, "confdev-cli: standard output: %s\n", std::strerror(error));
        return status == 0 ? 2 : status;
    }
    return status;
}
