// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/sitefile.h"

#include "prj/modbus/addrtext.h"
#include "prj/profile/jsonkeyscan.h"
#include "prj/profile/profilecodec.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// These are free functions without a class's own tr, so the translation context is named by hand.
QString tr(const char *text)
{
    return QCoreApplication::translate("SiteFile", text);
}

// The entry's fields over the defaults' fields, block by block. Whatever is not a block object is
// taken as it stands, for the block reader to name.
QJsonObject overlay(const QJsonObject &defaults, const QJsonObject &entry)
{
    QJsonObject merged = defaults;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        // A block that only the entry has is taken whole here. So is a null or a number given in
        // place of a block: it displaces the default block, so the reader sees the fault instead
        // of the default hiding it.
        if (!it.value().isObject() || !defaults.value(it.key()).isObject()) {
            merged.insert(it.key(), it.value());
            continue;
        }
        // toObject returns a copy, so the merged block has to be inserted again below. With
        // defaults eth {ip: A, mask: B} and an entry eth {ip: C}, the result is {ip: C, mask: B}.
        QJsonObject block = defaults.value(it.key()).toObject();
        const QJsonObject fields = it.value().toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field)
            block.insert(field.key(), field.value());
        merged.insert(it.key(), block);
    }
    return merged;
}

// A text without the prefix comes back unchanged, so this may be applied to any error text.
QString withoutPrefix(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

} // namespace

namespace SiteFile {

bool fromJson(const QByteArray &text, Site *site, QStringList *errors, ProfileCodec::Blocks blocks)
{
    QJsonObject root;
    if (!ProfileCodec::readObject(text, &root, errors))
        return false;
    // A profile takes this way out before the site's own rules apply. It fills the defaults only
    // and leaves modules empty, so profileFor gives every module the same blocks.
    if (root.value("format") == QJsonValue(ProfileCodec::FORMAT_NAME)) {
        Site read;
        read.isProfile = true;
        if (!ProfileCodec::fromJsonObject(root, &read.defaults, errors, blocks))
            return false;
        *site = read;
        return true;
    }
    if (!ProfileCodec::checkFormat(root, { ProfileCodec::FORMAT_NAME, FORMAT_NAME }, FORMAT_VERSION, errors))
        return false;

    // The caller's list may hold errors already, so success is judged by whether it grew and not
    // by whether it is empty.
    const int errorsBefore = errors->size();
    // Unknown keys are errors rather than ignored: with a misspelt "modules" the entries would
    // otherwise be dropped without a word.
    for (const QString &key : root.keys()) {
        if (key != QLatin1String("format") && key != QLatin1String("version") && key != QLatin1String("defaults")
            && key != QLatin1String("modules"))
            errors->append(key + QStringLiteral(": ") + tr("unknown field"));
    }
    Site read;
    // Missing defaults become an empty object and are read like any other, while defaults of a
    // wrong type are reported and not read. Their errors go into a list of their own, as the
    // modules' errors are compared with it below.
    const QJsonValue defaultsValue = root.value("defaults");
    const QJsonObject defaults = defaultsValue.toObject();
    QStringList defaultErrors;
    if (!defaultsValue.isUndefined() && !defaultsValue.isObject())
        errors->append(QStringLiteral("defaults: ") + tr("is not an object"));
    else
        ProfileCodec::blocksFromJson(defaults, QStringLiteral("defaults."), {}, &read.defaults, &defaultErrors, blocks);
    *errors += defaultErrors;
    // Stripped of the prefix, a default's error can be matched with the same one in a module:
    // "defaults.uart.baud: X" and "modules.<uid>.uart.baud: X" both become "uart.baud: X".
    for (QString &e : defaultErrors)
        e = withoutPrefix(e, QStringLiteral("defaults."));

    const QJsonValue modulesValue = root.value("modules");
    if (!modulesValue.isUndefined() && !modulesValue.isObject())
        errors->append(QStringLiteral("modules: ") + tr("is not an object"));
    const QJsonObject modules = modulesValue.toObject();
    // Maps the lower-case id to the key as the file spells it. Keys that differ only in letter
    // case are separate in JSON but name one module, and the message quotes the first spelling.
    QHash<QString, QString> keyOfUid;
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        const QString prefix = QStringLiteral("modules.") + it.key() + QLatin1Char('.');
        const QString uid = it.key().toLower();
        if (!isModuleId(it.key())) {
            errors->append(QStringLiteral("modules.") + it.key() + QStringLiteral(": ")
                           + tr("is not a module id (24 hexadecimal digits)"));
            continue;
        }
        if (keyOfUid.contains(uid)) {
            errors->append(QStringLiteral("modules.") + it.key() + QStringLiteral(": ")
                           + tr("names the same module as %1").arg(keyOfUid.value(uid)));
            continue;
        }
        // Noted before the entry itself is checked, so that a second spelling is reported even
        // when the first entry turns out not to be an object.
        keyOfUid.insert(uid, it.key());
        if (!it.value().isObject()) {
            errors->append(QStringLiteral("modules.") + it.key() + QStringLiteral(": ") + tr("is not an object"));
            continue;
        }
        // The merged blocks are validated, not the bare entry: an entry giving only eth.ip is
        // complete once the defaults supply the other fields.
        Profile profile;
        QStringList moduleErrors;
        ProfileCodec::blocksFromJson(overlay(defaults, it.value().toObject()), prefix, {}, &profile, &moduleErrors,
                                     blocks);
        // A fault of the defaults that the entry leaves in place is told once, under defaults.
        for (const QString &e : qAsConst(moduleErrors)) {
            if (!defaultErrors.contains(withoutPrefix(e, prefix)))
                errors->append(e);
        }
        // A module with errors goes in as well; that does no harm, as read is thrown away below
        // when any error was added.
        read.modules.insert(uid, profile);
    }
    if (errors->size() != errorsBefore)
        return false;
    *site = read;
    return true;
}

// Both letter cases pass; fromJson and renameModule put ids in lower case themselves before using
// them as map keys.
bool isModuleId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{24}$"));
    return pattern.match(text).hasMatch();
}

// The map's keys are lower case, so uid is lowered before the lookup.
Profile profileFor(const Site &site, const QString &uid)
{
    return site.modules.value(uid.toLower(), site.defaults);
}

bool renameModule(const QByteArray &text, const QString &oldUid, const QString &newUid, QByteArray *renamed,
                  QString *error)
{
    const QString from = oldUid.toLower();
    const QString to = newUid.toLower();
    Site before;
    QStringList errors;
    if (!fromJson(text, &before, &errors)) {
        *error = errors.join(QStringLiteral("; "));
        return false;
    }
    if (!isModuleId(to)) {
        *error = tr("%1 is not a module id (24 hexadecimal digits)").arg(newUid);
        return false;
    }
    if (!before.modules.contains(from)) {
        *error = tr("names no module %1").arg(from);
        return false;
    }
    // This also catches a rename of a module to its own id, since that id is then in the site
    // already.
    if (before.modules.contains(to)) {
        *error = tr("names %1 already").arg(to);
        return false;
    }
    QByteArray result = text;
    // The offsets belong to text, not to result, so the loop must end after its one replacement.
    // The path has to match to its end: "modules.<uid>.eth" lies below the entry and is passed
    // over. The replaced span takes in the quotes, and the new key is written in lower case.
    for (const JsonKeyScan::Key &key : JsonKeyScan::keys(text)) {
        const QString prefix = QStringLiteral("modules.");
        if (key.path.startsWith(prefix) && key.path.mid(prefix.size()).toLower() == from) {
            result.replace(key.begin, key.end - key.begin, '"' + to.toLatin1() + '"');
            break;
        }
    }
    // The same site but for the name of one module.
    Site after;
    errors.clear();
    // The result is read again as a check on the byte edit. Had no key matched, result would equal
    // text, the new id would be missing here and the rename would fail with *renamed untouched.
    if (!fromJson(result, &after, &errors) || after.modules.size() != before.modules.size()
        || !after.modules.contains(to)
        || ProfileCodec::toJson(after.modules.value(to), true)
            != ProfileCodec::toJson(before.modules.value(from), true)) {
        *error = tr("the entry of %1 could not be renamed in place").arg(from);
        return false;
    }
    *renamed = result;
    return true;
}

// A named module's path points at its entry even for a value that came from the defaults, because
// modules holds the merged blocks and not where each field came from.
QString pathOf(const Site &site, const QString &uid, const QString &field)
{
    if (site.modules.contains(uid.toLower()))
        return QStringLiteral("modules.") + uid.toLower() + QLatin1Char('.') + field;
    return site.isProfile ? field : QStringLiteral("defaults.") + field;
}

} // namespace SiteFile
