// SPDX-License-Identifier: Apache-2.0
#include "tests/support/testenv.h"

#include <QStringList>
#include <QtGlobal>

#include <unistd.h>

// Answers questions about the environment the tests run in and prepares one for a program started
// as another user. underCi() decides whether CONFDEV_REQUIRE fails or skips.
bool TestEnv::underCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

bool TestEnv::isRoot()
{
    return geteuid() == 0;
}

QProcessEnvironment TestEnv::unprivilegedEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    for (const QString &name :
         { QStringLiteral("ASAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS") }) {
        if (!env.contains(name))
            continue;
        QStringList kept;
        for (const QString &option : env.value(name).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            // Just the suppressions entry goes: "halt_on_error=1:suppressions=/x/leaks" becomes
            // "halt_on_error=1". The file it names may be out of the other user's reach.
            if (!option.startsWith(QLatin1String("suppressions=")))
                kept << option;
        }
        env.insert(name, kept.join(QLatin1Char(':')));
    }
    return env;
}
