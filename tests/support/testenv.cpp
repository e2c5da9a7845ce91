// SPDX-License-Identifier: Apache-2.0
#include "tests/support/testenv.h"

#include <QtGlobal>

#include <unistd.h>

bool TestEnv::underCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

bool TestEnv::isRoot()
{
    return geteuid() == 0;
}
