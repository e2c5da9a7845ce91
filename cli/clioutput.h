// SPDX-License-Identifier: Apache-2.0
#ifndef CLIOUTPUT_H
#define CLIOUTPUT_H

#include "prj/fleet/fleetengine.h"
#include "prj/journal/journalevent.h"
#include "prj/mqtt/mqttcheck.h"
#include "prj/profile/profile.h"
#include "prj/session/linescanner.h"

class SerialPortFault;

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What confdev-cli prints: the same records as a JSON document for scripts (--json) or as an aligned
// table for people, with the profile's field names in both.
namespace CliOutput {

// The serial line a command reached its modules on; no port over Ethernet.
struct SerialLine
{
    QString port;
    // The one module the line was opened for.
    int address = 0;
    // The modules were named by their ids and found by a scan, each at its own address (lower-case id).
    bool byId = false;
    QHash<QString, int> addresses;
};

// How messages and tables name a module: "/dev/ttyUSB0 address 5" on a serial line (where the module
// answers whatever id it is asked by), its id over Ethernet; a module named by its id that no scan found
// "/dev/ttyUSB0 module <id>".
QString moduleName(const QString &mcuUid, const SerialLine &line);

// One line per planned write of a dry run.
struct PlannedWrite
{
    QString target; // the module's id; ignored on a serial line
    QString ip; // the address it would get, or empty
    QStringList blocks;
    bool save = true;
};

// Per-module results: [{"uid", "ok", "error", "ip"}]; on a serial line "uid" is the id the module gave,
// null when it never did, and "port" and "address" name the module.
QByteArray resultsJson(const QList<FleetEngine::Result> &results, const SerialLine &line = {});
QString resultsTable(const QList<FleetEngine::Result> &results, const SerialLine &line = {});

// Search: [{"uid", "model", "mac", "ip", "mask", "interfaces", "ipConflict"}], ipConflict true when another
// module of the list uses the same address.
QByteArray searchJson(const QList<FleetEngine::Result> &results);
QString searchTable(const QList<FleetEngine::Result> &results);

// Scan: [{"port", "address", "baud", "parity", "stopBits", "uid", "model"}], parity as its command-line name;
// the table adds the options by which read, write and apply reach each module.
QByteArray scanJson(const QList<LineScanner::Found> &found);
QString scanTable(const QList<LineScanner::Found> &found);
// "--baud 19200 --parity even --stop-bits 1 --address 17"
QString lineOptions(const LineSettings &line);
// The progress line of a scan: "scan: 9600 8N1 address 112/247, 2 found".
QString scanProgressText(const QString &what, const LineScanner::Progress &progress);
// "line noise: 1,834 bytes ignored"
QString noiseText(qint64 bytes);

// A profile as "block.field value" lines, coded values by the names the window shows in English
// ("uart.parity  Even"), rates with their unit; the JSON of the profile keeps the codes.
QString profileTable(const Profile &profile, bool showSecrets);

QByteArray planJson(const QList<PlannedWrite> &plan, const SerialLine &line = {});
QString planTable(const QList<PlannedWrite> &plan, const SerialLine &line = {});

// "cannot open serial port /dev/ttyUSB0: held by another program"
QString openFailure(const SerialPortFault &fault);

// The progress line of a run whose total is known ("write: 3/8"), and of a search, whose total is
// known only when its window has ended ("search: 5 found").
QString progressText(const QString &what, int done, int total);
QString foundText(const QString &what, int found);
// The last line of a command that ran on modules ("write: 3 succeeded, 1 failed in 2.4 s"), and of a
// search ("search: 5 found in 1.4 s", with ", 1 failed" when a found module's reading failed).
QString summaryText(const QString &what, int succeeded, int failed, qint64 elapsedMs);
QString searchSummaryText(const QString &what, int found, int failed, qint64 elapsedMs);
// The last line of apply and restore: "apply: 3 changed, 37 unchanged, 0 failed in 9.8 s", with --check
// "check: 3 would change, 37 unchanged, 0 failed in 9.8 s".
QString changeSummaryText(const QString &what, int changed, int unchanged, int failed, bool checkOnly,
                          qint64 elapsedMs);
// The last line of a dry run: "write: 2 modules planned, nothing sent".
QString planSummaryText(const QString &what, int planned);
// The same with the step's own counts ("mqtt-check: 3 of 4 publishing in 2.1 s").
QString countsSummaryText(const QString &what, const QString &counts, qint64 elapsedMs);

// Apply: [{"uid", "changed", "diff": {block: {field: {"before", "after"}}}, "changes": ["eth.ip: 192.168.1.30 ->
// 192.168.1.50"], "before": {blocks}, "after": {blocks}, "ok", "error"}]: a secret's change in the diff as
// ProfileDiff::toJson and the changes give it unless showSecrets, before and after the compared blocks as the
// module held them and holds them after the run (or would, checking), secrets null, both null for a module
// that failed; on a serial line as resultsJson names the module.
QByteArray applyJson(const QList<FleetEngine::Result> &results, bool showSecrets, const SerialLine &line = {});

// apply --state gathered, rendered and parsed: [{"uid", "ok", "error", key: {blocks}}], key the state's name,
// the blocks as a site file's entry holds them (null for a module that failed).
QByteArray statesJson(const QList<FleetEngine::Result> &results, const QString &key, bool showSecrets,
                      const SerialLine &line = {});
// The same without --json: the modules that succeeded as one site file, which apply takes back.
QByteArray siteText(const QList<FleetEngine::Result> &results, bool showSecrets);

// Backup: [{"uid", "ok", "error", "ip", "file", "changed"}], file the module's file in dir and changed whether
// it differed (was written, or with --check would be); without a dir no file and "content" the file's text
// instead, from texts by id.
QByteArray backupJson(const QList<FleetEngine::Result> &results, const QString &dir,
                      const QHash<QString, QByteArray> &texts, const SerialLine &line = {});
// One row a module (changed, unchanged, would change, FAILED), then with showDiff each changed module's
// fields as "block.field: before -> after".
QString applyTable(const QList<FleetEngine::Result> &results, bool checkOnly, bool showDiff, bool showSecrets,
                   const SerialLine &line = {});

// Facts: [{"uid", "ok", "error", "device", "uart", "eth", "can", "mqtt"}], the blocks as in a profile,
// secrets null.
QByteArray factsJson(const QList<FleetEngine::Result> &results, const SerialLine &line = {});
// One line a module (uid, model, mac, ip, the serial line settings and address, CAN rate and address, MQTT
// server, error), "-" for a block the module lacks; with everything, each module's name then every field
// of its blocks as profileTable gives them.
QString factsTable(const QList<FleetEngine::Result> &results, const SerialLine &line = {}, bool everything = false);

// mqtt-check: [{"uid", "server", "address", "clientId", "asDevice", "ok", "ownIdRefused", "steps": [{"step",
// "result", "ms", "detail", "cause", "error"}], "publication": {"afterMs", "topic", "size", "preview"}}], uid
// null for a profile of no module, publication null when none came; "cause" is a key, "error" its words.
QByteArray mqttCheckJson(const QList<MqttCheck::Result> &results);
// Each module with its server and client id, then one row per step: step, result, time, what it found or why
// it failed.
QString mqttCheckTable(const QList<MqttCheck::Result> &results);
// What a step found, or why it failed or did not run, in one line.
QString mqttStepText(const MqttCheck::Result &result, const MqttCheck::StepResult &step);
// Many modules, one row each: module (names, in the order of results), server, result ("publishing", "silent",
// "ok", "FAILED"), and the step that failed with its cause, or when the publication came and its start.
QString mqttSiteTable(const QList<MqttCheck::Result> &results, const QStringList &names);

// The journal's events: [{"id", "time" (UTC, ISO 8601), "kind", "face", "user", "host", "uid", "model", "address",
// "blocks", "ok", "verified", "error", "replaces", "hasState", "changes": {block: {field: {"before", "after"}}}}],
// a secret's change as before "********", after "(changed)" (the journal holds none).
QByteArray historyJson(const QList<JournalEvent> &events);
// One line an event, times local, the fields changed last; with showDiff each field's "block.field: before ->
// after" below its event.
QString historyTable(const QList<JournalEvent> &events, bool showDiff);

// Bytes on stdout, at once.
void print(const QByteArray &bytes);
// The first error of print (an errno: a full disk, /dev/full, a closed pipe), 0 while stdout took every byte.
int printError();

} // namespace CliOutput

#endif // CLIOUTPUT_H
