// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTCHECKCOMMAND_H
#define MQTTCHECKCOMMAND_H

#include "cli/cliarguments.h"
#include "cli/cliprogress.h"
#include "prj/mqtt/mqttcheck.h"
#include "prj/profile/profile.h"

#include <QObject>

// confdev-cli mqtt-check: the MQTT block of a profile file or of a module read, checked against its broker
// with MqttCheck, the steps printed as a table or JSON. Returns the exit status: 0 every step passed, 1 a step
// failed (named on stderr), 2 a file or block that cannot be checked (nothing sent).
class MqttCheckCommand : public QObject
{
    Q_OBJECT
public:
    explicit MqttCheckCommand(const CliArguments &arguments, QObject *parent = nullptr);

    // --profile FILE: its mqtt block, before it is written to any module.
    int checkProfile();
    // The block read from a module, named as messages name it.
    int checkModule(const Profile &read, const QString &moduleName);

private:
    int check(const MqttCheck::Target &target, const QString &name);
    void complain(const QString &message) const;

    CliArguments args;
    CliProgress progress;
};

#endif // MQTTCHECKCOMMAND_H
