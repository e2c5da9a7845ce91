// SPDX-License-Identifier: Apache-2.0
#ifndef RESULTSFILE_H
#define RESULTSFILE_H

#include <QByteArray>
#include <QList>
#include <QString>

// The results of a run on many modules as a file that a person opens in a spreadsheet or a script reads:
// CSV, a header line and one line per module, or JSON with the same fields under their names, stating its
// format and version. Pure functions.
class ResultsFile
{
public:
    struct Row
    {
        QString uid;
        QString model;
        QString mac;
        QString ip; // the configured address before the run
        QString newIp; // the address written, empty when none was
        QString status; // "ok", "failed", "skipped" or "not done"
        QString message; // why, in the window's language
        QString error; // why, in English as confdev-cli says it
        QString restart; // "ok" or "failed" when a restart was asked for, else empty
    };

    static QByteArray csv(const QList<Row> &rows);
    static QByteArray json(const QList<Row> &rows);
    // One CSV field: quoted when it holds a separator (a comma, a semicolon, a tab), a quote or a line break.
    // Wherever a spreadsheet may begin a cell (the field's start, after a separator of any locale or a line
    // break) a formula (a model name a module reports, say) gets an apostrophe in front, whatever blanks
    // come first.
    static QString csvField(const QString &text);
};

#endif // RESULTSFILE_H
