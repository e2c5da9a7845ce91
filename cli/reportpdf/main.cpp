// SPDX-License-Identifier: Apache-2.0
// confdev-reportpdf: prints a handover report's page to PDF for confdev-cli report, which itself links no Qt Gui.
// Qt's printing needs a QGuiApplication; this one runs on the offscreen platform, so that no display is needed.
// Usage: confdev-reportpdf TITLE FILE.pdf, the page (HTML, UTF-8) on standard input; 0 when the file was written,
// else 1 with the reason on standard error.
#include "report/reportpdf.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char *argv[])
{
    QLoggingCategory::setFilterRules(QStringLiteral("log=false"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: confdev-reportpdf TITLE FILE.pdf < page.html\n", stderr);
        return 2;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        std::fputs("confdev-reportpdf: cannot read standard input\n", stderr);
        return 1;
    }
    QString error;
    if (!ReportPdf::write(QString::fromUtf8(in.readAll()), args.at(1), args.at(2), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
