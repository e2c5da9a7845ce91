// SPDX-License-Identifier: Apache-2.0
#include "cli/clioutput.h"

#include "comm/lib/modbus/linesettings.h"
#include "comm/lib/modbus/serialportfault.h"
#include "prj/device/deviceblocks.h"
#include "prj/fleet/ipconflicts.h"
#include "prj/journal/journal.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/modbus/valuenames.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilediff.h"
#include "prj/profile/sitestate.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// These are free functions with no QObject behind them, so the translation context is given by
// hand. Texts are looked up under "CliOutput", and a text with no translation comes back as it is,
// so the English wording doubles as the lookup key.
QString tr(const char *text)
{
    return QCoreApplication::translate("CliOutput", text);
}

// Columns padded to their widest cell, two blanks apart, no blanks at the end of a line.
QString table(const QStringList &header, const QList<QStringList> &rows)
{
    // One width per header column, so the header fixes the number of columns. A row may be shorter
    // than the header. A row must not be longer, because the padding below indexes widths by the
    // row's own cell number.
    QVector<int> widths(header.size(), 0);
    // The header goes through the same measuring and printing as the rows, so a heading wider than
    // its values widens its column.
    QList<QStringList> all = { header };
    all += rows;
    for (const QStringList &row : all) {
        for (int i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], int(row[i].size()));
    }
    QString out;
    for (const QStringList &row : all) {
        QString line;
        // Only cells with another cell after them are padded. With widths 4 and 2, the row "uid",
        // "ok" pads "uid" to 4 + 2 = 6 characters and leaves "ok" as it is.
        for (int i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        // A row whose last cells are empty ends where its text does.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    return out;
}

QByteArray arrayText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// The ports of the module: each block that an interface of its own brings (MQTT runs over Ethernet).
QStringList interfacesOf(quint32 mask)
{
    QStringList names;
    // Bits of the interfaces already named. A block that shares a bit with an earlier one is
    // skipped, so the order of configBlocks decides which block gives an interface its name.
    quint32 seen = 0;
    for (const DeviceBlocks::Block *block : DeviceBlocks::configBlocks(mask)) {
        if (block->interfaceMask & seen)
            continue;
        seen |= block->interfaceMask;
        names << QString::fromLatin1(block->profileKey);
    }
    return names;
}

// The modules whose address in use another found module shares.
QSet<QString> sharedAddresses(const QList<FleetEngine::Result> &results)
{
    // Only modules that answered and have an Ethernet block take part. The address compared is
    // curIp, the one in use, not the configured eth.ip. A failed module can therefore not be
    // marked as sharing an address.
    QHash<QString, quint32> addrById;
    for (const FleetEngine::Result &r : results) {
        if (r.ok && r.profile.hasEth)
            addrById.insert(r.mcuUid, r.profile.eth.curIp);
    }
    return IpConflicts::sharingAddress(addrById);
}

// The id field of a module's JSON record: on a serial line only an id the module gave itself.
QJsonValue uidValue(const QString &mcuUid, bool identified, const CliOutput::SerialLine &line)
{
    // The condition is the whole "or" chain: off a serial line the id is always given, and on one
    // it needs either an answer that carried the id or a line that names modules by id. Otherwise
    // the field is a JSON null, so that mcuUid is not passed off as an id the module reported.
    return line.port.isEmpty() || identified || line.byId ? QJsonValue(mcuUid) : QJsonValue();
}

// The address of module mcuUid on the line: its own when a scan found it there, the line's when the line names
// one module, -1 for a module named by its id that no scan found.
int addressOf(const QString &mcuUid, const CliOutput::SerialLine &line)
{
    // The keys of addresses are looked up in lower case, whatever the case of mcuUid. The fallback
    // covers a module missing from the map: with byId set it gives -1, which callers test as
    // "address not known", and without it the address of the line.
    return line.addresses.value(mcuUid.toLower(), line.byId ? -1 : line.address);
}

// Adds "port" and "address" on a serial line.
QJsonObject withLine(QJsonObject record, const QString &mcuUid, const CliOutput::SerialLine &line)
{
    // An empty port means the results did not come over a serial line. The record then passes
    // through unchanged and has neither key, while on a serial line both keys are present and an
    // unknown address is null rather than missing.
    if (!line.port.isEmpty()) {
        const int address = addressOf(mcuUid, line);
        record.insert("port", line.port);
        record.insert("address", address < 0 ? QJsonValue() : QJsonValue(address));
    }
    return record;
}

// A profile field's value as a person reads it.
QString shownValue(const QString &path, const QJsonValue &v)
{
    // The type tests come first, because the number conversions below would turn a null, a boolean
    // or a text into 0. What is left after them is handled as a number.
    if (v.isNull())
        return tr("(not shown)");
    if (v.isBool())
        return v.toBool() ? tr("yes") : tr("no");
    if (v.isString())
        return v.toString();
    // Fields with named values are handled before the paths with units, so a path known to
    // ValueNames never reaches the checks below.
    ValueNames::Field field;
    if (ValueNames::fieldOf(path, &field))
        return ValueNames::english(field, v.toInt());
    if (path == QLatin1String("uart.baud"))
        return tr("%1 bit/s").arg(v.toInt());
    if (path == QLatin1String("can.baudKbps")) {
        // Whole megabits are shown as such and everything else in kilobits: 1000 gives "1 Mbit/s"
        // and 500 gives "500 kbit/s", while 1500 stays "1500 kbit/s" because it does not divide
        // evenly.
        const int kbps = v.toInt();
        return kbps >= 1000 && kbps % 1000 == 0 ? tr("%1 Mbit/s").arg(kbps / 1000) : tr("%1 kbit/s").arg(kbps);
    }
    // The mask is read as a double because toInt falls back to 0 for a number beyond the range of
    // int, which a mask with its top bit set would be.
    if (path == QLatin1String("device.commIfMask"))
        return interfacesOf(quint32(v.toDouble())).join(QLatin1Char(','));
    return QString::number(v.toDouble(), 'g', 9);
}

// Milliseconds as seconds with one decimal, with the unit left to the caller's text: 12345 gives
// "12.3".
QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

} // namespace

namespace CliOutput {

// The name a person sees for a module, used by the tables here. Off a serial line it is the id. On
// one it is the port with the address, or the port with the id when addressOf knows no address, as
// for a module named by id that no scan found.
QString moduleName(const QString &mcuUid, const SerialLine &line)
{
    if (line.port.isEmpty())
        return mcuUid;
    const int address = addressOf(mcuUid, line);
    if (address < 0)
        return tr("%1 module %2").arg(line.port, mcuUid);
    return tr("%1 address %2").arg(line.port).arg(address);
}

// Every record has the same keys whether or not the module answered. "error" is null on success
// and "ip" is null when empty, so a reader can tell "nothing to report" from an empty text.
QByteArray resultsJson(const QList<FleetEngine::Result> &results, const SerialLine &line)
{
    QJsonArray array;
    for (const FleetEngine::Result &r : results)
        array.append(withLine(QJsonObject { { "uid", uidValue(r.mcuUid, r.identified, line) },
                                            { "ok", r.ok },
                                            { "error", r.ok ? QJsonValue() : QJsonValue(r.error) },
                                            { "ip", r.ip.isEmpty() ? QJsonValue() : QJsonValue(r.ip) } },
                              r.mcuUid, line));
    return arrayText(array);
}

QString resultsTable(const QList<FleetEngine::Result> &results, const SerialLine &line)
{
    QList<QStringList> rows;
    for (const FleetEngine::Result &r : results) {
        // Built for the case without a serial line, with the id as the first cell. On a serial
        // line that cell is dropped by mid(1) and replaced by two, the module's name and its id,
        // to match the longer header below.
        QStringList row = { r.mcuUid, r.ok ? tr("ok") : tr("FAILED"), r.ip.isEmpty() ? QStringLiteral("-") : r.ip,
                            r.error };
        if (!line.port.isEmpty())
            row =
                QStringList { moduleName(r.mcuUid, line), r.identified ? r.mcuUid : QStringLiteral("-") } + row.mid(1);
        rows.append(row);
    }
    if (line.port.isEmpty())
        return table({ "uid", "ok", "ip", "error" }, rows);
    return table({ "module", "uid", "ok", "ip", "error" }, rows);
}

// Model, MAC and interfaces come from commData and are filled in for every result. The address and
// mask come from the profile and are therefore given only when the module answered and has
// Ethernet.
QByteArray searchJson(const QList<FleetEngine::Result> &results)
{
    // Worked out once over the whole list before the loop, since a conflict can only be seen by
    // comparing all modules with each other.
    const QSet<QString> shared = sharedAddresses(results);
    QJsonArray array;
    for (const FleetEngine::Result &r : results) {
        const bool hasEth = r.profile.hasEth && r.ok;
        array.append(QJsonObject {
            { "uid", r.mcuUid },
            { "model", MbConvert::modelText(r.commData) },
            { "mac", AddrText::macToText(r.commData.mac) },
            { "ip", hasEth ? QJsonValue(r.ip) : QJsonValue() },
            { "mask", hasEth ? QJsonValue(AddrText::ipText(r.profile.eth.mask)) : QJsonValue() },
            { "interfaces", QJsonArray::fromStringList(interfacesOf(r.commData.commIfMask)) },
            { "ipConflict", shared.contains(r.mcuUid) },
        });
    }
    return arrayText(array);
}

// The same values as searchJson, with "-" where that has null, and one more column for the error
// of a module that failed. On success this last cell is empty and table() trims the blanks before
// it.
QString searchTable(const QList<FleetEngine::Result> &results)
{
    const QSet<QString> shared = sharedAddresses(results);
    QList<QStringList> rows;
    for (const FleetEngine::Result &r : results) {
        const bool hasEth = r.profile.hasEth && r.ok;
        rows.append({ r.mcuUid, MbConvert::modelText(r.commData), AddrText::macToText(r.commData.mac),
                      hasEth ? r.ip : QStringLiteral("-"),
                      hasEth ? AddrText::ipText(r.profile.eth.mask) : QStringLiteral("-"),
                      interfacesOf(r.commData.commIfMask).join(QLatin1Char(',')),
                      shared.contains(r.mcuUid) ? tr("yes") : tr("no"), r.ok ? QString() : r.error });
    }
    return table({ "uid", "model", "mac", "ip", "mask", "interfaces", "ipConflict", "error" }, rows);
}

// The settings of a found line written as command line options, so that a row of the scan table
// can be copied into a later command. The port is not among them.
QString lineOptions(const LineSettings &line)
{
    return QStringLiteral("--baud %1 --parity %2 --stop-bits %3 --address %4")
        .arg(line.baud)
        .arg(LineSettings::parityName(line.parity))
        .arg(LineSettings::stopBitCount(line.stopBits))
        .arg(line.devAddr);
}

// Each record carries the line settings it was found with, because modules in one list may answer
// at different speeds, parities or addresses.
QByteArray scanJson(const QList<LineScanner::Found> &found)
{
    QJsonArray array;
    for (const LineScanner::Found &f : found)
        array.append(QJsonObject { { "port", f.line.portName },
                                   { "address", int(f.line.devAddr) },
                                   { "baud", f.line.baud },
                                   { "parity", LineSettings::parityName(f.line.parity) },
                                   { "stopBits", LineSettings::stopBitCount(f.line.stopBits) },
                                   { "uid", f.mcuUid },
                                   { "model", MbConvert::modelText(f.commData) } });
    return arrayText(array);
}

// The last column repeats the line settings of the row through lineOptions, in the form the
// command line takes. It is the widest text and stands last, where table() adds no padding.
QString scanTable(const QList<LineScanner::Found> &found)
{
    QList<QStringList> rows;
    for (const LineScanner::Found &f : found)
        rows.append({ QString::number(f.line.devAddr), QString::number(f.line.baud),
                      LineSettings::parityName(f.line.parity),
                      QString::number(LineSettings::stopBitCount(f.line.stopBits)), f.mcuUid,
                      MbConvert::modelText(f.commData), lineOptions(f.line) });
    return table({ "address", "baud", "parity", "stopBits", "uid", "model", "options" }, rows);
}

// The address and count describe the step within the current line setting, while found is the
// count reported by the scanner. The noise part is added only when bytes were ignored, so a quiet
// line keeps the short text.
QString scanProgressText(const QString &what, const LineScanner::Progress &progress)
{
    const QString text = tr("%1: %2 address %3/%4, %5 found")
                             .arg(what, progress.setting.text())
                             .arg(progress.address)
                             .arg(progress.count)
                             .arg(progress.found);
    return progress.noiseBytes > 0 ? text + QStringLiteral(", ") + noiseText(progress.noiseBytes) : text;
}

QString noiseText(qint64 bytes)
{
    // The English locale is fixed here, so digits are grouped the same on every system: 12345
    // reads "12,345".
    return tr("line noise: %1 bytes ignored").arg(QLocale(QLocale::English).toString(bytes));
}

// Lists a profile as "block.field" rows. The profile goes through its JSON form first, so the
// codec alone decides which fields exist and whether secrets are in them, and this function needs
// no list of fields.
QString profileTable(const Profile &profile, bool showSecrets)
{
    const QJsonObject root = ProfileCodec::toJsonObject(profile, showSecrets);
    QList<QStringList> rows;
    // The blocks come in this fixed order, and the fields within one in the order of their keys,
    // as QJsonObject keeps them sorted. A block the profile lacks yields an empty object and so no
    // rows.
    for (const char *block : { "device", "uart", "eth", "can", "mqtt" }) {
        const QJsonObject fields = root.value(block).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // The path is more than a label: shownValue picks the unit or the value name by it, so
            // it must keep the form "block.field", as in "uart.baud".
            const QString path = QString::fromLatin1(block) + QLatin1Char('.') + it.key();
            rows.append({ path, shownValue(path, it.value()) });
        }
    }
    return table({ "field", "value" }, rows);
}

QByteArray planJson(const QList<PlannedWrite> &plan, const SerialLine &line)
{
    QJsonArray array;
    for (const PlannedWrite &p : plan)
        array.append(withLine(QJsonObject { { "uid", uidValue(p.target, false, line) },
                                            { "ip", p.ip.isEmpty() ? QJsonValue() : QJsonValue(p.ip) },
                                            { "blocks", QJsonArray::fromStringList(p.blocks) },
                                            { "save", p.save } },
                              p.target, line));
    return arrayText(array);
}

QString planTable(const QList<PlannedWrite> &plan, const SerialLine &line)
{
    QList<QStringList> rows;
    for (const PlannedWrite &p : plan)
        rows.append({ moduleName(p.target, line), p.ip.isEmpty() ? QStringLiteral("-") : p.ip,
                      p.blocks.join(QLatin1Char(',')), p.save ? tr("yes") : tr("no") });
    // Only the first heading changes here. The row has the same four cells either way, as
    // moduleName already gives the id alone when there is no serial line.
    return table({ line.port.isEmpty() ? "uid" : "module", "ip", "blocks", "save" }, rows);
}

// Turns the cause of a failed open into a sentence with the port's name. The switch has no
// default, so a cause added to the enum without a case here would leave the text after the colon
// empty.
QString openFailure(const SerialPortFault &fault)
{
    QString cause;
    switch (fault.cause) {
    case SerialPortFault::NoSuchPort:
        cause = tr("no such port");
        break;
    case SerialPortFault::NoPermission:
        cause = tr("permission denied (add the user to the dialout group)");
        break;
    case SerialPortFault::Busy:
        cause = tr("held by another program");
        break;
    case SerialPortFault::NotAPort:
        // For this cause the detail is worded to follow "it", so the two join into one clause. In
        // the Unknown case below the detail stands alone.
        cause = QStringLiteral("it ") + fault.detail;
        break;
    case SerialPortFault::Unknown:
        // No detail means that no reason was found to report, so the text suggests another try
        // instead of ending in nothing.
        cause = fault.detail.isEmpty() ? tr("it opens now; try again") : fault.detail;
        break;
    }
    return tr("cannot open serial port %1: %2").arg(fault.portName, cause);
}

QString progressText(const QString &what, int done, int total)
{
    return QStringLiteral("%1: %2/%3").arg(what).arg(done).arg(total);
}

QString foundText(const QString &what, int found)
{
    return tr("%1: %2 found").arg(what).arg(found);
}

QString summaryText(const QString &what, int succeeded, int failed, qint64 elapsedMs)
{
    return tr("%1: %2 succeeded, %3 failed in %4 s").arg(what).arg(succeeded).arg(failed).arg(seconds(elapsedMs));
}

// Both wordings hold the same five markers in the same order, so one chain of arguments serves a
// real run and a check. A new count has to be added to both.
QString changeSummaryText(const QString &what, int changed, int unchanged, int failed, bool checkOnly, qint64 elapsedMs)
{
    return (checkOnly ? tr("%1: %2 would change, %3 unchanged, %4 failed in %5 s")
                      : tr("%1: %2 changed, %3 unchanged, %4 failed in %5 s"))
        .arg(what)
        .arg(changed)
        .arg(unchanged)
        .arg(failed)
        .arg(seconds(elapsedMs));
}

QString planSummaryText(const QString &what, int planned)
{
    return tr("%1: %2 planned, nothing sent").arg(what).arg(planned);
}

QString searchSummaryText(const QString &what, int found, int failed, qint64 elapsedMs)
{
    // The failure part is a text of its own and is empty when nothing failed, so the sentence
    // closes up: "3 found in 2.5 s", but "3 found, 1 failed in 2.5 s".
    const QString failures = failed ? tr(", %1 failed").arg(failed) : QString();
    return tr("%1: %2 found%3 in %4 s").arg(what).arg(found).arg(failures, seconds(elapsedMs));
}

QString countsSummaryText(const QString &what, const QString &counts, qint64 elapsedMs)
{
    // All three texts are filled in by a single call. A percent sign followed by a digit in what
    // or counts is then printed as it is, where a chain of calls could take it for a marker.
    return tr("%1: %2 in %3 s").arg(what, counts, seconds(elapsedMs));
}

// The change is given in several forms: "diff" as data, "changes" as lines to read, and "before"
// and "after" as the profile with the diff's values for that side. The last two need a profile
// that was read and are null when the module failed, while the diff is written as it stands.
QByteArray applyJson(const QList<FleetEngine::Result> &results, bool showSecrets, const SerialLine &line)
{
    QJsonArray array;
    for (const FleetEngine::Result &r : results) {
        using ProfileDiff::Side;
        array.append(withLine(
            QJsonObject {
                { "uid", uidValue(r.mcuUid, r.identified, line) },
                { "changed", r.changed },
                { "diff", ProfileDiff::toJson(r.diff, showSecrets) },
                { "changes", QJsonArray::fromStringList(ProfileDiff::lines(r.diff, showSecrets)) },
                { "before",
                  r.ok ? QJsonValue(ProfileDiff::withValues(r.profile, r.diff, Side::Before)) : QJsonValue() },
                { "after", r.ok ? QJsonValue(ProfileDiff::withValues(r.profile, r.diff, Side::After)) : QJsonValue() },
                { "ok", r.ok },
                { "error", r.ok ? QJsonValue() : QJsonValue(r.error) } },
            r.mcuUid, line));
    }
    return arrayText(array);
}

// The caller chooses under which key the profile appears. It must differ from "uid", "ok" and
// "error", and from "port" and "address" on a serial line, since a JSON object keeps one value for
// a key.
QByteArray statesJson(const QList<FleetEngine::Result> &results, const QString &key, bool showSecrets,
                      const SerialLine &line)
{
    QJsonArray array;
    for (const FleetEngine::Result &r : results)
        array.append(withLine(
            QJsonObject {
                { "uid", uidValue(r.mcuUid, r.identified, line) },
                { "ok", r.ok },
                { "error", r.ok ? QJsonValue() : QJsonValue(r.error) },
                { key, r.ok ? QJsonValue(ProfileCodec::blocksObject(r.profile, showSecrets)) : QJsonValue() } },
            r.mcuUid, line));
    return arrayText(array);
}

// Only modules that were read go into the site state. Those that failed are left out without a
// note, so the number of modules in the text can be smaller than the number of results.
QByteArray siteText(const QList<FleetEngine::Result> &results, bool showSecrets)
{
    QList<QPair<QString, Profile>> modules;
    for (const FleetEngine::Result &r : results) {
        if (r.ok)
            modules.append({ r.mcuUid, r.profile });
    }
    return QJsonDocument(SiteState::siteJson(modules, showSecrets)).toJson(QJsonDocument::Indented);
}

QByteArray backupJson(const QList<FleetEngine::Result> &results, const QString &dir,
                      const QHash<QString, QByteArray> &texts, const SerialLine &line)
{
    QJsonArray array;
    for (const FleetEngine::Result &r : results) {
        QJsonObject record { { "uid", uidValue(r.mcuUid, r.identified, line) },
                             { "ok", r.ok },
                             { "error", r.ok ? QJsonValue() : QJsonValue(r.error) },
                             { "ip", r.ip.isEmpty() ? QJsonValue() : QJsonValue(r.ip) },
                             { "changed", r.ok && r.changed } };
        // An empty dir means no files were asked for, so the text of each backup travels in the
        // record as "content". Otherwise the record names the file instead, built from the
        // directory and the id, as in "dir/ID.json". The two keys never appear together.
        if (dir.isEmpty())
            record.insert("content", r.ok ? QJsonValue(QString::fromUtf8(texts.value(r.mcuUid))) : QJsonValue());
        else
            record.insert("file", QDir(dir).filePath(r.mcuUid + QStringLiteral(".json")));
        array.append(withLine(record, r.mcuUid, line));
    }
    return arrayText(array);
}

QString applyTable(const QList<FleetEngine::Result> &results, bool checkOnly, bool showDiff, bool showSecrets,
                   const SerialLine &line)
{
    QList<QStringList> rows;
    // The field changes are collected apart from the rows and added after the whole table. Printed
    // in between, they would break up its columns.
    QString fields;
    for (const FleetEngine::Result &r : results) {
        // The order of the tests matters. A failure hides everything else, then an unchanged
        // module reads the same in both modes, and only a real difference is worded by checkOnly.
        const QString state = !r.ok ? tr("FAILED")
            : !r.changed            ? tr("unchanged")
            : checkOnly             ? tr("would change")
                                    : tr("changed");
        QStringList row = { moduleName(r.mcuUid, line), state, r.error };
        // The id goes in at position 1, between the module's name and the result, to match the
        // header used for a serial line.
        if (!line.port.isEmpty())
            row.insert(1, r.identified ? r.mcuUid : QStringLiteral("-"));
        rows.append(row);
        // A module with no differences gets no heading of its own below the table. A failed one
        // still does if it has a diff.
        if (!showDiff || r.diff.isEmpty())
            continue;
        fields += QLatin1Char('\n') + moduleName(r.mcuUid, line) + QStringLiteral(":\n");
        for (const QString &change : ProfileDiff::lines(r.diff, showSecrets))
            fields += QStringLiteral("  ") + change + QLatin1Char('\n');
    }
    if (line.port.isEmpty())
        return table({ "uid", "result", "error" }, rows) + fields;
    return table({ "module", "uid", "result", "error" }, rows) + fields;
}

// The blocks of the profile sit directly in the record beside "uid" and "ok", not under a key of
// their own. A module that failed has no blocks at all. Secrets are never shown here, as the call
// passes false.
QByteArray factsJson(const QList<FleetEngine::Result> &results, const SerialLine &line)
{
    QJsonArray array;
    for (const FleetEngine::Result &r : results) {
        QJsonObject module = r.ok ? ProfileCodec::toJsonObject(r.profile, false) : QJsonObject();
        module.remove(QStringLiteral("format"));
        module.remove(QStringLiteral("version"));
        // These keys are set after the profile's own, and insert replaces a key that is already
        // there, so the result's values win over any of the same name.
        module.insert("uid", uidValue(r.mcuUid, r.identified, line));
        module.insert("ok", r.ok);
        module.insert("error", r.ok ? QJsonValue() : QJsonValue(r.error));
        array.append(withLine(module, r.mcuUid, line));
    }
    return arrayText(array);
}

// With everything set, each module gets a full profile table under its name, or its error in place
// of the table, and a blank line after it. Otherwise each module is one row with a summary of each
// block. Neither form shows secrets.
QString factsTable(const QList<FleetEngine::Result> &results, const SerialLine &line, bool everything)
{
    if (everything) {
        QString out;
        for (const FleetEngine::Result &r : results) {
            out += moduleName(r.mcuUid, line) + (r.ok ? QStringLiteral(":\n") : QStringLiteral(": %1\n").arg(r.error));
            if (r.ok)
                out += profileTable(r.profile, false);
            out += QLatin1Char('\n');
        }
        return out;
    }
    const QString none = QStringLiteral("-");
    QList<QStringList> rows;
    for (const FleetEngine::Result &r : results) {
        // After a failure the profile's fields mean nothing, so every cell below tests read before
        // the block's own flag. A cell is "-" both when the module failed and when it lacks the
        // block, and the error column tells the two apart.
        const Profile &p = r.profile;
        const bool read = r.ok;
        QString serial = none;
        if (read && p.hasUart) {
            // The stored codes are turned back into LineSettings only to use its text(), so a
            // serial line reads the same here as in the scan's progress.
            LineSettings settings;
            settings.baud = int(p.uart.baud);
            settings.parity = LineSettings::parityOfCode(int(p.uart.parity));
            settings.stopBits = LineSettings::stopBitsOfCount(int(p.uart.stopBits));
            serial = tr("%1 address %2").arg(settings.text()).arg(p.uart.devAddr);
        }
        // This is the configured address, not the one in use. With DHCP on, the stored address
        // does not apply, so the word "dhcp" takes its place.
        const QString ip = !read || !p.hasEth ? none
            : p.eth.dhcpEn                    ? QStringLiteral("dhcp")
                                              : AddrText::ipText(p.eth.ip);
        // The speed goes through shownValue under its profile path, so the units match those of
        // profileTable: 1000 reads "1 Mbit/s".
        const QString can = read && p.hasCan ? tr("%1 address %2")
                                                   .arg(shownValue(QStringLiteral("can.baudKbps"), int(p.can.baudKbps)))
                                                   .arg(p.can.devAddr)
                                             : none;
        // A block that exists but is switched off reads "off", which keeps it apart from the "-"
        // of a module without MQTT.
        const QString mqtt = !read || !p.hasMqtt ? none
            : p.mqtt.enable                      ? QStringLiteral("%1:%2").arg(p.mqtt.serverAddr).arg(p.mqtt.serverPort)
                                                 : tr("off");
        QStringList row = { r.mcuUid,
                            read && p.hasDevice ? MbConvert::modelText(p.device) : none,
                            read && p.hasDevice ? AddrText::macToText(p.device.mac) : none,
                            ip,
                            serial,
                            can,
                            mqtt,
                            r.ok ? QString() : r.error };
        // The same exchange as in resultsTable: the id in the first cell gives way to the module's
        // name and the id, or "-" for an id the module did not give.
        if (!line.port.isEmpty())
            row = QStringList { moduleName(r.mcuUid, line), r.identified ? r.mcuUid : none } + row.mid(1);
        rows.append(row);
    }
    const QStringList columns { "model", "mac", "ip", "serial", "can", "mqtt", "error" };
    if (line.port.isEmpty())
        return table(QStringList { "uid" } + columns, rows);
    return table(QStringList { "module", "uid" } + columns, rows);
}

// The last column of a step's row. A step that did not pass, whether failed or skipped, shows its
// cause. For one that passed, the meaning of detail depends on the step: the client id for
// Connect, the topic for Publication.
QString mqttStepText(const MqttCheck::Result &result, const MqttCheck::StepResult &step)
{
    using Step = MqttCheck::Step;
    if (step.state != MqttCheck::State::Passed)
        return MqttCheck::causeText(step);
    switch (step.step) {
    case Step::Connect:
        return tr("CONNACK 0, client id %1").arg(step.detail);
    case Step::Subscribe:
        return tr("%1, QoS %2").arg(step.detail).arg(step.code);
    case Step::Publication:
        return tr("%1 (%2 bytes on %3)").arg(result.publication.preview).arg(result.publication.size).arg(step.detail);
    case Step::Disconnect:
        return tr("connection closed");
    default:
        return step.detail;
    }
}

QByteArray mqttCheckJson(const QList<MqttCheck::Result> &results)
{
    QJsonArray array;
    for (const MqttCheck::Result &r : results) {
        QJsonArray steps;
        for (const MqttCheck::StepResult &step : r.steps) {
            // True for skipped steps as well as failed ones, so both carry a cause and an error
            // text. The "result" field is what tells them apart.
            const bool failed = step.state != MqttCheck::State::Passed;
            steps.append(QJsonObject {
                { "step", MqttCheck::stepName(step.step) },
                { "result", MqttCheck::stateName(step.state) },
                { "ms", step.state == MqttCheck::State::Skipped ? QJsonValue() : QJsonValue(qint64(step.ms)) },
                { "detail", step.detail.isEmpty() ? QJsonValue() : QJsonValue(step.detail) },
                { "cause", failed ? QJsonValue(MqttCheck::causeKey(step)) : QJsonValue() },
                { "error", failed ? QJsonValue(MqttCheck::causeText(step)) : QJsonValue() },
            });
        }
        const MqttCheck::Publication &p = r.publication;
        // A negative afterMs marks that no message arrived. The whole object is then null, so a
        // reader need not check its fields one by one. A message with an empty payload still gives
        // an object.
        const QJsonValue publication = p.afterMs < 0
            ? QJsonValue()
            : QJsonObject {
                  { "afterMs", qint64(p.afterMs) }, { "topic", p.topic }, { "size", p.size }, { "preview", p.preview }
              };
        array.append(QJsonObject { { "uid", r.id.isEmpty() ? QJsonValue() : QJsonValue(r.id) },
                                   { "server", r.server },
                                   { "address", r.address.isEmpty() ? QJsonValue() : QJsonValue(r.address) },
                                   { "clientId", r.clientId.isEmpty() ? QJsonValue() : QJsonValue(r.clientId) },
                                   { "asDevice", r.asDevice },
                                   { "ok", r.ok },
                                   { "ownIdRefused", r.ownIdRefused },
                                   { "steps", steps },
                                   { "publication", publication } });
    }
    return arrayText(array);
}

// Each result gets two tables, one with the module, server and client id, and one with its steps.
// A blank line separates them, and another separates one result from the next.
QString mqttCheckTable(const QList<MqttCheck::Result> &results)
{
    QString out;
    for (const MqttCheck::Result &r : results) {
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        // The module's line is passed as the header only so that table() lines it up with the two
        // rows below. An empty id stands for a check made from a profile and not from a module.
        out += table({ tr("module"), r.id.isEmpty() ? tr("(profile)") : r.id },
                     { { tr("server"), r.address.isEmpty() ? r.server : tr("%1 (%2)").arg(r.server, r.address) },
                       { tr("client id"), r.clientId.isEmpty() ? QStringLiteral("-") : r.clientId } });
        QList<QStringList> rows;
        for (const MqttCheck::StepResult &step : r.steps) {
            const QString result =
                step.state == MqttCheck::State::Failed ? tr("FAILED") : MqttCheck::stateName(step.state);
            // Times from ten seconds on are shown in seconds: 9999 reads "9999 ms" and 12345 reads
            // "12.3 s".
            const QString time = step.state == MqttCheck::State::Skipped ? QStringLiteral("-")
                : step.ms >= 10000                                       ? tr("%1 s").arg(seconds(step.ms))
                                                                         : tr("%1 ms").arg(step.ms);
            rows.append({ MqttCheck::stepName(step.step), result, time, mqttStepText(r, step) });
        }
        out += QLatin1Char('\n') + table({ "step", "result", "time", "detail" }, rows);
    }
    return out;
}

// One row for each result, with the whole check reduced to a single word. names runs parallel to
// results and must be in the same order. An index past its end gives an empty name.
QString mqttSiteTable(const QList<MqttCheck::Result> &results, const QStringList &names)
{
    QList<QStringList> rows;
    for (int i = 0; i < results.size(); ++i) {
        const MqttCheck::Result &r = results[i];
        // The starting values stand when no step failed and no message was received, as when the
        // check did not wait for one.
        QString result = tr("ok");
        QString detail = r.clientId.isEmpty() ? QStringLiteral("-") : tr("client id %1").arg(r.clientId);
        for (const MqttCheck::StepResult &step : r.steps) {
            const bool publication = step.step == MqttCheck::Step::Publication;
            if (step.state == MqttCheck::State::Failed) {
                // "silent" is kept for the one case where the wait for a message ended with none.
                // Any other failure of the same step, or of another step, is "FAILED".
                result = publication && step.cause == MqttCheck::Cause::NoPublication ? tr("silent") : tr("FAILED");
                detail = MqttCheck::stepName(step.step) + QStringLiteral(": ") + MqttCheck::causeText(step);
                // The first failed step explains the result, so later ones must not overwrite it.
                break;
            }
            // A received message replaces "ok" with the stronger "publishing", but the loop goes
            // on, so a later step that fails still turns the row into a failure.
            if (publication && step.state == MqttCheck::State::Passed) {
                result = tr("publishing");
                detail = tr("after %1 ms: %2").arg(r.publication.afterMs).arg(r.publication.preview);
            }
        }
        rows.append({ names.value(i), r.server, result, detail });
    }
    return table({ "module", "server", "result", "detail" }, rows);
}

// Optional texts that are empty become null, while the others, such as the user and host, are
// written as they stand. The time keeps its milliseconds and its own time zone, unlike
// historyTable, which converts to local time. Secrets are left out of the changes.
QByteArray historyJson(const QList<JournalEvent> &events)
{
    QJsonArray array;
    for (const JournalEvent &e : events) {
        const auto orNull = [](const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
        array.append(QJsonObject { { "id", e.id },
                                   { "time", e.time.toString(Qt::ISODateWithMs) },
                                   { "kind", Journal::kindName(e.kind) },
                                   { "face", e.face },
                                   { "user", e.user },
                                   { "host", e.host },
                                   { "uid", e.uid },
                                   { "model", orNull(e.model) },
                                   { "address", orNull(e.address) },
                                   { "blocks", QJsonArray::fromStringList(e.blocks) },
                                   { "ok", e.ok },
                                   { "verified", e.verified },
                                   { "error", orNull(e.error) },
                                   { "replaces", orNull(e.replaces) },
                                   { "hasState", e.hasState },
                                   { "changes", ProfileDiff::toJson(e.changes, false) } });
    }
    return arrayText(array);
}

QString historyTable(const QList<JournalEvent> &events, bool showDiff)
{
    QList<QStringList> rows;
    for (const JournalEvent &e : events) {
        QStringList fields;
        // The replaced module comes first in the last column, ahead of the names of the changed
        // fields. Values are left to the lines that showDiff adds.
        if (!e.replaces.isEmpty())
            fields << tr("replaces %1").arg(e.replaces);
        for (const FieldChange &c : e.changes)
            fields << c.block + QLatin1Char('.') + c.field;
        // A failed event shows its error even if it is marked as verified. Plain "ok" is a success
        // that was not verified.
        const QString result = !e.ok ? tr("failed: %1").arg(e.error) : e.verified ? tr("verified") : tr("ok");
        const auto orDash = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; };
        rows.append({ QString::number(e.id), e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      Journal::kindName(e.kind), e.uid, orDash(e.model), orDash(e.address), e.face,
                      e.user + QLatin1Char('@') + e.host, result, fields.join(QStringLiteral(", ")) });
    }
    // The finished table is cut back into lines so that each event's changes can be placed under
    // its row while the columns stay aligned over all events. Skipping empty parts drops the piece
    // after the last line break.
    const QStringList lines =
        table({ "id", "time", "kind", "uid", "model", "address", "face", "user", "result", "changes" }, rows)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With no events the text is empty, without even the header that the other tables print.
    if (events.isEmpty())
        return QString();
    QString out = lines.first() + QLatin1Char('\n');
    for (int i = 0; i < events.size(); ++i) {
        out += lines.at(i + 1) + QLatin1Char('\n');
        if (!showDiff)
            continue;
        for (const FieldChange &c : events.at(i).changes) {
            // A secret field only says that it changed, and neither of its values is printed. For
            // the others all four texts go in with one call, so a percent sign in a value is not
            // taken for a marker.
            out += c.secret ? QStringLiteral("    %1.%2: %3\n").arg(c.block, c.field, tr("changed"))
                            : QStringLiteral("    %1.%2: %3 -> %4\n")
                                  .arg(c.block, c.field, ProfileDiff::shown(c, c.before, false),
                                       ProfileDiff::shown(c, c.after, false));
        }
    }
    return out;
}

namespace {
    // Shared by print and printError. 0 means that no write has failed so far, and once set it is
    // not changed again.
    int firstPrintError = 0;
} // namespace

// Writes bytes to standard output and flushes at once, so a full disk or a closed pipe is noticed
// here and not when the program ends. It returns nothing, and a failure is only remembered for
// printError.
void print(const QByteArray &bytes)
{
    // Cleared first, because the library functions do not reset errno on success and an old value
    // would be taken for the cause of this failure.
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // The flush stands first in the condition so that it runs after every write, even a short one.
    // Only the first failure is kept, since later ones tend to follow from it. EIO fills in when a
    // write failed without setting errno, so that a failure is never stored as 0.
    if ((std::fflush(stdout) != 0 || written != size_t(bytes.size())) && firstPrintError == 0)
        firstPrintError = errno != 0 ? errno : EIO;
}

// The errno value of the first failed print, or 0 if none failed. It covers only the calls made so
// far, so it has to be read after the last print.
int printError()
{
    return firstPrintError;
}

} // namespace CliOutput
