// SPDX-License-Identifier: Apache-2.0
#include "ui/dialogreport.h"

#include "prj/report/handoverreport.h"
#include "prj/report/reporthtml.h"
#include "report/reportpdf.h"
#include "ui/sessionsettings.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Takes the choices for a handover report and writes it as PDF or HTML. On the button, generate
// asks for the output name, collects the report from the journal, builds one HTML text from it and
// either passes that to ReportPdf or saves it as it is. Site file and start time are optional and
// are read only at that moment, so a wrong path shows up as a failed report. The dialog closes
// only after success.
const char *const siteDialog = "reportSite";
// A key of its own, so that reports and site files each remember their own folder.
const char *const reportDialog = "report";

} // namespace

DialogReport::DialogReport(const QString &journalPath, QWidget *parent)
    : QDialog(parent)
    , journal(journalPath)
{
    setObjectName(QStringLiteral("DialogReport"));
    setWindowTitle(tr("生成交接报告"));
    ltxSite = new QLineEdit(this);
    ltxSite->setObjectName(QStringLiteral("ltxReportSite"));
    ltxSite->setPlaceholderText(tr("不选时包括记录中的全部设备"));
    auto *btnSite = new QPushButton(tr("浏览…"), this);
    btnSite->setObjectName(QStringLiteral("btnReportSite"));
    auto *siteRow = new QHBoxLayout;
    siteRow->addWidget(ltxSite, 1);
    siteRow->addWidget(btnSite);
    chkSince = new QCheckBox(tr("只含此时间以后的变更："), this);
    chkSince->setObjectName(QStringLiteral("chkReportSince"));
    // The preset of seven days back counts only once the box is ticked.
    dteSince = new QDateTimeEdit(QDateTime::currentDateTime().addDays(-7), this);
    dteSince->setObjectName(QStringLiteral("dteReportSince"));
    dteSince->setCalendarPopup(true);
    dteSince->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    // Matches the unticked box by hand: toggled is emitted on a change only, so the connection
    // below does not set the first state.
    dteSince->setEnabled(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *btnGenerate = buttons->addButton(tr("生成…"), QDialogButtonBox::AcceptRole);
    btnGenerate->setObjectName(QStringLiteral("btnReportGenerate"));

    auto *form = new QFormLayout;
    form->addRow(tr("站点文件："), siteRow);
    form->addRow(chkSince, dteSince);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(chkSince, &QCheckBox::toggled, dteSince, &QWidget::setEnabled);
    connect(btnSite, &QPushButton::clicked, this, &DialogReport::browseSite);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected to the click and not to the box's accepted signal, so a cancelled file choice or a
    // failure leaves the dialog open with its entries.
    connect(btnGenerate, &QPushButton::clicked, this, &DialogReport::generate);
}

void DialogReport::browseSite()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("选择站点文件"), SessionSettings::folder(QLatin1String(siteDialog)), tr("站点文件 (*.json)"));
    if (path.isEmpty())
        return;
    SessionSettings::setFolder(QLatin1String(siteDialog), path);
    ltxSite->setText(path);
}

void DialogReport::generate()
{
    const QString path = QFileDialog::getSaveFileName(
        this, tr("保存交接报告"),
        SessionSettings::inFolder(QLatin1String(reportDialog), QStringLiteral("handover.pdf")),
        tr("PDF 文件 (*.pdf);;网页 (*.html)"));
    if (path.isEmpty())
        return;
    SessionSettings::setFolder(QLatin1String(reportDialog), path);
    // The file name alone decides the format. "report.HTML" is kept and gives a web page, while a
    // bare "report" becomes "report.pdf".
    const QString output = HandoverReport::isPdf(path) || path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
        ? path
        : path + QStringLiteral(".pdf");
    HandoverReport report;
    QString error;
    // An empty site path takes in all modules on record, and an invalid QDateTime sets no time
    // limit.
    bool made =
        HandoverReport::collectFiles(journal, ltxSite->text().trimmed(),
                                     chkSince->isChecked() ? dteSince->dateTime() : QDateTime(), &report, &error);
    // Each step runs only if the one before it succeeded, so error holds the reason of the step
    // that failed.
    if (made) {
        const QString html = ReportHtml::build(report);
        // Both formats come from the same HTML text, so a change in ReportHtml shows in either.
        made = HandoverReport::isPdf(output) ? ReportPdf::write(html, ReportHtml::title(report), output, &error)
                                             : HandoverReport::writeFile(output, html.toUtf8(), &error);
    }
    if (!made) {
        QMessageBox::warning(this, tr("生成交接报告"), tr("交接报告没有生成：%1").arg(error));
        return;
    }
    // The counts fill the placeholders in order: modules, configured, verified, failed. A
    // translation may move the numbers but has to keep their meaning.
    emit hint(tr("交接报告已生成：%1（%2台设备，已配置%3台，已验证%4台，失败%5台）")
                  .arg(QDir::toNativeSeparators(output))
                  .arg(report.modules.size())
                  .arg(report.configured())
                  .arg(report.verified())
                  .arg(report.failed()));
    accept();
}
