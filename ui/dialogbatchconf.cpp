// SPDX-License-Identifier: Apache-2.0
#include "ui/dialogbatchconf.h"

#include "confdevlog.h"
#include "prj/fleet/ipconflicts.h"
#include "prj/fleet/iprange.h"
#include "prj/fleet/resultsfile.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"
#include "ui/fleetfailuretext.h"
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
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *const logTag = "ui_batchConf";
// The names under which the file dialogs keep their last folder.
const QString profileDialog = QStringLiteral("batchProfile");
const QString resultsDialog = QStringLiteral("batchResults");

QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

DialogBatchConf::DialogBatchConf(FleetEngine *fleetEngine, const QList<DEV_INFO> &modules, FormReader formReader,
                                 QWidget *parent)
    : QDialog(parent)
    , engine(fleetEngine)
    , readForm(std::move(formReader))
{
    setObjectName(QStringLiteral("DialogBatchConf"));
    setWindowTitle(tr("批量配置"));
    setModal(true);
    for (const DEV_INFO &info : modules) {
        Row row;
        row.info = info;
        rows << row;
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.info.mcuUid < b.info.mcuUid; });
    buildForm();
    fillTable();
    setIdle(true);
    if (!engine)
        return;
    connect(engine, &FleetEngine::progress, this, [this](int done, int total) {
        if (!running)
            return;
        progress->setMaximum(total);
        progress->setValue(done);
    });
    connect(engine, &FleetEngine::moduleFinished, this, &DialogBatchConf::moduleFinished);
    connect(engine, &FleetEngine::finished, this, &DialogBatchConf::runEnded);
}

DialogBatchConf::~DialogBatchConf()
{
    // A run still on goes on without its dialog; its modules take what it reads back.
    if (engine && running)
        engine->cancel();
}

QList<FleetEngine::Result> DialogBatchConf::results() const
{
    return lastResults;
}

void DialogBatchConf::buildForm()
{
    table = named(new QTableWidget(this), "tabBatchModules");
    table->setColumnCount(ColResult + 1);
    table->setHorizontalHeaderLabels(
        { QString(), tr("设备ID"), tr("设备型号"), tr("MAC"), tr("网口地址"), tr("新地址"), tr("结果") });
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    labDetail = named(new QLabel(this), "labBatchDetail");
    labDetail->setWordWrap(true);
    labDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *blocks = new QGroupBox(tr("写入的配置"), this);
    cboUart = named(new QCheckBox(tr("串口配置"), blocks), "cboBatchUart");
    cboEth = named(new QCheckBox(tr("网口配置"), blocks), "cboBatchEth");
    cboCan = named(new QCheckBox(tr("CAN口配置"), blocks), "cboBatchCan");
    cboMqtt = named(new QCheckBox(tr("MQTT配置"), blocks), "cboBatchMqtt");
    rbtFromForm = named(new QRadioButton(tr("使用窗口中的当前配置"), blocks), "rbtBatchFromForm");
    rbtFromFile = named(new QRadioButton(tr("使用配置文件"), blocks), "rbtBatchFromFile");
    btnChooseFile = named(new QPushButton(tr("选择文件…"), blocks), "btnBatchChooseFile");
    labFile = named(new QLabel(blocks), "labBatchFile");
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

    auto *address = new QGroupBox(tr("IP地址"), this);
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
    connect(cboEth, &QCheckBox::toggled, this, &DialogBatchConf::updatePreview);
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == ColTick)
            updatePreview();
    });
    connect(table, &QTableWidget::currentCellChanged, this, &DialogBatchConf::showDetail);
}

QString DialogBatchConf::addressText(const DEV_INFO &info) const
{
    return info.hasBlock(VirMbFunction::R_ETH_CONF_V1) ? ProfileCodec::ipText(info.ethConf.ip) : tr("未读取");
}

void DialogBatchConf::fillTable()
{
    const QSignalBlocker quiet(table);
    table->setRowCount(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const DEV_INFO &info = rows.at(row).info;
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(Qt::Checked);
        table->setItem(row, ColTick, tick);
        table->setItem(row, ColUid, fixedItem(info.mcuUid));
        table->setItem(row, ColModel, fixedItem(MbConvert::modelText(info.commData)));
        table->setItem(row, ColMac, fixedItem(AddrText::macToText(info.commData.mac)));
        table->setItem(row, ColIp, fixedItem(QString()));
        table->setItem(row, ColNewIp, fixedItem(QString()));
        table->setItem(row, ColResult, fixedItem(QString()));
        showRow(row);
    }
}

QStringList DialogBatchConf::tickedIds() const
{
    QStringList ids;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, ColTick)->checkState() == Qt::Checked)
            ids << rows.at(row).info.mcuUid;
    }
    return ids;
}

int DialogBatchConf::rowOf(const QString &uid) const
{
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).info.mcuUid == uid)
            return row;
    }
    return -1;
}

void DialogBatchConf::updatePreview()
{
    plannedIps.clear();
    labIpCheck->clear();
    const bool assigning = rbtIpFrom->isChecked();
    ltxIpFrom->setEnabled(assigning);
    if (assigning) {
        Profile profile;
        QString error;
        quint32 from = 0;
        if (!ProfileCodec::ipFromText(ltxIpFrom->text().trimmed(), &from)) {
            labIpCheck->setText(tr("请输入起始IP地址，例如 192.168.1.50"));
        } else if (!buildProfile(&profile, &error)) {
            labIpCheck->setText(error);
        } else if (!profile.hasEth) {
            labIpCheck->setText(tr("分配地址需要勾选网口配置"));
        } else {
            QStringList ids = tickedIds();
            ids.sort();
            QString rangeError;
            if (!IpRange::check(from, ids.size(), profile.eth.mask, &rangeError)) {
                labIpCheck->setText(tr("从%1起的%2个地址超出子网%3的范围，或含网络地址、广播地址")
                                        .arg(ProfileCodec::ipText(from))
                                        .arg(ids.size())
                                        .arg(ProfileCodec::ipText(profile.eth.mask)));
            } else {
                for (int k = 0; k < ids.size(); ++k)
                    plannedIps.insert(ids.at(k), IpRange::nth(from, k));
            }
        }
    }
    const QSignalBlocker quiet(table);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString uid = rows.at(row).info.mcuUid;
        table->item(row, ColNewIp)
            ->setText(plannedIps.contains(uid) ? ProfileCodec::ipText(plannedIps.value(uid)) : QString());
    }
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
    rbtFromFile->setChecked(true);
    updatePreview();
}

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
        if (!ProfileFile::read(profilePath, &text, error))
            return false;
        if (!ProfileCodec::fromJson(text, &p, &errors)) {
            *error = tr("配置文件有误：%1").arg(errors.join(QLatin1Char('\n')));
            return false;
        }
    } else if (!readForm(&p, error)) {
        return false;
    }
    p.hasDevice = false;
    p.hasUart = p.hasUart && cboUart->isChecked();
    p.hasEth = p.hasEth && cboEth->isChecked();
    p.hasCan = p.hasCan && cboCan->isChecked();
    p.hasMqtt = p.hasMqtt && cboMqtt->isChecked();
    *profile = p;
    return true;
}

void DialogBatchConf::start()
{
    const QStringList ids = tickedIds();
    Profile profile;
    QString error;
    if (ids.isEmpty())
        error = tr("请至少勾选一台设备");
    else if (!buildProfile(&profile, &error))
        ;
    else if (!profile.hasUart && !profile.hasEth && !profile.hasCan && !profile.hasMqtt)
        error = tr("请至少勾选一项配置");
    const bool assigning = profile.hasEth && rbtIpFrom->isChecked();
    if (error.isEmpty() && assigning) {
        updatePreview();
        if (plannedIps.isEmpty())
            error = labIpCheck->text();
    }
    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("批量配置"), error);
        return;
    }

    QList<FleetEngine::Target> targets;
    QList<int> skipped;
    for (int row = 0; row < rows.size(); ++row) {
        const DEV_INFO &info = rows.at(row).info;
        if (!ids.contains(info.mcuUid))
            continue;
        FleetEngine::Target t;
        t.mcuUid = info.mcuUid;
        t.identified = true;
        t.commData = info.commData;
        t.profile = profile;
        // One address for all would put every module on the same IP.
        if (assigning) {
            t.profile.eth.ip = plannedIps.value(info.mcuUid);
        } else if (profile.hasEth) {
            if (!info.hasBlock(VirMbFunction::R_ETH_CONF_V1)) {
                // Its address is not known, so it cannot be kept; the others are written all the same.
                skipped << row;
                continue;
            }
            t.profile.eth.ip = info.ethConf.ip;
        }
        targets << t;
    }
    if (targets.isEmpty()) {
        QMessageBox::warning(this, tr("批量配置"), tr("勾选的设备的网口配置都未读取，无法保持它们的地址"));
        return;
    }
    if (!addressesFree(targets, assigning))
        return;

    for (Row &row : rows) {
        row.status = Status::Idle;
        row.newIp.clear();
        row.message.clear();
        row.error.clear();
        row.restart.clear();
    }
    runSkipped.clear();
    for (int row : qAsConst(skipped)) {
        rows[row].status = Status::Skipped;
        rows[row].message = tr("已跳过：网口配置未读取，无法保持它的地址");
        runSkipped << rows.at(row).info.mcuUid;
    }
    lastAssigned = assigning;
    lastTargets.clear();
    for (const FleetEngine::Target &t : qAsConst(targets))
        lastTargets.insert(t.mcuUid, t);
    CDLOG_INFO(logTag) << "batch write to" << targets.size() << "modules," << skipped.size() << "skipped";
    run(FleetEngine::Task::Write, targets);
}

void DialogBatchConf::retryFailed()
{
    QList<FleetEngine::Target> targets;
    const QSignalBlocker quiet(table);
    for (int row = 0; row < rows.size(); ++row) {
        const Row &r = rows.at(row);
        const bool again =
            (r.status == Status::Failed || r.status == Status::NotDone) && lastTargets.contains(r.info.mcuUid);
        table->item(row, ColTick)->setCheckState(again ? Qt::Checked : Qt::Unchecked);
        if (again)
            targets << lastTargets.value(r.info.mcuUid);
    }
    if (targets.isEmpty() || !addressesFree(targets, lastAssigned))
        return;
    runSkipped.clear();
    CDLOG_INFO(logTag) << "batch write again to" << targets.size() << "failed modules";
    run(FleetEngine::Task::Write, targets);
}

bool DialogBatchConf::addressesFree(const QList<FleetEngine::Target> &targets, bool assigned)
{
    // Kept addresses are the modules' own: the run changes nothing about who shares one.
    if (!assigned)
        return true;
    QHash<QString, IpConflicts::Addresses> segment;
    for (const Row &row : qAsConst(rows)) {
        if (!row.info.hasBlock(VirMbFunction::R_ETH_CONF_V1))
            continue;
        IpConflicts::Addresses held;
        held.configured = row.info.ethConf.ip;
        held.inUse = row.info.ethConf.curIp;
        segment.insert(row.info.mcuUid, held);
    }
    QHash<QString, quint32> wanted;
    for (const FleetEngine::Target &t : targets)
        wanted.insert(t.mcuUid, t.profile.eth.ip);
    const QList<IpConflicts::Collision> collisions = IpConflicts::newAddressCollisions(wanted, segment);
    if (collisions.isEmpty())
        return true;

    const auto names = [&wanted](const QStringList &ids) {
        QStringList named;
        for (const QString &id : ids)
            named << (wanted.contains(id) ? id : tr("%1（未勾选）").arg(id));
        return named.join(tr("、"));
    };
    QStringList lines;
    for (const IpConflicts::Collision &c : collisions) {
        QStringList why;
        if (!c.inUseBy.isEmpty())
            why << tr("设备%1正在使用这个地址").arg(names(c.inUseBy));
        if (!c.configuredBy.isEmpty())
            why << tr("设备%1已配置为这个地址").arg(names(c.configuredBy));
        if (!c.alsoGiven.isEmpty())
            why << tr("这个地址也分配给了设备%1").arg(names(c.alsoGiven));
        lines << tr("%1分配给设备%2，但%3。").arg(ProfileCodec::ipText(c.address), c.id, why.join(tr("，")));
        CDLOG_WARN(logTag) << "new address" << ProfileCodec::ipText(c.address) << "of" << c.id << "collides";
    }
    QMessageBox::warning(
        this, tr("批量配置"),
        tr("新地址与网段中的设备冲突，没有发送任何配置：\n\n%1\n\n请换一个起始地址，或先修改这些设备的地址。")
            .arg(lines.join(QLatin1Char('\n'))));
    return false;
}

void DialogBatchConf::run(FleetEngine::Task task, const QList<FleetEngine::Target> &targets)
{
    if (!engine || engine->isRunning()) {
        QMessageBox::warning(this, tr("批量配置"), tr("设备正忙，请稍后再试"));
        return;
    }
    runIds.clear();
    for (const FleetEngine::Target &t : targets) {
        runIds << t.mcuUid;
        const int row = rowOf(t.mcuUid);
        if (task == FleetEngine::Task::Write) {
            rows[row].status = Status::Waiting;
            rows[row].newIp = t.profile.hasEth ? ProfileCodec::ipText(t.profile.eth.ip) : QString();
            rows[row].message.clear();
            rows[row].error.clear();
        }
        rows[row].restart.clear();
    }
    for (int row = 0; row < rows.size(); ++row)
        showRow(row);
    cancelled = false;
    runTask = task;
    progress->setRange(0, targets.size());
    progress->setValue(0);
    running = true;
    setIdle(false);
    engine->start(task, targets);
}

void DialogBatchConf::cancel()
{
    if (!engine || !engine->isRunning()) {
        reject();
        return;
    }
    cancelled = true;
    btnCancel->setEnabled(false);
    engine->cancel();
}

void DialogBatchConf::moduleFinished(const FleetEngine::Result &result)
{
    if (!running)
        return;
    const int row = rowOf(result.mcuUid);
    if (row < 0)
        return;
    Row &r = rows[row];
    QString why = FleetFailureText::text(result.failure);
    if (why.isEmpty())
        why = result.error;
    if (runTask == FleetEngine::Task::Restart) {
        r.restart = result.ok ? QStringLiteral("ok") : QStringLiteral("failed");
        if (!result.ok)
            r.message = tr("重启失败：%1").arg(why);
    } else {
        r.status = result.ok ? Status::Ok : Status::Failed;
        r.message = result.ok ? QString() : why;
        r.error = result.error;
        // The addresses read back are the module's now: a later run checks its new ones against them.
        if (result.ok && result.profile.hasEth) {
            r.info.ethConf = result.profile.eth;
            r.info.markBlock(VirMbFunction::R_ETH_CONF_V1);
        }
    }
    showRow(row);
}

void DialogBatchConf::runEnded()
{
    if (!running)
        return;
    running = false;
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).status == Status::Waiting) {
            rows[row].status = Status::NotDone;
            rows[row].message = tr("未完成：运行在它得到结果之前结束（已取消，或连接已关闭）");
            showRow(row);
        }
    }
    setIdle(true);
    if (runTask == FleetEngine::Task::Restart)
        restartEnded();
    else
        writeEnded();
}

void DialogBatchConf::writeEnded()
{
    lastResults.clear();
    for (const FleetEngine::Result &r : engine->results()) {
        if (!r.mcuUid.isEmpty())
            lastResults << r;
    }
    int ok = 0;
    int failed = 0;
    int notDone = 0;
    const QStringList skipped = runSkipped;
    QList<FleetEngine::Target> written;
    int firstFailed = -1;
    for (int row = 0; row < rows.size(); ++row) {
        const Row &r = rows.at(row);
        if (!runIds.contains(r.info.mcuUid))
            continue;
        switch (r.status) {
        case Status::Ok: {
            ++ok;
            FleetEngine::Target t;
            t.mcuUid = r.info.mcuUid;
            t.identified = true;
            t.commData = r.info.commData;
            written << t;
            break;
        }
        case Status::Failed:
            ++failed;
            firstFailed = firstFailed < 0 ? row : firstFailed;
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
    if (firstFailed >= 0)
        table->setCurrentCell(firstFailed, ColResult);
    QString summary = tr("批量配置结束：成功%1台，失败%2台，未完成%3台。").arg(ok).arg(failed).arg(notDone);
    if (!skipped.isEmpty())
        summary += tr("跳过%1台（网口配置未读取）。").arg(skipped.size());
    emit runFinished();
    emit runSummary(summary);

    QString text = cancelled ? tr("已取消。") + summary : summary;
    if (!skipped.isEmpty())
        text += QLatin1Char('\n') + tr("跳过的设备：%1").arg(skipped.join(tr("、")));
    text += QLatin1Char('\n') + tr("新配置在设备重启后生效。");
    if (written.isEmpty()) {
        QMessageBox::information(this, tr("批量配置"), text);
        return;
    }
    text += QStringLiteral("\n\n") + tr("现在重启写入成功的%1台设备吗？").arg(written.size());
    if (QMessageBox::question(this, tr("批量配置"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    CDLOG_INFO(logTag) << "batch restart of" << written.size() << "modules";
    run(FleetEngine::Task::Restart, written);
}

void DialogBatchConf::restartEnded()
{
    int restarted = 0;
    int failed = 0;
    for (const Row &r : qAsConst(rows)) {
        if (!runIds.contains(r.info.mcuUid))
            continue;
        restarted += r.restart == QLatin1String("ok");
        failed += r.restart == QLatin1String("failed");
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
    for (const Row &r : qAsConst(rows)) {
        if (r.status == Status::Idle)
            continue;
        ResultsFile::Row line;
        line.uid = r.info.mcuUid;
        line.model = MbConvert::modelText(r.info.commData);
        line.mac = AddrText::macToText(r.info.commData.mac);
        line.newIp = r.newIp;
        line.message = r.message;
        line.error = r.error;
        line.restart = r.restart;
        switch (r.status) {
        case Status::Ok:
            line.status = QStringLiteral("ok");
            break;
        case Status::Failed:
            line.status = QStringLiteral("failed");
            break;
        case Status::Skipped:
            line.status = QStringLiteral("skipped");
            break;
        default:
            line.status = QStringLiteral("not done");
            break;
        }
        out << line;
    }
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    QString error;
    if (!ProfileFile::write(path, json ? ResultsFile::json(out) : ResultsFile::csv(out), false, &error)) {
        CDLOG_WARN(logTag) << "save batch results failed:" << error;
        QMessageBox::warning(this, tr("批量配置"), tr("保存结果失败：%1").arg(error));
        return;
    }
    CDLOG_INFO(logTag) << "batch results saved," << out.size() << "modules";
}

void DialogBatchConf::showRow(int row)
{
    const Row &r = rows.at(row);
    QTableWidgetItem *ip = table->item(row, ColIp);
    ip->setText(addressText(r.info));
    ip->setToolTip(r.info.hasBlock(VirMbFunction::R_ETH_CONF_V1)
                       ? tr("已配置：%1\n正在使用：%2")
                             .arg(ProfileCodec::ipText(r.info.ethConf.ip), ProfileCodec::ipText(r.info.ethConf.curIp))
                       : QString());
    QString text;
    switch (r.status) {
    case Status::Idle:
        break;
    case Status::Waiting:
        text = tr("等待");
        break;
    case Status::Ok:
        text = r.restart.isEmpty()             ? tr("成功")
            : r.restart == QLatin1String("ok") ? tr("成功，已重启")
                                               : tr("成功，重启失败");
        break;
    case Status::Failed:
        text = tr("失败");
        break;
    case Status::Skipped:
        text = tr("已跳过");
        break;
    case Status::NotDone:
        text = tr("未完成");
        break;
    }
    QTableWidgetItem *item = table->item(row, ColResult);
    item->setText(text);
    item->setToolTip(r.message);
    // The word says it; bold stands out under any palette.
    QFont font = item->font();
    font.setBold(r.status == Status::Failed || r.status == Status::NotDone || !r.message.isEmpty());
    item->setFont(font);
    if (row == table->currentRow())
        showDetail();
}

void DialogBatchConf::showDetail()
{
    const int row = table->currentRow();
    labDetail->setText(row >= 0 && row < rows.size() ? rows.at(row).message : QString());
}

void DialogBatchConf::setIdle(bool idle)
{
    bool failures = false;
    bool anyResult = false;
    for (const Row &r : qAsConst(rows)) {
        failures = failures
            || ((r.status == Status::Failed || r.status == Status::NotDone) && lastTargets.contains(r.info.mcuUid));
        anyResult = anyResult || r.status != Status::Idle;
    }
    btnStart->setEnabled(idle);
    btnRetry->setEnabled(idle && failures);
    btnSave->setEnabled(idle && anyResult);
    btnCancel->setEnabled(true);
    btnCancel->setText(idle ? tr("关闭") : tr("取消"));
    table->setEnabled(idle);
    for (QWidget *w : std::initializer_list<QWidget *> { cboUart, cboEth, cboCan, cboMqtt, rbtFromForm, rbtFromFile,
                                                         btnChooseFile, rbtIpKeep, rbtIpFrom })
        w->setEnabled(idle);
    ltxIpFrom->setEnabled(idle && rbtIpFrom->isChecked());
}
