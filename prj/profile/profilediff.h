// SPDX-License-Identifier: Apache-2.0
#ifndef PROFILEDIFF_H
#define PROFILEDIFF_H

#include "prj/profile/profile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One field whose module value is not the wanted one, both in the profile file's form (an address as dotted
// text, a count as a number).
struct FieldChange
{
    QString block; // "uart", "eth", "can" or "mqtt"
    QString field; // the record's field name
    QJsonValue before; // what the module holds; null when the module lacks the block
    QJsonValue after; // what is wanted
    bool secret = false; // password or deviceSecret: never shown unless asked for
};

// The comparison of a wanted configuration with a module's, field by field, as the modules store it.
// Pure functions over profiles.
namespace ProfileDiff {

// What a secret is shown as, and what stands for its new value in a change.
constexpr char MASK[] = "********";
constexpr char CHANGED[] = "(changed)";

// The fields of wanted's blocks that current holds otherwise, block by block (uart, eth, can, mqtt), each
// block's fields in the order of its record. Not compared: the read-only fields, the MQTT credentials of the server
// type wanted does not use (the module stores only those of its type), and a secret wanted leaves null: that keeps the
// module's value and is never a change. The CAN protocol is compared with 1, the only one a module is written.
QList<FieldChange> compare(const Profile &wanted, const Profile &current);

// The blocks that hold a change, in the order of compare.
QStringList blocksOf(const QList<FieldChange> &changes);

// {"eth": {"ip": {"before": "192.168.1.30", "after": "192.168.1.50"}}}; unless showSecrets a secret's before
// as MASK and its after as CHANGED, so that a change of it shows as one without showing it.
QJsonObject toJson(const QList<FieldChange> &changes, bool showSecrets);

// One line a change, as people and the resource modules' "changes" read them: "eth.ip: 192.168.1.30 ->
// 192.168.1.50"; a secret unless showSecrets: "mqtt.password: (changed)".
QStringList lines(const QList<FieldChange> &changes, bool showSecrets);

// Which value of each change withValues puts in.
enum class Side { Before, After };
// profile's blocks (without format, version and device; secrets null) with every change's value of side
// put in: from a module's blocks before a run, what it holds after, and the other way round.
QJsonObject withValues(const Profile &profile, const QList<FieldChange> &changes, Side side);

// A value of a change as a person reads it: texts in quotes but for the addresses, a secret as MASK
// unless showSecrets.
QString shown(const FieldChange &change, const QJsonValue &value, bool showSecrets);

} // namespace ProfileDiff

#endif // PROFILEDIFF_H
