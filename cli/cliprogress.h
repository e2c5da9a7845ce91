// SPDX-License-Identifier: Apache-2.0
#ifndef CLIPROGRESS_H
#define CLIPROGRESS_H

#include <QElapsedTimer>
#include <QString>

// What a command that works on modules tells its user on stderr. While stderr is a terminal: one progress
// line, redrawn in place and erased when the step ends. At the end, terminal or not: the summary line of
// the last step, so that stdout stays the command's output and a script can log how the run went.
//
//     CliProgress progress;                   // the clock of the whole command starts
//     progress.begin(tr("write"), false);
//     connect(engine, &FleetEngine::progress, [&](int done, int total) { progress.update(done, total); });
//     ...                                      // the step runs
//     progress.clear();
//     progress.summary(succeeded, failed);    // "write: 3 succeeded, 1 failed in 2.4 s"
class CliProgress
{
public:
    CliProgress();

    // A step named what begins. The total of a search is known only when its window has ended, so a
    // search shows how many modules it has found so far.
    void begin(const QString &what, bool search);
    void update(int done, int total);
    // A progress line of the step's own, while stderr is a terminal.
    void show(const QString &text);
    // Erases the progress line, if one is shown.
    void clear();
    // The last line of the command, for the step begun last; a note goes after it ("...; line noise: ...").
    void summary(int succeeded, int failed, const QString &note = QString());
    // The same in words of the step's own: "<what>: <counts> in 2.4 s; <note>".
    void summary(const QString &counts, const QString &note);
    // The last line of apply and restore, which tells changed from unchanged modules.
    void changeSummary(int changed, int unchanged, int failed, bool checkOnly);
    // The last line of a dry run of the step what.
    void planSummary(const QString &step, int planned);

private:
    void printLast(QString line, const QString &note);
    void lastLine(const QString &line);

    QString what;
    bool search = false;
    bool terminal = false;
    bool shown = false;
    QElapsedTimer clock;
};

#endif // CLIPROGRESS_H
