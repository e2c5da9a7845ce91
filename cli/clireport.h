// SPDX-License-Identifier: Apache-2.0
#ifndef CLIREPORT_H
#define CLIREPORT_H

#include "cli/cliarguments.h"

#include <QCoreApplication>
#include <QString>

// confdev-cli report: the handover report from the change journal, of a site file's modules or of every module on
// record, as one HTML page or a PDF. The page is made here (in the language --lang names; the rest of the program
// speaks English); a PDF is printed by the helper confdev-reportpdf, on Qt's offscreen platform, so that neither a
// display nor Qt Gui in this program is needed.
class CliReport
{
    Q_DECLARE_TR_FUNCTIONS(CliReport)
public:
    explicit CliReport(const CliArguments &arguments);
    // 0, or 2 when the journal or the site file cannot be read or the report not be written.
    int run();

    // The helper beside this program (the build tree), else in libexec/confdev beside bin (installed); empty when
    // neither.
    static QString pdfHelper();

private:
    // Prints the page to path through the helper; false with why.
    static bool printPdf(const QString &html, const QString &title, const QString &path, QString *error);

    CliArguments args;
};

#endif // CLIREPORT_H
