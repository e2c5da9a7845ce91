// SPDX-License-Identifier: Apache-2.0
#ifndef WRITEPLAN_H
#define WRITEPLAN_H

#include "comm/lib/modbus/linesettings.h"
#include "prj/modbus/devinfo.h"
#include "prj/profile/profile.h"

#include <QList>
#include <QString>
#include <QStringList>

// What one write of a face is to do, worked out before anything is sent (WritePlanner::plan) and carried out as
// it stands (DeviceSession::run): the task and, for each module, its id, what was known of it and the blocks and
// values it gets. Every write goes this way, from a single block of the form to a site of a thousand modules.
struct WritePlan
{
    enum class Task {
        Write, // the blocks, the save command (save), then the read-back and the comparison
        Apply, // reads the blocks and compares; writes only the blocks that differ (none with checkOnly)
        Restore, // Apply, each module given back its own backup, or a state it held before
        Replace, // Apply, a new module given the configuration of the failed one it replaces
        Save,
        Restart,
    };

    struct Module
    {
        // Lower case over Ethernet, as the modules name themselves.
        QString mcuUid;
        // What was known of it when planned: its device data (when it was identified) and the blocks read.
        DEV_INFO known;
        // The blocks and values it gets; none for a save or a restart.
        Profile blocks;
        // Serial: the line it answers on, its address included; no port name for the line open.
        LineSettings line;
        // Replace: the id of the failed module it takes the place of.
        QString replaces;
    };

    Task task = Task::Write;
    // In ascending order of id.
    QList<Module> modules;
    bool save = true;
    bool checkOnly = false;

    QStringList ids() const
    {
        QStringList list;
        for (const Module &m : modules)
            list << m.mcuUid;
        return list;
    }
};

#endif // WRITEPLAN_H
