// SPDX-License-Identifier: Apache-2.0
#ifndef WINDOWJOURNAL_H
#define WINDOWJOURNAL_H

#include <QObject>
#include <QString>

class DeviceList;
class DeviceSession;
class QAction;
class QMenuBar;
class QWidget;
class SessionReport;
class WindowRuns;

// The window's part of the change journal: the session records into the journal file of the settings as the
// window's face; a journal that cannot be written is told in the hint box (the work on the module goes on). The
// menu "记录" and the table's context menu open a module's "变更记录…", "替换设备…" for the module of a new row,
// "生成交接报告…", and "变更记录文件…" moves the journal.
class WindowJournal : public QObject
{
    Q_OBJECT
public:
    WindowJournal(DeviceSession *session, DeviceList *list, WindowRuns *runs, SessionReport *hints, QMenuBar *bar,
                  QWidget *window);

    QAction *actHistory;
    QAction *actReplace;
    QAction *actReport;
    QAction *actJournalFile;

private:
    // The module of the current row, or empty after telling the user to pick one.
    QString pickedModule();
    void openHistory();
    void openReplace();
    void openReport();
    void chooseFile();

    DeviceSession *session;
    DeviceList *list;
    WindowRuns *runs;
    SessionReport *hints;
    QWidget *window;
    // The journal's failure told last: the same cause is not told again until a record went through.
    QString lastFailure;
};

#endif // WINDOWJOURNAL_H
