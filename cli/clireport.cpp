// SPDX-License-Identifier: Apache-2.0
#include "cli/clireport.h"

#include "prj/report/handoverreport.h"
#include "prj/report/reporthtml.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTranslator>

#include <cstdio>

namespace {

const char *const HELPER = "confdev-reportpdf";

} // namespace

CliReport::CliReport(const CliArguments &arguments)
    : args(arguments)
{
}

// Tries the program's own folder first, then CONFDEV_HELPER_DIR, which is resolved against that
// folder when it is relative. The result is the path with symbolic links resolved.
QString CliReport::pdfHelper()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &path : { here.filePath(QLatin1String(HELPER)),
                                 here.filePath(QStringLiteral(CONFDEV_HELPER_DIR "/") + QLatin1String(HELPER)) }) {
        if (QFileInfo(path).isExecutable())
            return QFileInfo(path).canonicalFilePath();
    }
    return QString();
}

// The title and the target path go to the helper as arguments and the page through its standard
// input, so no temporary HTML file is needed.
bool CliReport::printPdf(const QString &html, const QString &title, const QString &path, QString *error)
{
    const QString helper = pdfHelper();
    if (helper.isEmpty()) {
        *error = tr("%1: cannot print a PDF: %2 is not installed beside confdev-cli").arg(path, QLatin1String(HELPER));
        return false;
    }
    QProcess print;
    print.start(helper, { title, path });
    if (!print.waitForStarted()) {
        *error = tr("%1: cannot start %2: %3").arg(path, helper, print.errorString());
        return false;
    }
    print.write(html.toUtf8());
    // Closing the channel gives the helper the end of its input once the pending bytes are
    // written; a helper that reads to the end would otherwise wait until the timeout.
    print.closeWriteChannel();
    // A page of a few hundred modules prints within seconds.
    if (!print.waitForFinished(120000) || print.exitStatus() != QProcess::NormalExit || print.exitCode() != 0) {
        // What the helper wrote on stderr is preferred to the general message, which is used when
        // it said nothing.
        const QString said = QString::fromLocal8Bit(print.readAllStandardError()).trimmed();
        *error = said.isEmpty() ? tr("%1: %2 failed").arg(path, QLatin1String(HELPER)) : said;
        // Matters after the timeout, when the helper is still running; one that has already ended
        // is not affected.
        print.kill();
        return false;
    }
    return true;
}

int CliReport::run()
{
    // The report's captions are the window's, in Chinese; the English ones come from the window's translation.
    QTranslator english;
    if (args.language == QLatin1String("en")) {
        // Registers the compiled-in translations explicitly, which Qt needs when a resource is
        // linked from a static library; it has to come before the load.
        Q_INIT_RESOURCE(confdev_translations);
        if (english.load(QStringLiteral(":/translations/confdev_en.qm")))
            QCoreApplication::installTranslator(&english);
    }
    HandoverReport report;
    QString error;
    bool made = HandoverReport::collectFiles(args.journal, args.siteFile, args.since, &report, &error);
    if (made) {
        const QString html = ReportHtml::build(report);
        // The kind of output follows from the output path alone. Both ways return false with the
        // reason in error.
        made = HandoverReport::isPdf(args.output) ? printPdf(html, ReportHtml::title(report), args.output, &error)
                                                  : HandoverReport::writeFile(args.output, html.toUtf8(), &error);
    }
    // The translator is a local object and must outlive its installation, so it is taken out here
    // on success and failure alike; removing one that was not installed does nothing.
    QCoreApplication::removeTranslator(&english);
    if (!made) {
        std::fprintf(stderr, "confdev-cli: %s\n", qPrintable(error));
        return 2;
    }
    // The closing line goes to stderr, like the summaries of the other commands.
    std::fprintf(stderr, "%s\n",
                 qPrintable(tr("report: %1 modules, %2 configured, %3 verified, %4 failed: %5")
                                .arg(report.modules.size())
                                .arg(report.configured())
                                .arg(report.verified())
                                .arg(report.failed())
                                .arg(args.output)));
    return 0;
}
