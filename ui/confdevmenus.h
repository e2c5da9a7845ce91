// SPDX-License-Identifier: Apache-2.0
#ifndef CONFDEVMENUS_H
#define CONFDEVMENUS_H

#include <QObject>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;

// The window's menus: profile export and import, batch configuration, quit and the About box.
// The window decides what the actions do with its modules; this class only builds and enables them.
class ConfDevMenus : public QObject
{
    Q_OBJECT
public:
    ConfDevMenus(QMenuBar *bar, QWidget *owner);

    // Version, the Qt the tool was built with, and the licence.
    static QString aboutText();

    QAction *actExportConf;
    QAction *actImportConf;
    QAction *actQuit;
    QAction *actBatchConf;
    QAction *actAbout;

private:
    QWidget *window;
};

#endif // CONFDEVMENUS_H
