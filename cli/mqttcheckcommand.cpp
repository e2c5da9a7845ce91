// SPDX-License-Identifier: Apache-2.0
#include "cli/mqttcheckcommand.h"

#include "cli/clioutput.h"
#include "prj/mqtt/mqttidentity.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"

#include <QEventLoop>

#include <cstdio>

MqttCheckCommand::MqttCheckCommand(const CliArguments &arguments, QObject *parent)
    : QObject(parent)
    , args(arguments)
{
}

void MqttCheckCommand::complain(const QString &message) const
{
    std::fprintf(stderr, "confdev-cli: %s\n", qPrintable(message));
}

int MqttCheckCommand::checkProfile()
{
    QByteArray text;
    QString error;
    if (!ProfileFile::read(args.profile, &text, &error)) {
        complain(error);
        return 2;
    }
    Profile profile;
    QStringList errors;
    if (!ProfileCodec::fromJson(text, &profile, &errors)) {
        for (const QString &e : qAsConst(errors))
            complain(args.profile + QStringLiteral(": ") + e);
        return 2;
    }
    if (!profile.hasMqtt) {
        complain(tr("%1: no mqtt block to check").arg(args.profile));
        return 2;
    }
    const bool cloud = profile.mqtt.type == MQTT_CONF_V1::TYPE_CLOUD;
    const QStringList problems = MqttCheck::problems(profile.mqtt, { args.asDevice });
    for (const QString &problem : problems)
        complain(args.profile + QStringLiteral(": ") + problem);
    if (!problems.isEmpty())
        return 2;
    // A secret written as null is the module's to keep; the check has no value for it.
    if (cloud ? args.asDevice && profile.keepDeviceSecret : profile.keepPassword)
        complain(tr("%1: %2 is null, so the check logs in without it (a profile holds it with --show-secrets)")
                     .arg(args.profile, cloud ? QStringLiteral("mqtt.deviceSecret") : QStringLiteral("mqtt.password")));
    return check({ profile.hasDevice ? profile.uid.toLower() : QString(), profile.mqtt }, args.profile);
}

int MqttCheckCommand::checkModule(const Profile &read, const QString &moduleName)
{
    if (!read.hasMqtt) {
        complain(tr("%1: the module has no MQTT client").arg(moduleName));
        return 1;
    }
    const QStringList problems = MqttCheck::problems(read.mqtt, { args.asDevice });
    for (const QString &problem : problems)
        complain(moduleName + QStringLiteral(": ") + problem);
    if (!problems.isEmpty())
        return 1;
    return check({ read.hasDevice ? read.uid.toLower() : QString(), read.mqtt }, moduleName);
}

int MqttCheckCommand::check(const MqttCheck::Target &target, const QString &name)
{
    const MQTT_CONF_V1 &conf = target.conf;
    if (!conf.enable)
        complain(tr("%1: mqtt.enable is false: the module's MQTT client is off").arg(name));
    if (args.asDevice)
        complain(tr("%1: --connect-as-device: the check logs in as the module, and the broker disconnects the "
                    "module while the check runs")
                     .arg(name));
    else if (conf.type == MQTT_CONF_V1::TYPE_CLOUD)
        complain(tr("%1: the cloud platform logs in the device alone: the check goes as far as TCP "
                    "(--connect-as-device logs in as the device, which disconnects the module meanwhile)")
                     .arg(name));

    MqttCheck::Options options;
    options.asDevice = args.asDevice;
    options.waitPublish = args.waitPublish;
    options.publishWaitMs = args.waitPublishSec * 1000;
    MqttCheck mqtt;
    const QString what = tr("mqtt-check");
    progress.begin(what, false);
    connect(&mqtt, &MqttCheck::stepFinished, this, [this, what](int, const MqttCheck::StepResult &step) {
        progress.show(
            QStringLiteral("%1: %2 %3").arg(what, MqttCheck::stepName(step.step), MqttCheck::stateName(step.state)));
    });
    QEventLoop loop;
    connect(&mqtt, &MqttCheck::finished, &loop, &QEventLoop::quit);
    if (!mqtt.start({ target }, options))
        return 2;
    loop.exec();
    progress.clear();

    const QList<MqttCheck::Result> results = mqtt.results();
    std::fputs(args.json ? CliOutput::mqttCheckJson(results).constData()
                         : CliOutput::mqttCheckTable(results).toUtf8().constData(),
               stdout);
    std::fflush(stdout);
    int failed = 0;
    for (const MqttCheck::Result &r : results) {
        if (r.ok)
            continue;
        ++failed;
        for (const MqttCheck::StepResult &step : r.steps) {
            if (step.state == MqttCheck::State::Failed)
                complain(
                    QStringLiteral("%1: %2: %3").arg(name, MqttCheck::stepName(step.step), MqttCheck::causeText(step)));
        }
        if (r.ownIdRefused)
            complain(tr("%1: a broker that ties client ids to users refuses the check's own (%2) the same way; "
                        "--connect-as-device logs in as the module, which the broker then disconnects")
                         .arg(name, MqttIdentity::check(conf, target.id).clientId));
    }
    progress.summary(results.size() - failed, failed);
    return failed ? 1 : 0;
}
