// SPDX-License-Identifier: Apache-2.0
#ifndef REPORTHTML_H
#define REPORTHTML_H

#include "prj/report/handoverreport.h"

#include <QCoreApplication>
#include <QString>

// The handover report as one self-contained HTML page: its style inline, no script, no image, nothing
// fetched, every text the modules or the journal gave escaped. The captions are in the language the program
// speaks. The same page is what ReportPdf prints.
class ReportHtml
{
    Q_DECLARE_TR_FUNCTIONS(ReportHtml)
public:
    static QString build(const HandoverReport &report);
    // The page's title ("交接报告：<site>"), which a PDF carries too.
    static QString title(const HandoverReport &report);
    // What an event did ("写入") and who asked ("命令行 write"), as the report and the window's history name them.
    static QString kindText(JournalKind kind);
    static QString faceText(const QString &face);
};

#endif // REPORTHTML_H
