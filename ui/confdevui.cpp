// SPDX-License-Identifier: Apache-2.0
#include "ui/confdevui.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/serialportfault.h"
#include "confdevconfig.h"
#include "confdevlog.h"
#include "prj/device/functionresults.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/profile/profile.h"
#include "prj/profile/profilecodec.h"
#include "ui/canpage.h"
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
#include "ui/mqttpage.h"
#include "ui/portbusybox.h"
#include "ui/profiletransfer.h"
#include "ui/sessionsettings.h"
#include "ui/trafficview.h"
#include "ui/uartpage.h"
#include "ui/windowactions.h"
#include "ui_confdevui.h"

#include <QAction>
#include <QCloseEvent>
#include <QJsonObject>
#include <QMessageBox>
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

// By block, in the order of DeviceBlocks::Id: the function that announces its read (in the log), the line
// telling that it was read from a module on the serial line and the line telling that it was written.
const struct
{
    const char *function;
    const char *read;
    const char *written;
} blockTexts[] = {
    { "R_DEV_COMM_DATA_A000_V1", QT_TRANSLATE_NOOP("ConfDevUI", "\n已连接设备"), nullptr },
    { "R_UART_CONF_V1", QT_TRANSLATE_NOOP("ConfDevUI", "获取到设备串口配置信息"),
      QT_TRANSLATE_NOOP("ConfDevUI", "写入串口配置成功,重启设备后新配置生效") },
    { "R_CAN_CONF_V1", QT_TRANSLATE_NOOP("ConfDevUI", "获取到设备CAN口配置信息"),
      QT_TRANSLATE_NOOP("ConfDevUI", "写入CAN口配置成功,重启设备后新配置生效") },
    { "R_ETH_CONF_V1", QT_TRANSLATE_NOOP("ConfDevUI", "获取到设备网口配置信息"),
      QT_TRANSLATE_NOOP("ConfDevUI", "写入网口配置成功,重启设备后新配置生效") },
    { "R_MQTT_CONF_V1", QT_TRANSLATE_NOOP("ConfDevUI", "获取到设备MQTT配置信息"),
      QT_TRANSLATE_NOOP("ConfDevUI", "写入MQTT配置成功,重启设备后新配置生效") },
};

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

    auto uart = std::make_unique<UartPage>(ui.get());
    auto eth = std::make_unique<EthPage>(ui.get());
    auto mqtt = std::make_unique<MqttPage>(ui.get());
    uartPage = uart.get();
    ethPage = eth.get();
    mqttPage = mqtt.get();
    pages.push_back(std::move(uart));
    pages.push_back(std::make_unique<CanPage>(ui.get()));
    pages.push_back(std::move(eth));
    pages.push_back(std::move(mqtt));
    edits = new EditGuard(pages, this, [this](quint32 bits) { return writeBlocks(bits); });

    session = new DeviceSession(this);
    // The table takes each change of the registry before the window, which then finds the module's row.
    deviceList = new DeviceList(ui->tabVDevList, ui->ltxDevFilter, session, this);
    connect(deviceList, &DeviceList::currentChanged, this, &ConfDevUI::requestModule);
    connect(deviceList, &DeviceList::restartRequested, this, &ConfDevUI::restartModule);
    connect(deviceList, &DeviceList::exportProfileRequested, this, &ConfDevUI::exportProfile);
    connect(menus->actExportDevList, &QAction::triggered, deviceList, &DeviceList::exportCsv);
    connect(deviceList->model(), &QAbstractItemModel::modelReset, this, &ConfDevUI::updateMenuActions);
    connect(deviceList->model(), &QAbstractItemModel::rowsInserted, this, &ConfDevUI::updateMenuActions);
    connect(session, &DeviceSession::linkOpened, this, [this](DeviceSession::Link link) {
        if (link == DeviceSession::Link::Serial)
            uartOpened();
    });
    connect(session, &DeviceSession::openFailed, this, &ConfDevUI::uartOpenFailed);
    connect(session, &DeviceSession::moduleUpdated, this, &ConfDevUI::moduleUpdated);
    connect(session, &DeviceSession::progress, this, &ConfDevUI::showProgress);
    connect(session, &DeviceSession::searchListed, this, &ConfDevUI::searchListed);
    connect(session, &DeviceSession::searchFinished, this, &ConfDevUI::slotSearchEthDev);
    connect(session, &DeviceSession::finished, this, &ConfDevUI::operationFinished);
    // Told from the event loop: a box opened inside the engine's own step would let it run on under itself.
    connect(session, &DeviceSession::failure, this,
            [this](const QString &, DeviceBlocks::Id block, int err, const QString &cause, VirMbFunction::EFUNC func,
                   bool refused) {
                CDLOG_WARN(logTag) << "step failed:" << cause;
                QTimer::singleShot(0, this, [=] { showFailure(block, err, func, refused); });
            });
    // The adapter went away under the open line: the window leaves the link and says so.
    connect(session, &DeviceSession::lineLost, this, [this](const LineSettings &line) {
        appendHint(tr("串口已断开"));
        closeConfInterface();
        warningBox(tr("串口已断开"), CommErrorText::lineLost(line));
    });

    choseConnPortDlg.setModal(true);
    connect(&choseConnPortDlg, &DialogChoseConnPort::sigClickedSureBtn, this, &ConfDevUI::commPortInfHasChanged);

    actions->setUpKeys();
    actions->reserveCaptionWidths();
    actions->apply();
    SessionSettings::restoreWindow(this, ui->splitterDevList);
    const QString settingsRefused = SessionSettings::refusal();
    if (!settingsRefused.isEmpty())
        appendHint(tr("不使用设置文件：%1").arg(settingsRefused));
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

QString ConfDevUI::ipToText(quint32 v)
{
    return AddrText::ipToText(v);
}

QString ConfDevUI::macToText(quint64 v)
{
    return AddrText::macToText(v);
}

quint32 ConfDevUI::textToIp(const QString &text, bool *ok)
{
    return AddrText::textToIp(text, ok);
}

void ConfDevUI::appendHint(const QString &text)
{
    ui->pTxtDisHint->appendPlainText(text);
}

void ConfDevUI::warningBox(const QString &title, const QString &text)
{
    QMessageBox::warning(this, title, text);
}

BlockPage *ConfDevUI::pageOf(DeviceBlocks::Id block) const
{
    for (const auto &page : pages) {
        if (page->block() == block)
            return page.get();
    }
    return nullptr;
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

    // The switch command and the module's settle time pass while the window goes on painting.
    CDLOG_INFO(logTag) << "switch uart port to rtu:" << line.portName;
    // Off the connect button before it is disabled, so that the focus does not move on to another button;
    // the form's first field takes it once the module is read.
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
    curMcuUid.clear();
    hintedUid.clear();
    blankForm(false);
    updateMenuActions();
}

void ConfDevUI::blankForm(bool keepImport)
{
    edits->blank(keepImport);
    actions->setDevice(false, 0);
}

void ConfDevUI::focusForm()
{
    for (const auto &page : pages) {
        for (const BlockPage::Field &field : page->fields()) {
            if (field.input->isEnabled() && field.input->isVisible()) {
                field.input->setFocus();
                return;
            }
        }
    }
}

void ConfDevUI::startSearch(bool holdConnect)
{
    keptUid = curMcuUid;
    curMcuUid.clear();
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
    selectModule(deviceList->select(keptUid));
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
        focusForm();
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
    if (n > 0) {
        showDevice(curMcuUid);
        return;
    }
    warningBox(tr("失败"),
               tr("没有通过网络搜索到设备,请检查以下项目。\n\n"
                  " 1: 设备上电后通常需3~8秒才能连接网络。\n\n"
                  " 2: 检查网线是否连接好。设备连接到交换机，路由器等设备后网口灯会点亮。\n\n"
                  " 3: 确保配置软件所在的计算机和设备处于同一网络。\n\n"
                  " 4: 确保设备供电电压符合设备要求。\n\n"
                  " 5: 使用计算机用网线直接设备时，计算机可能需要配置为静态IP地址。\n\n"
                  " "));
}

void ConfDevUI::moduleUpdated(const QString &mcuUid, quint32 blocks)
{
    const quint32 read = session->module(mcuUid).readBlocks & blocks;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (read & block.bit())
            CDLOG_INFO(logTag) << (QByteArray("ui deal MbFunction::") + blockTexts[block.id].function).constData();
    }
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
    // The serial line reads one module, which becomes the current one as soon as it names itself.
    // The line of the block that completes the module waits for the end of the read, so that once it shows
    // the module can be written to.
    const bool last = DevReadStatus::isSettled(session->module(mcuUid));
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (!(read & block.bit()))
            continue;
        if (last)
            heldHints << tr(blockTexts[block.id].read);
        else
            appendHint(tr(blockTexts[block.id].read));
    }
    if (read & device) {
        curMcuUid = mcuUid;
        deviceList->select(mcuUid);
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
    const DeviceSession::Operation op = session->operation();
    const bool overEth = session->link() == DeviceSession::Link::Ethernet;
    // A batch run and a scan show their own results; a module without an MQTT client is no fault; over
    // Ethernet a block that stays unanswered through a search is marked in the table, not reported one by one.
    if (op == DeviceSession::Operation::None || op == DeviceSession::Operation::Scan || !session->isOpen()
        || func == VirMbFunction::R_MQTT_CONF_V1 || (overEth && isRead(op) && !refused))
        return;
    if (op == DeviceSession::Operation::Write)
        writeFailureTold = true;
    // The line first: while the box is open further results come in and are told.
    appendHint(tr("通信失败"));
    if (overEth) {
        warningBox(tr("错误"),
                   tr("网络通信数据错误%1_%2，连接可能已断开。").arg(err).arg(int(func)) + QStringLiteral("\n\n")
                       + CommErrorText::explain(true, err, func));
    } else if (block == DeviceBlocks::Device && func == VirMbFunction::R_DEV_COMM_DATA_A000_V1) {
        warningBox(tr("错误"),
                   tr("串口通信错误,请检查以下项目。\n\n"
                      " 1: 确认串口号是否正确。\n\n"
                      " 2: 确认波特率、停止位、校验位、设备地址 是否正确。 \n\n"
                      " 3: 一个RS485线路上只能接1个相同地址的模块,接多个模块时地址必须不同。\n\n"
                      " 4: 确保设备供电电压符合设备要求。\n\n"
                      " ")
                       + CommErrorText::lineUsed(session->lineSettings(), func));
    } else {
        warningBox(tr("错误"),
                   tr("串口通信错误%1_%2，连接可能已断开。").arg(err).arg(int(func)) + QStringLiteral("\n\n")
                       + CommErrorText::explain(false, err, func, refused) + QStringLiteral("\n\n")
                       + CommErrorText::lineUsed(session->lineSettings(), func));
    }
}

void ConfDevUI::operationFinished(DeviceSession::Operation op, const QString &mcuUid, bool ok, const QString &error)
{
    if (op == DeviceSession::Operation::Restart) {
        actions->setReading(false);
        if (!ok)
            return;
        // Over Ethernet the list stays: the session reads the module again once it answers.
        if (session->link() == DeviceSession::Link::Ethernet) {
            appendHint(tr("设备%1正在重启，重新应答后自动读取其配置").arg(mcuUid));
            return;
        }
        closeConfInterface();
        appendHint(tr("设备即将重启，请稍后重新连接"));
        return;
    }
    if (op == DeviceSession::Operation::Rejoin) {
        appendHint(ok ? tr("设备%1已重启，配置已重新读取").arg(mcuUid)
                      : tr("设备%1重启后%2秒内没有应答，请稍后重新搜索")
                            .arg(mcuUid)
                            .arg(DeviceSession::restartRejoinMs / 1000));
        if (mcuUid == curMcuUid)
            showDevice(curMcuUid);
        return;
    }
    if (op != DeviceSession::Operation::Write)
        return;
    actions->setReading(false);
    const quint32 written = std::exchange(writing, 0);
    const QString block = DeviceBlocks::names(written);
    if (ok) {
        for (const DeviceBlocks::Block &each : DeviceBlocks::all()) {
            if (written & each.bit())
                appendHint(tr(blockTexts[each.id].written));
        }
        // The registry holds what was read back: the form and the table show what the module holds.
        if (mcuUid == curMcuUid)
            showDevice(curMcuUid, written);
        if ((written & DeviceBlocks::of(DeviceBlocks::Uart).bit()) && session->link() == DeviceSession::Link::Serial)
            offerLineSettings(session->module(mcuUid).uartConf);
        edits->writeEnded(true);
        return;
    }
    CDLOG_WARN(logTag) << "write of" << block << "not done:" << error;
    appendHint(tr("写入%1失败").arg(block));
    // A step that failed was told as it failed; a module that did not keep what it confirmed, or whose
    // answers cannot all be its own, is told here.
    if (!writeFailureTold)
        warningBox(tr("错误"),
                   tr("写入%1失败：设备没有确认存下新配置。").arg(block) + QStringLiteral("\n\n")
                       + tr("原因：%1").arg(error));
    edits->writeEnded(false);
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
        const EditGuard::Outcome outcome = edits->settle([this, wanted] {
            deviceList->select(wanted);
            selectModule(wanted);
        });
        askedUid.clear();
        if (outcome == EditGuard::Outcome::Proceed) {
            deviceList->select(wanted);
            selectModule(wanted);
        } else {
            // Until the module shown confirmed the write, or for good, the selection stays on it.
            deviceList->select(curMcuUid);
        }
    });
}

void ConfDevUI::selectModule(const QString &mcuUid)
{
    curMcuUid = mcuUid;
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
    QList<DEV_INFO> modules;
    for (const DEV_INFO &info : session->modules()) {
        if (info.hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1))
            modules << info;
    }
    // The form as the pages read it: the pages that show a block, each with its complaint.
    const auto readForm = [this](Profile *profile, QString *error) {
        Profile p;
        for (const auto &page : pages) {
            if (page->isBlank())
                continue;
            const QStringList complaints = page->read(&p);
            if (!complaints.isEmpty()) {
                *error = complaints.first();
                return false;
            }
        }
        *profile = p;
        return true;
    };
    // What the run reads back lands in the session's registry, and so in the table, as it comes.
    auto *dialog = new DialogBatchConf(session->engine(), modules, readForm, this);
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
            selectModule(deviceList->select(curMcuUid));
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

bool ConfDevUI::writeBlocks(quint32 bits)
{
    if (!checkCanAccessDev(curMcuUid))
        return false;
    // The fields the form does not carry keep the module's values.
    Profile blocks = DeviceBlocks::profileOf(session->module(curMcuUid));
    for (const DeviceBlocks::Block &each : DeviceBlocks::all()) {
        BlockPage *page = pageOf(each.id);
        if (!(bits & each.bit()) || !page)
            continue;
        const QStringList complaints = page->read(&blocks);
        if (!complaints.isEmpty()) {
            const QString title = each.id == DeviceBlocks::Eth ? tr("网络配置") : tr("MQTT配置");
            for (const QString &text : complaints)
                warningBox(title, text);
            return false;
        }
    }
    // Only these blocks are written.
    Profile wanted = blocks;
    for (const DeviceBlocks::Block &each : DeviceBlocks::all())
        wanted.*each.inProfile = (bits & each.bit()) != 0;
    if (!session->writeBlocks(curMcuUid, wanted)) {
        warningBox(tr("错误"), tr("设备正忙，请稍后再试"));
        return false;
    }
    CDLOG_INFO(logTag) << "write" << DeviceBlocks::names(bits) << "to" << curMcuUid;
    writing = bits;
    writeFailureTold = false;
    actions->setReading(true);
    return true;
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
    restartModule(curMcuUid);
}

void ConfDevUI::restartModule(const QString &mcuUid)
{
    if (!checkCanAccessDev(mcuUid))
        return;
    const bool overEth = session->link() == DeviceSession::Link::Ethernet;
    // Over the serial line the restart closes the interface, and the form with it.
    if (!overEth && edits->settle([this, mcuUid] { restartModule(mcuUid); }) != EditGuard::Outcome::Proceed)
        return;
    // The question names the module: its model, id and the address the window reaches it at.
    const DEV_INFO info = session->module(mcuUid);
    const QString address = !overEth                  ? QString::number(session->lineSettings().devAddr)
        : info.hasBlock(VirMbFunction::R_ETH_CONF_V1) ? ProfileCodec::ipText(info.ethConf.curIp)
                                                      : tr("未读取");
    const QString consequence = overEth
        ? tr("重启期间设备暂时没有应答，重新应答后自动读取其配置；已写入的新配置在重启后生效。")
        : tr("重启时连接会断开，已写入的新配置在重启后生效。");
    if (!ConfirmBox::ask(this, tr("重启设备"),
                         tr("确定要重启设备%1吗？\n\nID：%2\n地址：%3\n\n%4")
                             .arg(MbConvert::modelText(info.commData), mcuUid, address, consequence),
                         tr("重启"))) {
        CDLOG_INFO(logTag) << "reset dev cancelled.";
        return;
    }
    if (!session->restart(mcuUid)) {
        warningBox(tr("错误"), tr("设备正忙，请稍后再试"));
        return;
    }
    actions->setReading(true);
}

void ConfDevUI::offerLineSettings(const UART_CONF_V1 &written)
{
    // The entry keeps the stop-bit count, as the module reports it.
    const QSerialPort::StopBits stopBits = LineSettings::stopBitsOfCount(int(written.stopBits));
    const QSerialPort::Parity parity = LineSettings::parityOfCode(int(written.parity));
    const int baud = int(written.baud);
    const int devAddr = int(written.devAddr);
    if (baud == choseConnPortDlg.getBaud() && parity == choseConnPortDlg.getParity()
        && stopBits == choseConnPortDlg.getStopBits() && devAddr == (choseConnPortDlg.getDevAddr() & 0xFF))
        return;
    const QString parityText = ui->cbxUartParity->itemText(ui->cbxUartParity->findData(int(written.parity)));
    const QString text =
        tr("设备重启后使用新的串口参数：波特率%1，%2，停止位%3，设备地址%4。\n\n下次连接时使用这些参数吗？")
            .arg(baud)
            .arg(parityText)
            .arg(LineSettings::stopBitCount(stopBits))
            .arg(devAddr);
    if (!ConfirmBox::ask(this, tr("串口参数"), text, tr("使用新参数")))
        return;
    CDLOG_INFO(logTag) << "next connect uses the written uart settings.";
    choseConnPortDlg.setLineSettings(baud, parity, stopBits, devAddr);
}

void ConfDevUI::on_btnLoadDefConf_clicked()
{
    // The factory values are changes to what the form shows, on every page that shows a block: a block the
    // module lacks stays blank, and the MQTT page, which has no factory values, keeps what it shows.
    const Profile factory = DeviceSession::factoryValues();
    QStringList changes;
    for (const auto &page : pages) {
        if (page.get() == mqttPage || (page->isBlank() && !edits->moduleId().isEmpty()))
            continue;
        const QJsonObject before = page->values();
        page->loadFactory(factory);
        const QJsonObject after = page->values();
        QStringList fields;
        for (const BlockPage::Field &field : page->fields()) {
            const QString name = QLatin1String(field.name);
            if (before.value(name) != after.value(name))
                fields << field.label->text();
        }
        if (!fields.isEmpty())
            changes << tr("%1（%2）").arg(DeviceBlocks::of(page->block()).name(), fields.join(tr("、")));
    }
    edits->markChanges();
    appendHint(changes.isEmpty() ? tr("已载入默认参数：窗口中已是默认参数，没有改动")
                                 : tr("已载入默认参数，尚未写入设备：%1").arg(changes.join(tr("；"))));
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
    if (uartPage)
        uartPage->protocolChanged();
}

void ConfDevUI::on_cbxUartAsciiAutoSendSw_currentTextChanged(const QString &)
{
    if (uartPage)
        uartPage->autoSendChanged();
}

void ConfDevUI::on_cboEthDhcp_stateChanged(int)
{
    if (ethPage)
        ethPage->dhcpChanged();
}

void ConfDevUI::on_cbxMqttType_currentTextChanged(const QString &text)
{
    if (mqttPage && !mqttPage->typeChanged(text))
        warningBox(tr("错误"), tr("未定义类型"));
}

void ConfDevUI::on_cbxMqttSubType_currentTextChanged(const QString &text)
{
    if (mqttPage && !mqttPage->pubModeChanged(text))
        warningBox(tr("错误"), tr("未定义类型"));
}

void ConfDevUI::slotMbRwAnalysisFinishCb(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid)
{
    CDLOG_INFO(logTag) << "slot slotMbRwAnalysisFinishCb";
    BlockResult result;
    if (FunctionResults::translate(err, func, pData, mcuUid, &result))
        session->takeResult(result);
}
