// SPDX-License-Identifier: Apache-2.0
#ifndef REPORTPDF_H
#define REPORTPDF_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// The handover report's page (ReportHtml) printed to PDF by Qt's own printing: QTextDocument onto a
// QPdfWriter, A4 landscape (the module table is wide), in the application's font with a CJK font (Noto Sans
// CJK) for the Chinese characters, both embedded in the file. Needs a QGuiApplication; a program without a display runs
// one on the offscreen platform.
class ReportPdf
{
    Q_DECLARE_TR_FUNCTIONS(ReportPdf)
public:
    // False with the reason when there is no QGuiApplication.
    static bool render(const QString &html, const QString &title, QByteArray *pdf, QString *error);
    // Renders and writes the file through HandoverReport::writeFile.
    static bool write(const QString &html, const QString &title, const QString &path, QString *error);
};

#endif // REPORTPDF_H
