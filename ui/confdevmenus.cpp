// SPDX-License-Identifier: Apache-2.0
#include "ui/confdevmenus.h"

#include "confdevconfig.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QWidget>

namespace {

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
    file->addSeparator();
    actQuit = addAction(file, QStringLiteral("actQuit"), tr("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *tools = bar->addMenu(tr("工具(&T)"));
    tools->setObjectName(QStringLiteral("menuTools"));
    actBatchConf =
        addAction(tools, QStringLiteral("actBatchConf"), tr("批量配置…"), QKeySequence(Qt::CTRL | Qt::Key_B));

    QMenu *help = bar->addMenu(tr("帮助(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    actAbout = addAction(help, QStringLiteral("actAbout"), tr("关于(&A)"));

    // Nothing is selected or found before a connection.
    actExportConf->setEnabled(false);
    actBatchConf->setEnabled(false);

    connect(actQuit, &QAction::triggered, window, &QWidget::close);
    connect(actAbout, &QAction::triggered, this, [this] { QMessageBox::about(this->window, tr("关于"), aboutText()); });
}

QString ConfDevMenus::aboutText()
{
    return tr("通信配置工具 V%1\n\n使用 Qt %2 构建。\n\n许可证：Apache License 2.0")
        .arg(QStringLiteral(CONFDEV_VERSION), QStringLiteral(QT_VERSION_STR));
}
