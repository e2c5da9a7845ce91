#include "confdevlog.h"
#include "ui/confdevui.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 always scales for high-DPI screens.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
#endif
    initLog();
    CDLOG_INFO("main") << "main start.";

    QApplication app(argc, argv);
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // The icon lives in the static core library, whose resources are not registered on their own.
    Q_INIT_RESOURCE(confdev);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/confdev.svg")));
    // Ties the window to its menu entry, so desktops show the entry's name and icon for it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.confdev"));

    ConfDevUI window;
    window.show();
    return app.exec();
}
