// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilediff.h"

#include "prj/profile/profilecodec.h"

namespace {

// Works out which fields of a wanted profile differ from a current one and renders that list as
// JSON, as text lines or as configuration blocks. compare() builds the list by putting both
// profiles into the file's JSON form. The other functions work from the list alone or lay it over
// a profile. Real secret values stay in the list, so masking happens only when it is rendered.
const char *const BLOCKS[] = { "uart", "eth", "can", "mqtt" };

// Credentials the module stores for one server type only, and the secrets among them.
const QStringList GENERAL_BROKER_FIELDS = { "userName", "password", "clientId" };
const QStringList CLOUD_FIELDS = { "productKey", "deviceName", "deviceSecret" };

// Says whether a difference in this field counts. Kept secrets have no wanted value, and
// credentials of the server type not in use are ignored: with mqtt.type 0 a differing productKey
// is skipped while userName is compared, and with another type the reverse.
bool compared(const Profile &wanted, const QString &block, const QString &field)
{
    if (block == QLatin1String("eth") && field == QLatin1String("curIp"))
        return false;
    if (block != QLatin1String("mqtt"))
        return true;
    if ((field == QLatin1String("password") && wanted.keepPassword)
        || (field == QLatin1String("deviceSecret") && wanted.keepDeviceSecret))
        return false;
    return !(wanted.mqtt.type == 0 ? CLOUD_FIELDS : GENERAL_BROKER_FIELDS).contains(field);
}

// Any name other than uart, eth or can is answered with hasMqtt, so a new block needs its own case
// here.
bool has(const Profile &p, const QString &block)
{
    return block == QLatin1String("uart") ? p.hasUart
        : block == QLatin1String("eth")   ? p.hasEth
        : block == QLatin1String("can")   ? p.hasCan
                                          : p.hasMqtt;
}

} // namespace

namespace ProfileDiff {

QList<FieldChange> compare(const Profile &wanted, const Profile &current)
{
    Profile want = wanted;
    // Set on the copy only, so the wanted side goes into the comparison with protocol 1 whatever
    // the caller's profile holds.
    want.can.protocol = 1;
    // Both sides in the file's form, secrets included: equal records give equal values, field by field.
    const QJsonObject w = ProfileCodec::toJsonObject(want, true);
    const QJsonObject c = ProfileCodec::toJsonObject(current, true);
    QList<FieldChange> changes;
    for (const char *name : BLOCKS) {
        const QString block = QString::fromLatin1(name);
        if (!has(wanted, block))
            continue;
        const QJsonObject after = w.value(block).toObject();
        const QJsonObject before = c.value(block).toObject();
        for (const QString &field : ProfileCodec::fieldNames(block)) {
            const QJsonValue value = after.value(field);
            // A block the current profile lacks reads as null throughout, so each compared field
            // with a non-null wanted value becomes a change.
            const QJsonValue old = has(current, block) ? before.value(field) : QJsonValue(QJsonValue::Null);
            // An undefined value is a field left out of the wanted JSON, which asks for no change.
            if (value.isUndefined() || !compared(wanted, block, field) || old == value)
                continue;
            const bool secret = field == QLatin1String("password") || field == QLatin1String("deviceSecret");
            changes.append({ block, field, old, value, secret });
        }
    }
    return changes;
}

QStringList blocksOf(const QList<FieldChange> &changes)
{
    QStringList blocks;
    for (const FieldChange &change : changes) {
        if (!blocks.contains(change.block))
            blocks.append(change.block);
    }
    return blocks;
}

QJsonObject toJson(const QList<FieldChange> &changes, bool showSecrets)
{
    QJsonObject diff;
    for (const FieldChange &change : changes) {
        const bool masked = change.secret && !showSecrets;
        // value() returns a copy, so the extended object must be inserted again below; a block's
        // first change starts from an empty object.
        QJsonObject fields = diff.value(change.block).toObject();
        fields.insert(change.field,
                      QJsonObject { { "before", masked ? QJsonValue(MASK) : change.before },
                                    { "after", masked ? QJsonValue(CHANGED) : change.after } });
        diff.insert(change.block, fields);
    }
    return diff;
}

QStringList lines(const QList<FieldChange> &changes, bool showSecrets)
{
    QStringList out;
    for (const FieldChange &c : changes) {
        const QString path = c.block + QLatin1Char('.') + c.field + QStringLiteral(": ");
        out << (c.secret && !showSecrets
                    ? path + QLatin1String(CHANGED)
                    : path + shown(c, c.before, showSecrets) + QStringLiteral(" -> ") + shown(c, c.after, showSecrets));
    }
    return out;
}

QJsonObject withValues(const Profile &profile, const QList<FieldChange> &changes, Side side)
{
    QJsonObject blocks = ProfileCodec::blocksObject(profile, false);
    for (const FieldChange &c : changes) {
        QJsonObject fields = blocks.value(c.block).toObject();
        // Secrets become null on either side, whatever the change holds, so the result never
        // carries one.
        fields.insert(c.field, c.secret ? QJsonValue(QJsonValue::Null) : side == Side::Before ? c.before : c.after);
        blocks.insert(c.block, fields);
    }
    return blocks;
}

QString shown(const FieldChange &change, const QJsonValue &value, bool showSecrets)
{
    // Needs the change as well as the value, since the value alone does not tell that it is
    // secret.
    if (change.secret && !showSecrets)
        return QString::fromLatin1(MASK);
    // The Ethernet block's texts are addresses.
    if (change.block == QLatin1String("eth") && value.isString())
        return value.toString();
    return ProfileCodec::shownValue(value);
}

} // namespace ProfileDiff
