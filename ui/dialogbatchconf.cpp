// SPDX-License-Identifier: Apache-2.0
#include "ui/dialogbatchconf.h"

#include "confdevlog.h"
#include "prj/device/deviceblocks.h"
#include "prj/fleet/resultsfile.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"
#include "prj/session/devicesession.h"
#include "ui/batchtableproxy.h"
#include "ui/devicetablemodel.h"
#include "ui/fleetfailuretext.h"
#include "ui/planproblemtext.h"
#include "ui/savedialog.h"
#include "ui/sessionsettings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Drives a batch write from the ticked modules to the saved results. start() builds one profile,
// has it planned against the segment and hands the plan to run(), which the session carries out
// while signals bring back each module's result. The rows hash, keyed by module id, holds the
// state that the table, the detail label, the summary and the results file are drawn from.
// runEnded() closes a run and passes on to writeEnded(), which may start a restart through the
// same run(), or to restartEnded(). lastBlocks keeps what each module was given, so that
// retryFailed() can send it again.
const char *const logTag = "ui_batchConf";
// The names under which the file dialogs keep their last folder.
const QString profileDialog = QStringLiteral("batchProfile");
const QString resultsDialog = QStringLiteral("batchResults");

template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// buildForm() has to come first, since the calls after it use its widgets. The initial ticks are
// set before dataChanged is connected; the updatePreview() at the end covers them all in one go.
DialogBatchConf::DialogBatchConf(DeviceSession *deviceSession, DeviceTableModel *deviceTable,
                                 const QStringList &selected, FormReader formReader, QWidget *parent)
    : QDialog(parent)
    , session(deviceSession)
    , proxy(new BatchTableProxy(deviceTable, this))
    , readForm(std::move(formReader))
{
    setObjectName(QStringLiteral("DialogBatchConf"));
    setWindowTitle(tr("批量配置"));
    setModal(true);
    buildForm();
    // The modules selected in the window's table, when the user picked several; every module otherwise.
    QSet<QString> ticked;
    for (int row = 0; row < proxy->rowCount(); ++row) {
        // With one module selected out of five, all five are ticked; with two selected, just those
        // two.
        if (selected.size() < 2 || selected.contains(proxy->idAt(row)))
            ticked.insert(proxy->idAt(row));
    }
    proxy->setTicked(ticked);
    connect(proxy, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &, const QVector<int> &roles) {
                // Other changes in the proxy are passed over: updatePreview() itself writes to the
                // proxy through setPlanned(), and answering that could call it again from within.
                if (topLeft.column() == BatchTableProxy::ColTick && roles.contains(Qt::CheckStateRole))
                    updatePreview();
            });
    setIdle(true);
    updatePreview();
}

// The run's signals are connected with this dialog as receiver, so Qt drops the connections along
// with it. current is a QPointer and reads as null if the run is already gone.
DialogBatchConf::~DialogBatchConf()
{
    // A run still on goes on without its dialog; its modules take what it reads back.
    if (current)
        current->cancel();
}

// Replaced by runEnded() when a write run ends. A restart leaves the list alone, so it still tells
// of the write before it.
QList<FleetEngine::Result> DialogBatchConf::results() const
{
    return lastResults;
}

// Creates all widgets before connecting them, so setting the initial choices here triggers no
// slot.
void DialogBatchConf::buildForm()
{
    table = named(new QTableView(this), "tabBatchModules");
    table->setModel(proxy);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    labDetail = named(new QLabel(this), "labBatchDetail");
    labDetail->setWordWrap(true);
    labDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *blocks = new QGroupBox(tr("写入的配置"), this);
    // The four block boxes start unticked, so buildProfile() yields no block, and start() refuses,
    // until the user ticks one.
    cboUart = named(new QCheckBox(tr("串口配置"), blocks), "cboBatchUart");
    cboEth = named(new QCheckBox(tr("网口配置"), blocks), "cboBatchEth");
    cboCan = named(new QCheckBox(tr("CAN口配置"), blocks), "cboBatchCan");
    cboMqtt = named(new QCheckBox(tr("MQTT配置"), blocks), "cboBatchMqtt");
    rbtFromForm = named(new QRadioButton(tr("使用窗口中的当前配置"), blocks), "rbtBatchFromForm");
    rbtFromFile = named(new QRadioButton(tr("使用配置文件"), blocks), "rbtBatchFromFile");
    btnChooseFile = named(new QPushButton(tr("选择文件…"), blocks), "btnBatchChooseFile");
    labFile = named(new QLabel(blocks), "labBatchFile");
    labIdentities =
        named(new QLabel(tr("串口设备地址、CAN节点地址、MQTT客户端ID和设备名称保持各设备自己的值。"), blocks),
              "labBatchIdentities");
    labIdentities->setWordWrap(true);
    rbtFromForm->setChecked(true);
    auto *blockGrid = new QGridLayout(blocks);
    blockGrid->addWidget(cboUart, 0, 0);
    blockGrid->addWidget(cboEth, 0, 1);
    blockGrid->addWidget(cboCan, 0, 2);
    blockGrid->addWidget(cboMqtt, 0, 3);
    blockGrid->addWidget(rbtFromForm, 1, 0, 1, 2);
    blockGrid->addWidget(rbtFromFile, 2, 0, 1, 2);
    blockGrid->addWidget(btnChooseFile, 2, 2);
    blockGrid->addWidget(labFile, 2, 3);
    blockGrid->addWidget(labIdentities, 3, 0, 1, 4);

    auto *address = new QGroupBox(tr("IP地址"), this);
    // Radio buttons exclude each other among those with the same parent. The two group boxes thus
    // keep the choice of source and the choice of address independent.
    rbtIpKeep = named(new QRadioButton(tr("保持各设备的地址"), address), "rbtBatchIpKeep");
    rbtIpFrom = named(new QRadioButton(tr("从起始地址依次分配"), address), "rbtBatchIpFrom");
    ltxIpFrom = named(new QLineEdit(address), "ltxBatchIpFrom");
    ltxIpFrom->setPlaceholderText(QStringLiteral("192.168.1.50"));
    labIpCheck = named(new QLabel(address), "labBatchIpCheck");
    rbtIpKeep->setChecked(true);
    auto *addressGrid = new QGridLayout(address);
    addressGrid->addWidget(rbtIpKeep, 0, 0);
    addressGrid->addWidget(rbtIpFrom, 1, 0);
    addressGrid->addWidget(ltxIpFrom, 1, 1);
    addressGrid->addWidget(labIpCheck, 2, 0, 1, 2);

    progress = named(new QProgressBar(this), "pgbBatch");
    progress->setFormat(QStringLiteral("%v / %m"));
    btnStart = named(new QPushButton(tr("开始"), this), "btnBatchStart");
    btnRetry = named(new QPushButton(tr("重试失败的设备"), this), "btnBatchRetry");
    btnSave = named(new QPushButton(tr("保存结果…"), this), "btnBatchSave");
    btnCancel = named(new QPushButton(tr("关闭"), this), "btnBatchCancel");
    btnStart->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(progress, 1);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnRetry);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addWidget(labDetail);
    layout->addWidget(blocks);
    layout->addWidget(address);
    layout->addLayout(buttons);
    resize(960, 600);

    connect(btnChooseFile, &QPushButton::clicked, this, &DialogBatchConf::chooseFile);
    connect(btnStart, &QPushButton::clicked, this, &DialogBatchConf::start);
    connect(btnRetry, &QPushButton::clicked, this, &DialogBatchConf::retryFailed);
    connect(btnSave, &QPushButton::clicked, this, &DialogBatchConf::saveResults);
    connect(btnCancel, &QPushButton::clicked, this, &DialogBatchConf::cancel);
    connect(rbtIpFrom, &QRadioButton::toggled, this, &DialogBatchConf::updatePreview);
    connect(ltxIpFrom, &QLineEdit::textChanged, this, &DialogBatchConf::updatePreview);
    // Of the block boxes this one alone refreshes the preview, which shows nothing but Ethernet
    // addresses.
    connect(cboEth, &QCheckBox::toggled, this, &DialogBatchConf::updatePreview);
    // setModel() gives the view its selection model, so this connect has to come after it.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, &DialogBatchConf::showDetail);
}

bool DialogBatchConf::assigning() const
{
    return rbtIpFrom->isChecked();
}

// The segment handed over is all the session's modules, not just ids, so that a clash with an
// unticked module is found too. Without a session it stays empty.
WritePlanner::Outcome DialogBatchConf::planOf(const QStringList &ids, const Profile &profile,
                                              const QMap<QString, Profile> &perModule) const
{
    WritePlanner::Request request;
    request.targets = ids;
    if (session)
        request.segment = session->modules();
    request.profile = profile;
    request.perModule = perModule;
    request.identities = WritePlanner::Identities::Keep;
    quint32 from = 0;
    // A retry passes perModule and gets no new addresses, as its profiles already hold them. If A,
    // B and C were given .50, .51 and .52 and C alone failed, counting from the start again would
    // give C .50 instead of .52. A text that is no address merely turns the assignment off here,
    // so the callers check it beforehand.
    request.assignIp =
        perModule.isEmpty() && assigning() && ProfileCodec::ipFromText(ltxIpFrom->text().trimmed(), &from);
    request.ipFrom = from;
    return WritePlanner::plan(request);
}

// Recomputes the planned addresses from scratch on each change of ticks, start address or Ethernet
// box.
void DialogBatchConf::updatePreview()
{
    labIpCheck->clear();
    // The start button is enabled exactly while no run is on, so its state serves as the idle flag
    // here.
    ltxIpFrom->setEnabled(assigning() && btnStart->isEnabled());
    QHash<QString, QString> planned;
    if (assigning()) {
        Profile profile;
        QString error;
        quint32 from = 0;
        const QStringList ids = proxy->ticked();
        if (!ProfileCodec::ipFromText(ltxIpFrom->text().trimmed(), &from)) {
            labIpCheck->setText(tr("请输入起始IP地址，例如 192.168.1.50"));
        } else if (!buildProfile(&profile, &error)) {
            // The order of the tests matters: each one fills what the next needs, first from, then
            // profile, and planOf() is reached with both in place.
            labIpCheck->setText(error);
        } else if (const QString range = PlanProblemText::range(profile, from, ids.size()); !range.isEmpty()) {
            labIpCheck->setText(range);
        } else {
            // Clashes the planner reports are not shown here; start() brings them up through
            // acceptable().
            for (const WritePlan::Module &m : planOf(ids, profile).plan.modules)
                planned.insert(m.mcuUid, AddrText::ipText(m.blocks.eth.ip));
        }
    }
    // Set in every case: the empty hash clears addresses left over from an earlier state when
    // there is nothing to assign or the input is bad.
    proxy->setPlanned(planned);
}

void DialogBatchConf::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("选择配置文件"), SessionSettings::folder(profileDialog),
                                                      tr("配置文件 (*.json);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    SessionSettings::setFolder(profileDialog, path);
    profilePath = path;
    labFile->setText(path);
    // Picking a file also selects the file as the source. Both this and profilePath have to be set
    // before updatePreview(), since buildProfile() reads them.
    rbtFromFile->setChecked(true);
    updatePreview();
}

// Works on a local copy and assigns *profile at the very end, so the caller's profile is unchanged
// when this fails and *error says why.
bool DialogBatchConf::buildProfile(Profile *profile, QString *error)
{
    Profile p;
    if (rbtFromFile->isChecked()) {
        QByteArray text;
        QStringList errors;
        if (profilePath.isEmpty()) {
            *error = tr("请先选择配置文件");
            return false;
        }
        // The file is read anew on each call, so changes made to it after it was chosen count at
        // the next preview or start.
        if (!ProfileFile::read(profilePath, &text, error))
            return false;
        if (!ProfileCodec::fromJson(text, &p, &errors)) {
            *error = tr("配置文件有误：%1").arg(errors.join(QLatin1Char('\n')));
            return false;
        }
    } else if (!readForm(&p, error)) {
        return false;
    }
    // Device data is never part of a batch, whatever the source holds.
    p.hasDevice = false;
    // A tick can just narrow the source, not add to it: a file holding the serial block alone,
    // with serial and CAN ticked, still gives the serial block alone.
    p.hasUart = p.hasUart && cboUart->isChecked();
    p.hasEth = p.hasEth && cboEth->isChecked();
    p.hasCan = p.hasCan && cboCan->isChecked();
    p.hasMqtt = p.hasMqtt && cboMqtt->isChecked();
    *profile = p;
    return true;
}

// Refuses the plan as a whole: a single problem stops the run for all modules, and each problem is
// listed and logged.
bool DialogBatchConf::acceptable(const WritePlanner::Outcome &outcome)
{
    if (outcome.ok())
        return true;
    QStringList lines;
    for (const WritePlanner::Problem &p : outcome.problems) {
        lines << PlanProblemText::text(p, [this](const QString &uid) {
            // A module that is in the way without being ticked is marked as such, so the user can
            // tell that the clash is with a device outside the run.
            return proxy->ticked().contains(uid) ? uid : tr("%1（未勾选）").arg(uid);
        });
        CDLOG_WARN(logTag) << "plan refused:" << p.mcuUid << p.field << p.text;
    }
    QMessageBox::warning(
        this, tr("批量配置"),
        tr("新配置与网段中的设备冲突，没有发送任何配置：\n\n%1\n\n请换一个起始地址，或先修改这些设备的配置。")
            .arg(lines.join(QLatin1Char('\n'))));
    return false;
}

// Checks the input, then the plan, and touches the rows after both have passed. A refused start
// thus leaves the outcomes of the last run in place for saving or retrying.
void DialogBatchConf::start()
{
    const QStringList ids = proxy->ticked();
    Profile profile;
    QString error;
    if (ids.isEmpty())
        error = tr("请至少勾选一台设备");
    else if (!buildProfile(&profile, &error))
        ;
    else if (!profile.hasUart && !profile.hasEth && !profile.hasCan && !profile.hasMqtt)
        error = tr("请至少勾选一项配置");
    // Runs if nothing was wrong so far, as the range check needs a filled profile. An empty text
    // from range() means the addresses fit.
    if (error.isEmpty() && assigning()) {
        quint32 from = 0;
        error = !ProfileCodec::ipFromText(ltxIpFrom->text().trimmed(), &from)
            ? tr("请输入起始IP地址，例如 192.168.1.50")
            : PlanProblemText::range(profile, from, ids.size());
    }
    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("批量配置"), error);
        return;
    }
    const WritePlanner::Outcome outcome = planOf(ids, profile);
    if (!acceptable(outcome))
        return;
    // ids is not empty here, so a plan without modules means that they were all skipped; the
    // reason of the first stands for the rest.
    if (outcome.plan.modules.isEmpty()) {
        QMessageBox::warning(
            this, tr("批量配置"),
            tr("勾选的设备都无法保持它们自己的设置：%1").arg(PlanProblemText::skipped(outcome.skipped.first())));
        return;
    }
    // Back to Idle, so that modules outside the new run show no old outcome and are left out of
    // the saved results.
    for (auto it = rows.begin(); it != rows.end(); ++it)
        *it = Row();
    runSkipped.clear();
    for (const WritePlanner::Problem &p : outcome.skipped) {
        // A skipped module gets its row here, since run() sets up the rows of the plan's modules
        // alone.
        rows[p.mcuUid].status = Status::Skipped;
        rows[p.mcuUid].message = PlanProblemText::skipped(p);
        rows[p.mcuUid].unread = PlanProblemText::blockName(p.field);
        runSkipped << p.mcuUid;
    }
    // Skipped modules get no entry, which is how retryFailed() and setIdle() know that there is
    // nothing to send them again.
    lastBlocks.clear();
    for (const WritePlan::Module &m : outcome.plan.modules)
        lastBlocks.insert(m.mcuUid, m.blocks);
    CDLOG_INFO(logTag) << "batch write to" << outcome.plan.modules.size() << "modules," << runSkipped.size()
                       << "skipped";
    run(outcome.plan);
}

// Collects the modules that failed or were never reached, each with its own blocks from
// lastBlocks. Rows of modules that succeeded are left as they are, so the saved results cover the
// first write and its retries together.
void DialogBatchConf::retryFailed()
{
    QStringList ids;
    QMap<QString, Profile> blocks;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if ((it->status == Status::Failed || it->status == Status::NotDone) && lastBlocks.contains(it.key())) {
            ids << it.key();
            blocks.insert(it.key(), lastBlocks.value(it.key()));
        }
    }
    // The ticks follow the retry, so that acceptable() does not mark a retried module as unticked.
    proxy->setTicked(QSet<QString>(ids.cbegin(), ids.cend()));
    if (ids.isEmpty())
        return;
    // Each is given what the last run gave it, checked again against the segment as it is now.
    const WritePlanner::Outcome outcome = planOf(ids, Profile(), blocks);
    if (!acceptable(outcome))
        return;
    // Modules skipped by the first run are not counted again in the retry's summary. lastBlocks
    // stays as it is, so a further retry finds the same values.
    runSkipped.clear();
    CDLOG_INFO(logTag) << "batch write again to" << ids.size() << "failed modules";
    run(outcome.plan);
}

// Starts a write or a restart and puts the dialog into its running state. Without a session, or
// when the session gives no run, it warns and leaves the rows and the controls alone.
void DialogBatchConf::run(const WritePlan &plan)
{
    SessionRun *started = session ? session->run(plan) : nullptr;
    if (!started) {
        QMessageBox::warning(this, tr("批量配置"), tr("设备正忙，请稍后再试"));
        return;
    }
    current = started;
    runTask = plan.task;
    runIds = plan.ids();
    for (const QString &uid : qAsConst(runIds)) {
        Row &r = rows[uid];
        // A restart keeps the status, address and message of the write before it and resets just
        // the restart mark, so a row can end as both written and restarted.
        if (plan.task == WritePlan::Task::Write) {
            r.status = Status::Waiting;
            // Relies on plan.ids() listing the modules in the order of plan.modules, so that the
            // position of an id is also that of its blocks.
            r.newIp = plan.modules.at(runIds.indexOf(uid)).blocks.hasEth
                ? AddrText::ipText(plan.modules.at(runIds.indexOf(uid)).blocks.eth.ip)
                : QString();
            r.message.clear();
            r.error.clear();
        }
        r.restart.clear();
    }
    // Goes through the whole table rather than runIds, because start() has also reset modules
    // outside the run and marked the skipped ones.
    for (int row = 0; row < proxy->rowCount(); ++row)
        showRow(proxy->idAt(row));
    cancelled = false;
    progress->setRange(0, runIds.size());
    progress->setValue(0);
    setIdle(false);
    connect(started, &SessionRun::progress, this, [this](int done, int total) {
        progress->setMaximum(total);
        progress->setValue(done);
    });
    // Connected after runIds is set and the rows are Waiting, since moduleFinished() and
    // runEnded() work on both.
    connect(started, &SessionRun::moduleFinished, this, &DialogBatchConf::moduleFinished);
    connect(started, &SessionRun::finished, this, &DialogBatchConf::runEnded);
}

// One button does two jobs: with no run under way it closes the dialog, otherwise it asks the run
// to stop.
void DialogBatchConf::cancel()
{
    if (!current) {
        reject();
        return;
    }
    cancelled = true;
    // The dialog stays open until the run reports its end. The button is disabled so that a second
    // click does not cancel again; setIdle() in runEnded() enables it once more.
    btnCancel->setEnabled(false);
    current->cancel();
}

void DialogBatchConf::moduleFinished(const FleetEngine::Result &result)
{
    // Looking up with [] would create a row for an unknown id, so results without a row, such as
    // those with an empty id, are dropped first.
    if (!rows.contains(result.mcuUid))
        return;
    Row &r = rows[result.mcuUid];
    QString why = FleetFailureText::text(result.failure);
    // The translated reason comes first; the engine's own text fills in for failures that have no
    // translation.
    if (why.isEmpty())
        why = result.error;
    if (runTask == WritePlan::Task::Restart) {
        // A failed restart does not touch status: the write did succeed, and the row stays Ok. Its
        // message is what makes showRow() mark it.
        r.restart = result.ok ? QStringLiteral("ok") : QStringLiteral("failed");
        if (!result.ok)
            r.message = tr("重启失败：%1").arg(why);
    } else {
        r.status = result.ok ? Status::Ok : Status::Failed;
        r.message = result.ok ? QString() : why;
        r.error = result.error;
    }
    showRow(result.mcuUid);
}

// Runs once for a write and once more for a restart that follows it. The order matters, because
// writeEnded() can start the next run before this method returns.
void DialogBatchConf::runEnded()
{
    SessionRun *ended = current;
    // Cleared first: writeEnded() may set current to a new restart run, which clearing it later
    // would lose.
    current = nullptr;
    for (const QString &uid : qAsConst(runIds)) {
        // Rows still Waiting got no result. A restart run has none of these, as its modules are
        // already Ok from the write.
        if (rows.value(uid).status == Status::Waiting) {
            rows[uid].status = Status::NotDone;
            rows[uid].message = tr("未完成：运行在它得到结果之前结束（已取消，或连接已关闭）");
            showRow(uid);
        }
    }
    if (ended) {
        if (runTask == WritePlan::Task::Write) {
            lastResults.clear();
            for (const FleetEngine::Result &r : ended->results()) {
                // Results that name no module are left out, so the list holds module results
                // alone.
                if (!r.mcuUid.isEmpty())
                    lastResults << r;
            }
        }
        // Deleted later rather than at once, as this slot is called from the run's own finished
        // signal.
        ended->deleteLater();
    }
    // Has to come before writeEnded(): a restart started there calls setIdle(false), and enabling
    // the controls afterwards would open them in the middle of that run.
    setIdle(true);
    if (runTask == WritePlan::Task::Restart)
        restartEnded();
    else
        writeEnded();
}

// Counts the outcomes, tells the window, then offers to restart the modules just written.
void DialogBatchConf::writeEnded()
{
    int ok = 0;
    int failed = 0;
    int notDone = 0;
    const QStringList skipped = runSkipped;
    QStringList written;
    QString firstFailed;
    // Walks the table rather than runIds so that firstFailed is the topmost failed row as shown.
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QString uid = proxy->idAt(row);
        // After a retry of two modules the summary speaks of those two, and a restart is offered
        // for them alone, not for the ones that succeeded earlier.
        if (!runIds.contains(uid))
            continue;
        switch (rows.value(uid).status) {
        case Status::Ok:
            ++ok;
            written << uid;
            break;
        case Status::Failed:
            ++failed;
            if (firstFailed.isEmpty())
                firstFailed = uid;
            break;
        case Status::NotDone:
            ++notDone;
            break;
        case Status::Skipped:
        case Status::Idle:
        case Status::Waiting:
            break;
        }
    }
    CDLOG_INFO(logTag) << "batch write ended:" << ok << "ok," << failed << "failed," << notDone << "not done,"
                       << skipped.size() << "skipped";
    // Making the row current also shows its reason in the detail label, through currentChanged.
    if (!firstFailed.isEmpty())
        table->setCurrentIndex(proxy->index(proxy->rowOf(firstFailed), BatchTableProxy::ColResult));
    QString summary = tr("批量配置结束：成功%1台，失败%2台，未完成%3台。").arg(ok).arg(failed).arg(notDone);
    if (!skipped.isEmpty()) {
        QStringList unread;
        for (const QString &uid : skipped) {
            // Each block name appears once: three modules skipped, two over one block and one over
            // another, give a count of 3 and two names.
            if (!unread.contains(rows.value(uid).unread))
                unread << rows.value(uid).unread;
        }
        summary += tr("跳过%1台（%2未读取）。").arg(skipped.size()).arg(unread.join(tr("、")));
    }
    // Sent before the message boxes below, which block until answered, so the window has the
    // results and the summary line at once.
    emit runFinished();
    emit runSummary(summary);

    QString text = cancelled ? tr("已取消。") + summary : summary;
    if (!skipped.isEmpty())
        text += QLatin1Char('\n') + tr("跳过的设备：%1").arg(skipped.join(tr("、")));
    text += QLatin1Char('\n') + tr("新配置在设备重启后生效。");
    // With nothing written there is nothing to restart, so the user is informed and not asked.
    if (written.isEmpty()) {
        QMessageBox::information(this, tr("批量配置"), text);
        return;
    }
    text += QStringLiteral("\n\n") + tr("现在重启写入成功的%1台设备吗？").arg(written.size());
    // No is the default button, so pressing Enter by habit restarts nothing.
    if (QMessageBox::question(this, tr("批量配置"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    CDLOG_INFO(logTag) << "batch restart of" << written.size() << "modules";
    WritePlanner::Request request;
    request.task = WritePlan::Task::Restart;
    request.targets = written;
    if (session)
        request.segment = session->modules();
    // Reached from within runEnded(), which has already cleared current and gone idle; the
    // restart's own end comes back through runEnded() as well.
    run(WritePlanner::plan(request).plan);
}

void DialogBatchConf::restartEnded()
{
    int restarted = 0;
    int failed = 0;
    // Each comparison adds 0 or 1. Modules the restart never reached have an empty mark and count
    // in neither sum: of five with three restarted, one failed and one cancelled, the line says 3
    // and 1.
    for (const QString &uid : qAsConst(runIds)) {
        restarted += rows.value(uid).restart == QLatin1String("ok");
        failed += rows.value(uid).restart == QLatin1String("failed");
    }
    CDLOG_INFO(logTag) << "batch restart ended:" << restarted << "restarted," << failed << "failed";
    emit runSummary(tr("批量重启结束：已重启%1台，失败%2台。").arg(restarted).arg(failed));
}

void DialogBatchConf::saveResults()
{
    QString filter;
    const QString path = SaveDialog::fileName(
        this, tr("保存结果"), SessionSettings::inFolder(resultsDialog, QStringLiteral("batch-results.csv")),
        tr("CSV文件 (*.csv);;JSON文件 (*.json)"), &filter);
    if (path.isEmpty())
        return;
    SessionSettings::setFolder(resultsDialog, path);
    QList<ResultsFile::Row> out;
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QString uid = proxy->idAt(row);
        const Row r = rows.value(uid);
        // Idle rows took no part in the write or its retries.
        if (r.status == Status::Idle)
            continue;
        // Model and MAC come from the session as it is now, while the outcome comes from the row.
        // Without a session both are taken from a default DEV_INFO.
        const DEV_INFO info = session ? session->module(uid) : DEV_INFO();
        ResultsFile::Row line;
        line.uid = uid;
        line.model = MbConvert::modelText(info.commData);
        line.mac = AddrText::macToText(info.commData.mac);
        line.newIp = r.newIp;
        line.message = r.message;
        line.error = r.error;
        line.restart = r.restart;
        switch (r.status) {
        case Status::Ok:
            // The status words are fixed English and not translated, so the file reads the same in
            // any interface language.
            line.status = QStringLiteral("ok");
            break;
        case Status::Failed:
            line.status = QStringLiteral("failed");
            break;
        case Status::Skipped:
            line.status = QStringLiteral("skipped");
            break;
        // Takes NotDone. Waiting would land here too, but the save button is disabled while a run
        // is on.
        default:
            line.status = QStringLiteral("not done");
            break;
        }
        out << line;
    }
    // The path's ending decides the format, not the filter chosen in the dialog: "a.JSON" is
    // written as JSON, any other ending as CSV.
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    QString error;
    if (!ProfileFile::write(path, json ? ResultsFile::json(out) : ResultsFile::csv(out), false, &error)) {
        CDLOG_WARN(logTag) << "save batch results failed:" << error;
        QMessageBox::warning(this, tr("批量配置"), tr("保存结果失败：%1").arg(error));
        return;
    }
    CDLOG_INFO(logTag) << "batch results saved," << out.size() << "modules";
}

// Turns a row's state into what the proxy displays. It has to be called after each change to a
// row, since the proxy gets its own copy of the outcome.
void DialogBatchConf::showRow(const QString &uid)
{
    const Row r = rows.value(uid);
    BatchTableProxy::Outcome outcome;
    switch (r.status) {
    case Status::Idle:
        break;
    case Status::Waiting:
        outcome.text = tr("等待");
        break;
    case Status::Ok:
        outcome.text = r.restart.isEmpty()     ? tr("成功")
            : r.restart == QLatin1String("ok") ? tr("成功，已重启")
                                               : tr("成功，重启失败");
        break;
    case Status::Failed:
        outcome.text = tr("失败");
        break;
    case Status::Skipped:
        outcome.text = tr("已跳过");
        break;
    case Status::NotDone:
        outcome.text = tr("未完成");
        break;
    }
    outcome.toolTip = r.message;
    // The message test catches what the status does not: skipped modules, and written ones whose
    // restart failed.
    outcome.marked = r.status == Status::Failed || r.status == Status::NotDone || !r.message.isEmpty();
    proxy->setOutcome(uid, outcome);
    // The detail label does not follow the rows by itself, so it is refreshed when the current row
    // is the one that changed.
    if (table->currentIndex().row() == proxy->rowOf(uid))
        showDetail();
}

void DialogBatchConf::showDetail()
{
    const int row = table->currentIndex().row();
    // With no current row the index is -1 and the label is cleared. An id without an entry gives a
    // default Row and so an empty text as well.
    labDetail->setText(row >= 0 ? rows.value(proxy->idAt(row)).message : QString());
}

// Sets all controls from the rows and the given state, so it has to be called after the rows are
// settled, as runEnded() does.
void DialogBatchConf::setIdle(bool idle)
{
    bool failures = false;
    bool anyResult = false;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // The same condition that retryFailed() collects by, so the retry button is enabled just
        // when there is something to send.
        failures = failures
            || ((it->status == Status::Failed || it->status == Status::NotDone) && lastBlocks.contains(it.key()));
        anyResult = anyResult || it->status != Status::Idle;
    }
    btnStart->setEnabled(idle);
    btnRetry->setEnabled(idle && failures);
    btnSave->setEnabled(idle && anyResult);
    // Enabled in both states, which also undoes the disabling in cancel().
    btnCancel->setEnabled(true);
    btnCancel->setText(idle ? tr("关闭") : tr("取消"));
    // Disabled during a run so that the ticks cannot change under it.
    table->setEnabled(idle);
    for (QWidget *w : std::initializer_list<QWidget *> { cboUart, cboEth, cboCan, cboMqtt, rbtFromForm, rbtFromFile,
                                                         btnChooseFile, rbtIpKeep, rbtIpFrom })
        w->setEnabled(idle);
    // Needs both conditions: the address can be edited when no run is on and a range is to be
    // assigned.
    ltxIpFrom->setEnabled(idle && assigning());
}
