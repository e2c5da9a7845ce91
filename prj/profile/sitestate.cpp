// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/sitestate.h"

#include "prj/profile/profilecodec.h"

#include <QJsonValue>

namespace {

struct StateName
{
    SiteState::State state;
    const char *name;
};

// The one table behind name, fromName and names, whose order is the order of its rows. A new state
// needs a row here, or its name is empty and no text leads to it.
const StateName STATES[] = {
    { SiteState::State::Merged, "merged" },         { SiteState::State::Replaced, "replaced" },
    { SiteState::State::Overridden, "overridden" }, { SiteState::State::Gathered, "gathered" },
    { SiteState::State::Rendered, "rendered" },     { SiteState::State::Parsed, "parsed" },
};

// Each kept field of wanted with the factory's value; a profile without kept fields as it is.
Profile factoryFilled(const Profile &wanted)
{
    Profile filled;
    QStringList errors;
    // The factory's values are all valid ones: nothing to report.
    return SiteState::keptFrom(wanted, SiteState::factoryBlocks(), &filled, &errors) ? filled : wanted;
}

} // namespace

namespace SiteState {

QString name(State state)
{
    for (const StateName &s : STATES) {
        if (s.state == state)
            return QString::fromLatin1(s.name);
    }
    return {};
}

// The match is exact, letter case included, and *state is left alone when nothing matches.
bool fromName(const QString &text, State *state)
{
    for (const StateName &s : STATES) {
        if (text == QLatin1String(s.name)) {
            *state = s.state;
            return true;
        }
    }
    return false;
}

QStringList names()
{
    QStringList all;
    for (const StateName &s : STATES)
        all << QString::fromLatin1(s.name);
    return all;
}

bool offline(State state)
{
    return state == State::Rendered || state == State::Parsed;
}

// The MQTT block is added to the codec's defaults and marked as present, so that keptFrom finds a
// source for kept MQTT fields too.
Profile factoryBlocks()
{
    Profile p = ProfileCodec::factoryDefaults();
    p.hasMqtt = true;
    p.mqtt = MQTT_CONF_V1();
    return p;
}

// Replaced and overridden are filled alike here; which modules each of them reaches is not decided
// in this function.
Site wanted(const Site &site, State state)
{
    if (state != State::Replaced && state != State::Overridden)
        return site;
    Site filled = site;
    filled.defaults = factoryFilled(site.defaults);
    for (Profile &module : filled.modules)
        module = factoryFilled(module);
    return filled;
}

bool keptFrom(const Profile &wanted, const Profile &source, Profile *filled, QStringList *errors)
{
    // With nothing kept, wanted is copied as it is, without the way through JSON and its checks.
    if (wanted.kept.isEmpty()) {
        *filled = wanted;
        return true;
    }
    // Through the file's form, so that what is taken is checked as if the file had given it.
    QJsonObject root = ProfileCodec::toJsonObject(wanted, true);
    const QJsonObject from = ProfileCodec::toJsonObject(source, true);
    for (const QString &path : wanted.kept) {
        // The path is split at its first dot: "uart.baud" gives block "uart" and field "baud".
        const QString block = path.section(QLatin1Char('.'), 0, 0);
        const QString field = path.section(QLatin1Char('.'), 1);
        if (!from.contains(block))
            continue;
        // A copy of the block is changed and put back, as toObject gives no reference into root.
        QJsonObject fields = root.value(block).toObject();
        fields.insert(field, from.value(block).toObject().value(field));
        root.insert(block, fields);
    }
    // What is read back therefore has no device block, whereas the early return above passes on
    // whatever wanted holds.
    root.remove(QStringLiteral("device"));
    Profile read;
    // The fields of a block source lacks stay kept.
    if (!ProfileCodec::fromJsonObject(root, &read, errors, ProfileCodec::Blocks::Partial))
        return false;
    *filled = read;
    return true;
}

bool setSecrets(Site *site, const QString &password, const QString &deviceSecret, QStringList *errors)
{
    // Both secrets are checked before either is set, so a fault in the second cannot leave the
    // site with only the first changed.
    const int errorsBefore = errors->size();
    for (const QString &fault : ProfileCodec::textFaults(password))
        errors->append(QStringLiteral("mqtt.password: ") + fault);
    for (const QString &fault : ProfileCodec::textFaults(deviceSecret))
        errors->append(QStringLiteral("mqtt.deviceSecret: ") + fault);
    if (errors->size() != errorsBefore)
        return false;
    const auto set = [&](Profile *p) {
        if (!p->hasMqtt)
            return;
        // Only a null text is skipped; an empty one that is not null is a value and replaces the
        // file's. Text, keep flag and kept list change together: a path left in kept would let
        // keptFrom overwrite the new secret with the source's.
        if (!password.isNull()) {
            p->mqtt.password = password;
            p->keepPassword = false;
            p->kept.removeAll(QStringLiteral("mqtt.password"));
        }
        if (!deviceSecret.isNull()) {
            p->mqtt.deviceSecret = deviceSecret;
            p->keepDeviceSecret = false;
            p->kept.removeAll(QStringLiteral("mqtt.deviceSecret"));
        }
    };
    set(&site->defaults);
    // Each module has its own merged copy of the blocks, so setting the defaults alone would not
    // reach the modules the site names.
    for (Profile &module : site->modules)
        set(&module);
    return true;
}

QJsonObject siteJson(const QList<QPair<QString, Profile>> &modules, bool showSecrets)
{
    QJsonObject entries;
    // Two pairs with the same id leave one entry, the later one.
    for (const QPair<QString, Profile> &module : modules)
        entries.insert(module.first, ProfileCodec::blocksObject(module.second, showSecrets));
    return QJsonObject { { "format", SiteFile::FORMAT_NAME },
                         { "version", SiteFile::FORMAT_VERSION },
                         { "modules", entries } };
}

} // namespace SiteState
