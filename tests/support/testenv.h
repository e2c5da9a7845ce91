// SPDX-License-Identifier: Apache-2.0
#ifndef TESTENV_H
#define TESTENV_H

#include <QString>

namespace TestEnv {

// True when running under CI (CI=true): a test that cannot get what it needs fails there instead of skipping.
bool underCi();

// True when the process is root, which network namespaces need.
bool isRoot();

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
