// SPDX-License-Identifier: Apache-2.0
#include "comm/qtcompat.h"
#include "confdevconfig.h"
#include "confdevlog.h"
#include "ui/confdevui.h"
#include "ui/uilanguage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>
#include <QLoggingCategory>
#include <QScreen>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>

namespace {
const char *const TAG = "main";

QString systemLanguage()
{
    return UiLanguage::forLocale(QLocale::system().uiLanguages().value(0));
}

// Help and version need no window, so they are answered before anything meets the window system, and
// work without a display (over ssh, on a build machine). The words are compared as bytes: before the
// application object has set the locale up, nothing of Qt's that decodes text is touched. -1 when
// neither is asked for.
int answerWithoutWindow(int argc, char *argv[])
{
    bool help = false;
    const char *language = nullptr;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("confdev %s\n", CONFDEV_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            help = true;
        else if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc)
            language = argv[++i];
        else if (std::strncmp(argv[i], "--lang=", 7) == 0)
            language = argv[i] + 7;
    }
    if (!help)
        return -1;

    // The help alone on the terminal, in the language asked for, or else the system's.
    QLoggingCategory::setFilterRules(QStringLiteral("log=false"));
    QCoreApplication app(argc, argv);
    if (!language || !UiLanguage::install(QString::fromLocal8Bit(language)))
        UiLanguage::install(systemLanguage());
    std::fputs(QCoreApplication::translate("main",
                                           "用法：confdev [--lang zh|en] [Qt选项]\n"
                                           "  --lang zh|en  界面语言；默认随系统语言（zh* 与 C 为中文，其余为英文）\n"
                                           "  -h, --help    显示本帮助\n"
                                           "  --version     显示版本\n")
                   .toUtf8()
                   .constData(),
               stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const int answered = answerWithoutWindow(argc, argv); answered >= 0)
        return answered;

    QtCompat::enableHighDpiScaling();
    initLog();
    CDLOG_INFO(TAG) << "main start.";

    QApplication app(argc, argv);
    // The remembered settings live in a file of these names (SessionSettings).
    QCoreApplication::setOrganizationName(QStringLiteral("confdev"));
    QCoreApplication::setApplicationName(QStringLiteral("confdev"));
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // The icon lives in the static core library, whose resources are not registered on their own.
    Q_INIT_RESOURCE(confdev);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/confdev.svg")));
    // Ties the window to its menu entry, so desktops show the entry's name and icon for it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.confdev"));

    QCommandLineParser parser;
    const QCommandLineOption langOption(QStringLiteral("lang"), QString(), QStringLiteral("zh|en"));
    parser.addOption(langOption);
    const bool parsed = parser.parse(QCoreApplication::arguments());
    // Even a complaint about the options speaks the language asked for, or else the system's.
    const QString language = parser.isSet(langOption) ? parser.value(langOption) : systemLanguage();
    const bool knownLanguage = UiLanguage::install(language);
    if (!knownLanguage)
        UiLanguage::install(systemLanguage());
    if (!parsed || !knownLanguage) {
        const QString error = parsed
            ? QCoreApplication::translate("main", "--lang 只接受 zh 或 en，不接受“%1”。").arg(language)
            : parser.errorText();
        std::fprintf(stderr, "confdev: %s\n", error.toUtf8().constData());
        return 2;
    }

    ConfDevUI window;
    // On a screen smaller than the window's first size it takes what the screen has; the form scrolls.
    window.resize(window.size().boundedTo(window.screen()->availableGeometry().size()));
    window.show();
    return app.exec();
}
