// SPDX-License-Identifier: Apache-2.0
#include "ui/confdevmenus.h"

#include "confdevconfig.h"
#include "confdevlog.h"
#include "platform/safefile.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

namespace {

// Builds the menu bar's menus and handles the actions that need no module: quitting, the About box
// and the log. Whether a log file is written hangs on a marker file in the log folder, and the
// tick of the log action mirrors that file rather than keeping a state of its own. The tick is
// therefore set from the disk at construction, each time the help menu opens and after each
// attempt to switch.
QString markerPath()
{
    return logDirPath + QStringLiteral("/1");
}

// Adds an action owned by the menu, with an object name by which it can be found. The default
// empty key sequence leaves it without a shortcut.
QAction *addAction(QMenu *menu, const QString &objectName, const QString &text, const QKeySequence &shortcut = {})
{
    QAction *action = menu->addAction(text);
    action->setObjectName(objectName);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

ConfDevMenus::ConfDevMenus(QMenuBar *bar, QWidget *owner)
    : QObject(owner)
    , window(owner)
{
    QMenu *file = bar->addMenu(tr("文件(&F)"));
    file->setObjectName(QStringLiteral("menuFile"));
    actExportConf =
        addAction(file, QStringLiteral("actExportConf"), tr("导出设备配置…"), QKeySequence(Qt::CTRL | Qt::Key_E));
    actImportConf =
        addAction(file, QStringLiteral("actImportConf"), tr("导入配置…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    actExportDevList = addAction(file, QStringLiteral("actExportDevList"), tr("导出设备列表…"));
    file->addSeparator();
    actQuit = addAction(file, QStringLiteral("actQuit"), tr("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *tools = bar->addMenu(tr("工具(&T)"));
    tools->setObjectName(QStringLiteral("menuTools"));
    actBatchConf =
        addAction(tools, QStringLiteral("actBatchConf"), tr("批量配置…"), QKeySequence(Qt::CTRL | Qt::Key_B));
    actScanSerial = addAction(tools, QStringLiteral("actScanSerial"), tr("搜索串口设备…"));

    // Kept in a member because it starts empty; addView() fills it as the window creates its
    // docks.
    viewMenu = bar->addMenu(tr("视图(&V)"));
    viewMenu->setObjectName(QStringLiteral("menuView"));

    QMenu *help = bar->addMenu(tr("帮助(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    actOpenLogDir = addAction(help, QStringLiteral("actOpenLogDir"), tr("打开日志文件夹"));
    actFileLog = addAction(help, QStringLiteral("actFileLog"), tr("写日志文件"));
    actFileLog->setCheckable(true);
    actFileLog->setChecked(QFile::exists(markerPath()));
    help->addSeparator();
    actAbout = addAction(help, QStringLiteral("actAbout"), tr("关于(&A)"));

    // Nothing is selected or found before a connection.
    actExportConf->setEnabled(false);
    actExportDevList->setEnabled(false);
    actBatchConf->setEnabled(false);

    // Quitting goes through close(), so the window's closeEvent() can still ask about unwritten
    // changes and refuse.
    connect(actQuit, &QAction::triggered, window, &QWidget::close);
    connect(actAbout, &QAction::triggered, this, [this] { QMessageBox::about(this->window, tr("关于"), aboutText()); });
    connect(actOpenLogDir, &QAction::triggered, this, &ConfDevMenus::openLogDir);
    // Bound to triggered, which setChecked() does not emit. With toggled, refreshing the tick from
    // the disk would run switchFileLog() and open its message box.
    connect(actFileLog, &QAction::triggered, this, &ConfDevMenus::switchFileLog);
    // The marker may come or go from outside while the tool runs.
    connect(help, &QMenu::aboutToShow, this, [this] { actFileLog->setChecked(QFile::exists(markerPath())); });
}

void ConfDevMenus::addView(QDockWidget *view)
{
    // The dock's own toggle action follows its visibility, so the tick stays right when the dock
    // is closed by its title bar.
    viewMenu->addAction(view->toggleViewAction());
}

void ConfDevMenus::openLogDir()
{
    // The folder may not exist before the first log, so it is created first; opening is tried only
    // if that worked, and either failure ends in the same warning.
    if (!QDir().mkpath(logDirPath) || !QDesktopServices::openUrl(QUrl::fromLocalFile(logDirPath)))
        QMessageBox::warning(window, tr("错误"),
                             tr("无法打开日志文件夹%1。").arg(QDir::toNativeSeparators(logDirPath)));
}

// The log's mode is chosen once at start-up, from the marker file: switching changes the next run.
void ConfDevMenus::switchFileLog(bool on)
{
    const QString marker = markerPath();
    bool done = false;
    if (on) {
        // Through the writer: a link planted at the marker's name is not followed.
        QString error;
        // The folder is checked before anything is written. A marker that is already a regular
        // file counts as success and is left as it is; otherwise an empty one is written, since
        // only its existence is looked at here.
        done = SafeFile::checkFolder(logDirPath, true, &error)
            && (QFileInfo(marker).isFile() || SafeFile::write(marker, QByteArray(), SafeFile::Access::Shared, &error));
        if (!done)
            CDLOG_WARN("ConfDevMenus") << "log marker not made:" << error;
    } else {
        // A marker that is already gone is success too, so switching off twice gives no error.
        done = !QFile::exists(marker) || QFile::remove(marker);
    }
    // The click has already flipped the tick. Reading the disk again puts it back when the change
    // failed: if the marker could not be removed, the action shows as checked again.
    actFileLog->setChecked(QFile::exists(marker));
    const QString dir = QDir::toNativeSeparators(logDirPath);
    if (!done)
        QMessageBox::warning(window, tr("错误"), tr("无法更改日志文件夹%1中的标记文件“1”。").arg(dir));
    else if (on)
        QMessageBox::information(window, tr("写日志文件"), tr("下次启动本工具时开始写日志文件，文件位于%1。").arg(dir));
    else
        QMessageBox::information(window, tr("写日志文件"), tr("下次启动本工具起不再写日志文件。"));
}

QString ConfDevMenus::aboutText()
{
    return tr("通信配置工具 V%1\n\n使用 Qt %2 构建。\n\n许可证：Apache License 2.0")
        .arg(QStringLiteral(CONFDEV_VERSION), QStringLiteral(QT_VERSION_STR));
}
