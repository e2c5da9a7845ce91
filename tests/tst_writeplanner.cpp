// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/addrtext.h"
#include "prj/modbus/virmbfunction.h"
#include "prj/plan/writeplanner.h"
#include "prj/profile/profilecodec.h"

#include <QtTest>

// The one planner of every write, as a table: the segment, what is asked for, and the plan or the problems.
//
// A segment module is "id ip=<configured>/<in use>[/dhcp] uart=<address> can=<node> mqtt=<client id>", the
// addresses as last octets of 192.168.1.x; a module without ip= has no Ethernet block read. The values given
// to all are "eth=<octet>|dhcp uart=<address> can=<node> mqtt=<client id>", "kept" for an address or node
// address the values leave to the module (a site file's partial block); a site's module entry is "id: <values>". Each
// problem is "<kind> <id> <field> <value> <details>", each skipped module "skipped <id> <field>", each planned module
// "<id> <field>=<value> ...", for the identities of the blocks it gets.
class TestWritePlanner : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
};

namespace {

// Upper case on purpose of the expectations, which use ALL.toLower(): the planner must know the id
// in either case and reports it in lower case.
const QString ALL = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFF");

quint32 ip(const QString &octet)
{
    quint32 v = 0;
    ProfileCodec::ipFromText(QStringLiteral("192.168.1.") + octet, &v);
    return v;
}

QString octet(const QString &address)
{
    return address.section(QLatin1Char('.'), 3);
}

// The values of one description ("eth=50 can=9") into a profile.
Profile valuesOf(const QString &desc)
{
    Profile p;
    // Skipping empty parts matters for site entries: the text after the colon in "a: eth=60"
    // begins with a space. An empty description gives a profile without blocks.
    for (const QString &part : desc.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        // Everything after the first "=", so "mqtt=" gives an MQTT block with an empty client id,
        // which is not the same as no block.
        const QString value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("eth")) {
            p.hasEth = true;
            p.eth = ProfileCodec::factoryDefaults().eth;
            // For "kept" and "dhcp" the address stays at the factory default. It is not a value
            // asked for: with "kept" the path in p.kept says so, with "dhcp" the flag does.
            p.eth.dhcpEn = value == QLatin1String("dhcp");
            if (value == QLatin1String("kept"))
                p.kept << QStringLiteral("eth.ip");
            else if (!p.eth.dhcpEn)
                p.eth.ip = ip(value);
        } else if (key == QLatin1String("uart")) {
            p.hasUart = true;
            p.uart = ProfileCodec::factoryDefaults().uart;
            p.uart.devAddr = value.toUInt();
        } else if (key == QLatin1String("can")) {
            p.hasCan = true;
            p.can = ProfileCodec::factoryDefaults().can;
            if (value == QLatin1String("kept"))
                p.kept << QStringLiteral("can.devAddr");
            else
                p.can.devAddr = quint16(value.toUInt());
        } else if (key == QLatin1String("mqtt")) {
            p.hasMqtt = true;
            p.mqtt.clientId = value;
        }
    }
    return p;
}

// Builds a module as if it had been read. Only the blocks named in the description are marked, so
// "b ip=32/32" is a module whose CAN block is unknown, not one with node address 0.
DEV_INFO moduleOf(const QString &desc)
{
    DEV_INFO info;
    info.mcuUid = desc.section(QLatin1Char(' '), 0, 0);
    // Marked for each module, whatever else its description holds.
    info.markBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    for (const QString &part : desc.section(QLatin1Char(' '), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        // "50/30" is configured 50 with 30 still in use, the state of a module written but not
        // restarted. An ip= needs both parts, as at(1) is read unchecked; any third part means
        // DHCP.
        const QStringList value = part.section(QLatin1Char('='), 1).split(QLatin1Char('/'));
        if (key == QLatin1String("ip")) {
            info.markBlock(VirMbFunction::R_ETH_CONF_V1);
            info.ethConf.ip = ip(value.at(0));
            info.ethConf.curIp = ip(value.at(1));
            info.ethConf.dhcpEn = value.size() > 2;
        } else if (key == QLatin1String("uart")) {
            info.markBlock(VirMbFunction::R_UART_CONF_V1);
            info.uartConf.devAddr = value.at(0).toUInt();
        } else if (key == QLatin1String("can")) {
            info.markBlock(VirMbFunction::R_CAN_CONF_V1);
            info.canConf.devAddr = quint16(value.at(0).toUInt());
        } else if (key == QLatin1String("mqtt")) {
            info.markBlock(VirMbFunction::R_MQTT_CONF_V1);
            info.mqttConf.clientId = value.at(0);
        }
    }
    return info;
}

// Turns a problem into one line that can be compared. The wording meant for people is left out
// except for a bad range, which is compared by its text.
QString problemText(const WritePlanner::Problem &p)
{
    using Kind = WritePlanner::Problem::Kind;
    // There is no default, so a compiler that checks switches over enums can point out a new kind
    // that has no line here.
    switch (p.kind) {
    case Kind::AllModulesId:
        return QStringLiteral("all-modules ") + p.mcuUid;
    case Kind::NoBlock:
        return QStringLiteral("no-block ") + p.mcuUid;
    case Kind::SharedIdentity:
        // Names one other module, the first to get the value: with three modules on node address
        // 9, both b and c are reported with:a.
        return QStringLiteral("shared %1 %2 %3 with:%4")
            .arg(p.mcuUid, p.field, p.field == QLatin1String("eth.ip") ? octet(p.value) : p.value, p.sharedWith);
    case Kind::AddressTaken:
        // An empty list leaves nothing after its colon, so "in-use:b configured:" means that b
        // uses the address now but it is nobody's configured one.
        return QStringLiteral("taken %1 %2 %3 in-use:%4 configured:%5")
            .arg(p.mcuUid, p.field, octet(p.value), p.inUseBy.join(QLatin1Char(',')),
                 p.configuredBy.join(QLatin1Char(',')));
    // The planner returns these in its skipped list, apart from the problems.
    case Kind::NotRead:
        return QStringLiteral("skipped %1 %2").arg(p.mcuUid, p.field);
    case Kind::BadRange:
        return QStringLiteral("range ") + p.text;
    }
    return QString();
}

// Writes the fields in the fixed order uart, can, eth, mqtt, whatever the order in the values:
// "can=9 uart=9" is expected as "uart.devAddr=9 can.devAddr=9".
QString plannedText(const WritePlan::Module &m)
{
    const auto kept = [&m](const char *path) { return m.blocks.kept.contains(QLatin1String(path)); };
    QStringList fields { m.mcuUid };
    if (m.blocks.hasUart)
        fields << QStringLiteral("uart.devAddr=%1").arg(m.blocks.uart.devAddr);
    if (m.blocks.hasCan)
        fields << QStringLiteral("can.devAddr=%1")
                      .arg(kept("can.devAddr") ? QStringLiteral("kept") : QString::number(m.blocks.can.devAddr));
    // "kept" is asked first, since the number in the block is then only the factory default that
    // valuesOf() left there.
    if (m.blocks.hasEth)
        fields << QStringLiteral("eth.ip=%1")
                      .arg(kept("eth.ip")            ? QStringLiteral("kept")
                               : m.blocks.eth.dhcpEn ? QStringLiteral("dhcp")
                                                     : octet(AddrText::ipText(m.blocks.eth.ip)));
    if (m.blocks.hasMqtt)
        fields << QStringLiteral("mqtt.clientId=%1").arg(m.blocks.mqtt.clientId);
    return fields.join(QLatin1Char(' '));
}

} // namespace

// Each row is one request to the planner and the lines expected from it; plan() runs once for each
// row.
void TestWritePlanner::plan_data()
{
    // The modules the planner knows about. A target may be missing here, which stands for a module
    // that was not read.
    QTest::addColumn<QStringList>("segment");
    QTest::addColumn<QString>("task");
    // The ids to plan for, in the order asked. A "found:" prefix marks one that was only found,
    // not named.
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QStringList>("site");
    // "keep": each module keeps its identities; "from <octet>": a range of addresses.
    QTest::addColumn<QString>("options");
    // In the order plan() collects them: problems, then skipped modules, then planned ones.
    QTest::addColumn<QStringList>("expected");

    // Three modules with identical identities, so sharing a value is their starting state.
    const QStringList factory { "a ip=30/30 uart=1 can=1 mqtt=client.sim", "b ip=30/30 uart=1 can=1 mqtt=client.sim",
                                "c ip=30/30 uart=1 can=1 mqtt=client.sim" };
    // Three modules that differ in address and node address; their UART and MQTT blocks are not
    // read.
    const QStringList apart { "a ip=31/31 can=5", "b ip=32/32 can=6", "c ip=33/33 can=7" };

    // The all-modules id, whatever brings it: a search answer, the command line, a site or a backup file.
    QTest::newRow("all-modules id among those found")
        << (QStringList(factory) << ALL + " ip=30/30") << "write" << QStringList { "a", "b", "c", ALL } << "eth=30"
        << QStringList() << "from 50"
        << QStringList { "all-modules " + ALL.toLower(), "a eth.ip=50", "b eth.ip=51", "c eth.ip=52" };
    // The id is refused even with no values to write, and the plan stays empty.
    QTest::newRow("all-modules id named, lower case")
        << factory << "save" << QStringList { ALL.toLower() } << "" << QStringList() << ""
        << QStringList { "all-modules " + ALL.toLower() };
    // The entry for the all-modules id is dropped with its address 61, while module a is still
    // planned.
    QTest::newRow("all-modules id in a site file")
        << factory << "apply" << QStringList { "a", ALL } << "" << QStringList { "a: eth=60", ALL + ": eth=61" } << ""
        << QStringList { "all-modules " + ALL.toLower(), "a eth.ip=60" };
    QTest::newRow("all-modules id of a backup")
        << factory << "restore" << QStringList { ALL } << "" << QStringList { ALL + ": eth=30" } << ""
        << QStringList { "all-modules " + ALL.toLower() };

    // Static addresses.
    QTest::newRow("a range on factory modules")
        << factory << "write" << QStringList { "c", "a", "b" } << "eth=30" << QStringList() << "from 50"
        << QStringList { "a eth.ip=50", "b eth.ip=51", "c eth.ip=52" };
    // A problem does not take a module out of the plan: b is reported and both are still listed.
    QTest::newRow("one new address for two")
        << factory << "write" << QStringList { "a", "b" } << "eth=60" << QStringList() << ""
        << QStringList { "shared b eth.ip 60 with:a", "a eth.ip=60", "b eth.ip=60" };
    // The same request as above but with the address they already have. Nothing changes for any of
    // them, so nothing is reported.
    QTest::newRow("factory modules keep the address they share")
        << factory << "write" << QStringList { "a", "b", "c" } << "eth=30" << QStringList() << ""
        << QStringList { "a eth.ip=30", "b eth.ip=30", "c eth.ip=30" };
    QTest::newRow("in use by a module not ticked")
        << apart << "write" << QStringList { "a" } << "eth=32" << QStringList() << ""
        << QStringList { "taken a eth.ip 32 in-use:b configured:b", "a eth.ip=32" };
    // Module a is configured for 50 but answers on 30 until it restarts, so 30 is taken although
    // no configuration names it.
    QTest::newRow("written, not restarted: in use")
        << QStringList { "a ip=50/30", "b ip=31/31" } << "write" << QStringList { "b" } << "eth=30" << QStringList()
        << "" << QStringList { "taken b eth.ip 30 in-use:a configured:", "b eth.ip=30" };
    // The other way round: 51 is free now, but b will use it after its restart.
    QTest::newRow("configured, not in use yet")
        << QStringList { "a ip=30/30", "b ip=51/30" } << "write" << QStringList { "a" } << "eth=51" << QStringList()
        << "" << QStringList { "taken a eth.ip 51 in-use: configured:b", "a eth.ip=51" };
    // The range gives 51, 52 and 53. Module d is configured for 40 but still uses 52, so only b
    // collides.
    QTest::newRow("a range onto an address in use")
        << (QStringList(apart) << "d ip=40/52") << "write" << QStringList { "a", "b", "c" } << "eth=30" << QStringList()
        << "from 51"
        << QStringList { "taken b eth.ip 52 in-use:d configured:", "a eth.ip=51", "b eth.ip=52", "c eth.ip=53" };
    // The range gives a 29 and b 30. a and c both use 30 now, but a will be configured for 29
    // after the write, so only c is listed as configured; b's own use of 30 does not count against
    // it.
    QTest::newRow("a range onto the address a module has, shared with one not ticked")
        << factory << "write" << QStringList { "a", "b" } << "eth=30" << QStringList() << "from 29"
        << QStringList { "taken b eth.ip 30 in-use:a,c configured:c", "a eth.ip=29", "b eth.ip=30" };
    // A module may be configured for the address it is using itself.
    QTest::newRow("its own address in use")
        << QStringList { "a ip=40/51", "b ip=40/40" } << "write" << QStringList { "a" } << "eth=51" << QStringList()
        << "" << QStringList { "a eth.ip=51" };
    // x is not in the segment, so nothing shows that 30 is already its own, and it is checked like
    // any new address.
    QTest::newRow("a module of unknown address")
        << QStringList { "a ip=30/30" } << "write" << QStringList { "x" } << "eth=30" << QStringList() << ""
        << QStringList { "taken x eth.ip 30 in-use:a configured:a", "x eth.ip=30" };
    // b leaves 40 in the same plan, but keeps using it until it restarts, so a still collides.
    QTest::newRow("another's old address, in use until its restart")
        << QStringList { "a ip=30/30", "b ip=40/40" } << "write" << QStringList { "a", "b" } << ""
        << QStringList { "a: eth=40", "b: eth=41" } << ""
        << QStringList { "taken a eth.ip 40 in-use:b configured:", "a eth.ip=40", "b eth.ip=41" };

    // DHCP: no static address to take, and none to collide with.
    QTest::newRow("DHCP for many") << factory << "write" << QStringList { "a", "b", "c" } << "eth=dhcp" << QStringList()
                                   << "" << QStringList { "a eth.ip=dhcp", "b eth.ip=dhcp", "c eth.ip=dhcp" };
    // b gets its address by DHCP, so the static 60 in its configuration blocks nobody.
    QTest::newRow("a DHCP module's configured address")
        << QStringList { "a ip=30/30", "b ip=60/0/dhcp" } << "write" << QStringList { "a" } << "eth=60" << QStringList()
        << "" << QStringList { "a eth.ip=60" };
    // The range is refused as a whole and the values go into the plan as given, without an
    // assigned address.
    QTest::newRow("a range on DHCP")
        << factory << "write" << QStringList { "a", "b" } << "eth=dhcp" << QStringList() << "from 50"
        << QStringList { "range --ip-from: eth.dhcpEn is true, so the modules would not use the address",
                         "a eth.ip=dhcp", "b eth.ip=dhcp" };
    // Three modules from 253 would take 253, 254 and 255, the last being the broadcast address of
    // a /24. The range is not applied even to the first two: all three get the 30 of the values.
    QTest::newRow("a range past the subnet")
        << factory << "write" << QStringList { "a", "b", "c" } << "eth=30" << QStringList() << "from 253"
        << QStringList { "range --ip-from: 3 modules from 192.168.1.253 reach the broadcast address 192.168.1.255 "
                         "of 192.168.1.0/24",
                         "a eth.ip=30", "b eth.ip=30", "c eth.ip=30" };

    // The other identities of many modules.
    QTest::newRow("one new CAN node address for many")
        << factory << "write" << QStringList { "a", "b", "c" } << "can=9" << QStringList() << ""
        << QStringList { "shared b can.devAddr 9 with:a", "shared c can.devAddr 9 with:a", "a can.devAddr=9",
                         "b can.devAddr=9", "c can.devAddr=9" };
    // All three hold 1 in both blocks already, so the write makes no new clash.
    QTest::newRow("the node address they all have")
        << factory << "write" << QStringList { "a", "b", "c" } << "uart=1 can=1" << QStringList() << ""
        << QStringList { "a uart.devAddr=1 can.devAddr=1", "b uart.devAddr=1 can.devAddr=1",
                         "c uart.devAddr=1 can.devAddr=1" };
    // Node address 5 is new for b only. That is enough to report it, since a has the same value in
    // this plan.
    QTest::newRow("one module's own node address to another")
        << apart << "write" << QStringList { "a", "b" } << "can=5" << QStringList() << ""
        << QStringList { "shared b can.devAddr 5 with:a", "a can.devAddr=5", "b can.devAddr=5" };
    // Unlike the factory modules above, these were not read. Nothing shows that they already
    // shared 1, so it is treated as a new clash.
    QTest::newRow("one node address for a module not read")
        << QStringList() << "write" << QStringList { "a", "b" } << "can=1" << QStringList() << ""
        << QStringList { "shared b can.devAddr 1 with:a", "a can.devAddr=1", "b can.devAddr=1" };
    QTest::newRow("one node address for one module")
        << apart << "write" << QStringList { "a" } << "can=9 uart=9" << QStringList() << ""
        << QStringList { "a uart.devAddr=9 can.devAddr=9" };
    // The 9 and 31 of the values give way to what each module holds: 5, 6, 7 and 31, 32, 33.
    QTest::newRow("keep: each its own node address and address")
        << apart << "write" << QStringList { "a", "b", "c" } << "can=9 eth=31" << QStringList() << "keep"
        << QStringList { "a can.devAddr=5 eth.ip=31", "b can.devAddr=6 eth.ip=32", "c can.devAddr=7 eth.ip=33" };
    // The range goes before keeping for the address, while the node addresses are still kept.
    QTest::newRow("keep with a range") << apart << "write" << QStringList { "a", "b", "c" } << "can=9 eth=30"
                                       << QStringList() << "keep from 60"
                                       << QStringList { "a can.devAddr=5 eth.ip=60", "b can.devAddr=6 eth.ip=61",
                                                        "c can.devAddr=7 eth.ip=62" };
    // b's node address is unknown, so it cannot be kept. b is skipped rather than given 9, and
    // this is not counted as a problem.
    QTest::newRow("keep: a module whose block was not read is left out")
        << QStringList { "a ip=31/31 can=5", "b ip=32/32" } << "write" << QStringList { "a", "b" } << "can=9"
        << QStringList() << "keep" << QStringList { "skipped b can.devAddr", "a can.devAddr=5" };
    QTest::newRow("one client id for many")
        << factory << "write" << QStringList { "a", "b" } << "mqtt=line" << QStringList() << ""
        << QStringList { "shared b mqtt.clientId line with:a", "a mqtt.clientId=line", "b mqtt.clientId=line" };
    // Two empty client ids are not a shared identity.
    QTest::newRow("no client id names nothing")
        << factory << "write" << QStringList { "a", "b" } << "mqtt=" << QStringList() << ""
        << QStringList { "a mqtt.clientId=", "b mqtt.clientId=" };

    // A site file: each named module its own, the others the defaults.
    QTest::newRow("site: each its own address and client id")
        << factory << "apply" << QStringList { "a", "b", "c" } << "eth=30 mqtt=site"
        << QStringList { "a: eth=50 mqtt=line-a", "b: eth=51 mqtt=line-b" } << ""
        << QStringList { "a eth.ip=50 mqtt.clientId=line-a", "b eth.ip=51 mqtt.clientId=line-b",
                         "c eth.ip=30 mqtt.clientId=site" };
    QTest::newRow("site: two entries, one address")
        << factory << "apply" << QStringList { "a", "b" } << "" << QStringList { "a: eth=50", "b: eth=50" } << ""
        << QStringList { "shared b eth.ip 50 with:a", "a eth.ip=50", "b eth.ip=50" };
    // a has an entry of its own; b and c both fall back to the defaults, so they are the ones that
    // share 61.
    QTest::newRow("site: the defaults' new address to two")
        << factory << "apply" << QStringList { "a", "b", "c" } << "eth=61" << QStringList { "a: eth=50" } << ""
        << QStringList { "shared c eth.ip 61 with:b", "a eth.ip=50", "b eth.ip=61", "c eth.ip=61" };
    // The found: prefix makes c optional, so having no values for it is no error.
    QTest::newRow("site: a module found with nothing to write is left out")
        << factory << "apply" << QStringList { "a", "b", "found:c" } << "" << QStringList { "a: eth=50", "b: eth=51" }
        << "" << QStringList { "a eth.ip=50", "b eth.ip=51" };
    // The counterpart: b was named, so having nothing to write to it is reported.
    QTest::newRow("site: a module named with nothing to write")
        << factory << "apply" << QStringList { "a", "b" } << "" << QStringList { "a: eth=50" } << ""
        << QStringList { "no-block b", "a eth.ip=50" };
    // A site file's partial blocks: a field left out is the module's own, to the checks too.
    QTest::newRow("site: each keeps its address")
        << apart << "apply" << QStringList { "a", "b", "c" } << "eth=kept" << QStringList() << ""
        << QStringList { "a eth.ip=kept", "b eth.ip=kept", "c eth.ip=kept" };
    // The number in each block is the same factory default, yet nothing is reported: the checks go
    // by the kept path.
    QTest::newRow("site: the node address they all keep")
        << factory << "apply" << QStringList { "a", "b", "c" } << "can=kept" << QStringList() << ""
        << QStringList { "a can.devAddr=kept", "b can.devAddr=kept", "c can.devAddr=kept" };
    // Holds for modules that were not read too, unlike a plain can=1 for the same two.
    QTest::newRow("site: node addresses kept by modules not read")
        << QStringList() << "apply" << QStringList { "a", "b" } << "can=kept" << QStringList() << ""
        << QStringList { "a can.devAddr=kept", "b can.devAddr=kept" };
    // One clash seen twice: a keeps 31 in this plan, which makes it shared, and a is using 31 now,
    // which makes it taken.
    QTest::newRow("site: a new address onto one kept")
        << apart << "apply" << QStringList { "a", "b" } << "" << QStringList { "a: eth=kept", "b: eth=31" } << ""
        << QStringList { "shared b eth.ip 31 with:a", "taken b eth.ip 31 in-use:a configured:", "a eth.ip=kept",
                         "b eth.ip=31" };
    QTest::newRow("restore gives back what each held")
        << factory << "restore" << QStringList { "a", "b" } << "" << QStringList { "a: eth=30", "b: eth=30" } << ""
        << QStringList { "a eth.ip=30", "b eth.ip=30" };
}

void TestWritePlanner::plan()
{
    QFETCH(QStringList, segment);
    QFETCH(QString, task);
    QFETCH(QStringList, targets);
    QFETCH(QString, values);
    QFETCH(QStringList, site);
    QFETCH(QString, options);

    // The names are looked up with value(), which gives a default Task for an unknown one instead
    // of failing, so a row must spell its task as here.
    const QHash<QString, WritePlan::Task> tasks { { "write", WritePlan::Task::Write },
                                                  { "apply", WritePlan::Task::Apply },
                                                  { "restore", WritePlan::Task::Restore },
                                                  { "save", WritePlan::Task::Save } };
    WritePlanner::Request request;
    request.task = tasks.value(task);
    for (const QString &desc : qAsConst(segment)) {
        const DEV_INFO info = moduleOf(desc);
        // Segment keys are lower case, while the id inside the module keeps the case of the
        // description.
        request.segment.insert(info.mcuUid.toLower(), info);
    }
    for (const QString &target : qAsConst(targets)) {
        // The last part after a colon: "found:c" gives "c", and a plain "a" has no colon and is
        // taken whole.
        const QString id = target.section(QLatin1Char(':'), -1);
        // Kept in the row's order, which is how the row with "c", "a", "b" shows that the planner
        // hands out a range by id and not by the order asked.
        request.targets << id;
        if (target.startsWith(QLatin1String("found:")))
            request.optional.insert(id);
    }
    request.profile = valuesOf(values);
    // Splits at the first colon: "a: eth=50 mqtt=line-a" gives the key "a" and the values after
    // it. The key is not lowered, so the all-modules id arrives here in upper case.
    for (const QString &entry : qAsConst(site))
        request.perModule.insert(entry.section(QLatin1Char(':'), 0, 0), valuesOf(entry.section(QLatin1Char(':'), 1)));
    request.identities =
        options.contains(QLatin1String("keep")) ? WritePlanner::Identities::Keep : WritePlanner::Identities::AsGiven;
    // Both options can stand in one text: in "keep from 60" the word is found at 5, and the octet
    // starts at 10.
    const int from = options.indexOf(QLatin1String("from "));
    if (from >= 0) {
        // A flag of its own says that a range is wanted; without it ipFrom is left untouched.
        request.assignIp = true;
        request.ipFrom = ip(options.mid(from + 5));
    }

    const WritePlanner::Outcome outcome = WritePlanner::plan(request);
    // Gathers all three results into one list, so a row fails on an unexpected problem or module
    // as well as on a missing one.
    QStringList found;
    for (const WritePlanner::Problem &p : outcome.problems)
        found << problemText(p);
    for (const WritePlanner::Problem &p : outcome.skipped)
        found << problemText(p);
    for (const WritePlan::Module &m : outcome.plan.modules)
        found << plannedText(m);
    QTEST(found, "expected");
    // Skipped modules do not make an outcome fail; only problems do.
    QCOMPARE(outcome.ok(), outcome.problems.isEmpty());
    // problemText() leaves the message out for most kinds, so a check of its own is needed that
    // each problem has one.
    for (const WritePlanner::Problem &p : outcome.problems)
        QVERIFY2(!p.text.isEmpty(), qPrintable(problemText(p)));
}

// The planner needs no window, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestWritePlanner)
#include "tst_writeplanner.moc"
