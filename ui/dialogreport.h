// SPDX-License-Identifier: Apache-2.0
#ifndef DIALOGREPORT_H
#define DIALOGREPORT_H

#include <QDialog>
#include <QString>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;

// "生成交接报告…": the handover report from the change journal, of a site file's modules or of every
// module on record, from a time on or for the whole journal, saved as HTML or PDF (ReportPdf) as the file name
// chosen says.
class DialogReport : public QDialog
{
    Q_OBJECT
public:
    DialogReport(const QString &journalPath, QWidget *parent);

signals:
    void hint(const QString &text);

private:
    void browseSite();
    void generate();

    QString journal;
    QLineEdit *ltxSite;
    QCheckBox *chkSince;
    QDateTimeEdit *dteSince;
};

#endif // DIALOGREPORT_H
