// SPDX-License-Identifier: Apache-2.0
#ifndef REPLACEMENTPLAN_H
#define REPLACEMENTPLAN_H

#include "prj/profile/profile.h"
#include "prj/profile/profilediff.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// A failed module replaced by a new one: what the new module is to be written, worked out before anything is
// sent. The new module gets the old one's configuration, its addresses and MQTT client id included, so that
// the site sees the same module again; what is tied to the hardware (the MCU id, the MAC address) stays the
// new module's own, as it is read only. Pure functions but for the site file's update; the old configuration
// comes from the journal (Journal::lastKnown), a backup folder's file or a site file's entry.
class ReplacementPlan
{
    Q_DECLARE_TR_FUNCTIONS(ReplacementPlan)
public:
    struct Input
    {
        QString oldUid;
        // The old module's last known configuration.
        Profile oldConfig;
        QString newUid;
        // The new module as read from it, its device block included.
        Profile newRead;
        // The old module answered just now: it has not failed, and two modules would end up alike.
        bool oldAnswers = false;
        // Replace even when the new module is not at its factory settings.
        bool force = false;
    };

    // What the new module is written: the old module's blocks that the new one has.
    Profile profile;
    // profile against what the new module holds.
    QList<FieldChange> changes;
    // Why the replacement may not go ahead; empty when it may.
    QStringList refusals;
    // What the new module does not get from the old one: a block it lacks, a secret not on record.
    QStringList notes;

    bool ok() const
    {
        return refusals.isEmpty();
    }

    static ReplacementPlan make(const Input &input);

    // The file of a module in a backup folder, <folder>/<uid>.json.
    static QString backupFile(const QString &folder, const QString &uid);
    // The old module's configuration from its backup file's text: false with the reason when the text is no
    // valid profile or names another module.
    static bool fromBackup(const QByteArray &text, const QString &oldUid, Profile *config, QString *error);
    // The old module's configuration from a site file's text: its entry over the defaults; false with the
    // reason when the text is no valid site file or does not name the module.
    static bool fromSite(const QByteArray &text, const QString &oldUid, Profile *config, QString *error);
    // The site file at path made to name newUid in place of oldUid (SiteFile::renameModule: nothing else in it
    // changes), written back through the one writer of files, private when it holds a secret. False with the
    // reason, the file as it was.
    static bool updateSiteFile(const QString &path, const QString &oldUid, const QString &newUid, QString *error);
};

#endif // REPLACEMENTPLAN_H
