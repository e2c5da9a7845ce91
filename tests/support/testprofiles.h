// SPDX-License-Identifier: Apache-2.0
#ifndef TESTPROFILES_H
#define TESTPROFILES_H

#include "prj/journal/journalevent.h"
#include "prj/profile/profile.h"
#include "prj/profile/profilediff.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TestProfiles {

// A module at its factory settings as a full read gives it: its identity (model QV-IOM-100, every
// interface) and the four blocks, with an MQTT client on a general broker, user "plant", client id
// "line4-a" and password as given.
Profile readModule(const QString &uid, quint64 mac, const QString &password);

// Each change as "block.field: before -> after", secrets masked.
QStringList changeLines(const QList<FieldChange> &changes);

// The events of the journal at path, of module uid or of all, oldest first; none while there is no journal.
QList<JournalEvent> journalEvents(const QString &path, const QString &uid = QString());

} // namespace TestProfiles

#endif // TESTPROFILES_H
