// SPDX-License-Identifier: Apache-2.0
#include "prj/replace/replacementplan.h"

#include "prj/modbus/mbconvert.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"
#include "prj/profile/sitefile.h"

namespace {

// The fields named in a refusal; the rest are counted.
constexpr int SHOWN_FIELDS = 3;

} // namespace

// Refusals are gathered rather than returned at the first, so the user sees all of them at once.
// The profile and the changes are filled in even then, so a caller has to look at refusals before
// it acts on the plan.
ReplacementPlan ReplacementPlan::make(const Input &input)
{
    ReplacementPlan plan;
    const QString oldUid = input.oldUid.toLower();
    const QString newUid = input.newUid.toLower();
    const Profile &old = input.oldConfig;
    const Profile &fresh = input.newRead;

    if (oldUid == newUid)
        plan.refusals << tr("%1 cannot replace itself").arg(newUid);
    if (!old.hasUart && !old.hasEth && !old.hasCan && !old.hasMqtt)
        plan.refusals << tr("no configuration of %1 is known").arg(oldUid);
    if (input.oldAnswers)
        plan.refusals << tr("%1 still answers: a module is replaced once it has failed").arg(oldUid);
    // The MQTT block alone does not count as a read here, though for the old module above it is
    // enough to count as a known configuration.
    if (!fresh.hasUart && !fresh.hasEth && !fresh.hasCan)
        plan.refusals << tr("%1 has not been read").arg(newUid);

    // A module that someone has set up already is not overwritten unless asked to: it may be in use.
    Profile factory = ProfileCodec::factoryDefaults();
    // Blocks the new module lacks are taken out of the comparison. Otherwise each of their fields
    // would show up as a deviation with a null before, and a module without CAN would never pass
    // as factory-new.
    factory.hasUart = factory.hasUart && fresh.hasUart;
    factory.hasEth = factory.hasEth && fresh.hasEth;
    factory.hasCan = factory.hasCan && fresh.hasCan;
    // The factory settings stand in the place of the wanted ones, so before is what the module
    // holds and after the factory value, as the message "is %3, not %4" needs them.
    const QList<FieldChange> notFactory = ProfileDiff::compare(factory, fresh);
    if (!notFactory.isEmpty() && !input.force) {
        QStringList fields;
        // With five deviations three are named and "2 more" follows; with two, mid returns just
        // those. Secrets are shown masked, since the refusal is meant to be read.
        for (const FieldChange &change : notFactory.mid(0, SHOWN_FIELDS))
            fields << tr("%1.%2 is %3, not %4")
                          .arg(change.block, change.field, ProfileDiff::shown(change, change.before, false),
                               ProfileDiff::shown(change, change.after, false));
        if (notFactory.size() > SHOWN_FIELDS)
            fields << tr("%1 more").arg(notFactory.size() - SHOWN_FIELDS);
        plan.refusals << tr("%1 is not at its factory settings: %2").arg(newUid, fields.join(QStringLiteral(", ")));
    }

    // The old module's blocks, each one the new module has; the device block stays the new module's.
    Profile &p = plan.profile;
    // Pointers to the has flags let one loop ask the same question of the old module, the new one
    // and the plan.
    const struct
    {
        const char *name;
        bool Profile::*has;
    } blocks[] = {
        { "uart", &Profile::hasUart },
        { "eth", &Profile::hasEth },
        { "can", &Profile::hasCan },
        { "mqtt", &Profile::hasMqtt },
    };
    for (const auto &block : blocks) {
        // A block the old module does not have is passed over without a note, as there is nothing
        // to carry over.
        if (!(old.*block.has))
            continue;
        if (fresh.*block.has)
            p.*block.has = true;
        else
            plan.notes << tr("%1: %2 has no such block; not given").arg(QString::fromLatin1(block.name), newUid);
    }
    // The records are copied whether or not their block is on; the flags set above decide which of
    // them count.
    p.uart = old.uart;
    p.eth = old.eth;
    p.can = old.can;
    p.mqtt = old.mqtt;
    // The keep flags have to travel with the MQTT record: without them a secret that is not known
    // would look like a value to be written.
    p.keepPassword = old.keepPassword;
    p.keepDeviceSecret = old.keepDeviceSecret;
    if (p.hasMqtt) {
        // The module stores the credentials of its server type only.
        if (p.mqtt.type == 0 && p.keepPassword)
            plan.notes << tr("mqtt.password of %1 is not known: %2 keeps its own").arg(oldUid, newUid);
        if (p.mqtt.type == 1 && p.keepDeviceSecret)
            plan.notes << tr("mqtt.deviceSecret of %1 is not known: %2 keeps its own").arg(oldUid, newUid);
    }
    // A different model is only noted and does not refuse the replacement. Without the device
    // block of both modules there is nothing to compare.
    if (old.hasDevice && fresh.hasDevice && MbConvert::modelText(old.device) != MbConvert::modelText(fresh.device))
        plan.notes << tr("%1 is a %2, %3 a %4")
                          .arg(newUid, MbConvert::modelText(fresh.device), oldUid, MbConvert::modelText(old.device));
    // Compared last, once p is complete, and against the new module's own values: what it already
    // holds as wanted is not listed as a change.
    plan.changes = ProfileDiff::compare(p, fresh);
    return plan;
}

// The id is lowered so that one module leads to one file name, also where the file system tells
// letter cases apart.
QString ReplacementPlan::backupFile(const QString &folder, const QString &uid)
{
    return folder + QLatin1Char('/') + uid.toLower() + QStringLiteral(".json");
}

bool ReplacementPlan::fromBackup(const QByteArray &text, const QString &oldUid, Profile *config, QString *error)
{
    Profile read;
    QStringList errors;
    if (!ProfileCodec::fromJson(text, &read, &errors)) {
        *error = errors.join(QStringLiteral("; "));
        return false;
    }
    // The id is checked in either letter case, but only when the backup has a device block; a
    // profile without one carries no id to compare and is taken as it is.
    if (read.hasDevice && read.uid.toLower() != oldUid.toLower()) {
        *error = tr("holds the configuration of %1, not of %2").arg(read.uid, oldUid.toLower());
        return false;
    }
    *config = read;
    return true;
}

bool ReplacementPlan::fromSite(const QByteArray &text, const QString &oldUid, Profile *config, QString *error)
{
    Site site;
    QStringList errors;
    if (!SiteFile::fromJson(text, &site, &errors)) {
        *error = errors.join(QStringLiteral("; "));
        return false;
    }
    // Asked before profileFor, which would answer for an unnamed module with the site's defaults
    // and so pass them off as that module's own configuration.
    if (!site.modules.contains(oldUid.toLower())) {
        *error = tr("names no module %1").arg(oldUid.toLower());
        return false;
    }
    *config = SiteFile::profileFor(site, oldUid);
    return true;
}

bool ReplacementPlan::updateSiteFile(const QString &path, const QString &oldUid, const QString &newUid, QString *error)
{
    QByteArray text;
    QByteArray renamed;
    Site site;
    QStringList errors;
    if (!ProfileFile::read(path, &text, error))
        return false;
    // The reasons renameModule gives speak of the text alone, so the path is put in front:
    // "site.json: names no module ...".
    if (!SiteFile::renameModule(text, oldUid, newUid, &renamed, error)) {
        *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    // Read again only to look for secrets. The result is not tested, because renameModule has just
    // read this same text successfully under the same rules.
    SiteFile::fromJson(renamed, &site, &errors);
    // Defaults and modules are both searched: a secret in the defaults is in the file even when
    // every module overrides it, and one secret anywhere makes the whole file private.
    bool secret = ProfileCodec::holdsSecret(site.defaults, true);
    for (const Profile &entry : qAsConst(site.modules))
        secret = secret || ProfileCodec::holdsSecret(entry, true);
    return ProfileFile::write(path, renamed, secret, error);
}
