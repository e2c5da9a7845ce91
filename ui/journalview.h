// SPDX-License-Identifier: Apache-2.0
#ifndef JOURNALVIEW_H
#define JOURNALVIEW_H

#include "prj/journal/journal.h"

#include <QDialog>
#include <QList>
#include <QString>

class DeviceSession;
class QLabel;
class QPushButton;
class QTableWidget;
class WindowRuns;

// "变更记录" of one module: its events from the change journal, oldest first (time, what was done, who asked,
// user, address, result), and the fields before and after of the event selected. "恢复到此版本" brings the module
// back to its configuration after that event: the fields that would change are shown first, then the window's
// runs write it as a restore (compared, only what differs written, saved, read back); a secret the journal does
// not hold stays the module's own. The view follows the journal as the session records into it.
class JournalView : public QDialog
{
    Q_OBJECT
public:
    JournalView(DeviceSession *session, WindowRuns *runs, const QString &mcuUid, QWidget *parent);

private:
    void reload();
    void showChanges();
    void restoreSelected();
    int selectedRow() const;

    DeviceSession *session;
    WindowRuns *runs;
    QString uid;
    Journal journal;
    QList<JournalEvent> shown;
    QLabel *labNote;
    QTableWidget *tabEvents;
    QTableWidget *tabChanges;
    QPushButton *btnRestore;
};

#endif // JOURNALVIEW_H
