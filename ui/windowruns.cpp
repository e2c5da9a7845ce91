// SPDX-License-Identifier: Apache-2.0
#include "ui/windowruns.h"

#include "comm/lib/modbus/virmodbusport.h"
#include "confdevlog.h"
#include "prj/device/deviceblocks.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/plan/writeplanner.h"
#include "prj/session/devicesession.h"
#include "ui/confirmbox.h"
#include "ui/modulename.h"
#include "ui/planproblemtext.h"

#include <QMessageBox>

namespace {

// Turns writes, restores, replacements and restarts into plans and runs them through the session.
// The public methods build a request or its parts, and the last run() overload plans it against
// the session's modules, starts it and hands the results to the caller's callback when it
// finishes. A false return means that nothing was started and a box has said why, so no callback
// follows. The flags writing and told belong to write() alone and keep a failure from being shown
// in two boxes.
const char *const logTag = "ui_confDev";

} // namespace

WindowRuns::WindowRuns(DeviceSession *deviceSession, QWidget *owner)
    : QObject(owner)
    , session(deviceSession)
    , window(owner)
{
}

QString WindowRuns::nameOf(const QString &mcuUid) const
{
    return ModuleName::of(session->module(mcuUid));
}

bool WindowRuns::isWriting() const
{
    return writing;
}

// Counts only while a write() is under way; a failure told during a restart or bringTo() leaves
// told false.
void WindowRuns::failureTold()
{
    told = writing;
}

// One profile serves the whole list of targets here, whereas bringTo() files its profile under the
// module's id.
bool WindowRuns::run(WritePlan::Task task, const QStringList &ids, const Profile &blocks,
                     const std::function<void(const QList<FleetEngine::Result> &)> &ended)
{
    WritePlanner::Request request;
    request.task = task;
    request.targets = ids;
    request.profile = blocks;
    return run(request, ended);
}

// The request is taken by value because the segment is filled in here, so each plan is checked
// against the modules the session holds at this moment.
bool WindowRuns::run(WritePlanner::Request request,
                     const std::function<void(const QList<FleetEngine::Result> &)> &ended)
{
    request.segment = session->modules();
    const WritePlanner::Outcome outcome = WritePlanner::plan(request);
    if (!outcome.ok()) {
        QStringList lines;
        // The box lists each problem on a line of its own, with module names in place of bare ids;
        // the log gets only the first.
        for (const WritePlanner::Problem &p : outcome.problems)
            lines << PlanProblemText::text(p, [this](const QString &uid) { return nameOf(uid); });
        CDLOG_WARN(logTag) << "plan refused:" << outcome.problems.first().text;
        QMessageBox::warning(window, tr("错误"), tr("没有发送任何配置：\n\n%1").arg(lines.join(QLatin1Char('\n'))));
        return false;
    }
    SessionRun *started = session->run(outcome.plan);
    if (!started) {
        QMessageBox::warning(window, tr("错误"), tr("设备正忙，请稍后再试"));
        return false;
    }
    // The results are read before the run is released. deleteLater() is needed because the run is
    // still emitting its signal at this point.
    connect(started, &SessionRun::finished, this, [started, ended] {
        ended(started->results());
        started->deleteLater();
    });
    // The local variable started hides the signal of that name, hence this->.
    emit this->started();
    return true;
}

bool WindowRuns::write(const QString &mcuUid, quint32 bits, const Profile &blocks)
{
    // Clears what an earlier write may have left, or the failure box of this one could be
    // suppressed.
    told = false;
    writing =
        run(WritePlan::Task::Write, { mcuUid }, blocks,
            [this, mcuUid, bits](const QList<FleetEngine::Result> &results) { writeEnded(mcuUid, bits, results); });
    if (writing)
        CDLOG_INFO(logTag) << "write" << DeviceBlocks::names(bits) << "to" << mcuUid;
    return writing;
}

void WindowRuns::writeEnded(const QString &mcuUid, quint32 bits, const QList<FleetEngine::Result> &results)
{
    // Cleared before the hints, the box and the signals, so that code they call sees isWriting()
    // as false.
    writing = false;
    // value(0) gives a default result for an empty list, which is what a cancelled run is taken to
    // leave.
    const FleetEngine::Result result = results.value(0);
    // The id in the result wins over the one asked for, which stays as the fallback when the
    // result names none.
    const QString uid = result.mcuUid.isEmpty() ? mcuUid : result.mcuUid;
    const QString name = nameOf(uid);
    if (result.ok) {
        // One hint per block: a write with two bits set tells two.
        for (const DeviceBlocks::Block &each : DeviceBlocks::all()) {
            if (bits & each.bit())
                emit hint(each.writtenText(name));
        }
        emit written(uid, bits, true);
        return;
    }
    const QString block = DeviceBlocks::names(bits);
    const QString error = results.isEmpty() ? tr("已取消") : result.error;
    CDLOG_WARN(logTag) << "write of" << block << "not done:" << error;
    emit hint(tr("写入%1失败：%2").arg(block, name));
    // A step that failed was told as it failed; a module that did not keep what it confirmed, or whose
    // answers cannot all be its own, is told here.
    if (!told)
        QMessageBox::warning(window, tr("错误"),
                             tr("写入%1失败：设备%2没有确认存下新配置。").arg(block, name) + QStringLiteral("\n\n")
                                 + tr("原因：%1").arg(error));
    // Comes after the box is closed when one was shown, and is emitted on failure too, so each
    // write that started ends with one written().
    emit written(uid, bits, false);
}

bool WindowRuns::bringTo(WritePlan::Task task, const QString &mcuUid, const Profile &blocks, const QString &replaces,
                         const std::function<void(bool)> &ended)
{
    WritePlanner::Request request;
    request.task = task;
    request.targets = QStringList { mcuUid };
    request.perModule.insert(mcuUid, blocks);
    if (!replaces.isEmpty())
        request.replaces.insert(mcuUid, replaces);
    // Collects the blocks the profile contains and that can be written. With bits 1 and 4 writable
    // and 2 not, a profile holding all three gives 5. The value comes from the profile, not the
    // results, so it also covers blocks that turned out not to differ.
    quint32 bits = 0;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all())
        bits |= blocks.*block.inProfile && block.writable ? block.bit() : 0;
    // The ids and bits are captured by value, as this runs after bringTo() has returned. The order
    // is hint, written(), then ended(), so the caller's callback comes last.
    return run(request, [this, task, mcuUid, bits, ended](const QList<FleetEngine::Result> &results) {
        const FleetEngine::Result result = results.value(0);
        const QString name = nameOf(mcuUid);
        const bool restore = task == WritePlan::Task::Restore;
        if (result.ok)
            emit hint(restore ? tr("已恢复到所选版本：%1").arg(name) : tr("替换设备成功：%1").arg(name));
        else
            emit hint((restore ? tr("恢复到所选版本失败：%1，%2") : tr("替换设备失败：%1，%2"))
                          .arg(name, results.isEmpty() ? tr("已取消") : result.error));
        emit written(mcuUid, bits, result.ok);
        ended(result.ok);
    });
}

void WindowRuns::restart(const QStringList &ids)
{
    const bool overEth = session->link() == DeviceSession::Link::Ethernet;
    // The question names each module: its model, id and the address the window reaches it at.
    QStringList named;
    for (const QString &id : ids) {
        const DEV_INFO info = session->module(id);
        // Over the serial line this is the line's device address, such as 5. Over Ethernet it is
        // the module's current IP, or "未读取" as long as its Ethernet block has not been read.
        const QString address = !overEth                  ? QString::number(session->lineSettings().devAddr)
            : info.hasBlock(VirMbFunction::R_ETH_CONF_V1) ? AddrText::ipText(info.ethConf.curIp)
                                                          : tr("未读取");
        const QString model = MbConvert::modelText(info.commData);
        // For a single module the entry is already the whole question; for several it is one line
        // of the list.
        named << (ids.size() == 1 ? tr("确定要重启设备%1吗？\n\nID：%2\n地址：%3").arg(model, id, address)
                                  : tr("%1  ID：%2  地址：%3").arg(model, id, address));
    }
    const QString consequence = overEth
        ? tr("重启期间设备暂时没有应答，重新应答后自动读取其配置；已写入的新配置在重启后生效。")
        : tr("重启时连接会断开，已写入的新配置在重启后生效。");
    const QString question = ids.size() == 1
        ? named.first() + QStringLiteral("\n\n") + consequence
        : tr("确定要重启这%1台设备吗？\n\n%2\n\n%3").arg(ids.size()).arg(named.join(QLatin1Char('\n')), consequence);
    if (!ConfirmBox::ask(window, tr("重启设备"), question, tr("重启"))) {
        CDLOG_INFO(logTag) << "reset dev cancelled.";
        return;
    }
    // A restart writes no blocks, hence the empty profile. The return value can be ignored: run()
    // has already told a refusal, and restartEnded() follows only a run that started.
    run(WritePlan::Task::Restart, ids, Profile(),
        [this, ids](const QList<FleetEngine::Result> &results) { restartDone(ids, results); });
}

void WindowRuns::restartDone(const QStringList &asked, const QList<FleetEngine::Result> &results)
{
    // Emitted before the results are looked at, so it also comes when no module restarted.
    emit restartEnded();
    QStringList restarted;
    // With three modules asked and one failing, this gives one hint and a list of two ids.
    for (const FleetEngine::Result &r : results) {
        if (r.ok)
            restarted << r.mcuUid;
        // The failure of one module's restart was told as it failed.
        else if (asked.size() > 1)
            emit hint(tr("重启设备失败：%1，%2").arg(nameOf(r.mcuUid), r.error));
    }
    if (restarted.isEmpty())
        return;
    emit this->restarted(restarted);
    // Over Ethernet the list stays: the session reads the module again once it answers.
    if (session->link() == DeviceSession::Link::Ethernet) {
        for (const QString &id : qAsConst(restarted))
            emit hint(tr("设备%1正在重启，重新应答后自动读取其配置").arg(id));
        return;
    }
    // allDevicesUid stands for no particular module, so the name is then looked up by the first id
    // that acknowledged; the early return above ensures there is one.
    emit restartedOnLine(nameOf(asked.value(0) == VirModbusPort::allDevicesUid ? restarted.first() : asked.value(0)));
}
