// SPDX-License-Identifier: Apache-2.0
#ifndef WINDOWRUNS_H
#define WINDOWRUNS_H

#include "prj/fleet/fleetengine.h"
#include "prj/plan/writeplan.h"
#include "prj/plan/writeplanner.h"
#include "prj/profile/profile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceSession;
class QWidget;

// The window's writes and restarts as plans: each is planned by the one planner (a refusal is told in a box and
// nothing is sent), run through the session, and its end told in the hint box, naming each module.
class WindowRuns : public QObject
{
    Q_OBJECT
public:
    WindowRuns(DeviceSession *session, QWidget *window);

    // Writes blocks to the module (the blocks of bits, as the form reads them); false when nothing was sent.
    bool write(const QString &mcuUid, quint32 bits, const Profile &blocks);
    // Asks first, naming each module with its model, id and address; then restarts them.
    void restart(const QStringList &ids);
    // Brings the module to blocks with a plan of task, Restore (a configuration it held) or Replace (the
    // configuration of the failed module replaces): compared, only what differs written, saved, read back. The
    // end is told in the hint box and by written; ended(ok) follows. False when nothing was sent.
    bool bringTo(WritePlan::Task task, const QString &mcuUid, const Profile &blocks, const QString &replaces,
                 const std::function<void(bool ok)> &ended);
    // A step of the write under way failed and was told: its end says no more of it.
    void failureTold();
    bool isWriting() const;

signals:
    void hint(const QString &text);
    // A write or a restart has started; its end follows.
    void started();
    // The write of the blocks of bits to the module ended; ok when the module confirmed every field.
    void written(const QString &mcuUid, quint32 bits, bool ok);
    // These modules acknowledged their restart (before restartedOnLine, while their entries are there).
    void restarted(const QStringList &ids);
    // A restart over the serial line was acknowledged: the link is to be closed.
    void restartedOnLine(const QString &name);
    void restartEnded();

private:
    bool run(WritePlan::Task task, const QStringList &ids, const Profile &blocks,
             const std::function<void(const QList<FleetEngine::Result> &)> &ended);
    bool run(WritePlanner::Request request, const std::function<void(const QList<FleetEngine::Result> &)> &ended);
    void writeEnded(const QString &mcuUid, quint32 bits, const QList<FleetEngine::Result> &results);
    void restartDone(const QStringList &asked, const QList<FleetEngine::Result> &results);
    QString nameOf(const QString &mcuUid) const;

    DeviceSession *session;
    QWidget *window;
    bool writing = false;
    bool told = false;
};

#endif // WINDOWRUNS_H
