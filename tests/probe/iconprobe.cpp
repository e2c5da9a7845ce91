// SPDX-License-Identifier: Apache-2.0
// Linked beside the real main.cpp: once the event loop runs, it prints the desktop entry the windows
// are tied to and ends the loop with 42 when the shown window carries a drawn icon.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

bool hasOpaquePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return true;
    return false;
}

void armExit()
{
    QTimer::singleShot(0, [] {
        bool drawn = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            drawn = drawn || (w->isVisible() && hasOpaquePixel(w->windowIcon().pixmap(48, 48).toImage()));
        QTextStream(stdout) << QGuiApplication::desktopFileName() << Qt::endl;
        QCoreApplication::exit(drawn ? 42 : 3);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(armExit)
