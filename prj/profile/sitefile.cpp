// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/sitefile.h"

#include "prj/profile/profilecodec.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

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
        if (!it.value().isObject() || !defaults.value(it.key()).isObject()) {
            merged.insert(it.key(), it.value());
            continue;
        }
        QJsonObject block = defaults.value(it.key()).toObject();
        const QJsonObject fields = it.value().toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field)
            block.insert(field.key(), field.value());
        merged.insert(it.key(), block);
    }
    return merged;
}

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

    const int errorsBefore = errors->size();
    for (const QString &key : root.keys()) {
        if (key != QLatin1String("format") && key != QLatin1String("version") && key != QLatin1String("defaults")
            && key != QLatin1String("modules"))
            errors->append(key + QStringLiteral(": ") + tr("unknown field"));
    }
    Site read;
    const QJsonValue defaultsValue = root.value("defaults");
    const QJsonObject defaults = defaultsValue.toObject();
    QStringList defaultErrors;
    if (!defaultsValue.isUndefined() && !defaultsValue.isObject())
        errors->append(QStringLiteral("defaults: ") + tr("is not an object"));
    else
        ProfileCodec::blocksFromJson(defaults, QStringLiteral("defaults."), {}, &read.defaults, &defaultErrors, blocks);
    *errors += defaultErrors;
    for (QString &e : defaultErrors)
        e = withoutPrefix(e, QStringLiteral("defaults."));

    const QJsonValue modulesValue = root.value("modules");
    if (!modulesValue.isUndefined() && !modulesValue.isObject())
        errors->append(QStringLiteral("modules: ") + tr("is not an object"));
    const QJsonObject modules = modulesValue.toObject();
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
        keyOfUid.insert(uid, it.key());
        if (!it.value().isObject()) {
            errors->append(QStringLiteral("modules.") + it.key() + QStringLiteral(": ") + tr("is not an object"));
            continue;
        }
        Profile profile;
        QStringList moduleErrors;
        ProfileCodec::blocksFromJson(overlay(defaults, it.value().toObject()), prefix, {}, &profile, &moduleErrors,
                                     blocks);
        // A fault of the defaults that the entry leaves in place is told once, under defaults.
        for (const QString &e : qAsConst(moduleErrors)) {
            if (!defaultErrors.contains(withoutPrefix(e, prefix)))
                errors->append(e);
        }
        read.modules.insert(uid, profile);
    }
    if (errors->size() != errorsBefore)
        return false;
    const QStringList conflicts = addressConflicts(read, read.modules.keys());
    if (!conflicts.isEmpty()) {
        *errors += conflicts;
        return false;
    }
    *site = read;
    return true;
}

bool isModuleId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{24}$"));
    return pattern.match(text).hasMatch();
}

Profile profileFor(const Site &site, const QString &uid)
{
    return site.modules.value(uid.toLower(), site.defaults);
}

QStringList addressConflicts(const Site &site, const QStringList &uids)
{
    QStringList conflicts;
    QHash<quint32, QString> holder;
    for (const QString &id : uids) {
        const QString uid = id.toLower();
        const Profile p = profileFor(site, uid);
        // An address the file leaves to the module is the module's own; one given with dhcpEn left to the
        // module may be a static one.
        if (!p.hasEth || p.eth.dhcpEn || p.kept.contains(QStringLiteral("eth.ip")))
            continue;
        const auto first = holder.constFind(p.eth.ip);
        if (first == holder.cend()) {
            holder.insert(p.eth.ip, uid);
            continue;
        }
        const QString path = site.modules.contains(uid) ? QStringLiteral("modules.") + uid + QStringLiteral(".eth.ip")
            : site.isProfile                            ? QStringLiteral("eth.ip")
                                                        : QStringLiteral("defaults.eth.ip");
        conflicts.append(
            path + QStringLiteral(": ")
            + tr("%1 would be given to both %2 and %3").arg(ProfileCodec::ipText(p.eth.ip), first.value(), uid));
    }
    return conflicts;
}

} // namespace SiteFile
