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
};

#endif // REPORTHTML_H
