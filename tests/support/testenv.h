// SPDX-License-Identifier: Apache-2.0
#ifndef TESTENV_H
#define TESTENV_H

#include <QProcessEnvironment>
#include <QString>

namespace TestEnv {

// True when running under CI (CI=true): a test that cannot get what it needs fails there instead of skipping.
bool underCi();

// True when the process is root, which network namespaces need.
bool isRoot();

// This process's environment for a test program rerun as an unprivileged user, who may enter none of
// this tree's folders (a clone inside a private directory): home as HOME, /tmp for temporary files, no
// runtime directory or data folder of another user, and no sanitizer option naming a file of the tree (the test
// programs carry their leak suppressions themselves).
QProcessEnvironment unprivilegedEnvironment(const QString &home);

} // namespace TestEnv

// Skips outside CI, fails under CI, with the reason.
#define CONFDEV_REQUIRE(cond, why)                                                \
    do {                                                                          \
        if (!(cond)) {                                                            \
            if (TestEnv::underCi())                                               \
                QFAIL(qPrintable(QStringLiteral("required under CI: ") + (why))); \
            QSKIP(qPrintable(why));                                               \
        }                                                                         \
    } while (false)

#endif // TESTENV_H
