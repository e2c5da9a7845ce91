// SPDX-License-Identifier: Apache-2.0
#include "cli/clihistory.h"

#include "cli/clioutput.h"
#include "prj/journal/journal.h"

#include <QFileInfo>

#include <cstdio>

CliHistory::CliHistory(const CliArguments &arguments)
    : args(arguments)
{
}

int CliHistory::run()
{
    QList<JournalEvent> events;
    // A journal not made yet holds no event; reading it does not make it.
    if (QFileInfo::exists(args.journal)) {
        Journal journal;
        QString error;
        if (!journal.open(args.journal, &error)
            || !journal.events({ args.uids.value(0).toLower(), args.since }, &events, &error)) {
            std::fprintf(stderr, "confdev-cli: %s\n", qPrintable(error));
            return 2;
        }
    }
    CliOutput::print(args.json ? CliOutput::historyJson(events) : CliOutput::historyTable(events, args.diff).toUtf8());
    return 0;
}
