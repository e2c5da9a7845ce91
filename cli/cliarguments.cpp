// SPDX-License-Identifier: Apache-2.0
#include "cli/cliarguments.h"

#include "comm/lib/modbus/linesettings.h"
#include "prj/journal/journal.h"
#include "prj/mqtt/mqttcheck.h"
#include "prj/profile/profilecodec.h"
#include "prj/report/handoverreport.h"
#include "prj/session/devicesession.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <map>

namespace {

// Turns a command line into the fields of CliArguments, or into a help or error text. A table
// gives each command its texts and the options it takes. parse first looks for the command word
// with the options of all commands known, then parses again with those of that command alone, and
// last checks values and combinations. Errors pass through fail, which stores the text that
// message returns, so a caller looks at the Outcome first. Several options share a spelling but
// not a meaning, so the code asks for them by Opt.
QString tr(const char *text)
{
    return QCoreApplication::translate("CliArguments", text);
}

// One value for each meaning, not each spelling: Uid and OneUid are both --uid, Parity and
// ScanParity both --parity, Output and ReportOutput both -o. One command may list only one Opt of
// a spelling, since QCommandLineParser refuses a name added twice. A new value needs an entry in
// the options map of parse, where at() throws for a missing key, and a second use of a spelling
// also has to be left out of parse's first scan.
enum Opt {
    Json,
    Serial,
    Baud,
    Parity,
    StopBits,
    Address,
    Uid,
    OneUid,
    All,
    Wait,
    Output,
    ShowSecrets,
    ShowSecretsInDiff,
    IpFrom,
    NoSave,
    DryRun,
    Check,
    DetailedExitCode,
    Diff,
    OutputDir,
    Bauds,
    ScanParity,
    ScanStopBits,
    Addresses,
    First,
    AsciiSwitch,
    State,
    Attempts,
    Timeout,
    StdinName,
    SecretsFromEnv,
    BackupOutput,
    Long,
    ProfileFile,
    WaitPublish,
    AsDevice,
    JournalFile,
    NoJournal,
    Since,
    Event,
    Force,
    FromBackup,
    FromSite,
    UpdateSite,
    SiteOpt,
    ReportOutput,
    Lang
};

// One row of the command table. The options decide what the second parser accepts and what isSet
// in parse can report, so an option missing from the row counts as not given even if parse asks
// for it.
struct CommandInfo
{
    // Compared exactly with the first word of the command line, so upper and lower case matter.
    const char *name;
    CliArguments::Command command;
    // Printed as it stands, whereas the summary goes through tr when it is shown.
    const char *synopsis;
    const char *summary;
    QVector<Opt> options;
};

// How modules are chosen and reached, shared by write, save, restart, apply, facts and backup.
// read, scan and mqtt-check spell out their own lists because they take fewer options or other
// meanings of them.
const QVector<Opt> TARGET = { Serial, Baud, Parity, StopBits, Address, Uid, All, Wait, Attempts, Timeout };
// Every command that talks to modules records what it did.
const QVector<Opt> JOURNAL = { JournalFile, NoJournal };

// The table is built on the first call and lives until the program ends, so parse may keep a
// pointer to one of its rows. The order of the rows is the order in which the help lists the
// commands.
const QVector<CommandInfo> &commands()
{
    // QT_TRANSLATE_NOOP only marks a summary for translation. The lookup happens when the help is
    // printed, through tr above, and finds the text because both use the context "CliArguments".
    static const QVector<CommandInfo> specs = {
        { "search", CliArguments::Command::Search, "search [--wait MS]",
          QT_TRANSLATE_NOOP(
              "CliArguments",
              "List every module on the Ethernet segment: uid, model, mac, ip (the address in use), mask, interfaces "
              "and ipConflict (another module found uses the same address)."),
          QVector<Opt> { Json, Wait } + JOURNAL },
        { "scan", CliArguments::Command::Scan,
          "scan --serial PORT [--bauds LIST] [--parity LIST] [--stop-bits LIST] [--addresses RANGE] [--first] "
          "[--ascii-switch]",
          QT_TRANSLATE_NOOP(
              "CliArguments",
              "List every module on a serial line, whatever its line settings: each setting of the lists is tried "
              "at each address (default: 9600 8N1 first, then the other rates a module takes from 115200 down to "
              "2400, then even "
              "and odd parity, then two stop bits; addresses 1-247). A silent address costs about 23 ms at 9600 "
              "bit/s, so 1-247 take about 6 s a setting. Each row gives address, baud, parity, stop bits, uid, "
              "model and the options by which read, write and apply reach the module."),
          QVector<Opt> { Json, Serial, Bauds, ScanParity, ScanStopBits, Addresses, First, AsciiSwitch } + JOURNAL },
        { "read", CliArguments::Command::Read, "read TARGET [-o FILE] [--show-secrets]",
          QT_TRANSLATE_NOOP("CliArguments", "Read one module's profile (--serial, or one --uid)."),
          QVector<Opt> { Json, Serial, Baud, Parity, StopBits, Address, OneUid, Output, ShowSecrets } + JOURNAL },
        { "write", CliArguments::Command::Write, "write FILE TARGET [--ip-from A.B.C.D] [--no-save] [--dry-run]",
          QT_TRANSLATE_NOOP("CliArguments",
                            "Apply the blocks of profile FILE, save, then read every written block back and compare."),
          TARGET + QVector<Opt> { Json, IpFrom, NoSave, DryRun } + JOURNAL },
        { "save", CliArguments::Command::Save, "save TARGET",
          QT_TRANSLATE_NOOP("CliArguments", "Send the save command."), TARGET + QVector<Opt> { Json } + JOURNAL },
        { "restart", CliArguments::Command::Restart, "restart TARGET",
          QT_TRANSLATE_NOOP("CliArguments", "Restart the modules."), TARGET + QVector<Opt> { Json } + JOURNAL },
        { "defaults",
          CliArguments::Command::Defaults,
          "defaults [-o FILE]",
          QT_TRANSLATE_NOOP("CliArguments",
                            "The factory values that the window's button \"Load factory defaults\" puts into the form, "
                            "as a profile."),
          { Json, Output } },
        { "apply", CliArguments::Command::Apply,
          "apply FILE [TARGET] [--state STATE] [--check [--detailed-exitcode]] [--diff] [--show-secrets] "
          "[--secrets-from-env]",
          QT_TRANSLATE_NOOP("CliArguments",
                            "Bring modules to the state of profile or site FILE: read, compare field by field, write "
                            "only the blocks that differ, save once, read back. Without TARGET, the modules the site "
                            "file names; with --all, also the modules it does not name (they get its defaults). "
                            "FILE - is read from standard input."),
          TARGET
              + QVector<Opt> { Json, State, Check, DetailedExitCode, Diff, ShowSecretsInDiff, SecretsFromEnv,
                               StdinName }
              + JOURNAL },
        { "facts", CliArguments::Command::Facts, "facts [TARGET] [--long]",
          QT_TRANSLATE_NOOP("CliArguments",
                            "Identity and every block of each module (secrets null); without TARGET, every module a "
                            "search finds. The table gives one line a module; --long, or --json, every field."),
          TARGET + QVector<Opt> { Json, Long } + JOURNAL },
        { "backup", CliArguments::Command::Backup, "backup TARGET -o DIR [--check] [--show-secrets]",
          QT_TRANSLATE_NOOP(
              "CliArguments",
              "Read each module into DIR/<uid>.json, one profile per module; a file that would not "
              "change is left as it is. The table, and with --json each result, tells whether its file changed "
              "(with --check, whether it would); "
              "-o - writes no file and gives each file's text in the results instead."),
          TARGET + QVector<Opt> { Json, BackupOutput, Check, ShowSecrets } + JOURNAL },
        { "restore", CliArguments::Command::Restore,
          "restore DIR|--event N [--check [--detailed-exitcode]] [--diff] [--show-secrets]",
          QT_TRANSLATE_NOOP("CliArguments",
                            "Apply each DIR/<uid>.json of a backup to the module of that id; with --event N, give "
                            "the module of journal event N its configuration after that event (see history)."),
          QVector<Opt> { Json, Check, DetailedExitCode, Diff, ShowSecretsInDiff, Event, Attempts, Timeout } + JOURNAL },
        { "history",
          CliArguments::Command::History,
          "history [--uid ID] [--since TIME] [--json] [--diff]",
          QT_TRANSLATE_NOOP("CliArguments",
                            "The change journal, oldest first, one line an event: its number, time, what was done, "
                            "module, model, address, who asked, user@host, result and the fields changed. --diff "
                            "shows each field before and after (a secret only as changed: the journal never holds "
                            "one)."),
          { Json, OneUid, Since, Diff, JournalFile } },
        { "replace", CliArguments::Command::Replace,
          "replace OLD_ID NEW_ID [--check [--detailed-exitcode]] [--diff] [--force] [--from-backup DIR | --from-site "
          "FILE] "
          "[--update-site FILE]",
          QT_TRANSLATE_NOOP(
              "CliArguments",
              "Give module NEW_ID on the Ethernet segment the last known configuration of the failed module OLD_ID "
              "it replaces (from the journal, a backup folder or a site file), its addresses and MQTT client id "
              "included; NEW_ID keeps its own MAC. Refused while OLD_ID still answers, and when NEW_ID is not at "
              "its factory settings unless --force. Written as apply writes: compared, only what differs written, "
              "saved, read back; the journal records the replacement."),
          QVector<Opt> { Json, Check, DetailedExitCode, Diff, Force, FromBackup, FromSite, UpdateSite, Wait,
                         ShowSecretsInDiff }
              + JOURNAL },
        { "report",
          CliArguments::Command::Report,
          "report [--site FILE] [--since TIME] -o FILE.html|FILE.pdf [--lang zh|en]",
          QT_TRANSLATE_NOOP(
              "CliArguments",
              "The handover report from the journal: the site's modules (every module on record without --site) "
              "with their configuration as last known (never a secret), each module's changes in the period, "
              "failures and their causes, conflicts found and a summary, as one self-contained HTML page or as "
              "PDF (printed without a display)."),
          { SiteOpt, Since, ReportOutput, Lang, JournalFile } },
        { "mqtt-check",
          CliArguments::Command::MqttCheck,
          "mqtt-check (TARGET | SITE [TARGET] | --profile FILE) [--wait-publish [SECONDS]] [--connect-as-device]",
          QT_TRANSLATE_NOOP(
              "CliArguments",
              "Check whether modules' MQTT settings reach their broker, from this PC: resolve the server name, open "
              "TCP, log in with a client id of the check's own (the module's with \"-check\"), subscribe to the "
              "module's publish topic, disconnect; each step with its time, a failed one with its cause. The "
              "settings are the modules' (--serial, --uid, or --all that a search finds), those site file SITE "
              "gives the modules it names (or those of TARGET), or those of profile FILE, before they are written. "
              "Modules that share a broker and a login share one connection. Of several modules, those whose MQTT "
              "client is off are not checked, and the last line on stderr sums the site up (\"37 of 40 "
              "publishing; silent: ...\"). On the cloud platform the check goes as far as TCP unless "
              "--connect-as-device."),
          { Json, Serial, Baud, Parity, StopBits, Address, Uid, All, Wait, ProfileFile, WaitPublish, AsDevice } },
    };
    return specs;
}

// Help texts are wrapped at this width, as a terminal of 80 columns shows them.
constexpr int HELP_WIDTH = 79;

// text broken into lines of at most HELP_WIDTH characters at its blanks, each line after the first indented
// by indent blanks; the first line goes on from the caller's column.
QString wrapped(const QString &text, int indent, int column)
{
    QString out;
    int at = column;
    // Runs of blanks shrink to one here. A newline is no break point and counts as a character of
    // its word, so callers pass plain paragraphs.
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!out.isEmpty()) {
            // The 1 is the blank before the word. At column 70 a word of 8 characters ends at 79
            // and stays; one of 9 would reach 80 and moves to the next line. A word longer than a
            // line is not split and runs over the width.
            if (at + 1 + word.size() > HELP_WIDTH) {
                out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
                at = indent;
            } else {
                out += QLatin1Char(' ');
                ++at;
            }
        }
        out += word;
        at += word.size();
    }
    return out;
}

// "  -o, --output <file>  Write the profile ..." for each option, the descriptions in one column.
QString optionsText(const QList<QCommandLineOption> &options)
{
    QStringList names;
    // Two passes: the first builds the left column and finds its widest entry, the second pads the
    // entries to that width.
    int width = 0;
    for (const QCommandLineOption &option : options) {
        QStringList forms;
        for (const QString &name : option.names())
            forms << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString shown = forms.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            shown += QStringLiteral(" <%1>").arg(option.valueName());
        names << shown;
        width = std::max(width, int(shown.size()));
    }
    QString text = tr("Options:\n");
    for (int i = 0; i < options.size(); ++i) {
        // Two blanks before the names and two after the widest: if that one has 20 characters, the
        // descriptions start at column 24 and their further lines are indented to it as well.
        const int indent = 2 + width + 2;
        text += QStringLiteral("  ") + names[i].leftJustified(width + 2)
            + wrapped(options[i].description(), indent, indent) + QLatin1Char('\n');
    }
    return text;
}

QString usageLine(const char *synopsis)
{
    // The form of arg with two values fills both places in one pass, so a percent sign inside the
    // name or the synopsis is not taken for another place.
    return tr("Usage: %1 %2\n").arg(QCoreApplication::applicationName(), QString::fromLatin1(synopsis));
}

// The help shown without a command: usage, each command with its summary, the notes, then only the
// general options passed in. A command's own options are left to its own help, which parse puts
// together.
QString overview(const QList<QCommandLineOption> &general)
{
    QString text = usageLine("COMMAND [options]")
        + tr("Configures the I/O modules over a serial line (Modbus RTU) or the Ethernet segment.\n\n"
             "Commands:\n");
    for (const CommandInfo &info : commands())
        text +=
            QStringLiteral("  %1\n      %2\n").arg(QString::fromLatin1(info.synopsis), wrapped(tr(info.summary), 6, 6));
    // These notes restate rules that live in code: the forms of TARGET follow the checks at the
    // end of parse, and the status of a usage error follows usageStatus. A change there needs a
    // change here.
    const char *const notes[] = {
        QT_TRANSLATE_NOOP("CliArguments",
                          "TARGET is --serial PORT [--baud N] [--parity none|odd|even] [--stop-bits 1|2] "
                          "[--address N], or Ethernet modules by --uid ID (repeatable) or --all (every module a "
                          "search finds). --serial PORT --uid ID (repeatable) finds the modules on the line by a "
                          "scan, each at its own settings and address; line options given narrow the scan."),
        QT_TRANSLATE_NOOP("CliArguments",
                          "Results go to stdout. Progress goes to stderr while it is a terminal; every command "
                          "that works on modules ends with a summary line on stderr (\"write: 3 succeeded, 1 "
                          "failed in 2.4 s\", \"apply: 3 changed, 37 unchanged, 0 failed in 9.8 s\")."),
        QT_TRANSLATE_NOOP("CliArguments",
                          "Exit status: 0 every module succeeded, 1 a module failed, 2 usage or file error "
                          "(nothing sent), 3 the interface could not be opened. apply, restore and replace with "
                          "--check --detailed-exitcode: 0 nothing would change, 2 something would change, 1 anything "
                          "else. mqtt-check: 0 every step of every module checked passed, 1 a step or a module "
                          "failed (named on stderr)."),
        QT_TRANSLATE_NOOP("CliArguments", "\"confdev-cli COMMAND --help\" lists the options of a command."),
    };
    // Each note is translated and wrapped as a paragraph of its own, starting at column 0.
    text += QLatin1Char('\n');
    for (const char *note : notes)
        text += wrapped(tr(note), 0, 0) + QLatin1Char('\n');
    return text + QLatin1Char('\n') + optionsText(general);
}

// Tests the form alone, in either letter case; whether such a module exists is not known here.
// replace lowers its ids before asking, while ids from --uid keep the case in which they were
// typed.
bool isModuleId(const QString &text)
{
    static const QRegularExpression uidPattern(QStringLiteral("^[0-9A-Fa-f]{24}$"));
    return uidPattern.match(text).hasMatch();
}

// "2027-01-04" (local midnight), "2027-01-04T08:30[:00]" or "2027-01-04 08:30" (local unless it ends in Z or an
// offset), or a time ago: "90m", "12h", "7d".
bool sinceFromText(const QString &text, QDateTime *since)
{
    // A whole number and one unit letter, nothing around them. Six digits keep the result small:
    // 999999d is 86399913600 seconds, far inside a qint64.
    static const QRegularExpression ago(QStringLiteral("^([0-9]{1,6})([mhd])$"));
    const QRegularExpressionMatch match = ago.match(text);
    if (match.hasMatch()) {
        // The pattern lets only m, h and d through, so the last branch is days: 7d goes back 7 *
        // 86400 = 604800 seconds from now.
        const qint64 unit = match.captured(2) == QLatin1String("m") ? 60
            : match.captured(2) == QLatin1String("h")               ? 3600
                                                                    : 86400;
        *since = QDateTime::currentDateTimeUtc().addSecs(-match.captured(1).toLongLong() * unit);
        return true;
    }
    QString iso = text;
    // With the blank turned into a T, both ways of writing a date and time reach the same ISO
    // parser.
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    // QDate's ISO parser takes the date of a date and time too, and drops the time.
    const QDate date = iso.size() == 10 ? QDate::fromString(iso, Qt::ISODate) : QDate();
    // Ten characters are the length of a bare date such as 2027-01-04, which becomes local
    // midnight. Longer text goes to QDateTime whole, so 2027-01-04T08:30 keeps its time.
    const QDateTime time = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime::fromString(iso, Qt::ISODate);
    // On failure *since is left as it was.
    if (!time.isValid())
        return false;
    *since = time;
    return true;
}

// The language the window would speak in this locale.
QString localeLanguage()
{
    // value(0) gives an empty string when the list is empty, and that counts as Chinese below,
    // like C and POSIX. The prefix test takes in forms such as zh-CN and zh-Hant.
    const QString name = QLocale::system().uiLanguages().value(0);
    const bool chinese = name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")
        || name.startsWith(QLatin1String("zh"));
    return chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

// --wait-publish takes a value only when a number follows it, which QCommandLineParser cannot say: the
// arguments are given to it with the value joined on ("--wait-publish=30", or "--wait-publish=" for none).
QStringList withOptionalValues(QStringList arguments)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    // Starts at 1 because the first element is the program's name.
    for (int i = 1; i < arguments.size(); ++i) {
        // Only the bare word is changed; "--wait-publish=30" already carries its value and passes
        // through.
        if (arguments[i] != QLatin1String("--wait-publish"))
            continue;
        // Digits alone count as the value, so in "--wait-publish site.json" the file remains an
        // operand.
        const bool valued = i + 1 < arguments.size() && number.match(arguments[i + 1]).hasMatch();
        // takeAt also removes the number from the list, so that it is not read as an operand
        // later: "--wait-publish 30 site.json" becomes "--wait-publish=30 site.json". Without a
        // number the value is empty, which parse takes as no length given.
        arguments[i] += QLatin1Char('=') + (valued ? arguments.takeAt(i + 1) : QString());
    }
    return arguments;
}

} // namespace

// True when neither a line nor ids nor --all stand. That is no error for apply, whose file can
// name the modules. facts without a target gives false, since parse turns that case into --all.
bool CliArguments::noTarget() const
{
    return !serial && uids.isEmpty() && !all;
}

// With --serial, ids are not addresses but the modules that a scan of the line has to find, so
// scanPlan matters then. parse asks this as well, to decide whether the line options narrow that
// plan.
bool CliArguments::scanForUids() const
{
    return serial && !uids.isEmpty();
}

// Looks at the raw words, so it can answer even when parse has failed. A usage error is normally
// 2, but under --detailed-exitcode 2 means that something would change, so the error has to become
// 1.
int CliArguments::usageStatus(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--detailed-exitcode")) ? 1 : 2;
}

// parse fills this for the outcomes Help (help or version text) and Error (the reason and a hint).
QString CliArguments::message() const
{
    return text;
}

// Returns Error so that parse can leave with "return fail(...)". The hint names the command's own
// help once commandName is set, and the general help before that. why may be the member text
// itself, as after number() in parse, because the new string is complete before it is assigned.
CliArguments::Outcome CliArguments::fail(const QString &why)
{
    const QString help = commandName.isEmpty() ? QStringLiteral("--help") : commandName + QStringLiteral(" --help");
    text = why + QLatin1Char('\n') + tr("Try \"confdev-cli %1\".").arg(help);
    return Outcome::Error;
}

// Checks run in a fixed order and the first problem ends them, so after an Error the fields are
// only partly filled. Call it on a fresh object: some fields, such as file and hasIpFrom, are
// assigned only when their operand or option is given, and would keep a value from an earlier
// call.
CliArguments::Outcome CliArguments::parse(const QStringList &givenArguments)
{
    const QStringList arguments = withOptionalValues(givenArguments);
    // The options of all commands, keyed by meaning. A last string such as "9600" is the default
    // that value() returns when the option is not given, so those options can be range-checked
    // without asking first whether they are set. The descriptions repeat some defaults as text,
    // and both places have to agree.
    std::map<Opt, QCommandLineOption> options = {
        { Json, { "json", tr("Machine output on stdout: the profile, or an array of per-module results.") } },
        { Serial, { "serial", tr("Reach the module on serial port <port> (Modbus RTU)."), "port" } },
        { Baud, { "baud", tr("Serial bit rate (default 9600)."), "n", "9600" } },
        { Parity, { "parity", tr("Serial parity: none, odd or even (default none)."), "parity", "none" } },
        { StopBits, { "stop-bits", tr("Serial stop bits: 1 or 2 (default 1)."), "n", "1" } },
        { Address, { "address", tr("Modbus address of the module on the line, 1-247 (default 1)."), "n", "1" } },
        { Uid,
          { "uid",
            tr("A module by its 24-digit MCU id; repeatable. With --serial, found on the line by a scan (the line "
               "options given narrow it)."),
            "id" } },
        { OneUid,
          { "uid",
            tr("The module by its 24-digit MCU id. With --serial, found on the line by a scan (the line options "
               "given narrow it)."),
            "id" } },
        { All, { "all", tr("Every module a search of the Ethernet segment finds.") } },
        { Wait,
          { "wait", tr("Length of the search in milliseconds (default %1).").arg(DEFAULT_WAIT_MS), "ms",
            QString::number(DEFAULT_WAIT_MS) } },
        { Output, { { "o", "output" }, tr("Write the profile to <file> instead of stdout (- for stdout)."), "file" } },
        { ShowSecrets,
          { "show-secrets",
            tr("Write password and deviceSecret instead of null; a file that holds one is made private (0600).") } },
        { ShowSecretsInDiff,
          { "show-secrets",
            tr("Show password and deviceSecret in the diff (--diff, --json), and in the blocks that apply --state "
               "gathered, rendered and parsed print, instead of masking them. Nothing is written to a file.") } },
        { IpFrom, { "ip-from", tr("Module k in ascending uid order gets address <a.b.c.d> + k."), "a.b.c.d" } },
        { NoSave, { "no-save", tr("Do not send the save command after the blocks.") } },
        { DryRun, { "dry-run", tr("Print what would be sent to whom, and send nothing.") } },
        { Check, { "check", tr("Compare only: report what would change, and write nothing.") } },
        { DetailedExitCode,
          { "detailed-exitcode",
            tr("With --check, the exit status tells a script what it found, as terraform plan -detailed-exitcode "
               "does: 0 nothing would change, 2 something would change, 1 a module failed or the run could not "
               "be done.") } },
        { State,
          { "state",
            tr("What FILE means to the modules: merged (the default; only the fields given are set, the others "
               "keep the module's value), replaced (each block given is set whole, a field not given takes the "
               "factory value), overridden (as replaced, on every module a search finds too: those FILE does not "
               "name get its defaults), gathered (the modules read, nothing written; FILE optional), rendered (the "
               "profiles FILE gives its modules, reaching none), parsed (FILE is a backup folder, read into a "
               "site file, reaching no module)."),
            "state", "merged" } },
        { Attempts,
          { "attempts",
            tr("Sends of one request, the first included (default over Ethernet %1 for a write, %2 for a read "
               "or a search).")
                .arg(FleetEngine::Options().attempts)
                .arg(DeviceSession::readOptions({}).attempts),
            "n" } },
        { Timeout,
          { "timeout",
            tr("Time-out of one send over Ethernet, in milliseconds (default %1 for a write, %2 for a read or a "
               "search); a serial line's follows from its rate.")
                .arg(FleetEngine::Options().requestTimeoutMs)
                .arg(DeviceSession::readOptions({}).requestTimeoutMs),
            "ms" } },
        { StdinName, { "stdin-name", tr("With FILE -: the name messages give the text read."), "name" } },
        { SecretsFromEnv,
          { "secrets-from-env",
            tr("The MQTT password from the environment variable CONFDEV_MQTT_PASSWORD and the device secret "
               "from CONFDEV_DEVICE_SECRET, each when set, over FILE's values in every MQTT block it gives; "
               "unlike an argument, no other user can read them.") } },
        { Diff,
          { "diff",
            tr("Show before and after of each field that differs (a secret that changes as \"mqtt.password: "
               "(changed)\" unless --show-secrets).") } },
        { OutputDir, { { "o", "output" }, tr("Directory to write <uid>.json into (made when missing)."), "dir" } },
        { BackupOutput,
          { { "o", "output" },
            tr("Directory to write <uid>.json into (made when missing); - for none, each file's text in the "
               "--json results."),
            "dir" } },
        { Bauds,
          { "bauds",
            tr("Rates to scan, in this order: a comma-separated list of 600, 1200, 2400, 4800, 9600, 19200, 38400, "
               "57600 and 115200 (default 9600, then 115200 down to 2400, the rates a module's serial block "
               "takes)."),
            "list" } },
        { ScanParity,
          { "parity",
            tr("Parities to scan, in this order: a comma-separated list of none, even and odd (default all "
               "three)."),
            "list" } },
        { ScanStopBits, { "stop-bits", tr("Stop bits to scan, in this order: 1, 2 or both (default 1,2)."), "list" } },
        { Addresses,
          { "addresses", tr("Addresses to scan: numbers and ranges, e.g. 1-247, 1,17,200 or 5-9,20 (default 1-247)."),
            "range" } },
        { First, { "first", tr("End the scan at the first module found.") } },
        { Long, { "long", tr("Every field of every block, one line each, under each module's name.") } },
        { AsciiSwitch,
          { "ascii-switch",
            tr("Send the ASCII-to-RTU switch to each address before its probe, for modules that still speak the "
               "ASCII protocol. Slower: each address then also takes the command on the line, 20 ms and the "
               "module's 300 ms to switch, about 0.4 s at 9600 bit/s (1-247: about 95 s a setting).") } },
        { ProfileFile,
          { "profile", tr("Check the mqtt block of profile <file> (a form's values before they are written)."),
            "file" } },
        { WaitPublish,
          { "wait-publish",
            tr("Then wait up to <seconds> for the module's first publication on its publish topic (default: its "
               "publish interval and %1 s; a module that publishes when asked first gets the read request %2 on "
               "its subscribe topic).")
                .arg(MqttCheck::publishMarginMs / 1000)
                .arg(QString::fromLatin1(MqttCheck::readRequest())),
            "seconds" } },
        { AsDevice,
          { "connect-as-device",
            tr("Log in as the module itself (its client id; on the cloud platform its signed login). The broker "
               "disconnects the module while the check runs.") } },
    };
    // insert leaves an entry alone whose key is already in the map, so an Opt described in the
    // first part cannot be replaced from here.
    options.insert(
        { { JournalFile,
            { "journal",
              tr("The change journal to record into, and that history and report read (default %1).")
                  .arg(QStringLiteral("$XDG_DATA_HOME/confdev/journal.sqlite")),
              "file" } },
          { NoJournal, { "no-journal", tr("Record nothing in the change journal.") } },
          { Since,
            { "since",
              tr("Events from <time> on: a date or a date and time (2027-01-04, 2027-01-04T08:30), local unless "
                 "it ends in Z or an offset; or a time ago (90m, 12h, 7d)."),
              "time" } },
          { Event, { "event", tr("The journal event whose configuration after it is restored (see history)."), "n" } },
          { Force, { "force", tr("Replace even when the new module is not at its factory settings.") } },
          { FromBackup,
            { "from-backup", tr("Take the old module's configuration from <dir>/<OLD_ID>.json of a backup."), "dir" } },
          { FromSite,
            { "from-site", tr("Take the old module's configuration from its entry in site <file>."), "file" } },
          { UpdateSite,
            { "update-site",
              tr("Once the new module is written, name it in site <file> in place of the old one (nothing else in "
                 "the file changes)."),
              "file" } },
          { SiteOpt, { "site", tr("The site file whose modules the report covers, and checks against."), "file" } },
          { ReportOutput, { { "o", "output" }, tr("The report file: <file>.html or <file>.pdf."), "file" } },
          { Lang,
            { "lang",
              tr("The report's language: zh or en (default: the locale's, as the window chooses it: Chinese for "
                 "zh* and C, else English)."),
              "zh|en" } } });
    const QCommandLineOption helpOption({ "h", "help" }, tr("Show this help; after a command, its options."));
    const QCommandLineOption versionOption({ "v", "version" }, tr("Show the version."));
    // Every command takes it.
    const QCommandLineOption traceOption(
        "trace",
        tr("Write every frame sent and received to <file> (\"-\": standard error), one line each, secrets masked."),
        "file");

    // The command is the first argument that is neither an option nor an option's value.
    const CommandInfo *info = nullptr;
    {
        // This parser has to know which options take a value, whichever command they belong to.
        // Otherwise the port in "--serial /dev/ttyUSB0 read" would be taken for the command.
        QCommandLineParser scan;
        // One Opt of each spelling is enough, provided that its twins agree on whether a value
        // follows: --parity takes one in both meanings, --show-secrets in neither. A new twin that
        // differed in this would shift the words found below.
        for (const auto &entry : options) {
            // One name, two meanings: the scan needs it once.
            if (entry.first != OutputDir && entry.first != BackupOutput && entry.first != ReportOutput
                && entry.first != ScanParity && entry.first != ScanStopBits && entry.first != ShowSecretsInDiff
                && entry.first != OneUid)
                scan.addOption(entry.second);
        }
        scan.addOptions({ traceOption, helpOption, versionOption });
        // The result is not looked at. An unknown option or a missing value is reported by the
        // second parser, which can name the command in its hint.
        scan.parse(arguments);
        const QStringList words = scan.positionalArguments();
        // A command word goes before --help and --version: "read --help" falls through to the help
        // of read further down.
        if (!words.isEmpty()) {
            for (const CommandInfo &candidate : commands()) {
                if (words.first() == QLatin1String(candidate.name))
                    info = &candidate;
            }
            if (!info)
                return fail(tr("Unknown command \"%1\".").arg(words.first()));
        } else if (scan.isSet(versionOption)) {
            // The version is tested before the help, so it wins when both are given. It leaves
            // with Outcome::Help too, since both are a text to show instead of a run.
            text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                + QLatin1Char('\n');
            return Outcome::Help;
        } else if (scan.isSet(helpOption)) {
            text = overview({ helpOption, versionOption });
            return Outcome::Help;
        } else {
            // Reached with no words at all, or with options alone that ask for neither help nor
            // version.
            return fail(tr("No command given."));
        }
    }

    // info is set from here on, as each branch above without a command has returned. Setting the
    // name before the second parse makes the hints in fail point to this command's help.
    commandName = QString::fromLatin1(info->name);
    QCommandLineParser parser;
    QList<QCommandLineOption> accepted;
    // Only the command's own options are accepted, so one that belongs to another command is
    // refused as unknown instead of being ignored.
    for (Opt opt : info->options)
        accepted << options.at(opt);
    const QCommandLineOption commandHelp({ "h", "help" }, tr("Show this help."));
    accepted << traceOption << commandHelp;
    parser.addOptions(accepted);
    // parse() reports an error back to the caller, whereas process() would print it and end the
    // program here.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Comes before the operand and value checks, so "write --help" works without a FILE.
    if (parser.isSet(commandHelp)) {
        text = usageLine(info->synopsis) + wrapped(tr(info->summary), 0, 0) + QStringLiteral("\n\n")
            + optionsText(accepted);
        return Outcome::Help;
    }
    command = info->command;
    QStringList words = parser.positionalArguments();
    // The first word is the command itself; what remains are its operands.
    words.removeFirst();
    // The commands whose first operand is required, each with the message for its absence. replace
    // and mqtt-check have rules of their own and are handled separately below.
    const std::map<Command, const char *> operands = {
        { Command::Write, QT_TR_NOOP("write: the profile FILE is missing.") },
        { Command::Apply, QT_TR_NOOP("apply: the profile or site FILE is missing.") },
        { Command::Restore, QT_TR_NOOP("restore: the backup directory DIR is missing.") },
    };
    // The parser looks options up by name, so without the contains test isSet(ScanParity) would be
    // true for "read --parity even". With it, later code may ask for any Opt, whatever the command
    // is.
    const auto isSet = [&](Opt opt) { return info->options.contains(opt) && parser.isSet(options.at(opt)); };
    // Has no such test, so it is meant for options the command lists. It gives the last value when
    // an option is repeated, and the default when it is not given.
    const auto value = [&](Opt opt) { return parser.value(options.at(opt)); };
    // The state has to be known before the operands are checked, because gathered makes FILE
    // optional. Only apply lists --state; for other commands the field keeps its initial value.
    if (isSet(State) && !SiteState::fromName(value(State), &state))
        return fail(tr("--state: \"%1\" is not one of %2.").arg(value(State), SiteState::names().join(", ")));
    // Gathering reads the modules: a file only names them.
    const bool fileOptional = command == Command::Apply && state == SiteState::State::Gathered;
    // With --event the configuration comes from the journal, so no DIR is asked for. One given all
    // the same stays in words and is refused as unexpected below.
    const bool byEvent = command == Command::Restore && parser.isSet(options.at(Event));
    if (operands.count(command) && !byEvent) {
        // Only gathering may go on without a file, and file then stays empty; the target rules
        // further down read that as the whole segment when no target is given.
        if (words.isEmpty() && !fileOptional)
            return fail(tr(operands.at(command)));
        if (!words.isEmpty())
            file = words.takeFirst();
    }
    if (command == Command::Replace) {
        if (words.size() < 2)
            return fail(tr("replace: give the failed module's id and the new module's: replace OLD_ID NEW_ID."));
        // The failed module comes first, its replacement second. Lowering them gives both fields
        // one spelling whatever was typed.
        oldUid = words.takeFirst().toLower();
        newUid = words.takeFirst().toLower();
        for (const QString &uid : { oldUid, newUid }) {
            if (!isModuleId(uid))
                return fail(tr("replace: \"%1\" is not 24 hexadecimal digits.").arg(uid));
        }
    }
    // mqtt-check takes a site file where it is given one.
    if (command == Command::MqttCheck && !words.isEmpty())
        file = words.takeFirst();
    // The commands have taken their operands by now, so a word still here is one too many, such as
    // b.json in "write a.json b.json --all".
    if (!words.isEmpty())
        return fail(tr("%1: unexpected argument \"%2\".").arg(info->name, words.first()));

    // Reads an option as a whole number within min and max, both allowed. On failure *out is
    // unchanged and the reason stands in text, which the caller hands to fail. An option with a
    // default passes through here unset as well, and then yields that default.
    const auto number = [&](Opt opt, int min, int max, int *out) {
        bool ok = false;
        // ok turns false for empty text, for other characters and for a number too large for an
        // int, so these end in the same message as a value out of range.
        const int n = value(opt).toInt(&ok);
        if (!ok || n < min || n > max) {
            text = tr("--%1: \"%2\" is not a number from %3 to %4.")
                       .arg(options.at(opt).names().last(), value(opt))
                       .arg(min)
                       .arg(max);
            return false;
        }
        *out = n;
        return true;
    };

    json = isSet(Json);
    // Asked of the parser directly, since this option has no Opt. Empty when not given; "-" is
    // kept as typed.
    trace = parser.value(traceOption);
    // --wait has a default, so it can be read wherever the command lists it. --attempts and
    // --timeout have none and are read only when given; otherwise the fields keep their initial
    // values.
    if (info->options.contains(Wait) && !number(Wait, 1, 60000, &waitMs))
        return fail(text);
    if ((isSet(Attempts) && !number(Attempts, 1, 100, &attempts))
        || (isSet(Timeout) && !number(Timeout, 50, 60000, &timeoutMs)))
        return fail(text);
    stdinName = isSet(StdinName) ? value(StdinName) : QString();
    // A name for standard input has a use only when FILE is exactly "-"; with any other file, or
    // none, the option is refused rather than ignored.
    if (isSet(StdinName) && file != QLatin1String("-"))
        return fail(tr("--stdin-name: FILE is not -, standard input."));
    secretsFromEnv = isSet(SecretsFromEnv);
    // "-o -" is standard output, as for backup: no file of that name.
    output = isSet(Output)    ? (value(Output) == QLatin1String("-") ? QString() : value(Output))
        : isSet(OutputDir)    ? value(OutputDir)
        : isSet(BackupOutput) ? value(BackupOutput)
                              : QString();
    check = isSet(Check);
    detailedExitCode = isSet(DetailedExitCode);
    // Its status 2 reports the outcome of a comparison, so it is refused for a run that would
    // write.
    if (detailedExitCode && !check)
        return fail(tr("--detailed-exitcode needs --check."));
    diff = isSet(Diff);
    // For read an empty output means standard output, but backup writes one file for each module
    // and needs to be told where.
    if (command == Command::Backup && output.isEmpty())
        return fail(tr("backup: the directory is missing: give -o DIR."));
    // Here "-" is kept as it is, unlike for read, where it became an empty string. The texts then
    // travel in the results, and only the JSON form has a place for them.
    if (command == Command::Backup && output == QLatin1String("-") && !json)
        return fail(tr("backup: -o - gives the files' texts in the results: give --json."));
    // Two meanings of --show-secrets end in one field. No command lists both, so the command
    // decides which of them is meant.
    showSecrets = isSet(ShowSecrets) || isSet(ShowSecretsInDiff);
    // Saving is the normal case: the field is true unless --no-save is given, also for commands
    // that do not take that option.
    save = !isSet(NoSave);
    dryRun = isSet(DryRun);
    longTable = isSet(Long);
    profile = isSet(ProfileFile) ? value(ProfileFile) : QString();
    asDevice = isSet(AsDevice);
    waitPublish = isSet(WaitPublish);
    // An empty value comes from withOptionalValues when no number followed; waitPublishSec then
    // keeps its initial value. A number has to lie between one second and 86400, a day, so
    // "--wait-publish 0" is refused.
    if (waitPublish && !value(WaitPublish).isEmpty() && !number(WaitPublish, 1, 86400, &waitPublishSec))
        return fail(text);
    if (isSet(IpFrom)) {
        // Kept beside the address, so that one that was given can be told from the field's initial
        // value.
        hasIpFrom = true;
        if (!ProfileCodec::ipFromText(value(IpFrom), &ipFrom))
            return fail(tr("--ip-from: %1 is not an IPv4 address").arg(value(IpFrom)));
    }
    // An empty path stands for recording nothing. Otherwise a file given on the command line goes
    // before the default path.
    journal = isSet(NoJournal) ? QString() : isSet(JournalFile) ? value(JournalFile) : Journal::defaultPath();
    // The name in CONFDEV_FACE is used only if it is a lower-case letter followed by at most 31
    // lower-case letters, digits or hyphens. Anything else, an unset variable included, becomes
    // "cli". No blank can pass, so the first blank in face always parts the name from the command,
    // as in "cli write".
    static const QRegularExpression faceName(QStringLiteral("^[a-z][a-z0-9-]{0,31}$"));
    const QString caller = qEnvironmentVariable("CONFDEV_FACE");
    face = (faceName.match(caller).hasMatch() ? caller : QStringLiteral("cli")) + QLatin1Char(' ') + commandName;
    // The expression for journal above would let --no-journal win silently, so giving both is an
    // error.
    if (isSet(JournalFile) && isSet(NoJournal))
        return fail(tr("--journal and --no-journal exclude each other."));
    // An empty path would otherwise have the same effect as --no-journal, so "--journal=" is
    // refused instead of quietly switching the record off.
    if (isSet(JournalFile) && value(JournalFile).isEmpty())
        return fail(tr("--journal: no file given."));
    // Without --since the field keeps its initial value. A text that cannot be read as a time is
    // an error and does not fall back to the whole journal.
    if (isSet(Since) && !sinceFromText(value(Since), &since))
        return fail(tr("--since: \"%1\" is no time: give 2027-01-04, 2027-01-04T08:30 or 7d.").arg(value(Since)));
    if (byEvent) {
        bool ok = false;
        // Read as a 64-bit number, which number() above cannot do, as it stops at int. Zero and
        // negative numbers are refused together with text that is no number.
        event = value(Event).toLongLong(&ok);
        if (!ok || event < 1)
            return fail(tr("--event: \"%1\" is not the number of an event.").arg(value(Event)));
    }
    force = isSet(Force);
    fromBackup = isSet(FromBackup) ? value(FromBackup) : QString();
    fromSite = isSet(FromSite) ? value(FromSite) : QString();
    // Neither of the two is fine, as the old module's configuration can come from the journal as
    // well; both together would leave open which one counts.
    if (!fromBackup.isEmpty() && !fromSite.isEmpty())
        return fail(tr("replace: --from-backup and --from-site exclude each other."));
    updateSite = isSet(UpdateSite) ? value(UpdateSite) : QString();
    siteFile = isSet(SiteOpt) ? value(SiteOpt) : QString();
    // Set apart from the chain above, so the value stays as typed: for a report "-" is not turned
    // into standard output but has to pass the test of the file name below.
    if (isSet(ReportOutput))
        output = value(ReportOutput);
    if (command == Command::Report) {
        // The ending of the name chooses the format, so it is settled before any work on the
        // report begins.
        if (!output.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) && !HandoverReport::isPdf(output))
            return fail(tr("report: give the report file as -o FILE.html or -o FILE.pdf."));
        // localeLanguage returns only zh or en, so the error below can concern only a value given
        // with --lang.
        language = isSet(Lang) ? value(Lang) : localeLanguage();
        if (language != QLatin1String("zh") && language != QLatin1String("en"))
            return fail(tr("--lang: \"%1\" is not zh or en.").arg(language));
    }
    if (command == Command::History) {
        // history takes no --serial and leaves parse before the common target rules, so its ids
        // are read and checked here. values() keeps all of them, which lets a second --uid be
        // refused instead of dropped.
        uids = isSet(OneUid) ? parser.values(options.at(OneUid)) : QStringList();
        if (uids.size() > 1)
            return fail(tr("history: one module at a time: give one --uid."));
        for (const QString &uid : qAsConst(uids)) {
            if (!isModuleId(uid))
                return fail(tr("--uid: \"%1\" is not 24 hexadecimal digits.").arg(uid));
        }
    }

    // search, defaults, restore, history, replace and report are done at this point. The code
    // below may rely on --serial being among the command's options.
    if (!info->options.contains(Serial))
        return Outcome::Run;
    using ListSetter = bool (LineScanPlan::*)(const QString &, QString *);
    QString failure;
    // Hands a list to one of the setters of LineScanPlan. If the setter refuses it, failure gets
    // the setter's reason behind the option's name, for the caller to pass to fail. Taking the
    // setter as a member pointer lets both a scan and a search for ids on a line use it.
    const auto setList = [&](Opt opt, ListSetter set, const QString &list) {
        QString error;
        if ((scanPlan.*set)(list, &error))
            return true;
        failure = QStringLiteral("--%1: %2").arg(options.at(opt).names().last(), error);
        return false;
    };
    if (command == Command::Scan) {
        serial = isSet(Serial);
        portName = value(Serial);
        // The second test catches "--serial=", which counts as given but names no port.
        if (!serial || portName.isEmpty())
            return fail(tr("scan: no line: give --serial PORT."));
        // A map runs through its keys in the order of the enum, so if several lists are wrong, the
        // rates are reported first, then parity, stop bits and addresses. A list not given leaves
        // scanPlan as it stands.
        const std::map<Opt, ListSetter> lists = { { Bauds, &LineScanPlan::setBauds },
                                                  { ScanParity, &LineScanPlan::setParities },
                                                  { ScanStopBits, &LineScanPlan::setStopBits },
                                                  { Addresses, &LineScanPlan::setAddresses } };
        for (const auto &list : lists) {
            if (isSet(list.first) && !setList(list.first, list.second, value(list.first)))
                return fail(failure);
        }
        firstOnly = isSet(First);
        asciiSwitch = isSet(AsciiSwitch);
        // A scan chooses no modules, so the target rules below do not apply to it.
        return Outcome::Run;
    }
    serial = isSet(Serial);
    portName = value(Serial);
    // Remembered so that a line option without --serial can be refused below. The values
    // themselves would not show it, as these options have defaults.
    const bool lineOption = isSet(Baud) || isSet(Parity) || isSet(StopBits) || isSet(Address);
    // read lists OneUid and the other commands that get here list Uid. They are the same word on
    // the command line and differ in their help text.
    const Opt uidOpt = info->options.contains(OneUid) ? OneUid : Uid;
    uids = isSet(uidOpt) ? parser.values(options.at(uidOpt)) : QStringList();
    all = isSet(All);
    // On a serial line the ids name the modules a scan is to find.
    const int targets = (serial ? 1 : 0) + (uids.isEmpty() || serial ? 0 : 1) + (all ? 1 : 0);
    // --profile is a source of settings of its own. It is checked alone and leaves parse here,
    // past the target rules. The same branch catches an mqtt-check that names neither modules nor
    // a file.
    if (command == Command::MqttCheck && (isSet(ProfileFile) || (targets == 0 && file.isEmpty()))) {
        if (!isSet(ProfileFile))
            return fail(tr("mqtt-check: no target: give --serial PORT, --uid ID, --all, a site file or --profile "
                           "FILE."));
        // targets does not count a site file or line options, so these are tested beside it.
        if (targets > 0 || lineOption || !file.isEmpty())
            return fail(tr("mqtt-check: give modules (--serial, --uid or --all), a site file or --profile FILE, "
                           "one of them."));
        if (profile.isEmpty())
            return fail(tr("--profile: no file given."));
        return Outcome::Run;
    }
    // The site file gives the settings; the modules it names are its own, or else those by id or all found.
    if (command == Command::MqttCheck && !file.isEmpty() && serial)
        return fail(tr("mqtt-check: a site file names modules by their ids: give --uid or --all, not --serial."));
    // An inventory wants the whole segment, and so does a state over the whole site; apply finds its modules
    // in a site file.
    const bool wholeSite = command == Command::Apply
        && (state == SiteState::State::Overridden || (state == SiteState::State::Gathered && file.isEmpty()));
    // The whole segment is chosen as if --all had been given, though targets stays 0. apply and
    // mqtt-check may go on without a target because their file names the modules; the remaining
    // commands fail in the next branch.
    if (targets == 0 && (command == Command::Facts || wholeSite))
        all = true;
    else if (targets == 0 && command != Command::Apply && command != Command::MqttCheck)
        return fail(tr("%1: no target: give --serial PORT, --uid ID or --all.").arg(info->name));
    // targets counts kinds, not modules: two --uid make 1, and so does --serial with --uid, where
    // the ids say what to look for on the line. --serial with --all makes 2.
    if (targets > 1)
        return fail(tr("%1: choose one target: --serial, --uid or --all.").arg(info->name));
    if (serial && portName.isEmpty())
        return fail(tr("--serial: no port given."));
    // Without this, the options would have no effect, since they are read only in the serial
    // branch below.
    if (lineOption && !serial)
        return fail(tr("--baud, --parity, --stop-bits and --address need --serial."));
    // Refused, so that nobody expects a value given here to take effect on a line.
    if (isSet(Timeout) && serial)
        return fail(tr("--timeout: a serial line's time-out follows from its rate; give --attempts."));
    // Ids remain allowed, because they pick modules out of FILE and reach none of them. For
    // parsed, ids are refused as well, so the next check asks for targets instead.
    if (state == SiteState::State::Rendered && (serial || all))
        return fail(tr("--state rendered reaches no module: name them in FILE or by --uid."));
    if (state == SiteState::State::Parsed && targets > 0)
        return fail(tr("--state parsed reaches no module: the backup folder names them."));
    // read yields a single profile. The ids were collected with values(), so a second one is
    // noticed here instead of replacing the first.
    if (command == Command::Read && uids.size() > 1)
        return fail(tr("%1: one module at a time: give one --uid.").arg(info->name));
    // One malformed id refuses the whole command, so it does not start with only some of the
    // modules meant.
    for (const QString &uid : qAsConst(uids)) {
        if (!isModuleId(uid))
            return fail(tr("--uid: \"%1\" is not 24 hexadecimal digits.").arg(uid));
    }
    if (serial) {
        // The defaults pass through here too, so a bare --serial gives 9600 and address 1. The
        // range for the rate does not tell whether a port supports it. If both are wrong, only the
        // rate is reported.
        if (!number(Baud, 1, 4000000, &baud) || !number(Address, 1, 247, &address))
            return fail(text);
        const QString p = value(Parity);
        // The names and their meaning lie with LineSettings; a name it does not know ends here,
        // with the typed text in the message.
        if (!LineSettings::parityFromName(p, &parity))
            return fail(tr("--parity: \"%1\" is not none, odd or even.").arg(p));
        const QString s = value(StopBits);
        // Compared as text, so "1.5" or "01" is refused, and the line below has only two cases to
        // tell apart.
        if (s != QLatin1String("1") && s != QLatin1String("2"))
            return fail(tr("--stop-bits: \"%1\" is not 1 or 2.").arg(s));
        stopBits = s == QLatin1String("2") ? QSerialPort::TwoStop : QSerialPort::OneStop;
    }
    // A line option given narrows the scan that finds the modules to its value.
    if (scanForUids()
        && ((isSet(Baud) && !setList(Baud, &LineScanPlan::setBauds, value(Baud)))
            || (isSet(Parity) && !setList(Parity, &LineScanPlan::setParities, value(Parity)))
            || (isSet(StopBits) && !setList(StopBits, &LineScanPlan::setStopBits, value(StopBits)))
            || (isSet(Address) && !setList(Address, &LineScanPlan::setAddresses, value(Address)))))
        return fail(failure);
    // One kind of target stands now, or none where a file names the modules. With --serial and
    // ids, scanPlan has been narrowed too: "--baud 19200" leaves that one rate to try, while
    // parity, stop bits and addresses that were not given stay as the plan had them.
    return Outcome::Run;
}
