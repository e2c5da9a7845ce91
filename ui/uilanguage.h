// SPDX-License-Identifier: Apache-2.0
#ifndef UILANGUAGE_H
#define UILANGUAGE_H

#include <QString>

// The language the windows speak: "zh", the language of the sources, or "en" from the compiled-in
// translation. Qt's own texts (standard buttons, its messages) follow the same choice.
class UiLanguage
{
public:
    // The language for a system UI language name such as "zh-CN", "de-DE" or "C": Chinese for every
    // Chinese locale and for the C/POSIX locale, English for all others.
    static QString forLocale(const QString &localeName);
    // Replaces the translations installed by an earlier call with those of language; false, and
    // nothing changed, for a name other than "zh" and "en".
    static bool install(const QString &language);
};

#endif // UILANGUAGE_H
