// SPDX-License-Identifier: Apache-2.0
#ifndef CONFDEVDRIVER_H
#define CONFDEVDRIVER_H

#include "tests/support/modalboxcloser.h"
#include "ui/confdevui.h"

#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QTableView;

// Drives the real main window the way a user does: by widget object name, through the connection
// dialog, with every message box closed and recorded.
class ConfDevDriver
{
public:
    ConfDevDriver();

    template <typename T> T *widget(const char *name) const
    {
        T *w = window.findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("main window has no widget %s", name);
        return w;
    }

    // Opens the connection dialog with "选择连接接口", fills it and confirms with "确定".
    void chooseUart(const QString &portName, int baud, int devAddr);
    void chooseEth();
    void click(const char *buttonName);
    void typeInto(const char *lineEditName, const QString &keys);

    QStringList hintLines() const;
    QTableView *table() const;
    QAbstractItemModel *tableModel() const;
    // Text of a cell of the device table; empty when the cell does not exist.
    QString cell(int row, int column) const;
    // The row whose hidden uid column holds mcuUid, or -1.
    int rowOf(const QString &mcuUid) const;
    // How the hint box names the module of the table: its model and shortened id ("QV-IOM-100 3a0c…b5").
    QString nameOf(const QString &mcuUid) const;
    QStringList visibleHeaders() const;

    // Declared first so that it outlives the window and closes what the window shows while it goes.
    ModalBoxCloser boxes;
    ConfDevUI window;

private:
    QWidget *openDialog();
};

#endif // CONFDEVDRIVER_H
