// SPDX-License-Identifier: Apache-2.0
#ifndef CLIOUTPUT_H
#define CLIOUTPUT_H

#include "prj/fleet/fleetengine.h"
#include "prj/profile/profile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What confdev-cli prints: the same records as a JSON document for scripts (--json) or as an aligned
// table for people, with the profile's field names in both.
namespace CliOutput {

// One line per planned write of a dry run.
struct PlannedWrite
{
    QString target; // the module's id, or the serial line
    QString ip; // the address it would get, or empty
    QStringList blocks;
    bool save = true;
};

// Per-module results: [{"uid", "ok", "error", "ip"}].
QByteArray resultsJson(const QList<FleetEngine::Result> &results);
QString resultsTable(const QList<FleetEngine::Result> &results);

// Search: [{"uid", "model", "mac", "ip", "mask", "interfaces", "ipConflict"}], ipConflict true when another
// module of the list uses the same address.
QByteArray searchJson(const QList<FleetEngine::Result> &results);
QString searchTable(const QList<FleetEngine::Result> &results);

// A profile as "block.field value" lines.
QString profileTable(const Profile &profile, bool showSecrets);

QByteArray planJson(const QList<PlannedWrite> &plan);
QString planTable(const QList<PlannedWrite> &plan);

// Apply: [{"uid", "changed", "diff": {block: {field: {"before", "after"}}}, "ok", "error"}], secrets in the
// diff as ******** unless showSecrets.
QByteArray applyJson(const QList<FleetEngine::Result> &results, bool showSecrets);
// One row a module (changed, unchanged, would change, FAILED), then with showDiff each changed module's
// fields as "block.field: before -> after".
QString applyTable(const QList<FleetEngine::Result> &results, bool checkOnly, bool showDiff, bool showSecrets);

// Facts: [{"uid", "ok", "error", "device", "uart", "eth", "can", "mqtt"}], the blocks as in a profile,
// secrets null.
QByteArray factsJson(const QList<FleetEngine::Result> &results);
QString factsTable(const QList<FleetEngine::Result> &results);

} // namespace CliOutput

#endif // CLIOUTPUT_H
