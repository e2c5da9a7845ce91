// SPDX-License-Identifier: Apache-2.0
#include "report/reportpdf.h"

#include "confdevlog.h"
#include "prj/report/handoverreport.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStringList>
#include <QTextDocument>

namespace {

const char *const logTag = "ReportPdf";

// The families that hold the Chinese characters, in the order they are wanted.
const char *const CJK_FAMILIES[] = { "Noto Sans CJK SC", "Noto Sans CJK", "Microsoft YaHei" };

// The window's font for what it has, a CJK font for the rest. Qt's PDF writer gives the digits of Noto Sans
// CJK no text behind them (a search or a copy of a module id in the PDF would miss them), so the CJK font
// comes second.
QFont reportFont()
{
    QFont font = QGuiApplication::font();
    QStringList families { QFontInfo(font).family() };
    for (const char *family : CJK_FAMILIES) {
        QFont candidate(font);
        candidate.setFamily(QString::fromLatin1(family));
        if (QFontInfo(candidate).family().startsWith(QLatin1String(family))) {
            families << QString::fromLatin1(family);
            break;
        }
    }
    font.setFamilies(families);
    return font;
}

} // namespace

bool ReportPdf::render(const QString &html, const QString &title, QByteArray *pdf, QString *error)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        *error = tr("a PDF needs a QGuiApplication");
        return false;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("confdev"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setResolution(300);
        // QTextDocument::print lays the pages out with margins of 2 cm and numbers them.
        QTextDocument document;
        document.setDefaultFont(reportFont());
        document.setHtml(html);
        document.print(&writer);
    }
    *pdf = buffer.data();
    CDLOG_INFO(logTag) << "rendered" << pdf->size() << "bytes";
    return true;
}

bool ReportPdf::write(const QString &html, const QString &title, const QString &path, QString *error)
{
    QByteArray pdf;
    return render(html, title, &pdf, error) && HandoverReport::writeFile(path, pdf, error);
}
