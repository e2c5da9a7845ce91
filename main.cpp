#include "confdevlog.h"
#include "ui/confdevui.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    initLog();
    CDLOG_INFO("main") << "main start.";

    QApplication app(argc, argv);
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    ConfDevUI window;
    window.show();
    return app.exec();
}
