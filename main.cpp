// SPDX-License-Identifier: Apache-2.0
#include "comm/qtcompat.h"
#include "confdevlog.h"
#include "ui/confdevui.h"
#include "ui/uilanguage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>
#include <QScreen>
#include <QStyleFactory>

#include <cstdio>

namespace {
const char *const TAG = "main";
} // namespace

int main(int argc, char *argv[])
{
    QtCompat::enableHighDpiScaling();
    initLog();
    CDLOG_INFO(TAG) << "main start.";

    QApplication app(argc, argv);
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // The icon lives in the static core library, whose resources are not registered on their own.
    Q_INIT_RESOURCE(confdev);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/confdev.svg")));
    // Ties the window to its menu entry, so desktops show the entry's name and icon for it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.confdev"));

    QCommandLineParser parser;
    const QCommandLineOption langOption(QStringLiteral("lang"), QString(), QStringLiteral("zh|en"));
    const QCommandLineOption helpOption(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    parser.addOptions({ langOption, helpOption });
    const bool parsed = parser.parse(QCoreApplication::arguments());
    // Even a complaint about the options speaks the language asked for, or else the system's.
    const QString systemLanguage = UiLanguage::forLocale(QLocale::system().uiLanguages().value(0));
    const QString language = parser.isSet(langOption) ? parser.value(langOption) : systemLanguage;
    const bool knownLanguage = UiLanguage::install(language);
    if (!knownLanguage)
        UiLanguage::install(systemLanguage);
    if (!parsed || !knownLanguage) {
        const QString error = parsed
            ? QCoreApplication::translate("main", "--lang 只接受 zh 或 en，不接受“%1”。").arg(language)
            : parser.errorText();
        std::fprintf(stderr, "confdev: %s\n", error.toUtf8().constData());
        return 2;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(
            QCoreApplication::translate("main",
                                        "用法：confdev [--lang zh|en]\n"
                                        "  --lang zh|en  界面语言；默认随系统语言（zh* 与 C 为中文，其余为英文）\n"
                                        "  -h, --help    显示本帮助\n")
                .toUtf8()
                .constData(),
            stdout);
        return 0;
    }

    ConfDevUI window;
    // On a screen smaller than the window's first size it takes what the screen has; the form scrolls.
    window.resize(window.size().boundedTo(window.screen()->availableGeometry().size()));
    window.show();
    return app.exec();
}
