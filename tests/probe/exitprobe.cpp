// SPDX-License-Identifier: Apache-2.0
// Linked beside the real main.cpp: once the application object exists, it checks the start-up
// result from inside the event loop and ends the loop with a chosen code.
#include "comm/qtcompat.h"
#include "ui/confdevui.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

namespace {

void armExit()
{
    QTimer::singleShot(0, [] {
        const bool fusion =
            QApplication::style()->objectName().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
        bool windowShown = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            windowShown = windowShown || (qobject_cast<ConfDevUI *>(w) && w->isVisible());
        const bool highDpi = QtCompat::highDpiScalingEnabled();
        QCoreApplication::exit(fusion && windowShown && highDpi ? 42 : 3);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(armExit)
