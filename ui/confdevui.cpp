// SPDX-License-Identifier: Apache-2.0
#include "ui/confdevui.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/serialportfault.h"
#include "confdevconfig.h"
#include "confdevlog.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/plan/writeplanner.h"
#include "prj/profile/profile.h"
#include "ui/commerrortext.h"
#include "ui/confdevmenus.h"
#include "ui/confirmbox.h"
#include "ui/devicelist.h"
#include "ui/devicetablemodel.h"
#include "ui/devreadstatus.h"
#include "ui/dialogbatchconf.h"
#include "ui/dialogserialscan.h"
#include "ui/editguard.h"
#include "ui/ethpage.h"
#include "ui/formpages.h"
#include "ui/modulename.h"
#include "ui/mqttpage.h"
#include "ui/planproblemtext.h"
#include "ui/portbusybox.h"
#include "ui/profiletransfer.h"
#include "ui/sessionsettings.h"
#include "ui/trafficview.h"
#include "ui/uartpage.h"
#include "ui/windowactions.h"
#include "ui_confdevui.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {

const char *const logTag = "ui_confDev";

bool isRead(DeviceSession::Operation op)
{
    return op == DeviceSession::Operation::Search || op == DeviceSession::Operation::Read;
}

} // namespace

ConfDevUI::ConfDevUI(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::ConfDevUI)
    , choseConnPortDlg(nullptr)
{
    ui->setupUi(this);
    setWindowTitle(tr("通信配置工具 V%1").arg(QStringLiteral(CONFDEV_VERSION)) + QLatin1Char(' ')
                   + QStringLiteral(CONFDEV_WEB_ADDRESS));
    CDLOG_INFO(logTag) << "init confDev UI.";
    actions = std::make_unique<WindowActions>(ui.get());
    menus = new ConfDevMenus(ui->menubar, this);
    auto *trafficView = new TrafficView(this);
    addDockWidget(Qt::BottomDockWidgetArea, trafficView);
    menus->addView(trafficView);
    profileTransfer = new ProfileTransfer(this);
    connect(menus->actExportConf, &QAction::triggered, this, [this] { exportProfile(curMcuUid); });
    connect(menus->actImportConf, &QAction::triggered, this, [this] {
        Profile profile;
        if (profileTransfer->importProfile(&profile))
            showProfile(profile);
    });
    connect(menus->actBatchConf, &QAction::triggered, this, &ConfDevUI::openBatchConf);
    connect(menus->actScanSerial, &QAction::triggered, this, &ConfDevUI::openSerialScan);

    labFormModule = new QLabel(ui->widgetDevForm);
    labFormModule->setObjectName(QStringLiteral("labFormModule"));
    labFormModule->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->verticalLayoutDevForm->insertWidget(0, labFormModule);
    pages = std::make_unique<FormPages>(ui.get());
    edits = new EditGuard(pages->pages(), this, [this](quint32 bits) { return writeBlocks(bits); });

    session = new DeviceSession(this);
    // The table takes each change of the registry before the window, which then finds the module's row.
    deviceList = new DeviceList(ui->tabVDevList, ui->ltxDevFilter, session, this);
    connect(deviceList, &DeviceList::currentChanged, this, &ConfDevUI::requestModule);
    connect(deviceList, &DeviceList::restartRequested, this, &ConfDevUI::restartModules);
    connect(deviceList, &DeviceList::exportProfileRequested, this, &ConfDevUI::exportProfile);
    connect(menus->actExportDevList, &QAction::triggered, deviceList, &DeviceList::exportCsv);
    connect(deviceList->model(), &QAbstractItemModel::modelReset, this, &ConfDevUI::updateMenuActions);
    connect(deviceList->model(), &QAbstractItemModel::rowsInserted, this, &ConfDevUI::updateMenuActions);
    connectSession();

    choseConnPortDlg.setModal(true);
    connect(&choseConnPortDlg, &DialogChoseConnPort::sigClickedSureBtn, this, &ConfDevUI::commPortInfHasChanged);

    actions->setUpKeys();
    actions->reserveCaptionWidths();
    actions->apply();
    labFormModule->setText(tr("未选择设备"));
    SessionSettings::restoreWindow(this, ui->splitterDevList);
}

ConfDevUI::~ConfDevUI()
{
    SessionSettings::saveWindow(this, ui->splitterDevList);
    // The session (with the function objects) is a child, deleted after this body has run, when the
    // window's own members are gone: nobody is left to tell about what closing its ports ends.
    disconnect(session, nullptr, this, nullptr);
    disconnect(session, nullptr, deviceList->model(), nullptr);
    disconnect(ui->tabVDevList->selectionModel(), nullptr, deviceList, nullptr);
}

void ConfDevUI::connectSession()
{
    connect(session, &DeviceSession::linkOpened, this, [this](DeviceSession::Link link) {
        if (link == DeviceSession::Link::Serial)
            uartOpened();
    });
    connect(session, &DeviceSession::openFailed, this, &ConfDevUI::uartOpenFailed);
    connect(session, &DeviceSession::moduleUpdated, this, &ConfDevUI::moduleUpdated);
    connect(session, &DeviceSession::progress, this, &ConfDevUI::showProgress);
    connect(session, &DeviceSession::searchListed, this, &ConfDevUI::searchListed);
    connect(session, &DeviceSession::searchFinished, this, &ConfDevUI::slotSearchEthDev);
    connect(session, &DeviceSession::finished, this,
            [this](DeviceSession::Operation op, const QString &mcuUid, bool ok) { rejoinEnded(op, mcuUid, ok); });
    connect(session, &DeviceSession::failure, this,
            [this](const QString &, DeviceBlocks::Id block, int err, const QString &, VirMbFunction::EFUNC func,
                   bool refused) { showFailure(block, err, func, refused); });
    connect(session, &DeviceSession::allModulesAnswer, this, [this](const QString &source) {
        appendHint(tr("一个应答使用了所有设备共用的ID，来自%1：可能是一台没有设置ID的设备，或一台替所有设备应答的"
                      "主机。它不在设备列表中，也不会向它发送任何请求。")
                       .arg(source.isEmpty() ? tr("未知地址") : source));
    });
    // The adapter went away under the open line: the window leaves the link and says so.
    connect(session, &DeviceSession::lineLost, this, [this](const LineSettings &line) {
        appendHint(tr("串口已断开"));
        closeConfInterface();
        warningBox(tr("串口已断开"), CommErrorText::lineLost(line));
    });
}

void ConfDevUI::appendHint(const QString &text)
{
    ui->pTxtDisHint->appendPlainText(text);
}

void ConfDevUI::warningBox(const QString &title, const QString &text)
{
    QMessageBox::warning(this, title, text);
}

QString ConfDevUI::nameOf(const QString &mcuUid) const
{
    return ModuleName::of(session->module(mcuUid));
}

void ConfDevUI::on_btnSelectCommPort_clicked()
{
    choseConnPortDlg.show();
}

void ConfDevUI::commPortInfHasChanged()
{
    if (choseConnPortDlg.isUseEth()) {
        ui->btnSelectCommPort->setText(tr("已选择接口-以太网"));
    } else if (choseConnPortDlg.isUseUart()) {
        const uchar devAddr = uchar(choseConnPortDlg.getDevAddr() & 0xFF);
        ui->btnSelectCommPort->setText(tr("已选择接口") + choseConnPortDlg.getPortName() + tr(" 地址")
                                       + QString::number(devAddr));
    }
    actions->setLink(WindowActions::Link::Chosen);
}

void ConfDevUI::on_btnConnDev_clicked()
{
    if (session->isOpen()) {
        edits->proceed([this] { closeConfInterface(); });
        return;
    }
    if (choseConnPortDlg.isUseEth())
        connectEth();
    else if (choseConnPortDlg.isUseUart())
        connectUart();
}

void ConfDevUI::connectEth()
{
    if (!session->openEthernet()) {
        CDLOG_WARN(logTag) << "ethernet port held by" << session->ethernetHolder();
        PortBusyBox::show(this, ModbusPortForUdpBroadcast::localPort, session->ethernetHolder());
        return;
    }
    actions->setLink(WindowActions::Link::Eth);
    appendHint(tr("使用以太网配置"));
    startSearch(false);
    // The modules are picked in the table; the connect button, held by the search, is no place for a key.
    ui->tabVDevList->setFocus();
}

void ConfDevUI::connectUart()
{
    LineSettings line;
    line.portName = choseConnPortDlg.getPortName();
    line.baud = choseConnPortDlg.getBaud();
    line.parity = choseConnPortDlg.getParity();
    line.stopBits = choseConnPortDlg.getStopBits();
    line.devAddr = uchar(choseConnPortDlg.getDevAddr() & 0xFF);
    // The switch command and the module's settle time pass while the window goes on painting. Off the connect
    // button before it is disabled, so that the focus does not move on to another button; the form's first field
    // takes it once the module is read.
    CDLOG_INFO(logTag) << "switch uart port to rtu:" << line.portName;
    ui->tabVDevList->setFocus();
    actions->setLink(WindowActions::Link::Connecting);
    statusBar()->showMessage(tr("正在连接串口%1…").arg(line.portName));
    // Refused only while an earlier switch command is still going out.
    if (!session->openSerial(line)) {
        SerialPortFault refused;
        refused.portName = line.portName;
        uartOpenFailed(refused);
    }
}

void ConfDevUI::uartOpened()
{
    const QString port = session->lineSettings().portName;
    CDLOG_INFO(logTag) << "connect uart port:" << port;
    statusBar()->clearMessage();
    actions->setLink(WindowActions::Link::Serial);
    appendHint(tr("使用串口%1配置").arg(port));
    on_btntReadConf_clicked();
}

void ConfDevUI::uartOpenFailed(const SerialPortFault &fault)
{
    const QString port = session->lineSettings().portName;
    // Nothing is open: the window looks as before the click.
    statusBar()->clearMessage();
    actions->setLink(WindowActions::Link::Chosen);
    warningBox(tr("打开串口失败"), fault.headline() + QStringLiteral("\n\n") + fault.text());
    CDLOG_WARN(logTag) << "connect uart port:" << port << "failed";
    appendHint(tr("打开串口%1失败").arg(port));
}

void ConfDevUI::closeConfInterface()
{
    // Closing ends the interface's requests; what they report then is no longer the window's business.
    session->close();
    statusBar()->clearMessage();
    heldHints.clear();
    actions->setLink(WindowActions::Link::Chosen);
    appendHint(tr("关闭配置接口"));
    selectModule(QString());
    hintedUid.clear();
    blankForm(false);
}

void ConfDevUI::blankForm(bool keepImport)
{
    edits->blank(keepImport);
    actions->setDevice(false, 0);
}

void ConfDevUI::startSearch(bool holdConnect)
{
    keptUid = curMcuUid;
    selectModule(QString());
    hintedUid.clear();
    heldHints.clear();
    if (!session->search()) {
        warningBox(tr("错误"), tr("设备正忙，请稍后再试"));
        return;
    }
    blankForm(true);
    // The search and read buttons are disabled while it runs: the focus goes to the table rather than on to
    // the next button of the row.
    if (qobject_cast<QPushButton *>(focusWidget()))
        ui->tabVDevList->setFocus();
    if (session->link() == DeviceSession::Link::Ethernet) {
        actions->setSearching(true, holdConnect);
        statusBar()->showMessage(tr("正在搜索以太网设备…"));
    } else {
        actions->setReading(true);
    }
    updateMenuActions();
}

void ConfDevUI::on_btnEthSearchDev_clicked()
{
    if (!session->isOpen()) {
        warningBox(tr("错误"), tr("请先选择使用的接口并连接设备。"));
        return;
    }
    edits->proceed([this] { startSearch(true); });
}

void ConfDevUI::on_btntReadConf_clicked()
{
    if (!session->isOpen()) {
        warningBox(tr("错误"), tr("请先选择使用的接口并连接设备。"));
        return;
    }
    if (session->link() == DeviceSession::Link::Serial)
        edits->proceed([this] { startSearch(false); });
}

void ConfDevUI::searchListed()
{
    // The reads of the modules found go on; the table can be used meanwhile.
    actions->setSearching(false, false);
    actions->setReading(session->isBusy());
    selectModule(session->hasModule(keptUid) ? keptUid : deviceList->firstShown());
}

void ConfDevUI::slotSearchEthDev()
{
    statusBar()->clearMessage();
    for (const QString &line : qAsConst(heldHints))
        appendHint(line);
    heldHints.clear();
    if (session->link() == DeviceSession::Link::Serial) {
        actions->setReading(false);
        showDevice(curMcuUid);
        pages->focusFirst();
        return;
    }
    const int n = session->modules().size();
    if (n > 0) {
        appendHint(n > 1 ? tr("获取到%1台设备配置信息,请选择需要配置的设备").arg(n) : tr("获取到1台设备配置信息。"));
        const QList<DEV_INFO> modules = session->modules().values();
        const int incomplete = int(std::count_if(modules.cbegin(), modules.cend(), [](const DEV_INFO &info) {
            return DevReadStatus::missingBlocks(info) != 0;
        }));
        const QString hint = DevReadStatus::incompleteHint(incomplete);
        if (!hint.isEmpty())
            appendHint(hint);
    }
    actions->setSearching(false, false);
    actions->setReading(false);
    updateMenuActions();
    if (n > 0)
        showDevice(curMcuUid);
    else
        warningBox(tr("失败"), CommErrorText::noneFound());
}

void ConfDevUI::moduleUpdated(const QString &mcuUid, quint32 blocks)
{
    const quint32 read = session->module(mcuUid).readBlocks & blocks;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (read & block.bit())
            CDLOG_INFO(logTag) << (QByteArray("ui deal MbFunction::")
                                   + QMetaEnum::fromType<VirMbFunction::EFUNC>().valueToKey(block.readFunc))
                                      .constData();
    }
    if (mcuUid == curMcuUid)
        labFormModule->setText(ModuleName::full(session->module(mcuUid), session->link() == DeviceSession::Link::Serial,
                                                session->lineSettings().devAddr));
    // A restarted module read again shows like one read by a search.
    if (!isRead(session->operation()) && session->operation() != DeviceSession::Operation::Rejoin)
        return;
    const quint32 device = DeviceBlocks::of(DeviceBlocks::Device).bit();
    if (session->link() == DeviceSession::Link::Ethernet) {
        if (session->isListing() && (read & device))
            statusBar()->showMessage(tr("正在搜索以太网设备，已找到%1台…").arg(session->modules().size()));
        if (mcuUid == curMcuUid && read)
            showDevice(curMcuUid);
        return;
    }
    // The serial line reads one module, which becomes the form's as soon as it names itself. The line of the
    // block that completes the module waits for the end of the read, so that once it shows the module can be
    // written to.
    const bool last = DevReadStatus::isSettled(session->module(mcuUid));
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (!(read & block.bit()))
            continue;
        if (last)
            heldHints << block.readText(nameOf(mcuUid));
        else
            appendHint(block.readText(nameOf(mcuUid)));
    }
    if (read & device) {
        selectModule(mcuUid);
        hintedUid.clear();
    }
    if (mcuUid == curMcuUid && read)
        showDevice(curMcuUid);
}

void ConfDevUI::showProgress(int done, int total)
{
    if (!isRead(session->operation()) || session->isListing())
        return;
    actions->setReading(true);
    statusBar()->showMessage(tr("正在读取 %1/%2").arg(done).arg(total));
}

void ConfDevUI::showFailure(DeviceBlocks::Id block, int err, VirMbFunction::EFUNC func, bool refused)
{
    if (session->operation() == DeviceSession::Operation::Write)
        writeFailureTold = true;
    // The line first: while the box is open further results come in and are told.
    appendHint(tr("通信失败"));
    const bool identify = block == DeviceBlocks::Device && func == VirMbFunction::R_DEV_COMM_DATA_A000_V1;
    warningBox(tr("错误"),
               CommErrorText::failure(session->link() == DeviceSession::Link::Ethernet, identify, err, func, refused,
                                      session->lineSettings()));
}

void ConfDevUI::rejoinEnded(DeviceSession::Operation op, const QString &mcuUid, bool ok)
{
    if (op != DeviceSession::Operation::Rejoin)
        return;
    appendHint(
        ok ? tr("设备%1已重启，配置已重新读取").arg(mcuUid)
           : tr("设备%1重启后%2秒内没有应答，请稍后重新搜索").arg(mcuUid).arg(DeviceSession::restartRejoinMs / 1000));
    if (mcuUid == curMcuUid)
        showDevice(curMcuUid);
}

void ConfDevUI::on_tabVDevList_clicked(const QModelIndex &index)
{
    requestModule(deviceList->idAt(index));
}

void ConfDevUI::requestModule(const QString &mcuUid)
{
    if (!askedUid.isEmpty()) {
        // The click that moved the row comes after it: the question pending covers it.
        askedUid = mcuUid;
        return;
    }
    if (mcuUid == curMcuUid || edits->holdsImport() || !edits->hasChanges()) {
        selectModule(mcuUid);
        return;
    }
    // Asked from the event loop, once the table has finished the click or key that moved the row, so that
    // a cancel can put the selection back for good.
    askedUid = mcuUid;
    QTimer::singleShot(0, this, [this] {
        const QString wanted = askedUid;
        const EditGuard::Outcome outcome = edits->settle([this, wanted] { selectModule(wanted); });
        askedUid.clear();
        // Until the module shown confirmed the write, or for good, the form and the highlight stay on it.
        selectModule(outcome == EditGuard::Outcome::Proceed ? wanted : curMcuUid);
    });
}

void ConfDevUI::selectModule(const QString &mcuUid)
{
    curMcuUid = mcuUid;
    deviceList->setShown(mcuUid);
    labFormModule->setText(mcuUid.isEmpty() ? tr("未选择设备")
                                            : ModuleName::full(session->module(mcuUid),
                                                               session->link() == DeviceSession::Link::Serial,
                                                               session->lineSettings().devAddr));
    showDevice(curMcuUid);
    updateMenuActions();
}

void ConfDevUI::showDevice(const QString &mcuUid, quint32 renewed)
{
    if (mcuUid.isEmpty() || !session->hasModule(mcuUid)) {
        blankForm(true);
        return;
    }
    const DEV_INFO info = session->module(mcuUid);
    edits->show(info, renewed);
    actions->setDevice(true, info.readBlocks);
    // Said once the module's reads are over, and once per selected module.
    if (isRead(session->operation()) || hintedUid == mcuUid)
        return;
    hintedUid = mcuUid;
    const QString missing = DevReadStatus::missingText(info);
    if (!missing.isEmpty())
        appendHint(missing);
}

void ConfDevUI::showProfile(const Profile &profile)
{
    // A profile's values belong to no module: they stay in the form for the module selected, until written
    // or discarded.
    edits->hold(profile);
    appendHint(tr("已将配置文件载入窗口，尚未写入设备"));
}

void ConfDevUI::exportProfile(const QString &mcuUid)
{
    if (session->hasModule(mcuUid))
        profileTransfer->exportEntry(session->module(mcuUid));
}

void ConfDevUI::updateMenuActions()
{
    const bool found = !session->modules().isEmpty();
    menus->actBatchConf->setEnabled(session->link() == DeviceSession::Link::Ethernet && found && !session->isBusy());
    menus->actExportConf->setEnabled(session->hasModule(curMcuUid));
    menus->actExportDevList->setEnabled(found);
}

void ConfDevUI::openBatchConf()
{
    if (session->link() != DeviceSession::Link::Ethernet || session->modules().isEmpty())
        return;
    // The form as the pages read it: the pages that show a block, each with its complaint.
    const auto readForm = [this](Profile *profile, QString *error) {
        QStringList complaints;
        DeviceBlocks::Id failed = DeviceBlocks::Device;
        if (pages->read(pages->shownBits(), Profile(), profile, &complaints, &failed))
            return true;
        *error = complaints.first();
        return false;
    };
    // What the run reads back lands in the session's registry, and so in the table, as it comes.
    auto *dialog = new DialogBatchConf(session, deviceList->model(), deviceList->selectedIds(), readForm, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DialogBatchConf::runFinished, this, [this] { showDevice(curMcuUid); });
    connect(dialog, &DialogBatchConf::runSummary, this, &ConfDevUI::appendHint);
    // Modal for the user, while the window's own event loop goes on serving the run.
    dialog->open();
}

void ConfDevUI::openSerialScan()
{
    // A scan closes the open link first: unwritten changes are asked about before the dialog opens.
    edits->proceed([this] { showSerialScan(); });
}

void ConfDevUI::showSerialScan()
{
    // The scan runs in the session and its modules land in the registry, so in the table; each is then
    // written at its own address and line settings like any module of the line.
    auto *dialog = new DialogSerialScan(session, choseConnPortDlg.getPortName(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DialogSerialScan::scanStarting, this, [this] {
        if (session->isOpen())
            closeConfInterface();
    });
    connect(dialog, &DialogSerialScan::scanFinished, this, [this](const QString &summary) {
        appendHint(summary);
        if (session->link() == DeviceSession::Link::Serial) {
            actions->setLink(WindowActions::Link::Serial);
            selectModule(session->hasModule(curMcuUid) ? curMcuUid : deviceList->firstShown());
        }
    });
    dialog->open();
}

bool ConfDevUI::checkCanAccessDev(const QString &mcuUid)
{
    if (!session->isOpen()) {
        warningBox(tr("错误"), tr("请先选择使用的接口并连接设备。"));
        return false;
    }
    if (mcuUid.isEmpty()) {
        warningBox(tr("错误"), tr("当前设备信息为空。"));
        return false;
    }
    return true;
}

bool ConfDevUI::runPlan(WritePlan::Task task, const QStringList &ids, const Profile &blocks,
                        const std::function<void(const QList<FleetEngine::Result> &)> &ended)
{
    WritePlanner::Request request;
    request.task = task;
    request.targets = ids;
    request.segment = session->modules();
    request.profile = blocks;
    const WritePlanner::Outcome outcome = WritePlanner::plan(request);
    if (!outcome.ok()) {
        QStringList lines;
        for (const WritePlanner::Problem &p : outcome.problems)
            lines << PlanProblemText::text(p, [this](const QString &uid) { return nameOf(uid); });
        CDLOG_WARN(logTag) << "plan refused:" << outcome.problems.first().text;
        warningBox(tr("错误"), tr("没有发送任何配置：\n\n%1").arg(lines.join(QLatin1Char('\n'))));
        return false;
    }
    SessionRun *run = session->run(outcome.plan);
    if (!run) {
        warningBox(tr("错误"), tr("设备正忙，请稍后再试"));
        return false;
    }
    connect(run, &SessionRun::finished, this, [run, ended] {
        ended(run->results());
        run->deleteLater();
    });
    actions->setReading(true);
    return true;
}

bool ConfDevUI::writeBlocks(quint32 bits)
{
    if (!checkCanAccessDev(curMcuUid))
        return false;
    // The fields the form does not carry keep the module's values.
    Profile blocks;
    QStringList complaints;
    DeviceBlocks::Id failed = DeviceBlocks::Device;
    if (!pages->read(bits, DeviceBlocks::profileOf(session->module(curMcuUid)), &blocks, &complaints, &failed)) {
        const QString title = failed == DeviceBlocks::Eth ? tr("网络配置") : tr("MQTT配置");
        for (const QString &text : qAsConst(complaints))
            warningBox(title, text);
        return false;
    }
    writeFailureTold = false;
    if (!runPlan(WritePlan::Task::Write, { curMcuUid }, blocks,
                 [this, bits](const QList<FleetEngine::Result> &results) { writeEnded(bits, results); }))
        return false;
    CDLOG_INFO(logTag) << "write" << DeviceBlocks::names(bits) << "to" << curMcuUid;
    return true;
}

void ConfDevUI::writeEnded(quint32 written, const QList<FleetEngine::Result> &results)
{
    actions->setReading(false);
    const FleetEngine::Result result = results.value(0);
    const QString block = DeviceBlocks::names(written);
    const QString name = nameOf(result.mcuUid.isEmpty() ? curMcuUid : result.mcuUid);
    if (result.ok) {
        for (const DeviceBlocks::Block &each : DeviceBlocks::all()) {
            if (written & each.bit())
                appendHint(each.writtenText(name));
        }
        // The registry holds what was read back: the form and the table show what the module holds.
        if (result.mcuUid == curMcuUid)
            showDevice(curMcuUid, written);
        if ((written & DeviceBlocks::of(DeviceBlocks::Uart).bit()) && session->link() == DeviceSession::Link::Serial)
            choseConnPortDlg.offerLineSettings(session->module(result.mcuUid).uartConf, this);
        edits->writeEnded(true);
        return;
    }
    const QString error = results.isEmpty() ? tr("已取消") : result.error;
    CDLOG_WARN(logTag) << "write of" << block << "not done:" << error;
    appendHint(tr("写入%1失败：%2").arg(block, name));
    // A step that failed was told as it failed; a module that did not keep what it confirmed, or whose
    // answers cannot all be its own, is told here.
    if (!writeFailureTold)
        warningBox(tr("错误"),
                   tr("写入%1失败：设备没有确认存下新配置。").arg(block) + QStringLiteral("\n\n")
                       + tr("原因：%1").arg(error));
    edits->writeEnded(false);
}

void ConfDevUI::on_btnWUartConf_clicked()
{
    writeBlocks(DeviceBlocks::of(DeviceBlocks::Uart).bit());
}

void ConfDevUI::on_btnWEthConf_clicked()
{
    writeBlocks(DeviceBlocks::of(DeviceBlocks::Eth).bit());
}

void ConfDevUI::on_btnWCanConf_clicked()
{
    writeBlocks(DeviceBlocks::of(DeviceBlocks::Can).bit());
}

void ConfDevUI::on_btnWEthMqtt_clicked()
{
    writeBlocks(DeviceBlocks::of(DeviceBlocks::Mqtt).bit());
}

void ConfDevUI::on_btnResetDev_clicked()
{
    restartModules({ curMcuUid });
}

void ConfDevUI::restartModules(const QStringList &ids)
{
    if (!checkCanAccessDev(ids.value(0)))
        return;
    const bool overEth = session->link() == DeviceSession::Link::Ethernet;
    // Over the serial line the restart closes the interface, and the form with it.
    if (!overEth && edits->settle([this, ids] { restartModules(ids); }) != EditGuard::Outcome::Proceed)
        return;
    // The question names each module: its model, id and the address the window reaches it at.
    QStringList named;
    for (const QString &id : ids) {
        const DEV_INFO info = session->module(id);
        const QString address = !overEth                  ? QString::number(session->lineSettings().devAddr)
            : info.hasBlock(VirMbFunction::R_ETH_CONF_V1) ? AddrText::ipText(info.ethConf.curIp)
                                                          : tr("未读取");
        const QString model = MbConvert::modelText(info.commData);
        named << (ids.size() == 1 ? tr("确定要重启设备%1吗？\n\nID：%2\n地址：%3").arg(model, id, address)
                                  : tr("%1  ID：%2  地址：%3").arg(model, id, address));
    }
    const QString consequence = overEth
        ? tr("重启期间设备暂时没有应答，重新应答后自动读取其配置；已写入的新配置在重启后生效。")
        : tr("重启时连接会断开，已写入的新配置在重启后生效。");
    const QString question = ids.size() == 1
        ? named.first() + QStringLiteral("\n\n") + consequence
        : tr("确定要重启这%1台设备吗？\n\n%2\n\n%3").arg(ids.size()).arg(named.join(QLatin1Char('\n')), consequence);
    if (!ConfirmBox::ask(this, tr("重启设备"), question, tr("重启"))) {
        CDLOG_INFO(logTag) << "reset dev cancelled.";
        return;
    }
    runPlan(WritePlan::Task::Restart, ids, Profile(),
            [this, ids](const QList<FleetEngine::Result> &results) { restartEnded(ids, results); });
}

void ConfDevUI::restartEnded(const QStringList &asked, const QList<FleetEngine::Result> &results)
{
    actions->setReading(false);
    QStringList restarted;
    for (const FleetEngine::Result &r : results) {
        if (r.ok)
            restarted << r.mcuUid;
        // The failure of one module's restart was told as it failed.
        else if (asked.size() > 1)
            appendHint(tr("重启设备失败：%1，%2").arg(nameOf(r.mcuUid), r.error));
    }
    if (restarted.isEmpty())
        return;
    // Over Ethernet the list stays: the session reads the module again once it answers.
    if (session->link() == DeviceSession::Link::Ethernet) {
        for (const QString &id : qAsConst(restarted))
            appendHint(tr("设备%1正在重启，重新应答后自动读取其配置").arg(id));
        return;
    }
    const QString name = nameOf(asked.value(0) == VirModbusPort::allDevicesUid ? restarted.first() : asked.value(0));
    closeConfInterface();
    appendHint(tr("设备即将重启，请稍后重新连接：%1").arg(name));
}

void ConfDevUI::on_btnLoadDefConf_clicked()
{
    const QString changes = pages->loadFactory(!edits->moduleId().isEmpty());
    edits->markChanges();
    appendHint(changes.isEmpty() ? tr("已载入默认参数：窗口中已是默认参数，没有改动")
                                 : tr("已载入默认参数，尚未写入设备：%1").arg(changes));
}

void ConfDevUI::closeEvent(QCloseEvent *event)
{
    // After a confirmed write the window closes itself again, with nothing left to ask.
    if (edits->settle([this] { QTimer::singleShot(0, this, &QWidget::close); }) == EditGuard::Outcome::Proceed)
        event->accept();
    else
        event->ignore();
}

void ConfDevUI::on_cbxUartProtocol_currentTextChanged(const QString &)
{
    if (pages && pages->uart())
        pages->uart()->protocolChanged();
}

void ConfDevUI::on_cbxUartAsciiAutoSendSw_currentTextChanged(const QString &)
{
    if (pages && pages->uart())
        pages->uart()->autoSendChanged();
}

void ConfDevUI::on_cboEthDhcp_stateChanged(int)
{
    if (pages && pages->eth())
        pages->eth()->dhcpChanged();
}

void ConfDevUI::on_cbxMqttType_currentTextChanged(const QString &text)
{
    if (pages && pages->mqtt() && !pages->mqtt()->typeChanged(text))
        warningBox(tr("错误"), tr("未定义类型"));
}

void ConfDevUI::on_cbxMqttSubType_currentTextChanged(const QString &text)
{
    if (pages && pages->mqtt() && !pages->mqtt()->pubModeChanged(text))
        warningBox(tr("错误"), tr("未定义类型"));
}
