// SPDX-License-Identifier: Apache-2.0
#include "prj/session/sessionrun.h"

#include "prj/session/devicesession.h"

SessionRun::SessionRun(Kind kind, const WritePlan &plan, QObject *parent)
    : QObject(parent)
    , runKind(kind)
    , runPlan(plan)
{
}

SessionRun::Kind SessionRun::kind() const
{
    return runKind;
}

const WritePlan &SessionRun::plan() const
{
    return runPlan;
}

bool SessionRun::isFinished() const
{
    return done;
}

QList<SessionRun::Result> SessionRun::results() const
{
    return endResults;
}

void SessionRun::cancel()
{
    if (auto *session = qobject_cast<DeviceSession *>(parent()))
        session->cancelRun(this);
}
