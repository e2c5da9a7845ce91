// SPDX-License-Identifier: Apache-2.0
#ifndef HANDOVERREPORT_H
#define HANDOVERREPORT_H

#include "prj/journal/journalevent.h"
#include "prj/profile/profile.h"
#include "prj/profile/sitefile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Journal;

// What a commissioning engineer hands over with a site: each module with its configuration as last known,
// what was done to it in a period and how it ended, the conflicts found and a summary. Secrets are never part
// of it. ReportHtml makes the page of it, ReportPdf the PDF.
class HandoverReport
{
    Q_DECLARE_TR_FUNCTIONS(HandoverReport)
public:
    struct Module
    {
        QString uid;
        QString model;
        // A configuration of the module is on record.
        bool known = false;
        Profile config;
        // What was done to it in the period, oldest first.
        QList<JournalEvent> events;
        // The module in its place, when another one replaced it.
        QString replacedBy;
    };

    // The site's name, as the report's heading shows it; empty for every module on record.
    QString site;
    // Start of the period; invalid for the whole journal.
    QDateTime since;
    QDateTime generated;
    // Ascending id.
    QList<Module> modules;
    // One text each, in the language of the report.
    QStringList conflicts;

    // Modules written (written, restored or replaced) in the period.
    int configured() const;
    // Of those, the ones whose last write was verified, and the ones whose last write failed.
    int verified() const;
    int failed() const;

    // The report of a site's modules from the journal: those the site names (every module on record when
    // site is null), with their events since since. Conflicts: static addresses that two modules' last known
    // configurations share (a replaced module's passed to its replacement), and modules whose configuration differs
    // from what the site gives them. False with the journal's error.
    static bool collect(const Journal &journal, const Site *site, const QString &siteName, const QDateTime &since,
                        HandoverReport *report, QString *error);

    // collect, from files: the journal at journalPath (a missing one is not made, but refused), the site file at
    // sitePath, whose base name names the site (every module on record when empty). False with the reason.
    static bool collectFiles(const QString &journalPath, const QString &sitePath, const QDateTime &since,
                             HandoverReport *report, QString *error);
    static bool isPdf(const QString &path);

    // Writes a report file (HTML or PDF) through the one file writer (SafeFile), as every file of the tool is
    // written.
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *error);
};

#endif // HANDOVERREPORT_H
