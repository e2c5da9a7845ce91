// SPDX-License-Identifier: Apache-2.0
#include "cli/clioutput.h"

#include "prj/fleet/ipconflicts.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilediff.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CliOutput", text);
}

// Columns padded to their widest cell, two blanks apart.
QString table(const QStringList &header, const QList<QStringList> &rows)
{
    QVector<int> widths(header.size(), 0);
    QList<QStringList> all = { header };
    all += rows;
    for (const QStringList &row : all) {
        for (int i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], int(row[i].size()));
    }
    QString out;
    for (const QStringList &row : all) {
        QString line;
        for (int i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        out += line + QLatin1Char('\n');
    }
    return out;
}

QByteArray arrayText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QStringList interfacesOf(quint32 mask)
{
    QStringList names;
    if (mask & DEV_COMM_DATA_A000_V1::IF_MASK_UART)
        names << QStringLiteral("uart");
    if (mask & DEV_COMM_DATA_A000_V1::IF_MASK_CAN)
        names << QStringLiteral("can");
    if (mask & DEV_COMM_DATA_A000_V1::IF_MASK_ETH)
        names << QStringLiteral("eth");
    return names;
}

// The modules whose address in use another found module shares.
QSet<QString> sharedAddresses(const QList<FleetEngine::Result> &results)
{
    QHash<QString, quint32> addrById;
    for (const FleetEngine::Result &r : results) {
        if (r.ok && r.profile.hasEth)
            addrById.insert(r.mcuUid, r.profile.eth.curIp);
    }
    return IpConflicts::sharingAddress(addrById);
}

} // namespace

namespace CliOutput {

QByteArray resultsJson(const QList<FleetEngine::Result> &results)
{
    QJsonArray array;
    for (const FleetEngine::Result &r : results)
        array.append(QJsonObject { { "uid", r.mcuUid },
                                   { "ok", r.ok },
                                   { "error", r.ok ? QJsonValue() : QJsonValue(r.error) },
                                   { "ip", r.ip.isEmpty() ? QJsonValue() : QJsonValue(r.ip) } });
    return arrayText(array);
}

QString resultsTable(const QList<FleetEngine::Result> &results)
{
    QList<QStringList> rows;
    for (const FleetEngine::Result &r : results)
        rows.append({ r.mcuUid, r.ok ? tr("ok") : tr("FAILED"), r.ip.isEmpty() ? QStringLiteral("-") : r.ip, r.error });
    return table({ "uid", "ok", "ip", "error" }, rows);
}

QByteArray searchJson(const QList<FleetEngine::Result> &results)
{
    const QSet<QString> shared = sharedAddresses(results);
    QJsonArray array;
    for (const FleetEngine::Result &r : results) {
        const bool hasEth = r.profile.hasEth && r.ok;
        array.append(QJsonObject {
            { "uid", r.mcuUid },
            { "model", MbConvert::modelText(r.commData) },
            { "mac", AddrText::macToText(r.commData.mac) },
            { "ip", hasEth ? QJsonValue(r.ip) : QJsonValue() },
            { "mask", hasEth ? QJsonValue(ProfileCodec::ipText(r.profile.eth.mask)) : QJsonValue() },
            { "interfaces", QJsonArray::fromStringList(interfacesOf(r.commData.commIfMask)) },
            { "ipConflict", shared.contains(r.mcuUid) },
        });
    }
    return arrayText(array);
}

QString searchTable(const QList<FleetEngine::Result> &results)
{
    const QSet<QString> shared = sharedAddresses(results);
    QList<QStringList> rows;
    for (const FleetEngine::Result &r : results) {
        const bool hasEth = r.profile.hasEth && r.ok;
        rows.append({ r.mcuUid, MbConvert::modelText(r.commData), AddrText::macToText(r.commData.mac),
                      hasEth ? r.ip : QStringLiteral("-"),
                      hasEth ? ProfileCodec::ipText(r.profile.eth.mask) : QStringLiteral("-"),
                      interfacesOf(r.commData.commIfMask).join(QLatin1Char(',')),
                      shared.contains(r.mcuUid) ? tr("yes") : tr("no"), r.ok ? QString() : r.error });
    }
    return table({ "uid", "model", "mac", "ip", "mask", "interfaces", "ipConflict", "error" }, rows);
}

QString profileTable(const Profile &profile, bool showSecrets)
{
    const QJsonObject root = ProfileCodec::toJsonObject(profile, showSecrets);
    QList<QStringList> rows;
    for (const char *block : { "device", "uart", "eth", "can", "mqtt" }) {
        const QJsonObject fields = root.value(block).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const QJsonValue v = it.value();
            QString shown;
            if (v.isString())
                shown = v.toString();
            else if (v.isBool())
                shown = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            else if (v.isNull())
                shown = tr("(not shown)");
            else
                shown = QString::number(v.toDouble(), 'g', 9);
            rows.append({ QString::fromLatin1(block) + QLatin1Char('.') + it.key(), shown });
        }
    }
    return table({ "field", "value" }, rows);
}

QByteArray planJson(const QList<PlannedWrite> &plan)
{
    QJsonArray array;
    for (const PlannedWrite &p : plan)
        array.append(QJsonObject { { "uid", p.target },
                                   { "ip", p.ip.isEmpty() ? QJsonValue() : QJsonValue(p.ip) },
                                   { "blocks", QJsonArray::fromStringList(p.blocks) },
                                   { "save", p.save } });
    return arrayText(array);
}

QString planTable(const QList<PlannedWrite> &plan)
{
    QList<QStringList> rows;
    for (const PlannedWrite &p : plan)
        rows.append({ p.target, p.ip.isEmpty() ? QStringLiteral("-") : p.ip, p.blocks.join(QLatin1Char(',')),
                      p.save ? tr("yes") : tr("no") });
    return table({ "uid", "ip", "blocks", "save" }, rows);
}

QByteArray applyJson(const QList<FleetEngine::Result> &results, bool showSecrets)
{
    QJsonArray array;
    for (const FleetEngine::Result &r : results)
        array.append(QJsonObject { { "uid", r.mcuUid },
                                   { "changed", r.changed },
                                   { "diff", ProfileDiff::toJson(r.diff, showSecrets) },
                                   { "ok", r.ok },
                                   { "error", r.ok ? QJsonValue() : QJsonValue(r.error) } });
    return arrayText(array);
}

QString applyTable(const QList<FleetEngine::Result> &results, bool checkOnly, bool showDiff, bool showSecrets)
{
    QList<QStringList> rows;
    QString fields;
    for (const FleetEngine::Result &r : results) {
        const QString state = !r.ok ? tr("FAILED")
            : !r.changed            ? tr("unchanged")
            : checkOnly             ? tr("would change")
                                    : tr("changed");
        rows.append({ r.mcuUid, state, r.error });
        if (!showDiff || r.diff.isEmpty())
            continue;
        fields += QLatin1Char('\n') + r.mcuUid + QStringLiteral(":\n");
        for (const FieldChange &c : r.diff)
            fields += QStringLiteral("  %1.%2: %3 -> %4\n")
                          .arg(c.block, c.field, ProfileDiff::shown(c, c.before, showSecrets),
                               ProfileDiff::shown(c, c.after, showSecrets));
    }
    return table({ "uid", "result", "error" }, rows) + fields;
}

QByteArray factsJson(const QList<FleetEngine::Result> &results)
{
    QJsonArray array;
    for (const FleetEngine::Result &r : results) {
        QJsonObject module = r.ok ? ProfileCodec::toJsonObject(r.profile, false) : QJsonObject();
        module.remove(QStringLiteral("format"));
        module.remove(QStringLiteral("version"));
        module.insert("uid", r.mcuUid);
        module.insert("ok", r.ok);
        module.insert("error", r.ok ? QJsonValue() : QJsonValue(r.error));
        array.append(module);
    }
    return arrayText(array);
}

QString factsTable(const QList<FleetEngine::Result> &results)
{
    QString out;
    for (const FleetEngine::Result &r : results) {
        out += r.mcuUid + (r.ok ? QStringLiteral(":\n") : QStringLiteral(": %1\n").arg(r.error));
        if (r.ok)
            out += profileTable(r.profile, false);
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace CliOutput
