// SPDX-License-Identifier: Apache-2.0
#include "ui/sessionreport.h"

#include "confdevlog.h"
#include "prj/session/devicesession.h"
#include "ui/commerrortext.h"
#include "ui/devreadstatus.h"
#include "ui/modulename.h"

#include <QMessageBox>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <algorithm>

namespace {

// Turns the session's signals into text for the hint box, the status bar and message boxes. The
// link and the operation under way decide where a result goes: an Ethernet search counts modules
// in the status bar, while a serial read gets a hint line per block. Lines of the update that
// completes a serial module wait in held until searchFinished() writes them out, or forget() drops
// them.
const char *const logTag = "ui_confDev";

bool isRead(DeviceSession::Operation op)
{
    return op == DeviceSession::Operation::Search || op == DeviceSession::Operation::Read;
}

} // namespace

SessionReport::SessionReport(DeviceSession *deviceSession, QPlainTextEdit *hintBox, QStatusBar *statusBar,
                             QWidget *owner)
    : QObject(owner)
    , session(deviceSession)
    , hints(hintBox)
    , status(statusBar)
    , window(owner)
{
    connect(session, &DeviceSession::moduleUpdated, this, &SessionReport::moduleUpdated);
    connect(session, &DeviceSession::progress, this, &SessionReport::progress);
    connect(session, &DeviceSession::searchFinished, this, &SessionReport::searchFinished);
    // The two strings of the signal are not used, as the box is worded from the block, the error
    // and the function.
    connect(session, &DeviceSession::failure, this,
            [this](const QString &, DeviceBlocks::Id block, int err, const QString &, VirMbFunction::EFUNC func,
                   bool refused) { failure(block, err, func, refused); });
    connect(session, &DeviceSession::allModulesAnswer, this, [this](const QString &source) {
        append(tr("一个应答使用了所有设备共用的ID，来自%1：可能是一台没有设置ID的设备，或一台替所有设备应答的主机。"
                  "它不在设备列表中，也不会向它发送任何请求。")
                   .arg(source.isEmpty() ? tr("未知地址") : source));
    });
    // Only the end of a rejoin is told here; searches have searchFinished().
    connect(session, &DeviceSession::finished, this,
            [this](DeviceSession::Operation op, const QString &mcuUid, bool ok) {
                if (op == DeviceSession::Operation::Rejoin)
                    append(ok ? tr("设备%1已重启，配置已重新读取").arg(mcuUid)
                              : tr("设备%1重启后%2秒内没有应答，请稍后重新搜索")
                                    .arg(mcuUid)
                                    .arg(DeviceSession::restartRejoinMs / 1000));
            });
}

void SessionReport::append(const QString &text)
{
    hints->appendPlainText(text);
}

void SessionReport::forget()
{
    held.clear();
}

QString SessionReport::nameOf(const QString &mcuUid) const
{
    // The name is looked up at each call, so a held line keeps the name the module had when the
    // line was made.
    return ModuleName::of(session->module(mcuUid));
}

void SessionReport::moduleUpdated(const QString &mcuUid, quint32 blocks)
{
    // Narrows the update to the blocks the module really has, so a block reported but not read
    // yields neither a log entry nor a hint line.
    const quint32 read = session->module(mcuUid).readBlocks & blocks;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (read & block.bit())
            CDLOG_INFO(logTag) << (QByteArray("ui deal MbFunction::")
                                   + QMetaEnum::fromType<VirMbFunction::EFUNC>().valueToKey(block.readFunc))
                                      .constData();
    }
    // A restarted module read again shows like one read by a search.
    if (!isRead(session->operation()) && session->operation() != DeviceSession::Operation::Rejoin)
        return;
    // Over Ethernet many modules answer, so there are no lines per block. The count moves on only
    // when an update brings the device block, the one that identifies a module.
    if (session->link() == DeviceSession::Link::Ethernet) {
        if (session->isListing() && (read & DeviceBlocks::of(DeviceBlocks::Device).bit()))
            status->showMessage(tr("正在搜索以太网设备，已找到%1台…").arg(session->modules().size()));
        return;
    }
    // The serial line reads one module. The line of the block that completes it waits for the end of the read,
    // so that once it shows the module can be written to.
    const bool last = DevReadStatus::isSettled(session->module(mcuUid));
    // Lines follow the order of DeviceBlocks::all(). If this update settles the module, all of its
    // lines are held, not just the last one.
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (!(read & block.bit()))
            continue;
        if (last)
            held << block.readText(nameOf(mcuUid));
        else
            append(block.readText(nameOf(mcuUid)));
    }
}

void SessionReport::progress(int done, int total)
{
    // While modules are being listed the status bar belongs to the count that moduleUpdated()
    // shows, so block progress stays out of it.
    if (isRead(session->operation()) && !session->isListing())
        status->showMessage(tr("正在读取 %1/%2").arg(done).arg(total));
}

void SessionReport::searchFinished(int count)
{
    // The order matters: the held lines are written before the return below, because they come
    // from the serial link, which that return leaves with nothing more to say.
    status->clearMessage();
    for (const QString &line : qAsConst(held))
        append(line);
    // Emptied here so that the next read does not repeat these lines.
    held.clear();
    if (session->link() != DeviceSession::Link::Ethernet || count == 0)
        return;
    append(count > 1 ? tr("获取到%1台设备配置信息,请选择需要配置的设备").arg(count) : tr("获取到1台设备配置信息。"));
    // values() builds a new list at each call, so one copy is kept for both iterators to belong to
    // the same container.
    const QList<DEV_INFO> modules = session->modules().values();
    const int incomplete = int(std::count_if(modules.cbegin(), modules.cend(), [](const DEV_INFO &info) {
        return DevReadStatus::missingBlocks(info) != 0;
    }));
    // The hint may be empty, and then no blank line is added to the box.
    const QString hint = DevReadStatus::incompleteHint(incomplete);
    if (!hint.isEmpty())
        append(hint);
}

void SessionReport::failure(DeviceBlocks::Id block, int err, VirMbFunction::EFUNC func, bool refused)
{
    // Sent before the box opens, because QMessageBox::warning() returns only once the user closes
    // it; directly connected slots have run by then.
    emit failureTold();
    // The line first: while the box is open further results come in and are told.
    append(tr("通信失败"));
    // Both conditions are needed: the failed read must concern the device block and be the
    // device-data function, so a failure of another function on that block is not worded as a
    // failed identification.
    const bool identify = block == DeviceBlocks::Device && func == VirMbFunction::R_DEV_COMM_DATA_A000_V1;
    QMessageBox::warning(window, tr("错误"),
                         CommErrorText::failure(session->link() == DeviceSession::Link::Ethernet, identify, err, func,
                                                refused, session->lineSettings()));
}
