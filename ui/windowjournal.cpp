// SPDX-License-Identifier: Apache-2.0
#include "ui/windowjournal.h"

#include "prj/journal/journal.h"
#include "prj/session/devicesession.h"
#include "ui/devicelist.h"
#include "ui/dialogreplace.h"
#include "ui/dialogreport.h"
#include "ui/journalview.h"
#include "ui/sessionreport.h"
#include "ui/sessionsettings.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

// Ties the change journal to the window: the session is given the journal file from the settings,
// and a menu is built whose actions open the dialogs working on that file or on the module picked
// in the list. Write failures come back from the session as signals and end as hints. lastFailure,
// shared by the two signal handlers and chooseFile(), holds back repeats. History and replacement
// need a picked module, while the report and the choice of file do not.
WindowJournal::WindowJournal(DeviceSession *deviceSession, DeviceList *deviceList, WindowRuns *windowRuns,
                             SessionReport *report, QMenuBar *bar, QWidget *owner)
    : QObject(owner)
    , session(deviceSession)
    , list(deviceList)
    , runs(windowRuns)
    , hints(report)
    , window(owner)
{
    session->setJournal(SessionSettings::journalPath(), QStringLiteral("window"));
    connect(session, &DeviceSession::journalFailed, this, [this](const QString &error) {
        // Only the latest text is compared: failures A, A, B, A give three hints, for A, B and A.
        if (error != lastFailure)
            hints->append(tr("变更记录无法写入：%1").arg(error));
        lastFailure = error;
    });
    // A record that went through ends the run of failures, so the same error is told again if it
    // returns later.
    connect(session, &DeviceSession::journalWritten, this, [this] { lastFailure.clear(); });

    auto *menu = new QMenu(tr("记录(&J)"), bar);
    menu->setObjectName(QStringLiteral("menuJournal"));
    // Before the help menu, which stays last.
    auto *help = bar->findChild<QMenu *>(QStringLiteral("menuHelp"));
    // Without a help menu the null "before" action makes insertMenu() append the menu at the end
    // of the bar.
    bar->insertMenu(help ? help->menuAction() : nullptr, menu);
    const auto add = [menu](const char *name, const QString &text) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    actHistory = add("actJournalHistory", tr("变更记录…"));
    actReplace = add("actReplaceDev", tr("替换设备…"));
    actReport = add("actHandoverReport", tr("生成交接报告…"));
    menu->addSeparator();
    actJournalFile = add("actJournalFile", tr("变更记录文件…"));
    // The list shares the same QAction objects, so the connections below serve both menus. Only
    // the two actions that need a module go there.
    list->addMenuActions({ actHistory, actReplace });
    connect(actHistory, &QAction::triggered, this, &WindowJournal::openHistory);
    connect(actReplace, &QAction::triggered, this, &WindowJournal::openReplace);
    connect(actReport, &QAction::triggered, this, &WindowJournal::openReport);
    connect(actJournalFile, &QAction::triggered, this, &WindowJournal::chooseFile);
}

QString WindowJournal::pickedModule()
{
    const QString uid = list->currentId();
    if (uid.isEmpty())
        QMessageBox::warning(window, tr("错误"), tr("请先在设备列表中选择设备。"));
    return uid;
}

// open() returns at once, so the view is created on the heap and deletes itself on closing.
void WindowJournal::openHistory()
{
    const QString uid = pickedModule();
    if (uid.isEmpty())
        return;
    auto *view = new JournalView(session, runs, uid, window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
}

void WindowJournal::openReplace()
{
    const QString uid = pickedModule();
    if (uid.isEmpty())
        return;
    // The new module is written by its id over Ethernet, once the window knows what it holds.
    if (session->link() != DeviceSession::Link::Ethernet
        || !session->module(uid).hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1)) {
        QMessageBox::warning(window, tr("替换设备"), tr("替换设备需要以太网连接，并且新设备已被搜索到。"));
        return;
    }
    auto *dialog = new DialogReplace(session, runs, uid, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DialogReplace::hint, hints, &SessionReport::append);
    dialog->open();
}

void WindowJournal::openReport()
{
    auto *dialog = new DialogReport(session->journalPath(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DialogReport::hint, hints, &SessionReport::append);
    dialog->open();
}

void WindowJournal::chooseFile()
{
    // A save dialog lets the user name a file that does not exist yet. The overwrite question is
    // off because picking an existing journal here means going on with it, not replacing it.
    const QString path =
        QFileDialog::getSaveFileName(window, tr("变更记录文件"), session->journalPath(), tr("变更记录 (*.sqlite)"),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    // Stored as well as handed to the session, since the constructor takes the path from the
    // settings at the next start.
    SessionSettings::setJournalPath(path);
    session->setJournal(path, QStringLiteral("window"));
    // A later failure on the new file is told even if its text equals the last one from the old
    // file.
    lastFailure.clear();
    // Native separators are for display only; the comparison below uses absolute paths. In the
    // longer hint a single arg() fills both places of %1.
    const QString shown = QDir::toNativeSeparators(path);
    // The setting is the window's: confdev-cli and the Ansible collection keep the default unless told.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(Journal::defaultPath()).absoluteFilePath())
        hints->append(tr("变更记录文件：%1").arg(shown));
    else
        hints->append(tr("变更记录文件：%1（confdev-cli加 --journal %1 时也记录到此文件）").arg(shown));
}
