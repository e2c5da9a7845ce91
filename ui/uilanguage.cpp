// SPDX-License-Identifier: Apache-2.0
#include "ui/uilanguage.h"

#include "confdevlog.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QTranslator>

namespace {

const char *const logTag = "UiLanguage";

// Holds what the last install() put in place, so that the next call can take it out again.
QList<QTranslator *> &installedTranslators()
{
    static QList<QTranslator *> translators;
    return translators;
}

} // namespace

QString UiLanguage::forLocale(const QString &localeName)
{
    // An empty name counts as Chinese too. The prefix match is case-sensitive: "zh", "zh-CN" and
    // "zh_TW" all match, "de-DE" falls through to English.
    if (localeName.isEmpty() || localeName == QLatin1String("C") || localeName == QLatin1String("POSIX")
        || localeName.startsWith(QLatin1String("zh")))
        return QStringLiteral("zh");
    return QStringLiteral("en");
}

bool UiLanguage::install(const QString &language)
{
    QStringList files;
    // The sources are already Chinese, so only Qt's own texts need a file here.
    if (language == QLatin1String("zh"))
        files << QStringLiteral(":/translations/qtbase_zh_CN.qm");
    else if (language == QLatin1String("en"))
        files << QStringLiteral(":/translations/confdev_en.qm");
    else
        return false;

    // The translations live in a static library, whose resources are not registered on their own.
    Q_INIT_RESOURCE(confdev_translations);
    // Runs only after the name was accepted, so an unknown language leaves the old translators
    // working.
    for (QTranslator *old : qAsConst(installedTranslators())) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    // The pointers just deleted must not stay for the next call to delete again.
    installedTranslators().clear();
    for (const QString &file : qAsConst(files)) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        // A file that fails to load is logged and skipped; the result is still true, and its texts
        // appear untranslated.
        if (!translator->load(file)) {
            CDLOG_WARN(logTag) << "load translation" << file << "failed";
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
        installedTranslators() << translator;
    }
    CDLOG_INFO(logTag) << "ui language" << language;
    return true;
}
