// SPDX-License-Identifier: Apache-2.0
#ifndef JOURNALEVENT_H
#define JOURNALEVENT_H

#include "prj/profile/profile.h"
#include "prj/profile/profilediff.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What was done to a module. Replace: the module took the configuration of a failed one.
enum class JournalKind { Write, Save, Restart, Restore, Replace, Read };

// What was done to which module, by whom, and how it ended.
struct JournalAction
{
    JournalKind kind = JournalKind::Write;
    // Who asked: "window", the command line's command ("cli write"), "ansible".
    QString face;
    QString uid;
    QString model;
    // Where the module answered: its IP address, or the serial line ("/dev/ttyUSB0 9600 8N1 @5").
    QString address;
    // The blocks the operation touched ("uart", "eth", "can", "mqtt").
    QStringList blocks;
    bool ok = false;
    // The read-back matched what was written.
    bool verified = false;
    // Why it failed, in English.
    QString error;
    // Replace: the id of the module replaced.
    QString replaces;
};

// What a face hands the journal when one module of a run has finished: the action, and the module's
// configuration before (when known) and after.
struct JournalRecord : JournalAction
{
    // When not known, the journal takes the module's last known configuration.
    bool hasBefore = false;
    Profile before;
    // Write, Restore, Replace: what was written and read back; Read: what was read.
    Profile after;
};

// An event as the journal holds it.
struct JournalEvent : JournalAction
{
    qint64 id = 0;
    QDateTime time; // UTC
    QString user;
    QString host;
    // Each field whose value the event changed, from what the module held to what it holds after. A secret
    // is listed when its salted hash changed and carries no value (before and after null, secret true).
    QList<FieldChange> changes;
    // The module's configuration after the event is known (Journal::stateAfter gives it): not after a
    // failed write, nor before anything of the module was read or written.
    bool hasState = false;
};

#endif // JOURNALEVENT_H
