// SPDX-License-Identifier: Apache-2.0
#include "cli/mqttcheckcommand.h"

#include "cli/clioutput.h"
#include "prj/mqtt/mqttidentity.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"

#include <QEventLoop>

#include <algorithm>
#include <cstdio>

namespace {

// Gathers modules with MQTT blocks, runs them through one MqttCheck and turns the results into
// output and an exit status. Modules come in through addModule, addFailure and addUnchecked, or
// through checkProfile, which adds one from a file and calls run itself. They are sorted into
// three lists, to check, failed already and not checked, and summaryOf reads the last two next to
// the results. run also appends to those two, so modules are added before it, and a second call
// would count its entries again. Results go to standard output and complaints to standard error.
const MqttCheck::StepResult *stepOf(const MqttCheck::Result &result, MqttCheck::Step step)
{
    for (const MqttCheck::StepResult &s : result.steps) {
        if (s.step == step)
            return &s;
    }
    return nullptr;
}

// The first step that failed, other than the wait for the publication; null when none did.
const MqttCheck::StepResult *failedBeforePublication(const MqttCheck::Result &result)
{
    for (const MqttCheck::StepResult &s : result.steps) {
        // A failed wait is passed over here because summaryOf tells it as silent, not as failed.
        if (s.state == MqttCheck::State::Failed && s.step != MqttCheck::Step::Publication)
            return &s;
    }
    return nullptr;
}

} // namespace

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
    // run looks for the same problems again, but there they count as a failed module and give 1.
    // Asked here first, a profile with unusable settings ends with 2, before anything is sent.
    const QStringList problems = MqttCheck::problems(profile.mqtt, { args.asDevice });
    for (const QString &problem : problems)
        complain(args.profile + QStringLiteral(": ") + problem);
    if (!problems.isEmpty())
        return 2;
    // The file's path serves as the module's name in messages. Without a device block there is no
    // uid, so it stays empty.
    addModule(args.profile, profile.hasDevice ? profile.uid.toLower() : QString(), profile);
    return run();
}

void MqttCheckCommand::addModule(const QString &name, const QString &uid, const Profile &blocks)
{
    // Such a module does not count as a failure. If it is the only one added, though, run finds
    // nothing to check and returns 1.
    if (!blocks.hasMqtt) {
        addUnchecked(name, tr("no MQTT client"));
        return;
    }
    // A secret written as null is the module's to keep; the check has no value for it.
    const bool cloud = blocks.mqtt.type == MQTT_CONF_V1::TYPE_CLOUD;
    // The conditional binds last: for a cloud block the device secret matters only when logging in
    // as the device, for other types the password matters either way. This only warns; the module
    // is still added and checked.
    if (cloud ? args.asDevice && blocks.keepDeviceSecret : blocks.keepPassword)
        complain(tr("%1: %2 is null, so the check logs in without it (a file holds it with --show-secrets)")
                     .arg(name, cloud ? QStringLiteral("mqtt.deviceSecret") : QStringLiteral("mqtt.password")));
    modules.append({ name, { uid, blocks.mqtt } });
}

void MqttCheckCommand::addUnchecked(const QString &name, const QString &why)
{
    complain(name + QStringLiteral(": ") + why);
    // Kept apart from failures: an entry here is named in the summary but raises neither the total
    // nor the count of failed modules.
    notChecked << tr("%1 (%2)").arg(name, why);
}

void MqttCheckCommand::addFailure(const QString &name, const QString &error)
{
    complain(name + QStringLiteral(": ") + error);
    // run starts its count of failed modules from this list, so one entry is enough for exit
    // status 1, even when every module checked passes.
    failures << tr("%1 (read)").arg(name);
}

int MqttCheckCommand::run()
{
    // A site's modules with their client off are meant not to publish; one module asked for is checked all the
    // same.
    const bool many = modules.size() + failures.size() + notChecked.size() > 1;
    QList<Module> checked;
    for (const Module &m : qAsConst(modules)) {
        const MQTT_CONF_V1 &conf = m.target.conf;
        // The count behind many includes failed and unchecked modules. One module with its client
        // off next to one that could not be read makes 2, so the first is skipped; alone, it would
        // be checked with the notice below.
        if (!conf.enable && many) {
            notChecked << tr("%1 (MQTT off)").arg(m.name);
            continue;
        }
        if (!conf.enable)
            complain(tr("%1: mqtt.enable is false: the module's MQTT client is off").arg(m.name));
        // A module with bad settings is dropped from the check and counted as failed, while the
        // others are still checked.
        const QStringList problems = MqttCheck::problems(conf, { args.asDevice });
        for (const QString &problem : problems)
            complain(m.name + QStringLiteral(": ") + problem);
        if (problems.isEmpty())
            checked.append(m);
        else
            failures << tr("%1 (settings)").arg(m.name);
    }
    const QString what = tr("mqtt-check");
    // The summary is still given, from empty results, so that the details name each module left
    // out and why. The status is 1 even when nothing failed: three modules with their clients off
    // give "0 of 0" and 1.
    if (checked.isEmpty()) {
        complain(tr("no module to check"));
        progress.begin(what, false);
        QString details;
        const QString counts = summaryOf({}, {}, &details);
        progress.summary(counts, details);
        return 1;
    }

    // checked holds at least one module here, since the empty case has returned above, so first()
    // has something to give.
    const QString subject = many ? tr("%n module(s)", nullptr, int(checked.size())) : checked.first().name;
    if (args.asDevice)
        complain(tr("%1: --connect-as-device: the check logs in as the module, and the broker disconnects the "
                    "module while the check runs")
                     .arg(subject));
    else if (std::any_of(checked.begin(), checked.end(),
                         [](const Module &m) { return m.target.conf.type == MQTT_CONF_V1::TYPE_CLOUD; }))
        complain(tr("%1: the cloud platform logs in the device alone: the check goes as far as TCP "
                    "(--connect-as-device logs in as the device, which disconnects the module meanwhile)")
                     .arg(subject));

    MqttCheck::Options options;
    options.asDevice = args.asDevice;
    options.waitPublish = args.waitPublish;
    // The argument is in seconds, the option in milliseconds: 30 becomes 30000.
    options.publishWaitMs = args.waitPublishSec * 1000;
    // Filled in the order of checked, as names is further down. The code after the check matches
    // results, names and checked by index, so none of them may be reordered or filtered alone.
    QList<MqttCheck::Target> targets;
    for (const Module &m : qAsConst(checked))
        targets.append(m.target);
    MqttCheck mqtt;
    progress.begin(what, false);
    int ended = 0;
    // A count over one module would show nothing until the end, so a single module shows its steps
    // instead.
    if (many) {
        connect(&mqtt, &MqttCheck::targetFinished, this, [&] { progress.update(++ended, int(targets.size())); });
    } else {
        connect(&mqtt, &MqttCheck::stepFinished, this, [this, what](int, const MqttCheck::StepResult &step) {
            progress.show(QStringLiteral("%1: %2 %3")
                              .arg(what, MqttCheck::stepName(step.step), MqttCheck::stateName(step.state)));
        });
    }
    QEventLoop loop;
    connect(&mqtt, &MqttCheck::finished, &loop, &QEventLoop::quit);
    // The finished signal is what ends the loop, so a check that did not start has to return
    // before exec is reached.
    if (!mqtt.start(targets, options))
        return 2;
    loop.exec();
    progress.clear();

    const QList<MqttCheck::Result> results = mqtt.results();
    QStringList names;
    for (const Module &m : qAsConst(checked))
        names << m.name;
    // JSON wins over the table forms, however many modules there are, and is built without the
    // names.
    const QByteArray out = args.json ? CliOutput::mqttCheckJson(results)
        : many                       ? CliOutput::mqttSiteTable(results, names).toUtf8()
                                     : CliOutput::mqttCheckTable(results).toUtf8();
    CliOutput::print(out);
    // Modules that failed before the check count too, so the status covers them although they have
    // no result.
    int failed = int(failures.size());
    int refused = -1;
    for (int i = 0; i < results.size(); ++i) {
        const MqttCheck::Result &r = results[i];
        if (r.ok)
            continue;
        ++failed;
        for (const MqttCheck::StepResult &step : r.steps) {
            if (step.state == MqttCheck::State::Failed)
                complain(QStringLiteral("%1: %2: %3")
                             .arg(names[i], MqttCheck::stepName(step.step), MqttCheck::causeText(step)));
        }
        // Only the first refusal is remembered, so the hint below is given once and not for each
        // module.
        if (r.ownIdRefused && refused < 0)
            refused = i;
    }
    if (refused >= 0)
        complain(
            tr("%1: a broker that ties client ids to users refuses the check's own (%2) the same way; "
               "--connect-as-device logs in as the module, which the broker then disconnects")
                .arg(names[refused], MqttIdentity::check(checked[refused].target.conf, results[refused].id).clientId));
    QString details;
    const QString counts = summaryOf(results, names, &details);
    progress.summary(counts, details);
    // failed is a count, not a status: three failed modules still give 1.
    return failed ? 1 : 0;
}

QString MqttCheckCommand::summaryOf(const QList<MqttCheck::Result> &results, const QStringList &names,
                                    QString *details) const
{
    // A module that failed a step before the wait is told as failed, with the step; one that got through to the
    // wait and saw nothing as silent.
    QStringList failedNames = failures;
    QStringList silent;
    QStringList unseen;
    int good = 0;
    for (int i = 0; i < results.size(); ++i) {
        const MqttCheck::Result &r = results[i];
        const QString &name = names[i];
        if (const MqttCheck::StepResult *failed = failedBeforePublication(r)) {
            failedNames << tr("%1 (%2)").arg(name, MqttCheck::stepName(failed->step));
            continue;
        }
        // Without the wait, getting past the earlier steps is enough to count as good. With it, a
        // publication step that is absent, or neither passed nor failed, puts the module among the
        // unseen ones.
        const MqttCheck::StepResult *publication = stepOf(r, MqttCheck::Step::Publication);
        if (!args.waitPublish || (publication && publication->state == MqttCheck::State::Passed))
            ++good;
        else if (publication && publication->state == MqttCheck::State::Failed)
            silent << name;
        else
            unseen << name;
    }
    // Modules that failed before the check belong to the total, those not checked do not. With
    // three results, one module that could not be read and two switched off, the total is 4; if
    // two of the three published, the text is "2 of 4 publishing".
    const int total = int(results.size() + failures.size());
    const QString text = args.waitPublish ? tr("%1 of %2 publishing").arg(good).arg(total)
                                          : tr("%1 of %2 reach their broker").arg(good).arg(total);
    const QList<QPair<QString, QStringList>> parts = { { tr("silent"), silent },
                                                       { tr("failed"), failedNames },
                                                       { tr("publication not awaited"), unseen },
                                                       { tr("not checked"), notChecked } };
    QStringList told;
    for (const auto &part : parts) {
        // Empty groups are left out, so the details are an empty string when there is nothing to
        // tell.
        if (!part.second.isEmpty())
            told << part.first + QStringLiteral(": ") + part.second.join(QStringLiteral(", "));
    }
    *details = told.join(QStringLiteral("; "));
    return text;
}
