// SPDX-License-Identifier: Apache-2.0
#ifndef DIALOGREPLACE_H
#define DIALOGREPLACE_H

#include "prj/profile/profile.h"
#include "prj/replace/replacementplan.h"

#include <QDialog>
#include <QString>

class DeviceSession;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class WindowRuns;

// "替换设备…": the module of a new row takes the place of a failed one. The failed module is picked from the
// journal's modules, or from a backup folder or a site file; the dialog shows the replacement's plan (the fields
// the new module gets, why it may not go ahead, what it does not get) and "替换" writes it through the window's
// runs as a replacement. A site file it came from is offered the update: the new id in place of the old one.
class DialogReplace : public QDialog
{
    Q_OBJECT
public:
    DialogReplace(DeviceSession *session, WindowRuns *runs, const QString &newUid, QWidget *parent);

signals:
    void hint(const QString &text);

private:
    enum Source { FromJournal, FromBackup, FromSite };

    // The failed modules the source offers.
    void sourceChanged();
    void browse();
    void updatePlan();
    // The old module's configuration from the source; false with why.
    bool loadOld(const QString &oldUid, Profile *config, QString *why) const;
    void replace();
    void replaced(const QString &oldUid, const QString &sitePath, bool ok);

    DeviceSession *session;
    WindowRuns *runs;
    QString newUid;
    ReplacementPlan plan;
    QComboBox *cbxSource;
    QLineEdit *ltxPath;
    QPushButton *btnBrowse;
    QComboBox *cbxOld;
    QCheckBox *chkForce;
    QPlainTextEdit *txtPlan;
    QPushButton *btnReplace;
};

#endif // DIALOGREPLACE_H
