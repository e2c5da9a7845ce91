// SPDX-License-Identifier: Apache-2.0
#ifndef CLISESSION_H
#define CLISESSION_H

#include "cli/cliarguments.h"
#include "cli/clioutput.h"
#include "cli/cliprogress.h"
#include "prj/fleet/fleetengine.h"
#include "prj/plan/writeplanner.h"
#include "prj/profile/sitefile.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

class DeviceSession;
class SessionRun;

// One run of confdev-cli: checks the files and options, opens the interface through the device session, has the
// one planner plan what the command writes and runs it and every read through the session, and prints the
// outcome. run() returns the exit status: 0 every module succeeded, 1 a module failed, 2 usage or file error or a
// plan refused (nothing written), 3 the interface could not be opened; with --check --detailed-exitcode 0 nothing
// would change, 2 something would, 1 anything else.
class CliSession : public QObject
{
    Q_OBJECT
public:
    explicit CliSession(const CliArguments &arguments, QObject *parent = nullptr);
    ~CliSession() override;

    int run();

private:
    using Result = FleetEngine::Result;

    // The commands of their own classes that talk to modules work through this run's session and helpers.
    friend class CliReplace;

    int runCommand();
    // The session of this run, recording into the journal the command names.
    void makeSession();
    // scan: every module on the line, as a table or JSON.
    int scan();
    // Scans the line with the command line's plan, showing the progress, until the plan is through or every
    // module of wanted (ids) was found; *found in the order found. False, with *status, when the line could
    // not be opened; *status 1 when the scan failed part-way.
    bool scanLine(const QStringList &wanted, QList<LineScanner::Found> *found, int *status);
    int runDefaults();
    // write, save, restart: the plan of the command's values for its targets, then its run.
    int runPlanned();
    // apply and restore: the wanted state, the modules it is for, then the plan's run; rendered and parsed print
    // the plan, gathered reads the modules.
    int runApply();
    // read, facts, backup and apply --state gathered: every target read; gathered without a target reads the
    // modules named (the site file's).
    int runRead(const QStringList &named = {});
    // backup: each module's file written or updated (in check mode only compared), or with -o - its text
    // kept for the results; the results as a table or JSON.
    int writeBackups(QList<Result> *results);
    // gathered, rendered and parsed: each module's blocks, as a site file (or per module with --json).
    int printStates(const QList<Result> &results);
    // mqtt-check: the modules' MQTT blocks (read, or a site file's), or a profile's, checked against their brokers.
    int runMqttCheck();
    // Reads path and parses its text; 0, or 2 with each error told as "path: error".
    int readFile(const QString &path, const std::function<bool(const QByteArray &, QStringList *)> &parse) const;
    // apply: FILE as a site (a profile is a site of defaults only); restore: DIR's <uid>.json files.
    int loadSite(Site *site);
    int loadBackups(Site *site);
    // restore --event: the module of the event with its configuration after it.
    int loadEvent(Site *site);
    // write: reads and checks FILE and the options that depend on it; 0, or 2 with the errors told.
    int loadProfile(Profile *wanted);
    int openInterface();
    // The modules the command names: those of the scan (--serial with --uid), the line's (--serial), those
    // named by id, or those a search finds (reading what reads names of each). False, with *status, when none.
    bool findTargets(quint32 reads, QStringList *targets, int *status);
    // Ethernet: searches the segment, reading the blocks of reads of each module; the registry then holds it.
    QList<Result> searchSegment(quint32 reads);
    // The planner's request with what the session knows of the segment, or of the line's module.
    WritePlanner::Request requestFor(WritePlan::Task task, const QStringList &targets) const;
    // Plans the request; 0 with *plan, or 2 with each problem told, naming the module and field (pathOf).
    int plan(const WritePlanner::Request &request, WritePlan *plan,
             const std::function<QString(const WritePlanner::Problem &)> &pathOf);
    // Waits for run to finish, showing the progress of the step what; its results.
    QList<Result> wait(SessionRun *run, const QString &what, bool search = false);
    int printPlan(const WritePlan &plan);
    // The summary line of the last step, from its results.
    void summarize(const QList<Result> &results);
    // The summary line of apply and restore, changed and unchanged modules apart.
    void summarizeChanges(const QList<Result> &results);
    CliOutput::SerialLine serialLine() const;
    int search();
    int printProfile(const Profile &profile);
    int printResults(const QList<Result> &results);
    // What apply, restore and replace did: the table or JSON of each module's fields, the summary; the exit status.
    int printApplied(const QList<Result> &results);
    void complain(const QString &message) const;

    CliArguments args;
    std::unique_ptr<DeviceSession> session;
    CliProgress progress;
    // --serial with --uid: the address each module was found at, and whether one was not found.
    QHash<QString, int> scannedAddresses;
    bool someNotFound = false;
    // apply, restore: a module would change, or did (--detailed-exitcode).
    bool changesFound = false;
    // The journal's failures told so far.
    QSet<QString> journalErrors;
};

#endif // CLISESSION_H
