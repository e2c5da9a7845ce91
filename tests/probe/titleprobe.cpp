// SPDX-License-Identifier: Apache-2.0
// Linked beside the real main.cpp: once the event loop runs, it prints the shown main window's title and
// the caption of its first button, and ends the loop.
#include "comm/qtcompat.h"
#include "ui/confdevui.h"

#include <QApplication>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

namespace {

void armExit()
{
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<ConfDevUI *>(w) && w->isVisible()) {
                QTextStream out(stdout);
                QtCompat::writeUtf8(out);
                out << w->windowTitle() << '\n'
                    << w->findChild<QPushButton *>(QStringLiteral("btnSelectCommPort"))->text() << Qt::endl;
            }
        }
        QCoreApplication::exit(0);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(armExit)
