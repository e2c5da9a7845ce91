// SPDX-License-Identifier: Apache-2.0
#include "ui/planproblemtext.h"

#include "prj/device/deviceblocks.h"
#include "prj/fleet/iprange.h"
#include "prj/modbus/addrtext.h"

#include <QStringList>

using Problem = WritePlanner::Problem;

// Puts each planner problem into one sentence for the user. text() chooses the sentence by the
// problem's kind, the caller's nameOf turns module ids into names, and DeviceBlocks supplies the
// captions of fields and blocks. range() serves a check made before any plan exists and asks
// WritePlanner itself. A path or block key that DeviceBlocks does not know is shown as it stands.
QString PlanProblemText::fieldName(const QString &path)
{
    const DeviceBlocks::Identity *identity = DeviceBlocks::identity(path);
    return identity ? identity->name() : path;
}

QString PlanProblemText::text(const Problem &problem, const NameOf &nameOf)
{
    const auto names = [&nameOf](const QStringList &ids) {
        QStringList named;
        for (const QString &id : ids)
            named << nameOf(id);
        return named.join(tr("、"));
    };
    switch (problem.kind) {
    case Problem::Kind::AllModulesId:
        return tr("%1是所有设备共用的ID，不是某一台设备的ID：写给它的配置会写到每一台设备。").arg(problem.mcuUid);
    case Problem::Kind::NoBlock:
        return tr("设备%1没有要写入的配置。").arg(nameOf(problem.mcuUid));
    case Problem::Kind::SharedIdentity:
        // The values go in with a single arg() call: chained calls would take a "%3" inside a
        // module's name for a marker.
        return tr("%1%2会同时分配给设备%3和设备%4，但它只能属于一台设备。")
            .arg(fieldName(problem.field), problem.value, nameOf(problem.sharedWith), nameOf(problem.mcuUid));
    // Both reasons can hold at once and are then joined into one sentence.
    case Problem::Kind::AddressTaken: {
        QStringList why;
        if (!problem.inUseBy.isEmpty())
            why << tr("设备%1正在使用这个地址").arg(names(problem.inUseBy));
        if (!problem.configuredBy.isEmpty())
            why << tr("设备%1已配置为这个地址").arg(names(problem.configuredBy));
        return tr("%1分配给设备%2，但%3。").arg(problem.value, nameOf(problem.mcuUid), why.join(tr("，")));
    }
    case Problem::Kind::NotRead:
        return skipped(problem);
    case Problem::Kind::BadRange:
        return problem.text;
    }
    // With no default case in the switch, a compiler can warn about a kind added later without a
    // text.
    return QString();
}

QString PlanProblemText::blockName(const QString &path)
{
    // "eth.ip" gives the key "eth"; a path without a dot is its own key.
    const QString key = path.section(QLatin1Char('.'), 0, 0);
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (key == QLatin1String(block.profileKey))
            return block.name();
    }
    return key;
}

QString PlanProblemText::skipped(const Problem &problem)
{
    return tr("已跳过：%1未读取，无法保持它的%2").arg(blockName(problem.field), fieldName(problem.field));
}

QString PlanProblemText::range(const Profile &profile, quint32 ipFrom, int count)
{
    QString why;
    // checkRange() alone decides. The tests below only find the words for its refusal, so the last
    // sentence stands for every refusal that is neither a missing Ethernet block nor DHCP. hasEth
    // comes first because the fields of profile.eth count only when the block is present.
    if (WritePlanner::checkRange(profile, ipFrom, count, &why))
        return QString();
    if (!profile.hasEth)
        return tr("分配地址需要勾选网口配置");
    if (profile.eth.dhcpEn)
        return tr("网口配置打开了DHCP，设备不会使用分配的地址");
    return tr("从%1起的%2个地址超出子网%3的范围，或含网络地址、广播地址")
        .arg(AddrText::ipText(ipFrom))
        .arg(count)
        .arg(AddrText::ipText(profile.eth.mask));
}
