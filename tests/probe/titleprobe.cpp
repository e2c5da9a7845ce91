// SPDX-License-Identifier: Apache-2.0
// Linked beside the real main.cpp: once the event loop runs, it prints the shown main window's title, the
// caption of its first button and whether the window fits the screen's free area (or is at its minimum
// size), and ends the loop.
#include "ui/confdevui.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

void armExit()
{
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<ConfDevUI *>(w) && w->isVisible()) {
                const QString button = w->findChild<QPushButton *>(QStringLiteral("btnSelectCommPort"))->text();
                // Never below its minimum size, whatever the screen.
                const QSize room = w->screen()->availableGeometry().size().expandedTo(w->minimumSize());
                const bool fits = room.expandedTo(w->size()) == room;
                std::fputs((w->windowTitle() + '\n' + button + '\n' + (fits ? "fits" : "too large") + '\n')
                               .toUtf8()
                               .constData(),
                           stdout);
                std::fflush(stdout);
            }
        }
        QCoreApplication::exit(0);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(armExit)
