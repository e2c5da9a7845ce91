// SPDX-License-Identifier: Apache-2.0
#ifndef WRITEPLANNER_H
#define WRITEPLANNER_H

#include "prj/modbus/devinfo.h"
#include "prj/plan/writeplan.h"
#include "prj/profile/profile.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The one planner of every write, whatever face asks for it: a pure function from the targets, what is known
// of the segment (or line) and the user's values to a WritePlan, or to the problems that refuse it, each
// naming its module and field. Nothing is sent for a plan with a problem.
//
// A plan is refused when
// - a target is the all-modules id, which every module takes as its own (from a search answer, the command
//   line, a site or backup file alike); only on a serial line, where a module is reached by its address (its
//   segment entry names the line), does it stand for whichever module answers there;
// - a module would get no block (only a module named by the user; one a search found is left out);
// - a field that names one module among the others (DeviceBlocks::Identity: serial device address, CAN node
//   address, static IP address, MQTT client id or device name) would have the same value on two modules of
//   the plan while one of them gets it new (its value differs, or is not known): modules that share a value
//   already and keep it are left as they are;
// - a new static address is used now by another module of the segment, or configured on one that the plan
//   does not give another (ticked or not). A module on DHCP takes no static address and collides with none;
// - a range of addresses does not fit its subnet, or its Ethernet block is on DHCP.
// A restore gives each module back what it held, so it is checked for the all-modules id and empty files only.
// A replacement is checked like a write, without the failed modules it replaces: their addresses pass on.
class WritePlanner
{
    Q_DECLARE_TR_FUNCTIONS(WritePlanner)

public:
    // What a plan of several modules does with the identities of the values it gives them all.
    enum class Identities {
        AsGiven, // the values given; refused where that would be one new value for two modules
        Keep, // each module keeps its own (the eth.ip of a range excepted); a module whose block is not read is left
              // out
    };

    struct Request
    {
        WritePlan::Task task = WritePlan::Task::Write;
        // The modules, by id, in any order; the plan holds them once each, in ascending order.
        QStringList targets;
        // Targets a search found rather than the user named: left out when they would get no block.
        QSet<QString> optional;
        // Every module known on the segment or line with what was read of it, targets included (by id).
        QHash<QString, DEV_INFO> segment;
        // The values: perModule's profile for the modules it names (a site file's, a backup), profile for
        // the others.
        Profile profile;
        QMap<QString, Profile> perModule;
        // Static addresses from ipFrom on, one after the other, to the modules in ascending order of id.
        bool assignIp = false;
        quint32 ipFrom = 0;
        Identities identities = Identities::AsGiven;
        // Replace: by the id of each new module, the failed one it replaces.
        QMap<QString, QString> replaces;
        bool save = true;
        bool checkOnly = false;
    };

    struct Problem
    {
        enum class Kind {
            AllModulesId,
            NoBlock,
            SharedIdentity, // value would be given to both sharedWith and mcuUid
            AddressTaken, // value is used now by inUseBy, configured on configuredBy
            NotRead, // Keep: field's block was not read from mcuUid, so its own value is not known
            BadRange, // text says why
        };
        Kind kind = Kind::NoBlock;
        QString mcuUid;
        // "block.field" ("eth.ip"); empty for the all-modules id and a module without a block.
        QString field;
        QString value;
        QString sharedWith;
        QStringList inUseBy;
        QStringList configuredBy;
        // In English, without the module's id, as confdev-cli tells it ("192.168.1.50 would be given to both ...").
        QString text;
    };

    struct Outcome
    {
        WritePlan plan;
        // Any of them refuses the plan.
        QList<Problem> problems;
        // Modules left out of the plan, each with why (NotRead).
        QList<Problem> skipped;

        bool ok() const
        {
            return problems.isEmpty();
        }
    };

    static Outcome plan(const Request &request);
    // A range of count addresses from ipFrom for profile's Ethernet block: false with why when it has none, is
    // on DHCP or the addresses do not fit its subnet (IpRange::check). The first one alone can be checked before
    // the modules are known.
    static bool checkRange(const Profile &profile, quint32 ipFrom, int count, QString *why);
    static bool isAllModulesId(const QString &mcuUid);
};

#endif // WRITEPLANNER_H
