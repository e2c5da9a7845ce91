// SPDX-License-Identifier: Apache-2.0
#ifndef CLISESSION_H
#define CLISESSION_H

#include "cli/cliarguments.h"
#include "cli/clioutput.h"
#include "cli/cliprogress.h"
#include "prj/fleet/fleetengine.h"
#include "prj/profile/sitefile.h"

#include <QObject>

#include <functional>
#include <memory>

class DeviceSession;

// One run of confdev-cli: checks the files and options, opens the interface through the device session, runs
// the command on the session's fleet engine and prints the outcome. run() returns the exit status: 0 every module
// succeeded, 1 a module failed, 2 usage or file error (nothing sent), 3 the interface could not be opened.
class CliSession : public QObject
{
    Q_OBJECT
public:
    explicit CliSession(const CliArguments &arguments, QObject *parent = nullptr);
    ~CliSession() override;

    int run();

private:
    int runCommand();
    // scan: every module on the line, as a table or JSON.
    int scan();
    // Scans the line with the command line's plan, showing the progress, until the plan is through or every
    // module of wanted (ids) was found; *found in the order found. False, with *status, when the line could
    // not be opened; *status 1 when the scan failed part-way.
    bool scanLine(const QStringList &wanted, QList<LineScanner::Found> *found, int *status);
    int runDefaults();
    // apply and restore: the wanted state, the modules it is for, then the engine's Apply.
    int runApply();
    // facts, backup and apply --state gathered: every target read; without a target the modules named (the
    // site file's).
    int runInventory(const QStringList &named = {});
    // rendered and parsed: the results of targets that reach no module, each ok with its profile.
    static QList<FleetEngine::Result> offlineResults(const QList<FleetEngine::Target> &targets);
    // gathered, rendered and parsed: each module's blocks, as a site file (or per module with --json).
    int printStates(const QList<FleetEngine::Result> &results);
    // Reads path and parses its text; 0, or 2 with each error told as "path: error".
    int readFile(const QString &path, const std::function<bool(const QByteArray &, QStringList *)> &parse) const;
    // apply: FILE as a site (a profile is a site of defaults only); restore: DIR's <uid>.json files.
    int loadSite(Site *site);
    int loadBackups(Site *site);
    // The targets with what each is to get, checked before anything is written: a module named on the
    // command line or in the file that would get no block is an error (one only found by a search is left
    // out), and so is one static address for two modules (not on restore, which gives back what they
    // held). 0, or 2 with the errors told.
    int plan(const Site &site, const QList<FleetEngine::Target> &found, const QSet<QString> &named,
             QList<FleetEngine::Target> *targets);
    // write: reads and checks FILE and the options that depend on it; 0, or 2 with the errors told.
    int loadProfile(Profile *wanted);
    // The modules named on the command line, for a dry run that opens nothing.
    QList<FleetEngine::Target> namedTargets() const;
    int printPlan(const QList<FleetEngine::Target> &targets);
    int openInterface();
    // The session's engine for the run, with the command line's attempts and time-out.
    void takeEngine();
    // Runs the engine until it has finished, showing the progress of the step what; the results in
    // target order.
    QList<FleetEngine::Result> runEngine(const std::function<void()> &begin, const QString &what, bool search = false);
    // The summary line of the last step, from its results.
    void summarize(const QList<FleetEngine::Result> &results);
    CliOutput::SerialLine serialLine() const;
    // Ethernet: the modules of the segment, with what reads names read of each.
    QList<FleetEngine::Result> searchSegment(FleetEngine::SearchReads reads);
    int search();
    bool findTargets(QList<FleetEngine::Target> *targets, int *status);
    int printProfile(const Profile &profile);
    int printResults(const QList<FleetEngine::Result> &results);
    void complain(const QString &message) const;

    CliArguments args;
    std::unique_ptr<DeviceSession> session;
    FleetEngine *engine = nullptr;
    CliProgress progress;
    // --serial with --uid: the address each module was found at, and whether one was not found.
    QHash<QString, int> scannedAddresses;
    bool someNotFound = false;
};

#endif // CLISESSION_H
