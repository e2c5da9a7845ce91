// SPDX-License-Identifier: Apache-2.0
#ifndef CONFIRMBOX_H
#define CONFIRMBOX_H

#include <QCoreApplication>
#include <QString>

class QWidget;

// A question before an action that cannot be taken back: the action's own button and "取消", with
// "取消" as the default so that a stray Enter does nothing.
class ConfirmBox
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    // True when the user chose acceptText.
    static bool ask(QWidget *parent, const QString &title, const QString &text, const QString &acceptText);
};

#endif // CONFIRMBOX_H
