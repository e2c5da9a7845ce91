// SPDX-License-Identifier: Apache-2.0
#include "ui/dialogbatchconf.h"

#include "confdevlog.h"
#include "prj/fleet/iprange.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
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

DialogBatchConf::DialogBatchConf(FleetEngine *fleetEngine, const QList<FleetEngine::Target> &targets,
                                 const QHash<QString, quint32> &currentIps, FormReader formReader, QWidget *parent)
    : QDialog(parent)
    , engine(fleetEngine)
    , modules(targets)
    , moduleIps(currentIps)
    , readForm(std::move(formReader))
{
    setObjectName(QStringLiteral("DialogBatchConf"));
    setWindowTitle(tr("批量配置"));
    setModal(true);
    std::sort(modules.begin(), modules.end(),
              [](const FleetEngine::Target &a, const FleetEngine::Target &b) { return a.mcuUid < b.mcuUid; });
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
        { QString(), tr("设备ID"), tr("设备型号"), tr("MAC"), tr("网口当前地址"), tr("新地址"), tr("结果") });
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);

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
    btnStart = named(new QPushButton(tr("开始"), this), "btnBatchStart");
    btnCancel = named(new QPushButton(tr("关闭"), this), "btnBatchCancel");
    btnStart->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(progress, 1);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addWidget(blocks);
    layout->addWidget(address);
    layout->addLayout(buttons);
    resize(760, 560);

    connect(btnChooseFile, &QPushButton::clicked, this, &DialogBatchConf::chooseFile);
    connect(btnStart, &QPushButton::clicked, this, &DialogBatchConf::start);
    connect(btnCancel, &QPushButton::clicked, this, &DialogBatchConf::cancel);
    connect(rbtIpFrom, &QRadioButton::toggled, this, &DialogBatchConf::updatePreview);
    connect(ltxIpFrom, &QLineEdit::textChanged, this, &DialogBatchConf::updatePreview);
    connect(cboEth, &QCheckBox::toggled, this, &DialogBatchConf::updatePreview);
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == ColTick)
            updatePreview();
    });
}

void DialogBatchConf::fillTable()
{
    const QSignalBlocker quiet(table);
    table->setRowCount(modules.size());
    for (int row = 0; row < modules.size(); ++row) {
        const FleetEngine::Target &m = modules.at(row);
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(Qt::Checked);
        table->setItem(row, ColTick, tick);
        table->setItem(row, ColUid, fixedItem(m.mcuUid));
        table->setItem(row, ColModel, fixedItem(MbConvert::modelText(m.commData)));
        table->setItem(row, ColMac, fixedItem(AddrText::macToText(m.commData.mac)));
        table->setItem(
            row, ColIp,
            fixedItem(moduleIps.contains(m.mcuUid) ? ProfileCodec::ipText(moduleIps.value(m.mcuUid)) : tr("未读取")));
        table->setItem(row, ColNewIp, fixedItem(QString()));
        table->setItem(row, ColResult, fixedItem(QString()));
    }
}

QStringList DialogBatchConf::tickedIds() const
{
    QStringList ids;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, ColTick)->checkState() == Qt::Checked)
            ids << table->item(row, ColUid)->text();
    }
    return ids;
}

int DialogBatchConf::rowOf(const QString &uid) const
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, ColUid)->text() == uid)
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
        const QString uid = table->item(row, ColUid)->text();
        table->item(row, ColNewIp)
            ->setText(plannedIps.contains(uid) ? ProfileCodec::ipText(plannedIps.value(uid)) : QString());
    }
}

void DialogBatchConf::chooseFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("选择配置文件"), QString(), tr("配置文件 (*.json);;所有文件 (*)"));
    if (path.isEmpty())
        return;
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
    if (error.isEmpty() && profile.hasEth) {
        updatePreview();
        if (rbtIpFrom->isChecked() && plannedIps.isEmpty())
            error = labIpCheck->text();
        for (const QString &id : ids) {
            if (rbtIpKeep->isChecked() && !moduleIps.contains(id))
                error = tr("设备%1的网口配置未读取，无法保持其地址").arg(id);
        }
    }
    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("批量配置"), error);
        return;
    }

    QList<FleetEngine::Target> targets;
    for (const FleetEngine::Target &m : qAsConst(modules)) {
        if (!ids.contains(m.mcuUid))
            continue;
        FleetEngine::Target t = m;
        t.identified = true;
        t.profile = profile;
        // One address for all would put every module on the same IP.
        if (profile.hasEth)
            t.profile.eth.ip = rbtIpFrom->isChecked() ? plannedIps.value(m.mcuUid) : moduleIps.value(m.mcuUid);
        targets << t;
        setResult(rowOf(m.mcuUid), tr("等待"), true);
    }
    CDLOG_INFO(logTag) << "batch write to" << targets.size() << "modules";

    if (!engine || engine->isRunning()) {
        QMessageBox::warning(this, tr("批量配置"), tr("设备正忙，请稍后再试"));
        return;
    }
    cancelled = false;
    lastResults.clear();
    progress->setRange(0, targets.size());
    progress->setValue(0);
    setIdle(false);
    running = true;
    engine->start(FleetEngine::Task::Write, targets);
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
    if (row >= 0)
        setResult(row, result.ok ? tr("成功") : result.error, result.ok);
}

void DialogBatchConf::runEnded()
{
    if (!running)
        return;
    running = false;
    int ok = 0;
    int failed = 0;
    for (const FleetEngine::Result &r : engine->results()) {
        if (r.mcuUid.isEmpty())
            continue;
        lastResults << r;
        (r.ok ? ok : failed) += 1;
    }
    int notDone = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, ColResult)->text() == tr("等待")) {
            setResult(row, tr("未完成"), false);
            ++notDone;
        }
    }
    setIdle(true);
    CDLOG_INFO(logTag) << "batch write ended:" << ok << "ok," << failed << "failed," << notDone << "not done";
    emit runFinished();
    const QString summary =
        tr("批量配置结束：成功%1台，失败%2台，未完成%3台。\n新配置在设备重启后生效。").arg(ok).arg(failed).arg(notDone);
    QMessageBox::information(this, tr("批量配置"), cancelled ? tr("已取消。") + summary : summary);
}

void DialogBatchConf::setResult(int row, const QString &text, bool ok)
{
    QTableWidgetItem *item = table->item(row, ColResult);
    item->setText(text);
    item->setToolTip(text);
    item->setForeground(ok ? QBrush() : QBrush(QColor(176, 0, 32)));
}

void DialogBatchConf::setIdle(bool idle)
{
    btnStart->setEnabled(idle);
    btnCancel->setEnabled(true);
    btnCancel->setText(idle ? tr("关闭") : tr("取消"));
    table->setEnabled(idle);
    for (QWidget *w : std::initializer_list<QWidget *> { cboUart, cboEth, cboCan, cboMqtt, rbtFromForm, rbtFromFile,
                                                         btnChooseFile, rbtIpKeep, rbtIpFrom })
        w->setEnabled(idle);
    ltxIpFrom->setEnabled(idle && rbtIpFrom->isChecked());
}
