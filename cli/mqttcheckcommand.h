// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTCHECKCOMMAND_H
#define MQTTCHECKCOMMAND_H

#include "cli/cliarguments.h"
#include "cli/cliprogress.h"
#include "prj/mqtt/mqttcheck.h"
#include "prj/profile/profile.h"

#include <QList>
#include <QObject>
#include <QStringList>

// confdev-cli mqtt-check: MQTT blocks checked against their brokers with MqttCheck, all at once (modules that
// share a broker and a login share one connection): the block of a profile file, or of modules read or of a
// site file. The steps are printed as a table or JSON, the site's summary on stderr ("3 of 4 publishing in
// 2.1 s; silent: ..."). Exit status: 0 every step of every module checked passed, 1 a step or a module failed
// (named on stderr), 2 a file or block that cannot be checked (nothing sent).
//
//     MqttCheckCommand command(args);
//     command.addModule(name, uid, profileRead);   // for each module
//     return command.run();
class MqttCheckCommand : public QObject
{
    Q_OBJECT
public:
    explicit MqttCheckCommand(const CliArguments &arguments, QObject *parent = nullptr);

    // --profile FILE: its mqtt block, before it is written to any module.
    int checkProfile();
    // The blocks of a module (read from it, or what a site gives it), named as messages name it. A module
    // without an MQTT block is not checked; when several are checked, neither is one whose client is off.
    void addModule(const QString &name, const QString &uid, const Profile &blocks);
    // A module whose blocks could not be had: it fails, for the reason given.
    void addFailure(const QString &name, const QString &error);
    // A module that has nothing to check: named, and left out ("no MQTT client").
    void addUnchecked(const QString &name, const QString &why);
    // Checks every module added; the exit status.
    int run();

private:
    struct Module
    {
        QString name;
        MqttCheck::Target target;
    };

    // The summary's counts of the modules checked ("3 of 4 publishing"), and in *details who did not and why
    // ("silent: ...; failed: ... (connect)").
    QString summaryOf(const QList<MqttCheck::Result> &results, const QStringList &names, QString *details) const;
    void complain(const QString &message) const;

    CliArguments args;
    CliProgress progress;
    QList<Module> modules;
    // Named on stderr already; in the summary with why.
    QStringList failures;
    QStringList notChecked;
};

#endif // MQTTCHECKCOMMAND_H
