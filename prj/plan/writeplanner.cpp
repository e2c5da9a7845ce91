// SPDX-License-Identifier: Apache-2.0
#include "prj/plan/writeplanner.h"

#include "comm/lib/modbus/virmodbusport.h"
#include "prj/device/deviceblocks.h"
#include "prj/fleet/iprange.h"
#include "prj/modbus/addrtext.h"
#include "prj/profile/sitestate.h"

#include <algorithm>

namespace {

using Problem = WritePlanner::Problem;

bool writesBlocks(WritePlan::Task task)
{
    return task == WritePlan::Task::Write || task == WritePlan::Task::Apply || task == WritePlan::Task::Restore
        || task == WritePlan::Task::Replace;
}

bool hasConfigBlock(const Profile &p)
{
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (block.writable && p.*block.inProfile)
            return true;
    }
    return false;
}

QString pathOf(const DeviceBlocks::Block &block, const DeviceBlocks::Identity &identity)
{
    return QLatin1String(block.profileKey) + QLatin1Char('.') + QLatin1String(identity.field);
}

// A module of the plan with what is known of it as a profile, for its own values.
struct Planned
{
    WritePlan::Module module;
    Profile own;
    // Its blocks are its own entry of perModule, not the values given to all.
    bool ownEntry = false;
    // Its address is one of a range: new, whatever it held.
    bool ranged = false;
    // The blocks as the checks see them: a field the values leave to the module (Profile::kept) holds the
    // module's own value where its block was read; unknown names those whose value is not known.
    Profile checked;
    QStringList unknown;
};

// The checks' view of p's blocks: each kept field from what was read of the module, when it was.
void fillKept(Planned *p)
{
    QStringList errors;
    if (SiteState::keptFrom(p->module.blocks, p->own, &p->checked, &errors)) {
        p->unknown = p->checked.kept;
        return;
    }
    // A value read that no file could give: the checks cannot lean on any kept field.
    p->checked = p->module.blocks;
    p->unknown = p->checked.kept;
}

// Each identity of the plan's blocks whose value two modules would share while one of them gets it new.
void sharedIdentities(const QList<Planned> &planned, QList<Problem> *problems)
{
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        for (const DeviceBlocks::Identity &identity : block.identities) {
            // By value, the modules that would hold it, in ascending order of id.
            QHash<QString, QVector<int>> holders;
            for (int i = 0; i < planned.size(); ++i) {
                const Planned &p = planned.at(i);
                if (!(p.checked.*block.inProfile) || p.unknown.contains(pathOf(block, identity)))
                    continue;
                const QString value = identity.value(p.checked);
                if (!value.isEmpty())
                    holders[value].append(i);
            }
            for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
                const QVector<int> &users = it.value();
                if (users.size() < 2)
                    continue;
                const bool anyNew = std::any_of(users.cbegin(), users.cend(), [&](int i) {
                    const Planned &p = planned.at(i);
                    return (p.ranged && block.id == DeviceBlocks::Eth) || !(p.own.*block.inProfile)
                        || identity.value(p.own) != it.key();
                });
                if (!anyNew)
                    continue;
                const QString first = planned.at(users.first()).module.mcuUid;
                for (int k = 1; k < users.size(); ++k) {
                    Problem problem;
                    problem.kind = Problem::Kind::SharedIdentity;
                    problem.mcuUid = planned.at(users.at(k)).module.mcuUid;
                    problem.field = pathOf(block, identity);
                    problem.value = it.key();
                    problem.sharedWith = first;
                    problem.text =
                        WritePlanner::tr("%1 would be given to both %2 and %3").arg(it.key(), first, problem.mcuUid);
                    problems->append(problem);
                }
            }
        }
    }
}

// The new static addresses that another module of the segment uses now, or is configured with while the plan
// gives it no other.
void takenAddresses(const QList<Planned> &planned, const QHash<QString, DEV_INFO> &segment, QList<Problem> *problems)
{
    QSet<QString> inPlan;
    for (const Planned &p : planned)
        inPlan.insert(p.module.mcuUid);
    QStringList ids = segment.keys();
    std::sort(ids.begin(), ids.end());
    QHash<quint32, QStringList> inUse;
    QHash<quint32, QStringList> configured;
    for (const QString &id : qAsConst(ids)) {
        const DEV_INFO &info = segment[id];
        if (!info.hasBlock(VirMbFunction::R_ETH_CONF_V1))
            continue;
        // A module still waiting for its DHCP lease uses none.
        if (info.ethConf.curIp != 0)
            inUse[info.ethConf.curIp] << id;
        // On DHCP it takes no configured address at its restart; a module of the plan is judged by what it gets.
        if (!info.ethConf.dhcpEn && !inPlan.contains(id))
            configured[info.ethConf.ip] << id;
    }
    const DeviceBlocks::Block &eth = DeviceBlocks::of(DeviceBlocks::Eth);
    const QString ipPath = pathOf(eth, eth.identities.first());
    for (const Planned &p : planned) {
        const Profile &blocks = p.checked;
        // A module whose address is left to it keeps it, whatever it is.
        if (!blocks.hasEth || blocks.eth.dhcpEn || p.unknown.contains(ipPath))
            continue;
        // Its own address never collides with itself; one it keeps changes nothing about who shares it. One of a
        // range is new, even where it is the module's own already.
        if (!p.ranged && p.own.hasEth && !p.own.eth.dhcpEn && p.own.eth.ip == blocks.eth.ip)
            continue;
        QStringList users = inUse.value(blocks.eth.ip);
        users.removeAll(p.module.mcuUid);
        const QStringList holders = configured.value(blocks.eth.ip);
        if (users.isEmpty() && holders.isEmpty())
            continue;
        Problem problem;
        problem.kind = Problem::Kind::AddressTaken;
        problem.mcuUid = p.module.mcuUid;
        problem.field = ipPath;
        problem.value = AddrText::ipText(blocks.eth.ip);
        problem.inUseBy = users;
        problem.configuredBy = holders;
        QStringList why;
        if (!users.isEmpty())
            why << WritePlanner::tr("is in use by %1").arg(users.join(QStringLiteral(", ")));
        if (!holders.isEmpty())
            why << WritePlanner::tr("is configured on %1, which takes it at its restart")
                       .arg(holders.join(QStringLiteral(", ")));
        problem.text = WritePlanner::tr("%1, planned for %2, %3")
                           .arg(problem.value, problem.mcuUid, why.join(QStringLiteral("; ")));
        problems->append(problem);
    }
}

} // namespace

bool WritePlanner::isAllModulesId(const QString &mcuUid)
{
    return mcuUid.compare(VirModbusPort::allDevicesUid, Qt::CaseInsensitive) == 0;
}

bool WritePlanner::checkRange(const Profile &profile, quint32 ipFrom, int count, QString *why)
{
    if (!profile.hasEth) {
        *why = tr("--ip-from: the values have no eth block to carry the address");
        return false;
    }
    if (profile.eth.dhcpEn) {
        *why = tr("--ip-from: eth.dhcpEn is true, so the modules would not use the address");
        return false;
    }
    return IpRange::check(ipFrom, count, profile.eth.mask, why);
}

WritePlanner::Outcome WritePlanner::plan(const Request &request)
{
    Outcome outcome;
    outcome.plan.task = request.task;
    outcome.plan.save = request.save;
    outcome.plan.checkOnly = request.checkOnly;

    QStringList ids;
    for (const QString &id : request.targets)
        ids << id.toLower();
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QMap<QString, Profile> perModule;
    for (auto it = request.perModule.cbegin(); it != request.perModule.cend(); ++it)
        perModule.insert(it.key().toLower(), it.value());
    QSet<QString> optional;
    for (const QString &id : request.optional)
        optional.insert(id.toLower());

    const bool blocks = writesBlocks(request.task);
    const bool keep = request.identities == Identities::Keep;
    QList<Planned> planned;
    for (const QString &id : qAsConst(ids)) {
        const auto known = request.segment.constFind(id);
        // On a serial line the module is reached by its address: there the id asks whoever answers to name itself.
        const bool byLine = known != request.segment.cend() && !known->line.portName.isEmpty();
        if (isAllModulesId(id) && !byLine) {
            Problem problem;
            problem.kind = Problem::Kind::AllModulesId;
            problem.mcuUid = id;
            problem.text = tr("the all-modules id names no module: every module would take what is sent to it");
            outcome.problems << problem;
            continue;
        }
        Planned p;
        p.module.mcuUid = id;
        p.module.known = known != request.segment.cend() ? known.value() : DEV_INFO();
        p.module.known.mcuUid = id;
        p.module.line = p.module.known.line;
        p.module.replaces = request.replaces.value(id).toLower();
        p.own = DeviceBlocks::profileOf(p.module.known);
        if (blocks) {
            const auto entry = perModule.constFind(id);
            p.ownEntry = entry != perModule.cend();
            p.module.blocks = p.ownEntry ? entry.value() : request.profile;
            p.module.blocks.hasDevice = false;
            if (!hasConfigBlock(p.module.blocks)) {
                if (optional.contains(id))
                    continue;
                Problem problem;
                problem.kind = Problem::Kind::NoBlock;
                problem.mcuUid = id;
                problem.text = tr("no block to write");
                outcome.problems << problem;
                continue;
            }
        }
        if (blocks && keep && !p.ownEntry) {
            // What was given for all stands for each module's own value.
            Problem notRead;
            for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
                if (!(p.module.blocks.*block.inProfile))
                    continue;
                for (const DeviceBlocks::Identity &identity : block.identities) {
                    if (request.assignIp && block.id == DeviceBlocks::Eth)
                        continue;
                    if (p.own.*block.inProfile) {
                        identity.copy(p.own, &p.module.blocks);
                    } else if (notRead.mcuUid.isEmpty()) {
                        notRead.kind = Problem::Kind::NotRead;
                        notRead.mcuUid = id;
                        notRead.field = pathOf(block, identity);
                        notRead.text = tr("its %1 block was not read, so its own %2 cannot be kept")
                                           .arg(QLatin1String(block.profileKey), notRead.field);
                    }
                }
            }
            if (!notRead.mcuUid.isEmpty()) {
                outcome.skipped << notRead;
                continue;
            }
        }
        planned << p;
    }

    if (blocks && request.assignIp) {
        int count = 0;
        for (const Planned &p : qAsConst(planned))
            count += !p.ownEntry && p.module.blocks.hasEth ? 1 : 0;
        QString why;
        if (!checkRange(request.profile, request.ipFrom, count, &why)) {
            Problem problem;
            problem.kind = Problem::Kind::BadRange;
            problem.field = QStringLiteral("eth.ip");
            problem.value = AddrText::ipText(request.ipFrom);
            problem.text = why;
            outcome.problems << problem;
        } else {
            int k = 0;
            for (Planned &p : planned) {
                if (!p.ownEntry && p.module.blocks.hasEth) {
                    p.module.blocks.eth.ip = IpRange::nth(request.ipFrom, k++);
                    p.ranged = true;
                }
            }
        }
    }

    // A restore gives back what each module held.
    if (blocks && request.task != WritePlan::Task::Restore) {
        QHash<QString, DEV_INFO> segment = request.segment;
        for (const QString &replaced : request.replaces)
            segment.remove(replaced.toLower());
        for (Planned &p : planned)
            fillKept(&p);
        sharedIdentities(planned, &outcome.problems);
        takenAddresses(planned, segment, &outcome.problems);
    }
    for (const Planned &p : qAsConst(planned))
        outcome.plan.modules << p.module;
    return outcome;
}
