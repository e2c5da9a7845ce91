// SPDX-License-Identifier: Apache-2.0
#ifndef SESSIONRUN_H
#define SESSIONRUN_H

#include "prj/fleet/fleetengine.h"
#include "prj/plan/writeplan.h"

#include <QList>
#include <QObject>

// One run of the device session, the way a QModbusReply is one request: a plan carried out (writes, applies,
// restores, saves, restarts), a read of modules or a search. It tells its progress and each module's end as they
// come and finished() once, from the event loop; results() then holds one result per module. The session owns
// it; the face that asked for it may deleteLater() it once finished.
//
//     SessionRun *run = session->run(plan);
//     connect(run, &SessionRun::moduleFinished, ...);
//     connect(run, &SessionRun::finished, run, &QObject::deleteLater);
class SessionRun : public QObject
{
    Q_OBJECT
public:
    using Result = FleetEngine::Result;

    enum class Kind { Plan, Read, Search };

    Kind kind() const;
    // The plan it carries out; for a read or a search an empty one of its modules.
    const WritePlan &plan() const;
    bool isFinished() const;
    // One per module that ran, in the plan's order, or by ascending id after a search.
    QList<Result> results() const;
    // Modules not started are left out; those under way finish, then finished follows.
    void cancel();

signals:
    // Modules done and to do.
    void progress(int done, int total);
    void moduleFinished(const FleetEngine::Result &result);
    // A search's listing is over with count modules found; their reads may go on.
    void listed(int count);
    void finished();

private:
    friend class DeviceSession;
    SessionRun(Kind kind, const WritePlan &plan, QObject *parent);

    Kind runKind;
    WritePlan runPlan;
    bool done = false;
    QList<Result> endResults;
};

#endif // SESSIONRUN_H
