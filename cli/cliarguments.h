// SPDX-License-Identifier: Apache-2.0
#ifndef CLIARGUMENTS_H
#define CLIARGUMENTS_H

#include "comm/lib/modbus/linescanplan.h"
#include "prj/profile/sitestate.h"
#include "prj/session/devicesession.h"

#include <QDateTime>
#include <QSerialPort>
#include <QString>
#include <QStringList>

// confdev-cli's command line: one command and the options that command takes, each checked here so that
// a bad argument stops the program before anything is opened or sent.
class CliArguments
{
public:
    enum class Command {
        Search,
        Scan,
        Read,
        Write,
        Save,
        Restart,
        Defaults,
        Apply,
        Facts,
        Backup,
        Restore,
        MqttCheck,
        History,
        Replace,
        Report
    };
    enum class Outcome {
        Run,
        Help, // help or version text in message(), exit status 0
        Error, // usage error in message(), exit status 2
    };

    // Search window of the window's "搜索以太网设备".
    static constexpr int DEFAULT_WAIT_MS = DeviceSession::searchWindowMs;

    Outcome parse(const QStringList &arguments);
    // The status of a usage error: 2, or 1 when the words ask for detailed exit codes, where 2 means changes.
    static int usageStatus(const QStringList &arguments);
    QString message() const;

    Command command = Command::Search;
    QString file; // write: the profile to apply; apply: the profile or site file; restore: the backup directory
    bool json = false;

    // Target: the serial line, or Ethernet modules by id or all that a search finds.
    bool serial = false;
    QString portName;
    int baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    int address = 1;
    QStringList uids;
    bool all = false;
    // scan: what to try; with --serial and --uid: the settings and addresses to find the modules at (a line
    // option given narrows its list to that value).
    LineScanPlan scanPlan;
    bool firstOnly = false; // scan --first
    bool asciiSwitch = false; // scan --ascii-switch
    int waitMs = DEFAULT_WAIT_MS;

    QString output; // -o: profile file to write; backup: the directory
    bool showSecrets = false;
    bool hasIpFrom = false;
    quint32 ipFrom = 0; // first octet in the least significant byte
    bool save = true;
    bool dryRun = false;
    QString trace; // --trace: where the frames go, "-" for standard error; empty for nowhere
    bool check = false; // apply, restore: compare only, write nothing
    bool detailedExitCode = false; // with check: 0 no change, 2 changes, 1 anything else
    bool diff = false; // apply, restore, replace: show before and after of each field that differs; history: the fields
    SiteState::State state = SiteState::State::Merged; // apply --state
    // --attempts and --timeout: the sends of one request and the time-out of each (Ethernet); 0 for the
    // operation's own.
    int attempts = 0;
    int timeoutMs = 0;
    QString stdinName; // apply - : what messages call the file read from standard input
    bool secretsFromEnv = false; // apply: the secrets from CONFDEV_MQTT_PASSWORD and CONFDEV_DEVICE_SECRET

    // The change journal every command that talks to modules records into, and history and report read; empty
    // with --no-journal.
    QString journal;
    // The face the journal names: "cli <command>", or "<CONFDEV_FACE> <command>" when a tool that runs the
    // program says so through the environment (the Ansible collection: "ansible apply").
    QString face;
    QDateTime since; // history, report: from this time on; invalid for all
    qint64 event = 0; // restore --event: the configuration after this event of the journal
    // replace: the failed module and the one that takes its place, and where the failed one's configuration comes
    // from (the journal when neither is given).
    QString oldUid;
    QString newUid;
    bool force = false;
    QString fromBackup;
    QString fromSite;
    QString updateSite; // replace: the site file to give the new id in place of the old one
    QString siteFile; // report --site
    QString language; // report: "zh" or "en"
    bool longTable = false; // facts: every field, not one line a module
    // mqtt-check: the profile whose mqtt block is checked instead of a module's; the wait for the module's
    // first publication (0 seconds: the block's interval and a margin); the login as the module itself.
    QString profile;
    bool waitPublish = false;
    int waitPublishSec = 0;
    bool asDevice = false;

    // apply, restore: no target was given (the file names the modules).
    bool noTarget() const;
    // --serial with --uid: the modules are found on the line by a scan.
    bool scanForUids() const;

private:
    Outcome fail(const QString &why);

    QString text;
    QString commandName;
};

#endif // CLIARGUMENTS_H
