// SPDX-License-Identifier: Apache-2.0
#include "cli/cliprogress.h"

#include "cli/clioutput.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Back to the start of the line, then erase to its end: a shorter text leaves nothing of a longer one.
const char *const REDRAW = "\r\033[K";

} // namespace

// Whether stderr is a terminal is asked once, here; begin does not restart the clock, so a summary
// gives the time since construction, not that of its step.
CliProgress::CliProgress()
    : terminal(isatty(STDERR_FILENO) == 1)
{
    clock.start();
}

void CliProgress::begin(const QString &step, bool isSearch)
{
    // Clearing comes first, so that the old step's line is gone even when the new step has nothing
    // to show yet.
    clear();
    what = step;
    search = isSearch;
    // A search may find nothing for a while; the line says that it runs.
    if (search)
        update(0, 0);
}

void CliProgress::update(int done, int total)
{
    // For a search the number found so far arrives as total, and done is ignored.
    show(search ? CliOutput::foundText(what, total) : CliOutput::progressText(what, done, total));
}

void CliProgress::show(const QString &text)
{
    // Without a terminal shown stays false, so clear writes no escape codes into a log either.
    if (!terminal)
        return;
    std::fprintf(stderr, "%s%s", REDRAW, text.toUtf8().constData());
    std::fflush(stderr);
    shown = true;
}

void CliProgress::clear()
{
    if (!shown)
        return;
    std::fputs(REDRAW, stderr);
    std::fflush(stderr);
    shown = false;
}

void CliProgress::summary(int succeeded, int failed, const QString &note)
{
    // A found module counts as found even when its reading failed: 4 succeeded and 1 failed give
    // "5 found" with "1 failed".
    printLast(search ? CliOutput::searchSummaryText(what, succeeded + failed, failed, clock.elapsed())
                     : CliOutput::summaryText(what, succeeded, failed, clock.elapsed()),
              note);
}

void CliProgress::summary(const QString &counts, const QString &note)
{
    printLast(CliOutput::countsSummaryText(what, counts, clock.elapsed()), note);
}

void CliProgress::printLast(QString line, const QString &note)
{
    if (!note.isEmpty())
        line += QStringLiteral("; ") + note;
    lastLine(line);
}

void CliProgress::changeSummary(int changed, int unchanged, int failed, bool checkOnly)
{
    lastLine(CliOutput::changeSummaryText(what, changed, unchanged, failed, checkOnly, clock.elapsed()));
}

void CliProgress::planSummary(const QString &step, int planned)
{
    lastLine(CliOutput::planSummaryText(step, planned));
}

void CliProgress::lastLine(const QString &line)
{
    // The summary must start on an erased line, or it would stand behind what is left of the
    // progress text.
    clear();
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}
