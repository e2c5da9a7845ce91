// SPDX-License-Identifier: Apache-2.0
#include "cli/clireplace.h"

#include "cli/clisession.h"
#include "prj/device/deviceblocks.h"
#include "prj/journal/journal.h"
#include "prj/profile/profilefile.h"
#include "prj/replace/replacementplan.h"
#include "prj/session/devicesession.h"
#include "prj/session/sessionrun.h"

#include <QFileInfo>

CliReplace::CliReplace(CliSession *session)
    : cli(session)
{
}

// Picks one source: the journal when neither a backup folder nor a site file is given, otherwise
// the site file if there is one, else the old module's file in the backup folder.
int CliReplace::loadOld(Profile *config) const
{
    const CliArguments &args = cli->args;
    QString error;
    if (args.fromBackup.isEmpty() && args.fromSite.isEmpty()) {
        Journal journal;
        // Testing for the file first lets a missing journal get the message that names the two
        // other sources; the later failures carry the journal's own error.
        if (!QFileInfo::exists(args.journal))
            error = tr("%1: no journal, so no configuration of %2 is known: give --from-backup or --from-site")
                        .arg(args.journal, args.oldUid);
        else if (journal.open(args.journal, &error) && journal.lastKnown(args.oldUid, config, &error))
            return 0;
        cli->complain(error);
        return 2;
    }
    const QString path =
        args.fromSite.isEmpty() ? ReplacementPlan::backupFile(args.fromBackup, args.oldUid) : args.fromSite;
    QByteArray text;
    if (ProfileFile::read(path, &text, &error)
        && (args.fromSite.isEmpty() ? ReplacementPlan::fromBackup(text, args.oldUid, config, &error)
                                    : ReplacementPlan::fromSite(text, args.oldUid, config, &error)))
        return 0;
    // The path goes in front only when the error does not begin with it already, so that it is not
    // told twice.
    cli->complain(error.startsWith(path) ? error : path + QStringLiteral(": ") + error);
    return 2;
}

int CliReplace::updateSite(const QString &path) const
{
    const CliArguments &args = cli->args;
    QString error;
    if (!ReplacementPlan::updateSiteFile(path, args.oldUid, args.newUid, &error)) {
        cli->complain(tr("the site file was not updated: %1").arg(error));
        return 2;
    }
    cli->complain(tr("%1: module %2 is now named %3").arg(path, args.oldUid, args.newUid));
    return 0;
}

int CliReplace::run()
{
    const CliArguments &args = cli->args;
    Profile old;
    if (const int status = loadOld(&old))
        return status;
    QString error;
    // Tested before the interface is opened: a site file that cannot be written ends the run while
    // the new module still has its old settings.
    if (!args.updateSite.isEmpty() && !ProfileFile::canWrite(args.updateSite, &error)) {
        cli->complain(error);
        return 2;
    }
    if (const int status = cli->openInterface())
        return status;
    // The whole segment with every block: whether the old module still answers, the new one's settings, and the
    // addresses the plan is checked against.
    cli->searchSegment(FleetEngine::AllBlocks);
    DeviceSession *session = cli->session.get();
    // The search may have missed the new module, so it is then asked by its id. The presence of
    // its R_DEV_COMM_DATA block decides whether it answered.
    if (!session->hasModule(args.newUid)) {
        cli->wait(session->read({ args.newUid }), tr("read"));
        if (!session->module(args.newUid).hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1)) {
            cli->complain(tr("module %1 does not answer").arg(args.newUid));
            return 1;
        }
    }
    ReplacementPlan::Input input;
    input.oldUid = args.oldUid;
    input.oldConfig = old;
    input.newUid = args.newUid;
    input.newRead = DeviceBlocks::profileOf(session->module(args.newUid));
    // Rests on the search above, which has to run before this input is filled.
    input.oldAnswers = session->hasModule(args.oldUid);
    input.force = args.force;
    const ReplacementPlan replacement = ReplacementPlan::make(input);
    // Notes are told even when the plan is refused, and every refusal is told before the run ends
    // with 2.
    for (const QString &note : replacement.notes)
        cli->complain(tr("note: %1").arg(note));
    for (const QString &refusal : replacement.refusals)
        cli->complain(tr("replace refused: %1").arg(refusal));
    if (!replacement.ok())
        return 2;

    WritePlanner::Request request = cli->requestFor(WritePlan::Task::Replace, { args.newUid });
    // Both maps are keyed by the new id: one gives the blocks to write, the other the module it
    // replaces.
    request.perModule.insert(args.newUid, replacement.profile);
    request.replaces.insert(args.newUid, args.oldUid);
    WritePlan planned;
    if (const int status = cli->plan(request, &planned, [](const WritePlanner::Problem &p) { return p.field; }))
        return status;
    // The site file is touched only after a real run that succeeded; after a failed run or with
    // --check it goes on naming the old module.
    const int status = cli->printApplied(cli->wait(session->run(planned), args.check ? tr("check") : tr("replace")));
    if (status != 0 || args.check)
        return status;
    if (!args.updateSite.isEmpty())
        return updateSite(args.updateSite);
    // Reached when no update was asked for: the configuration came from a site file that still
    // lists the old id, so the user is told the option that changes it.
    if (!args.fromSite.isEmpty())
        cli->complain(tr("%1 still names %2: --update-site %1 gives it %3 in its place")
                          .arg(args.fromSite, args.oldUid, args.newUid));
    return 0;
}
