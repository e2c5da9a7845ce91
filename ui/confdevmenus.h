// SPDX-License-Identifier: Apache-2.0
#ifndef CONFDEVMENUS_H
#define CONFDEVMENUS_H

#include <QObject>
#include <QString>

class DeviceSession;
class QAction;
class QDockWidget;
class QMenu;
class QMenuBar;
class QWidget;

// The window's menus: profile export and import, batch configuration, the serial line scan, quit, the views,
// the log and the About box. The window decides what the actions do with its modules; this class only builds
// and enables them, and handles those that concern no module (the log).
class ConfDevMenus : public QObject
{
    Q_OBJECT
public:
    ConfDevMenus(QMenuBar *bar, QWidget *owner);

    // Version, the Qt the tool was built with, and the licence.
    static QString aboutText();

    // Lists the dock's show/hide action in the View menu.
    void addView(QDockWidget *view);
    // Enables what the session's modules allow now; shown is the module the form shows.
    void update(const DeviceSession &session, const QString &shown);

    // Connects with the interface last used and shows the module shown last.
    QAction *actReconnect;
    QAction *actExportConf;
    QAction *actImportConf;
    // The module table as a CSV file.
    QAction *actExportDevList;
    QAction *actQuit;
    QAction *actBatchConf;
    QAction *actScanSerial;
    QAction *actOpenLogDir;
    // Checked while the marker file exists that makes each run write its log file.
    QAction *actFileLog;
    QAction *actAbout;

private:
    void openLogDir();
    void switchFileLog(bool on);

    QWidget *window;
    QMenu *viewMenu;
};

#endif // CONFDEVMENUS_H
