// SPDX-License-Identifier: Apache-2.0
#include "prj/report/handoverreport.h"

#include "platform/safefile.h"
#include "prj/journal/journal.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilediff.h"
#include "prj/profile/profilefile.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>

namespace {

// Builds the data of a handover report from the journal and, when one is given, a site file.
// collectFiles() reads the site file, opens the journal and passes both to collect(), which
// gathers ids, events and replacements, then makes one Module per id and notes conflicts on the
// way. The summary counts are worked out afterwards from each module's event list, where
// lastWrite() decides how a module stands. Errors come back as false with a text, and the caller's
// report is assigned only once everything has been read.
bool isWrite(const JournalEvent &event)
{
    return event.kind == JournalKind::Write || event.kind == JournalKind::Restore || event.kind == JournalKind::Replace;
}

// The module's last write in the period, or null.
const JournalEvent *lastWrite(const HandoverReport::Module &module)
{
    // Events are kept oldest first, so the search runs from the back. The pointer refers into the
    // module's own list and holds only as long as that list is unchanged.
    const auto found = std::find_if(module.events.crbegin(), module.events.crend(), isWrite);
    return found == module.events.crend() ? nullptr : &*found;
}

} // namespace

int HandoverReport::configured() const
{
    // A module counts once however often it was written; the pointer itself is the condition, null
    // meaning no write in the period.
    return int(std::count_if(modules.cbegin(), modules.cend(), [](const Module &m) { return lastWrite(m); }));
}

int HandoverReport::verified() const
{
    return int(std::count_if(modules.cbegin(), modules.cend(), [](const Module &m) {
        const JournalEvent *last = lastWrite(m);
        // Only the last write decides: a failed write followed by a verified one counts here and
        // not in failed(). A last write that succeeded without verification counts in neither, so
        // the two need not add up to configured().
        return last && last->ok && last->verified;
    }));
}

int HandoverReport::failed() const
{
    return int(std::count_if(modules.cbegin(), modules.cend(), [](const Module &m) {
        const JournalEvent *last = lastWrite(m);
        return last && !last->ok;
    }));
}

bool HandoverReport::collect(const Journal &journal, const Site *site, const QString &siteName, const QDateTime &since,
                             HandoverReport *report, QString *error)
{
    QStringList uids;
    if (site) {
        // The site decides which modules appear, so one it names is listed even when the journal
        // knows nothing of it.
        uids = site->modules.keys();
    } else if (!journal.modules(&uids, error)) {
        return false;
    }
    QList<JournalEvent> events;
    QHash<QString, QString> replacedBy;
    if (!journal.events({ QString(), since }, &events, error) || !journal.replacements(&replacedBy, error))
        return false;
    // One query serves all modules; its events are sorted out by id here, in the order they came.
    QHash<QString, QList<JournalEvent>> eventsOf;
    for (const JournalEvent &event : qAsConst(events)) {
        // A read that found the module as it was known changed nothing.
        if (event.kind != JournalKind::Read || !event.changes.isEmpty())
            eventsOf[event.uid].append(event);
    }

    HandoverReport made;
    made.site = siteName;
    made.since = since;
    made.generated = QDateTime::currentDateTimeUtc();
    // Static address to the modules holding it; a QMap, so that the conflicts come out in order of
    // address.
    QMap<quint32, QStringList> holdersOf;
    for (const QString &uid : qAsConst(uids)) {
        Module module;
        module.uid = uid;
        module.events = eventsOf.value(uid);
        module.replacedBy = replacedBy.value(uid);
        QString unknown;
        // The reason for a missing configuration is dropped: the module stays in the report with
        // known false.
        module.known = journal.lastKnown(uid, &module.config, &unknown);
        if (module.known && module.config.hasDevice)
            module.model = MbConvert::modelText(module.config.device);
        else if (!module.events.isEmpty())
            module.model = module.events.constLast().model;
        // A replaced module is left out because its replacement took over its address, and the
        // pair would otherwise show as a conflict.
        if (module.known && module.config.hasEth && !module.config.eth.dhcpEn && module.replacedBy.isEmpty())
            holdersOf[module.config.eth.ip].append(uid);
        if (module.known && site) {
            // What the site gives the module and what it holds; secrets are not on record to compare.
            Profile wanted = SiteFile::profileFor(*site, uid);
            wanted.keepPassword = true;
            wanted.keepDeviceSecret = true;
            QStringList fields;
            for (const FieldChange &change : ProfileDiff::compare(wanted, module.config))
                fields << tr("%1.%2 为 %3，站点文件要求 %4")
                              .arg(change.block, change.field, ProfileDiff::shown(change, change.before, false),
                                   ProfileDiff::shown(change, change.after, false));
            // All differing fields of a module go into one conflict text.
            if (!fields.isEmpty())
                made.conflicts << tr("%1 与站点文件不符：%2").arg(uid, fields.join(tr("；")));
        }
        made.modules.append(module);
    }
    for (auto it = holdersOf.cbegin(); it != holdersOf.cend(); ++it) {
        if (it.value().size() > 1)
            made.conflicts
                << tr("静态地址 %1 同时配置给了 %2").arg(AddrText::ipText(it.key()), it.value().join(tr("、")));
    }
    *report = made;
    return true;
}

bool HandoverReport::collectFiles(const QString &journalPath, const QString &sitePath, const QDateTime &since,
                                  HandoverReport *report, QString *error)
{
    Site site;
    if (!sitePath.isEmpty()) {
        QByteArray text;
        QStringList errors;
        if (!ProfileFile::read(sitePath, &text, error))
            return false;
        if (!SiteFile::fromJson(text, &site, &errors)) {
            *error = sitePath + QStringLiteral(": ") + errors.join(QStringLiteral("; "));
            return false;
        }
    }
    // Reading a journal that is not there would make one.
    if (!QFileInfo::exists(journalPath)) {
        *error = tr("%1: no journal").arg(journalPath);
        return false;
    }
    Journal journal;
    // The steps stop at the first that fails, with its error. A site file plant.json gives the
    // name plant; without a path the name is empty and the site null.
    return journal.open(journalPath, error)
        && collect(journal, sitePath.isEmpty() ? nullptr : &site, QFileInfo(sitePath).completeBaseName(), since, report,
                   error);
}

bool HandoverReport::isPdf(const QString &path)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

bool HandoverReport::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return SafeFile::write(path, bytes, SafeFile::Access::Shared, error);
}
