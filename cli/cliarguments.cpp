// SPDX-License-Identifier: Apache-2.0
#include "cli/cliarguments.h"

#include "prj/profile/profilecodec.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <map>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CliArguments", text);
}

enum Opt { Json, Serial, Baud, Parity, StopBits, Address, Uid, All, Wait, Output, ShowSecrets, IpFrom, NoSave, DryRun };

struct CommandInfo
{
    const char *name;
    CliArguments::Command command;
    const char *synopsis;
    const char *summary;
    QVector<Opt> options;
};

const QVector<Opt> TARGET = { Serial, Baud, Parity, StopBits, Address, Uid, All, Wait };

const QVector<CommandInfo> &commands()
{
    static const QVector<CommandInfo> specs = {
        { "search",
          CliArguments::Command::Search,
          "search [--wait MS]",
          QT_TRANSLATE_NOOP(
              "CliArguments",
              "List every module on the Ethernet segment: uid, model, mac, ip (the address in use), mask, interfaces "
              "and ipConflict (another module found uses the same address)."),
          { Json, Wait } },
        { "read",
          CliArguments::Command::Read,
          "read TARGET [-o FILE] [--show-secrets]",
          QT_TRANSLATE_NOOP("CliArguments", "Read one module's profile (--serial, or one --uid)."),
          { Json, Serial, Baud, Parity, StopBits, Address, Uid, Output, ShowSecrets } },
        { "write", CliArguments::Command::Write, "write FILE TARGET [--ip-from A.B.C.D] [--no-save] [--dry-run]",
          QT_TRANSLATE_NOOP("CliArguments",
                            "Apply the blocks of profile FILE, save, then read every written block back and compare."),
          TARGET + QVector<Opt> { Json, IpFrom, NoSave, DryRun } },
        { "save", CliArguments::Command::Save, "save TARGET",
          QT_TRANSLATE_NOOP("CliArguments", "Send the save command."), TARGET + QVector<Opt> { Json } },
        { "restart", CliArguments::Command::Restart, "restart TARGET",
          QT_TRANSLATE_NOOP("CliArguments", "Restart the modules."), TARGET + QVector<Opt> { Json } },
        { "defaults",
          CliArguments::Command::Defaults,
          "defaults [-o FILE]",
          QT_TRANSLATE_NOOP("CliArguments", "The factory values of the window's \"载入默认参数\" as a profile."),
          { Json, Output } },
    };
    return specs;
}

QString overview()
{
    QString text = tr("Configures the I/O modules over a serial line (Modbus RTU) or the Ethernet segment.\n\n"
                      "Commands:\n");
    for (const CommandInfo &info : commands())
        text += QStringLiteral("  %1\n      %2\n").arg(QString::fromLatin1(info.synopsis), tr(info.summary));
    text += tr("\nTARGET is --serial PORT [--baud N] [--parity none|odd|even] [--stop-bits 1|2] [--address N], "
               "or Ethernet modules by --uid ID (repeatable) or --all (every module a search finds).\n"
               "Exit status: 0 every module succeeded, 1 a module failed, 2 usage or file error (nothing sent), "
               "3 the interface could not be opened.\n"
               "\"confdev-cli COMMAND --help\" lists the options of a command.");
    return text;
}

} // namespace

QString CliArguments::message() const
{
    return text;
}

CliArguments::Outcome CliArguments::fail(const QString &why)
{
    const QString help = commandName.isEmpty() ? QStringLiteral("--help") : commandName + QStringLiteral(" --help");
    text = why + QLatin1Char('\n') + tr("Try \"confdev-cli %1\".").arg(help);
    return Outcome::Error;
}

CliArguments::Outcome CliArguments::parse(const QStringList &arguments)
{
    const std::map<Opt, QCommandLineOption> options = {
        { Json, { "json", tr("Machine output on stdout: the profile, or an array of per-module results.") } },
        { Serial, { "serial", tr("Reach the module on serial port <port> (Modbus RTU)."), "port" } },
        { Baud, { "baud", tr("Serial bit rate (default 9600)."), "n", "9600" } },
        { Parity, { "parity", tr("Serial parity: none, odd or even (default none)."), "parity", "none" } },
        { StopBits, { "stop-bits", tr("Serial stop bits: 1 or 2 (default 1)."), "n", "1" } },
        { Address, { "address", tr("Modbus address of the module on the line, 1-247 (default 1)."), "n", "1" } },
        { Uid, { "uid", tr("Ethernet module by its 24-digit MCU id; repeatable."), "id" } },
        { All, { "all", tr("Every module a search of the Ethernet segment finds.") } },
        { Wait, { "wait", tr("Length of the search in milliseconds (default 1400)."), "ms", "1400" } },
        { Output, { { "o", "output" }, tr("Write the profile to <file> instead of stdout."), "file" } },
        { ShowSecrets, { "show-secrets", tr("Write password and deviceSecret (the file becomes private, 0600).") } },
        { IpFrom, { "ip-from", tr("Module k in ascending uid order gets address <a.b.c.d> + k."), "a.b.c.d" } },
        { NoSave, { "no-save", tr("Do not send the save command after the blocks.") } },
        { DryRun, { "dry-run", tr("Print what would be sent to whom, and send nothing.") } },
    };
    // Every command takes it.
    const QCommandLineOption traceOption(
        "trace",
        tr("Write every frame sent and received to <file> (\"-\": standard error), one line each, secrets masked."),
        "file");

    // The command is the first argument that is neither an option nor an option's value.
    const CommandInfo *info = nullptr;
    {
        QCommandLineParser scan;
        for (const auto &entry : options)
            scan.addOption(entry.second);
        scan.addOption(traceOption);
        scan.addHelpOption();
        scan.addVersionOption();
        scan.parse(arguments);
        const QStringList words = scan.positionalArguments();
        if (!words.isEmpty()) {
            for (const CommandInfo &candidate : commands()) {
                if (words.first() == QLatin1String(candidate.name))
                    info = &candidate;
            }
            if (!info)
                return fail(tr("Unknown command \"%1\".").arg(words.first()));
        } else if (scan.isSet("version")) {
            text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
            return Outcome::Help;
        } else if (scan.isSet("help")) {
            text = tr("Usage: confdev-cli COMMAND [options]\n") + overview();
            return Outcome::Help;
        } else {
            return fail(tr("No command given."));
        }
    }

    commandName = QString::fromLatin1(info->name);
    QCommandLineParser parser;
    parser.setApplicationDescription(tr(info->summary));
    const QCommandLineOption help = parser.addHelpOption();
    for (Opt opt : info->options)
        parser.addOption(options.at(opt));
    parser.addOption(traceOption);
    parser.addPositionalArgument(info->name, tr(info->summary), info->synopsis);
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        text = parser.helpText();
        return Outcome::Help;
    }
    command = info->command;
    QStringList words = parser.positionalArguments();
    words.removeFirst();
    if (command == Command::Write) {
        if (words.isEmpty())
            return fail(tr("write: the profile FILE is missing."));
        file = words.takeFirst();
    }
    if (!words.isEmpty())
        return fail(tr("%1: unexpected argument \"%2\".").arg(info->name, words.first()));

    const auto isSet = [&](Opt opt) { return info->options.contains(opt) && parser.isSet(options.at(opt)); };
    const auto value = [&](Opt opt) { return parser.value(options.at(opt)); };
    const auto number = [&](Opt opt, int min, int max, int *out) {
        bool ok = false;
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
    trace = parser.value(traceOption);
    if (info->options.contains(Wait) && !number(Wait, 1, 60000, &waitMs))
        return fail(text);
    output = isSet(Output) ? value(Output) : QString();
    showSecrets = isSet(ShowSecrets);
    save = !isSet(NoSave);
    dryRun = isSet(DryRun);
    if (isSet(IpFrom)) {
        hasIpFrom = true;
        if (!ProfileCodec::ipFromText(value(IpFrom), &ipFrom))
            return fail(tr("--ip-from: %1 is not an IPv4 address").arg(value(IpFrom)));
    }

    if (!info->options.contains(Serial))
        return Outcome::Run;
    serial = isSet(Serial);
    portName = value(Serial);
    const bool lineOption = isSet(Baud) || isSet(Parity) || isSet(StopBits) || isSet(Address);
    uids = isSet(Uid) ? parser.values(options.at(Uid)) : QStringList();
    all = isSet(All);
    const int targets = (serial ? 1 : 0) + (uids.isEmpty() ? 0 : 1) + (all ? 1 : 0);
    if (targets == 0)
        return fail(tr("%1: no target: give --serial PORT, --uid ID or --all.").arg(info->name));
    if (targets > 1)
        return fail(tr("%1: choose one target: --serial, --uid or --all.").arg(info->name));
    if (lineOption && !serial)
        return fail(tr("--baud, --parity, --stop-bits and --address need --serial."));
    if (command == Command::Read && uids.size() > 1)
        return fail(tr("read: one module at a time: give one --uid."));
    static const QRegularExpression uidPattern(QStringLiteral("^[0-9A-Fa-f]{24}$"));
    for (const QString &uid : qAsConst(uids)) {
        if (!uidPattern.match(uid).hasMatch())
            return fail(tr("--uid: \"%1\" is not 24 hexadecimal digits.").arg(uid));
    }
    if (serial) {
        if (!number(Baud, 1, 4000000, &baud) || !number(Address, 1, 247, &address))
            return fail(text);
        const QString p = value(Parity);
        if (p == QLatin1String("none"))
            parity = QSerialPort::NoParity;
        else if (p == QLatin1String("odd"))
            parity = QSerialPort::OddParity;
        else if (p == QLatin1String("even"))
            parity = QSerialPort::EvenParity;
        else
            return fail(tr("--parity: \"%1\" is not none, odd or even.").arg(p));
        const QString s = value(StopBits);
        if (s != QLatin1String("1") && s != QLatin1String("2"))
            return fail(tr("--stop-bits: \"%1\" is not 1 or 2.").arg(s));
        stopBits = s == QLatin1String("2") ? QSerialPort::TwoStop : QSerialPort::OneStop;
    }
    return Outcome::Run;
}
