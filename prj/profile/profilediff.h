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

// What a secret is shown as.
constexpr char MASK[] = "********";

// The fields of wanted's blocks that current holds otherwise, block by block (uart, eth, can, mqtt), each
// block's fields in the order of its record. Not compared: the read-only fields, the MQTT credentials of the server
// type wanted does not use (the module stores only those of its type), and a secret wanted leaves null: that keeps the
// module's value and is never a change. The CAN protocol is compared with 1, the only one a module is written.
QList<FieldChange> compare(const Profile &wanted, const Profile &current);

// The blocks that hold a change, in the order of compare.
QStringList blocksOf(const QList<FieldChange> &changes);

// {"eth": {"ip": {"before": "192.168.1.30", "after": "192.168.1.50"}}}; a secret's values as MASK
// unless showSecrets.
QJsonObject toJson(const QList<FieldChange> &changes, bool showSecrets);

// A value of a change as a person reads it: texts in quotes but for the addresses, a secret as MASK
// unless showSecrets.
QString shown(const FieldChange &change, const QJsonValue &value, bool showSecrets);

} // namespace ProfileDiff

#endif // PROFILEDIFF_H
