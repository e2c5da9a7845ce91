// SPDX-License-Identifier: Apache-2.0
#ifndef CLIREPLACE_H
#define CLIREPLACE_H

#include "prj/profile/profile.h"

#include <QCoreApplication>
#include <QString>

class CliSession;

// confdev-cli replace OLD_ID NEW_ID: the new module on the Ethernet segment is given the failed one's last known
// configuration (ReplacementPlan, from the journal, a backup folder or a site file), planned by the one planner
// as a replacement and run through the session of the run like an apply (compared, only what differs written,
// saved, read back); with --update-site the site file then names the new module in place of the old one.
class CliReplace
{
    Q_DECLARE_TR_FUNCTIONS(CliReplace)
public:
    explicit CliReplace(CliSession *session);
    // The exit status as the other commands give it.
    int run();

private:
    // The old module's configuration from where the command line says; 0, or 2 with the reason told.
    int loadOld(Profile *config) const;
    // Gives the site file the new id in place of the old one; 0, or 2 with the reason told.
    int updateSite(const QString &path) const;

    CliSession *cli;
};

#endif // CLIREPLACE_H
