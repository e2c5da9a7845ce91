// SPDX-License-Identifier: Apache-2.0
#ifndef CLIHISTORY_H
#define CLIHISTORY_H

#include "cli/cliarguments.h"

#include <QCoreApplication>

// confdev-cli history: the change journal's events, of one module or all, from a time on, as a table (one line an
// event, with --diff each field before and after) or as JSON. It reads the journal only and talks to no module.
class CliHistory
{
    Q_DECLARE_TR_FUNCTIONS(CliHistory)
public:
    explicit CliHistory(const CliArguments &arguments);
    // 0, or 2 when the journal cannot be read.
    int run();

private:
    CliArguments args;
};

#endif // CLIHISTORY_H
