// SPDX-License-Identifier: Apache-2.0
#include "ui/confdevui.h"

#include "comm/lib/modbus/modbusport.h"
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/serialportfault.h"
#include "confdevconfig.h"
#include "confdevlog.h"
#include "prj/fleet/ipconflicts.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/modbus/uartmbfunction.h"
#include "prj/modbus/udpmbfunction.h"
#include "prj/profile/profile.h"
#include "prj/session/devicesession.h"
#include "ui/comboitems.h"
#include "ui/commerrortext.h"
#include "ui/confdevmenus.h"
#include "ui/confirmbox.h"
#include "ui/devformstate.h"
#include "ui/devreadstatus.h"
#include "ui/dialogbatchconf.h"
#include "ui/formrecords.h"
#include "ui/ipaddrvalidator.h"
#include "ui/portbusybox.h"
#include "ui/profiletransfer.h"
#include "ui/sessionsettings.h"
#include "ui/trafficview.h"
#include "ui/windowactions.h"
#include "ui_confdevui.h"

#include <QAction>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>

namespace {

const char *const logTag = "ui_confDev";

QStandardItem *centredItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

void keepRoomWhenHidden(QWidget *w)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

} // namespace

ConfDevUI::ConfDevUI(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::ConfDevUI)
    , menus(nullptr)
    , profileTransfer(nullptr)
    , choseConnPortDlg(nullptr)
    , session(nullptr)
    , udpMbFunc(nullptr)
    , uartMbFunc(nullptr)
    , mbFunc(nullptr)
    , devListModel(nullptr)
    , searchTimer(nullptr)
    , searchWaitMs(DeviceSession::searchWindowMs)
{
    ui->setupUi(this);
    setWindowTitle(tr("通信配置工具 V%1").arg(QStringLiteral(CONFDEV_VERSION)) + QLatin1Char(' ')
                   + QStringLiteral(CONFDEV_WEB_ADDRESS));
    CDLOG_INFO(logTag) << "init confDev UI.";
    actions = std::make_unique<WindowActions>(ui.get());
    formState = std::make_unique<DevFormState>(ui.get());
    menus = new ConfDevMenus(ui->menubar, this);
    auto *trafficView = new TrafficView(this);
    addDockWidget(Qt::BottomDockWidgetArea, trafficView);
    menus->addView(trafficView);
    profileTransfer = new ProfileTransfer(this);
    connect(menus->actExportConf, &QAction::triggered, this, [this] {
        if (devInfoMap.contains(curMcuUid))
            profileTransfer->exportEntry(devInfoMap.value(curMcuUid));
    });
    connect(menus->actImportConf, &QAction::triggered, this, [this] {
        Profile profile;
        if (profileTransfer->importProfile(&profile))
            showProfile(profile);
    });
    connect(menus->actBatchConf, &QAction::triggered, this, &ConfDevUI::openBatchConf);

    ui->btnEthSearchDev->hide();
    ui->btntReadConf->hide();

    session = new DeviceSession(this);
    uartMbFunc = session->uartFunction();
    udpMbFunc = session->udpFunction();
    connect(session, &DeviceSession::linkOpened, this, [this](DeviceSession::Link link) {
        if (link == DeviceSession::Link::Serial)
            uartOpened();
    });
    connect(session, &DeviceSession::openFailed, this, &ConfDevUI::uartOpenFailed);
    // The adapter went away under the open line: the window leaves the link and says so.
    connect(session, &DeviceSession::lineLost, this, [this](const LineSettings &line) {
        appendHint(tr("串口已断开"));
        closeConfInterface();
        warningBox(tr("串口已断开"), CommErrorText::lineLost(line));
    });

    devListModel = new QStandardItemModel(this);
    ui->tabVDevList->setModel(devListModel);
    initDevTableView();
    // The form and the target of writes follow the current row however it moves: mouse, keys, a rebuild.
    connect(ui->tabVDevList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ConfDevUI::currentRowChanged);

    choseConnPortDlg.setModal(true);

    connect(uartMbFunc, &VirMbFunction::sigMbRwAnalysisFinish, this, &ConfDevUI::slotMbRwAnalysisFinishCb);
    connect(udpMbFunc, &VirMbFunction::sigMbRwAnalysisFinish, this, &ConfDevUI::slotMbRwAnalysisFinishCb);
    // Every register block the serial port completes moves the read progress on.
    connect(uartMbFunc->mbPort.get(), &VirModbusPort::mbRwFinish_sig, this, [this](const MB_DATA &completed) {
        if (completed.rw == 1 && readProgress.active()) {
            readProgress.blockDone();
            showReadProgress();
        }
    });

    // Values the items stand for, in the order of their lists.
    ComboItems::setValues(ui->cbxUartProtocol, { 1, 0 });
    ComboItems::setValues(ui->cbxUartParity, { 0, 1, 2 });
    ComboItems::setValues(ui->cbxUartAsciiAutoSendSw, { 0, 1 });
    ComboItems::setValues(ui->cbxCanBaud, { 1000, 800, 500, 250, 125, 100, 50, 20, 10 });
    ComboItems::setValues(ui->cbxMqttType, { 0, 1 });

    // The mask keeps its blanks in the text the validator sees, so the validator takes groups with blanks.
    for (QLineEdit *edit : { ui->ltxIpAddr, ui->ltxtMask, ui->ltxGetway, ui->ltxtDns1, ui->ltxtDns2 }) {
        edit->setValidator(new IpAddrValidator(edit));
        edit->setInputMask(QStringLiteral("000.000.000.000; "));
        edit->setPlaceholderText(QStringLiteral("255.255.255.0"));
        keepRoomWhenHidden(edit);
    }
    // Ticking DHCP hides the address rows; they keep their room, so the check box and the write button stay
    // where the user clicked.
    for (QWidget *label : { ui->labIpAddr, ui->labMask, ui->labGetway, ui->labDns1, ui->labDns2 })
        keepRoomWhenHidden(label);

    connect(&choseConnPortDlg, &DialogChoseConnPort::sigClickedSureBtn, this, &ConfDevUI::commPortInfHasChanged);

    ui->cbxUartAsciiAutoSendSw->hide();
    ui->label_asciiAutoSendSw->hide();
    ui->sbxUartAsciiAutoSend->hide();
    ui->label_asciiAutoSendSpaceMs->hide();

    searchTimer = new QTimer(this);
    searchTimer->setSingleShot(true);
    connect(searchTimer, &QTimer::timeout, this, &ConfDevUI::slotSearchEthDev);

    ui->grbMqtt->hide();
    ui->labMqttSub->hide();
    ui->ltxMqttSubSubject->hide();
    ui->cbxEthProtocol->hide();
    ui->labEthProtocol->hide();

    actions->setUpKeys();
    actions->apply();
    SessionSettings::restoreWindow(this, nullptr);
}

ConfDevUI::~ConfDevUI()
{
    SessionSettings::saveWindow(this, nullptr);
    // The session (with the function objects), the model and the timer are children, deleted after this
    // body has run, when the window's own members are gone. Closing the ports abandons replies still in
    // flight; nobody is left to tell about them.
    disconnect(session, nullptr, this, nullptr);
    disconnect(uartMbFunc, nullptr, this, nullptr);
    disconnect(udpMbFunc, nullptr, this, nullptr);
    // The port and the table also tell this window while they go: the progress and the selection.
    disconnect(uartMbFunc->mbPort.get(), nullptr, this, nullptr);
    disconnect(ui->tabVDevList->selectionModel(), nullptr, this, nullptr);
    searchTimer->stop();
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
        closeConfInterface();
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
    mbFunc = udpMbFunc;

    actions->setLink(WindowActions::Link::Eth);
    appendHint(tr("使用以太网配置"));

    mbFunc->readDevCommData(VirModbusPort::allDevicesUid);
    startSearchWindow(false);
}

void ConfDevUI::connectUart()
{
    connectingLine.portName = choseConnPortDlg.getPortName();
    connectingLine.baud = choseConnPortDlg.getBaud();
    connectingLine.parity = choseConnPortDlg.getParity();
    connectingLine.stopBits = choseConnPortDlg.getStopBits();
    connectingLine.devAddr = uchar(choseConnPortDlg.getDevAddr() & 0xFF);

    // The switch command and the module's settle time pass while the window goes on painting.
    CDLOG_INFO(logTag) << "switch uart port to rtu:" << connectingLine.portName;
    actions->setLink(WindowActions::Link::Connecting);
    statusBar()->showMessage(tr("正在连接串口%1…").arg(connectingLine.portName));
    // Refused only while an earlier switch command is still going out.
    if (!session->openSerial(connectingLine)) {
        SerialPortFault refused;
        refused.portName = connectingLine.portName;
        uartOpenFailed(refused);
    }
}

void ConfDevUI::uartOpened()
{
    const LineSettings &line = connectingLine;
    CDLOG_INFO(logTag) << "connect uart port:" << line.portName;
    // Only now: connectPort has ended what the port still held from before.
    mbFunc = uartMbFunc;
    statusBar()->clearMessage();
    actions->setLink(WindowActions::Link::Serial);
    appendHint(tr("使用串口%1配置").arg(line.portName));
    on_btntReadConf_clicked();
}

void ConfDevUI::uartOpenFailed(const SerialPortFault &fault)
{
    const QString &portName = connectingLine.portName;
    // Nothing is open: the window looks as before the click.
    mbFunc = nullptr;
    statusBar()->clearMessage();
    actions->setLink(WindowActions::Link::Chosen);
    warningBox(tr("打开串口失败"), fault.headline() + QStringLiteral("\n\n") + fault.text());
    CDLOG_WARN(logTag) << "connect uart port:" << portName << "failed";
    appendHint(tr("打开串口%1失败").arg(portName));
}

void ConfDevUI::closeConfInterface()
{
    // Closing ends the interface's requests; what they report then is no longer the window's business.
    mbFunc = nullptr;
    session->close();
    // A search window still open would otherwise report "no module found" on a closed interface.
    searchTimer->stop();
    readProgress.clear();
    statusBar()->clearMessage();

    actions->setLink(WindowActions::Link::Chosen);
    appendHint(tr("关闭配置接口"));

    devInfoMap.clear();
    curMcuUid.clear();
    hintedUid.clear();
    refreshDevTable();
    updateMenuActions();
}

void ConfDevUI::startSearchWindow(bool holdConnect)
{
    formState->blankAll();
    actions->setDevice(false, 0);
    actions->setSearching(true, holdConnect);
    statusBar()->showMessage(tr("正在搜索以太网设备…"));
    searchTimer->start(searchWaitMs);
}

void ConfDevUI::on_btnEthSearchDev_clicked()
{
    if (!mbFunc) {
        warningBox(tr("错误"), tr("请先选择使用的接口并连接设备。"));
        return;
    }
    devInfoMap.clear();
    curMcuUid.clear();
    hintedUid.clear();
    udpMbFunc->searchDevByEth(VirModbusPort::allDevicesUid);
    startSearchWindow(true);
}

void ConfDevUI::slotSearchEthDev()
{
    statusBar()->clearMessage();
    actions->setSearching(false, false);
    refreshDevTable();

    const int n = devInfoMap.size();
    if (n > 1) {
        appendHint(tr("获取到%1台设备配置信息,请选择需要配置的设备").arg(n));
    } else if (n == 1) {
        appendHint(tr("获取到1台设备配置信息。"));
    }
    if (n > 0) {
        const QString incomplete = DevReadStatus::incompleteHint(devInfoMap);
        if (!incomplete.isEmpty())
            appendHint(incomplete);
    } else {
        warningBox(tr("失败"),
                   tr("没有通过网络搜索到设备,请检查以下项目。\n\n"
                      " 1: 设备上电后通常需3~8秒才能连接网络。\n\n"
                      " 2: 检查网线是否连接好。设备连接到交换机，路由器等设备后网口灯会点亮。\n\n"
                      " 3: 确保配置软件所在的计算机和设备处于同一网络。\n\n"
                      " 4: 确保设备供电电压符合设备要求。\n\n"
                      " 5: 使用计算机用网线直接设备时，计算机可能需要配置为静态IP地址。\n\n"
                      " "));
    }
}

void ConfDevUI::on_btntReadConf_clicked()
{
    if (!mbFunc) {
        warningBox(tr("错误"), tr("请先选择使用的接口并连接设备。"));
        return;
    }
    if (mbFunc != uartMbFunc)
        return;
    devInfoMap.clear();
    curMcuUid.clear();
    hintedUid.clear();
    // Whatever the answer, nothing of the module read before stays in the table or the form.
    refreshDevTable();
    readProgress.clear();
    expectRead(VirModbusPort::allDevicesUid, VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    mbFunc->readDevCommData(VirModbusPort::allDevicesUid);
}

void ConfDevUI::expectRead(const QString &mcuUid, VirMbFunction::EFUNC readFunc)
{
    readProgress.expect(mcuUid, readFunc);
    showReadProgress();
}

void ConfDevUI::showReadProgress()
{
    actions->setReading(readProgress.active());
    if (readProgress.active())
        statusBar()->showMessage(tr("正在读取 %1/%2").arg(readProgress.done()).arg(readProgress.total()));
    else
        statusBar()->clearMessage();
}

void ConfDevUI::initDevTableView()
{
    QTableView *view = ui->tabVDevList;
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->setColumnHidden(COL_UID, true);
    view->setColumnHidden(COL_ROW_NO, true);
}

void ConfDevUI::refreshDevTable()
{
    const int curRow = ui->tabVDevList->currentIndex().row();
    QString keepUid;
    if (curRow >= 0 && curRow <= devInfoMap.size())
        keepUid = devListModel->index(curRow, COL_UID).data().toString();

    devListModel->clear();
    devListModel->setHorizontalHeaderLabels(
        { tr("uuid"), tr("序号"), tr("设备型号"), tr("串口地址"), tr("MAC"), tr("网口当前地址") });
    if (devInfoMap.isEmpty()) {
        showDevice(QString());
        return;
    }
    initDevTableView();

    int row = 0;
    int targetRow = 0;
    for (auto it = devInfoMap.cbegin(); it != devInfoMap.cend(); ++it, ++row) {
        const DEV_INFO &info = it.value();
        devListModel->setItem(row, COL_UID, centredItem(info.mcuUid));
        devListModel->setItem(row, COL_ROW_NO, centredItem(QString::number(row + 1)));
        devListModel->setItem(row, COL_MODEL, centredItem(MbConvert::modelText(info.commData)));
        devListModel->setItem(row, COL_UART_ADDR, centredItem(QString::number(info.uartConf.devAddr)));
        devListModel->setItem(row, COL_MAC, centredItem(macToText(info.commData.mac)));
        devListModel->setItem(row, COL_CUR_IP, centredItem(ipToText(info.ethConf.ip)));
        DevReadStatus::markRow(devListModel, row, info, isReadEnded(info));
        if (info.mcuUid == keepUid)
            targetRow = row;
    }

    markIpConflicts();
    rebuildingTable = true;
    ui->tabVDevList->selectRow(targetRow);
    rebuildingTable = false;
    const QModelIndex target = devListModel->index(targetRow, COL_UID);
    curMcuUid = target.data().toString();
    updateMenuActions();
    on_tabVDevList_clicked(target);
}

void ConfDevUI::markIpConflicts()
{
    QHash<QString, quint32> addrById;
    for (const DEV_INFO &info : qAsConst(devInfoMap)) {
        if (info.hasBlock(VirMbFunction::R_ETH_CONF_V1))
            addrById.insert(info.mcuUid, info.ethConf.ip);
    }
    const QSet<QString> shared = IpConflicts::sharingAddress(addrById);
    for (int row = 0; row < devListModel->rowCount(); ++row) {
        if (!shared.contains(devListModel->index(row, 0).data().toString()))
            continue;
        for (int column = 0; column < devListModel->columnCount(); ++column) {
            QStandardItem *item = devListModel->item(row, column);
            item->setBackground(QColor(255, 214, 153));
            // A row may also name the blocks it lacks.
            const QString earlier = item->toolTip();
            item->setToolTip(earlier.isEmpty() ? tr("IP地址冲突") : earlier + QLatin1Char('\n') + tr("IP地址冲突"));
        }
    }
}

void ConfDevUI::updateMenuActions()
{
    menus->actBatchConf->setEnabled(mbFunc && mbFunc == udpMbFunc && !devInfoMap.isEmpty());
    menus->actExportConf->setEnabled(devInfoMap.contains(curMcuUid));
}

void ConfDevUI::updateDevTableCell(const QString &mcuUid, int column, const QString &text)
{
    const int curRow = ui->tabVDevList->currentIndex().row();
    if (curRow < 0 || curRow > devInfoMap.size())
        return;
    if (devListModel->index(curRow, COL_UID).data().toString() != mcuUid)
        return;
    devListModel->setItem(curRow, column, centredItem(text));
}

DEV_INFO ConfDevUI::newDevInfo(const QString &mcuUid) const
{
    DEV_INFO info;
    info.mcuUid = mcuUid;
    return info;
}

DEV_INFO &ConfDevUI::devEntry(const QString &mcuUid)
{
    auto it = devInfoMap.find(mcuUid);
    if (it == devInfoMap.end())
        it = devInfoMap.insert(mcuUid, newDevInfo(mcuUid));
    return it.value();
}

void ConfDevUI::storeDevCommData(DEV_COMM_DATA_A000_V1 commData, const QString &mcuUid)
{
    DEV_INFO &entry = devEntry(mcuUid);
    entry.commData = commData;
    entry.markBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1);
}

void ConfDevUI::storeUartConf(UART_CONF_V1 conf, const QString &mcuUid)
{
    DEV_INFO &entry = devEntry(mcuUid);
    entry.uartConf = conf;
    entry.markBlock(VirMbFunction::R_UART_CONF_V1);
}

void ConfDevUI::storeEthConf(ETH_CONF_V1 conf, const QString &mcuUid)
{
    DEV_INFO &entry = devEntry(mcuUid);
    entry.ethConf = conf;
    entry.markBlock(VirMbFunction::R_ETH_CONF_V1);
}

void ConfDevUI::storeMqttConf(MQTT_CONF_V1 conf, const QString &mcuUid)
{
    DEV_INFO &entry = devEntry(mcuUid);
    entry.mqttConf = conf;
    entry.markBlock(VirMbFunction::R_MQTT_CONF_V1);
}

void ConfDevUI::storeCanConf(CAN_CONF_V1 conf, const QString &mcuUid)
{
    DEV_INFO &entry = devEntry(mcuUid);
    entry.canConf = conf;
    entry.markBlock(VirMbFunction::R_CAN_CONF_V1);
}

void ConfDevUI::showMbError(int err, VirMbFunction::EFUNC func)
{
    if (mbFunc && mbFunc == udpMbFunc) {
        warningBox(tr("错误"),
                   tr("网络通信数据错误%1_%2，连接可能已断开。").arg(err).arg(int(func)) + QStringLiteral("\n\n")
                       + CommErrorText::explain(true, err, func));
    } else if (mbFunc && func == VirMbFunction::R_DEV_COMM_DATA_A000_V1) {
        warningBox(tr("错误"),
                   tr("串口通信错误,请检查以下项目。\n\n"
                      " 1: 确认串口号是否正确。\n\n"
                      " 2: 确认波特率、停止位、校验位、设备地址 是否正确。 \n\n"
                      " 3: 一个RS485线路上只能接1个相同地址的模块,接多个模块时地址必须不同。\n\n"
                      " 4: 确保设备供电电压符合设备要求。\n\n"
                      " ")
                       + CommErrorText::lineUsed(session->lineSettings(), func));
    } else if (mbFunc) {
        warningBox(tr("错误"),
                   tr("串口通信错误%1_%2，连接可能已断开。").arg(err).arg(int(func)) + QStringLiteral("\n\n")
                       + CommErrorText::explain(false, err, func, uartMbFunc->mbPort->lastExceptionCode() != 0)
                       + QStringLiteral("\n\n") + CommErrorText::lineUsed(session->lineSettings(), func));
    }
    appendHint(tr("通信失败"));
}

void ConfDevUI::slotMbRwAnalysisFinishCb(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid)
{
    CDLOG_INFO(logTag) << "slot slotMbRwAnalysisFinishCb";
    if (sender() && sender() != mbFunc) {
        // The user closed that interface: its requests were cut off, none of it is stored or reported.
        CDLOG_INFO(logTag) << "ignore result of a closed interface";
        return;
    }
    dealAnalysisResult(err, func, pData, mcuUid);
    // Resolved after the result was dealt with, so that the reads it started are counted first.
    if (readProgress.resolve(mcuUid, func)) {
        showReadProgress();
        if (!readProgress.active())
            showDevice(curMcuUid);
    }
}

void ConfDevUI::dealAnalysisResult(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid)
{
    if (err != 0 && func != VirMbFunction::R_MQTT_CONF_V1) {
        showMbError(err, func);
        noteFailedRead(err, func, mcuUid);
        return;
    }
    if (!mbFunc) {
        warningBox(tr("错误"), tr("请先选择使用的接口并连接设备。"));
        return;
    }
    const bool overUart = mbFunc == uartMbFunc;

    switch (func) {
    case VirMbFunction::R_UART_CONF_V1:
        CDLOG_INFO(logTag) << "ui deal MbFunction::R_UART_CONF_V1";
        storeUartConf(*static_cast<const UART_CONF_V1 *>(pData), mcuUid);
        if (overUart) {
            appendHint(tr("获取到设备串口配置信息"));
            refreshDevTable();
        }
        break;
    case VirMbFunction::R_ETH_CONF_V1:
        CDLOG_INFO(logTag) << "ui deal MbFunction::R_ETH_CONF_V1";
        storeEthConf(*static_cast<const ETH_CONF_V1 *>(pData), mcuUid);
        if (overUart) {
            appendHint(tr("获取到设备网口配置信息"));
            refreshDevTable();
        }
        break;
    case VirMbFunction::R_MQTT_CONF_V1:
        // Modules without an MQTT client refuse its blocks; that is no fault to report.
        if (err != 0) {
            noteFailedRead(err, func, mcuUid);
            return;
        }
        CDLOG_INFO(logTag) << "ui deal MbFunction::R_MQTT_CONF_V1";
        storeMqttConf(*static_cast<const MQTT_CONF_V1 *>(pData), mcuUid);
        if (overUart) {
            appendHint(tr("获取到设备MQTT配置信息"));
            refreshDevTable();
        }
        break;
    case VirMbFunction::R_CAN_CONF_V1:
        CDLOG_INFO(logTag) << "ui deal MbFunction::R_CAN_CONF_V1";
        storeCanConf(*static_cast<const CAN_CONF_V1 *>(pData), mcuUid);
        if (overUart) {
            appendHint(tr("获取到设备CAN口配置信息"));
            refreshDevTable();
        }
        break;
    case VirMbFunction::W_UART_CONF_V1:
        if (devInfoMap.contains(mcuUid))
            updateDevTableCell(mcuUid, COL_UART_ADDR, QString::number(devInfoMap.value(mcuUid).uartConf.devAddr));
        appendHint(tr("写入串口配置成功,重启设备后新配置生效"));
        if (overUart && devInfoMap.contains(mcuUid))
            offerLineSettings(devInfoMap.value(mcuUid).uartConf);
        break;
    case VirMbFunction::W_ETH_CONF_V1:
        if (devInfoMap.contains(mcuUid))
            updateDevTableCell(mcuUid, COL_CUR_IP, ipToText(devInfoMap.value(mcuUid).ethConf.curIp));
        appendHint(tr("写入网口配置成功,重启设备后新配置生效"));
        break;
    case VirMbFunction::W_MQTT_CONF_V1:
        appendHint(tr("写入MQTT配置成功,重启设备后新配置生效"));
        break;
    case VirMbFunction::W_CAN_CONF_V1:
        appendHint(tr("写入CAN口配置成功,重启设备后新配置生效"));
        break;
    case VirMbFunction::R_DEV_COMM_DATA_A000_V1:
        dealDevCommData(*static_cast<const DEV_COMM_DATA_A000_V1 *>(pData));
        break;
    case VirMbFunction::W_DEV_CMD_V1: {
        // The save command after every block write completes here too; only a restart ends the session.
        const QVector<quint16> values = static_cast<const MB_DATA *>(pData)->unit.values();
        if (!values.isEmpty() && values.first() == VirMbFunction::CMD_RESET_DEV) {
            closeConfInterface();
            appendHint(tr("设备即将重启，请稍后重新连接"));
        }
        break;
    }
    default:
        break;
    }
}

void ConfDevUI::dealDevCommData(const DEV_COMM_DATA_A000_V1 &commData)
{
    CDLOG_INFO(logTag) << "ui deal MbFunction::R_DEV_COMM_DATA_A000_V1";
    const QString uid =
        VirModbusPort::mcuUidFromWords(commData.mcuUidWords[0], commData.mcuUidWords[1], commData.mcuUidWords[2]);
    // Over Ethernet a module is taken once per search and only while the search window is open: any
    // host can send identities, and each one taken costs six reads.
    if (mbFunc == udpMbFunc
        && (!searchTimer->isActive() || devInfoMap.value(uid).hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1))) {
        CDLOG_INFO(logTag) << "ignore device data not asked for:" << uid;
        return;
    }

    // Over Ethernet the search window stands for the progress of every module's reads.
    const bool counted = mbFunc == uartMbFunc;
    for (VirMbFunction::EFUNC readFunc : VirMbFunction::followUpReads(commData.commIfMask)) {
        if (counted)
            expectRead(uid, readFunc);
        mbFunc->read(readFunc, uid);
    }
    storeDevCommData(commData, uid);
    if (!counted && searchTimer->isActive())
        statusBar()->showMessage(tr("正在搜索以太网设备，已找到%1台…").arg(devInfoMap.size()));

    if (mbFunc == uartMbFunc) {
        curMcuUid = uid;
        appendHint(tr("\n已连接设备"));
        refreshDevTable();
    }
}

void ConfDevUI::on_tabVDevList_clicked(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row > devInfoMap.size())
        return;
    curMcuUid = devListModel->index(row, COL_UID).data().toString();
    showDevice(curMcuUid);
}

void ConfDevUI::currentRowChanged(const QModelIndex &current)
{
    if (!rebuildingTable && current.isValid())
        on_tabVDevList_clicked(current);
}

void ConfDevUI::showDevice(const QString &mcuUid)
{
    const auto it = devInfoMap.constFind(mcuUid);
    if (mcuUid.isEmpty() || it == devInfoMap.cend()) {
        formState->blankAll();
        actions->setDevice(false, 0);
        return;
    }
    const DEV_INFO &info = it.value();
    const auto fill = [&](DevFormState::Group group, VirMbFunction::EFUNC readFunc, const auto &showBlock) {
        if (!info.hasBlock(readFunc)) {
            formState->blank(group);
            return;
        }
        formState->ready(group);
        showBlock();
    };
    fill(DevFormState::UartGroup, VirMbFunction::R_UART_CONF_V1, [&] { showUartConf(info.uartConf); });
    fill(DevFormState::EthGroup, VirMbFunction::R_ETH_CONF_V1, [&] { showEthConf(info.ethConf); });
    fill(DevFormState::MqttGroup, VirMbFunction::R_MQTT_CONF_V1, [&] { showMqttConf(info.mqttConf); });
    fill(DevFormState::CanGroup, VirMbFunction::R_CAN_CONF_V1, [&] { showCanConf(info.canConf); });
    actions->setDevice(true, info.readBlocks);

    // Said once the module's reads are over, and once per selected module.
    if (readProgress.active() || hintedUid == mcuUid)
        return;
    hintedUid = mcuUid;
    const QString missing = DevFormState::missingText(info);
    if (!missing.isEmpty())
        appendHint(missing);
}

bool ConfDevUI::isReadEnded(const DEV_INFO &info) const
{
    // Over Ethernet the search window bounds the reads; the serial line reads block after block.
    return mbFunc == udpMbFunc ? !searchTimer->isActive() : DevReadStatus::isSettled(info);
}

void ConfDevUI::noteFailedRead(int err, VirMbFunction::EFUNC func, const QString &mcuUid)
{
    const bool overEth = mbFunc == udpMbFunc;
    // The serial table shows each block as it comes; one that fails may end the module's read.
    if (DevReadStatus::noteFailedRead(&devInfoMap, err, func, mcuUid, overEth) && !overEth && mbFunc)
        refreshDevTable();
}

void ConfDevUI::showUartConf(const UART_CONF_V1 &conf)
{
    // A code no item stands for leaves its combo as it was.
    ComboItems::selectValue(ui->cbxUartProtocol, int(conf.protocol));
    // The line runs at rates the list lacks (600 and 1200 bit/s): such a rate joins the list in its
    // place, so the form never keeps another module's rate and a write never changes it unasked.
    const QString baud = QString::number(conf.baud);
    if (ui->cbxUartBaud->findText(baud) < 0) {
        int at = 0;
        while (at < ui->cbxUartBaud->count() && ui->cbxUartBaud->itemText(at).toUInt() < conf.baud)
            ++at;
        ui->cbxUartBaud->insertItem(at, baud);
    }
    ui->cbxUartBaud->setCurrentText(baud);
    ui->cbxUartStopBits->setCurrentText(QString::number(conf.stopBits));
    ComboItems::selectValue(ui->cbxUartParity, int(conf.parity));
    ui->sbxUartSetDevAddr->setValue(int(conf.devAddr));
    ui->sbxUartAsciiAutoSend->setValue(int(conf.asciiAutoSendMs));
    ComboItems::selectValue(ui->cbxUartAsciiAutoSendSw, int(conf.asciiAutoSend));
}

void ConfDevUI::showEthConf(const ETH_CONF_V1 &conf)
{
    ui->cboEthDhcp->setChecked(conf.dhcpEn);
    ui->ltxIpAddr->setText(ipToText(conf.ip));
    ui->ltxtMask->setText(ipToText(conf.mask));
    ui->ltxGetway->setText(ipToText(conf.gateway));
    ui->ltxtDns1->setText(ipToText(conf.dns1));
    ui->ltxtDns2->setText(ipToText(conf.dns2));
}

void ConfDevUI::showMqttConf(const MQTT_CONF_V1 &conf)
{
    ui->cboEnMqtt->setChecked(conf.enable);
    ui->cbxMqttSubType->setCurrentIndex(conf.pubMode);
    ui->dsbMinOrAutoSpaceSendSec->setValue(conf.pubIntervalSec);
    ui->ltxMqttPubSubject->setText(conf.pubTopic);
    ui->ltxMqttSubSubject->setText(conf.subTopic);
    // A type outside the list leaves the combo without an item.
    ui->cbxMqttType->setCurrentIndex(ui->cbxMqttType->findData(conf.type));
    ui->ltxMqttServerAddr->setText(conf.serverAddr);
    ui->sbxMqttServerPort->setValue(conf.serverPort);
    if (conf.type == 0) {
        ui->ltxMqttUserName->setText(conf.userName);
        ui->ltxMqttPassword->setText(conf.password);
        ui->ltxMqttClient->setText(conf.clientId);
        ui->ltxMqttAliyunProductKey->clear();
        ui->ltxMqttAliyunDeviceName->clear();
        ui->ltxMqttAliyunDeviceSecret->clear();
    } else if (conf.type == 1) {
        ui->ltxMqttUserName->clear();
        ui->ltxMqttPassword->clear();
        ui->ltxMqttClient->clear();
        ui->ltxMqttAliyunProductKey->setText(conf.productKey);
        ui->ltxMqttAliyunDeviceName->setText(conf.deviceName);
        ui->ltxMqttAliyunDeviceSecret->setText(conf.deviceSecret);
    }
}

void ConfDevUI::showCanConf(const CAN_CONF_V1 &conf)
{
    ui->sbxCanSetDevAddr->setValue(conf.devAddr);
    ComboItems::selectValue(ui->cbxCanBaud, int(conf.baudKbps));
}

void ConfDevUI::showProfile(const Profile &profile)
{
    // A profile's values belong to no module: the groups take them, whatever they showed.
    if (profile.hasUart) {
        formState->ready(DevFormState::UartGroup);
        showUartConf(profile.uart);
    }
    if (profile.hasEth) {
        formState->ready(DevFormState::EthGroup);
        showEthConf(profile.eth);
    }
    if (profile.hasCan) {
        formState->ready(DevFormState::CanGroup);
        showCanConf(profile.can);
    }
    if (profile.hasMqtt) {
        // A secret left out of the file keeps what the form holds.
        MQTT_CONF_V1 mqtt = profile.mqtt;
        if (profile.keepPassword)
            mqtt.password = ui->ltxMqttPassword->text();
        if (profile.keepDeviceSecret)
            mqtt.deviceSecret = ui->ltxMqttAliyunDeviceSecret->text();
        formState->ready(DevFormState::MqttGroup);
        showMqttConf(mqtt);
    }
    appendHint(tr("已将配置文件载入窗口，尚未写入设备"));
}

void ConfDevUI::openBatchConf()
{
    if (mbFunc != udpMbFunc || devInfoMap.isEmpty())
        return;
    QList<DEV_INFO> modules;
    for (const DEV_INFO &info : qAsConst(devInfoMap)) {
        if (info.hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1))
            modules << info;
    }
    // The engine answers its own requests; the window takes what they read back once the run ends.
    disconnect(udpMbFunc, &VirMbFunction::sigMbRwAnalysisFinish, this, &ConfDevUI::slotMbRwAnalysisFinishCb);
    auto *dialog = new DialogBatchConf(
        session->engine(), modules,
        [this](Profile *profile, QString *error) { return FormRecords(ui.get()).profile(*formState, profile, error); },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DialogBatchConf::runFinished, this, [this, dialog] {
        for (const FleetEngine::Result &r : dialog->results()) {
            if (!r.ok || !devInfoMap.contains(r.mcuUid))
                continue;
            if (r.profile.hasUart)
                storeUartConf(r.profile.uart, r.mcuUid);
            if (r.profile.hasEth)
                storeEthConf(r.profile.eth, r.mcuUid);
            if (r.profile.hasCan)
                storeCanConf(r.profile.can, r.mcuUid);
            if (r.profile.hasMqtt)
                storeMqttConf(r.profile.mqtt, r.mcuUid);
        }
        refreshDevTable();
    });
    connect(dialog, &DialogBatchConf::runSummary, this, &ConfDevUI::appendHint);
    connect(dialog, &QDialog::finished, this, [this] {
        connect(udpMbFunc, &VirMbFunction::sigMbRwAnalysisFinish, this, &ConfDevUI::slotMbRwAnalysisFinishCb);
    });
    // Modal for the user, while the window's own event loop goes on serving the run.
    dialog->open();
}

bool ConfDevUI::checkCanAccessDev()
{
    if (!mbFunc) {
        warningBox(tr("错误"), tr("请先选择使用的接口并连接设备。"));
        return false;
    }
    if (curMcuUid.isEmpty()) {
        warningBox(tr("错误"), tr("当前设备信息为空。"));
        return false;
    }
    return true;
}

void ConfDevUI::on_btnWUartConf_clicked()
{
    if (!checkCanAccessDev())
        return;
    const UART_CONF_V1 shown = FormRecords(ui.get()).uart();
    // The record carries 0 for one stop bit, anything else for two; the entry holds the block as the
    // module reports it, with the count, so that refilling the form shows the bits written.
    UART_CONF_V1 conf = shown;
    conf.stopBits = shown.stopBits == 1 ? 0 : 1;
    if (devInfoMap.contains(curMcuUid))
        devInfoMap[curMcuUid].uartConf = shown;
    mbFunc->writeUartConf(conf, curMcuUid);
}

void ConfDevUI::on_btnWEthConf_clicked()
{
    if (!checkCanAccessDev())
        return;
    ETH_CONF_V1 conf = devInfoMap.contains(curMcuUid) ? devInfoMap.value(curMcuUid).ethConf : ETH_CONF_V1 {};
    const QStringList bad = FormRecords(ui.get()).eth(&conf);
    for (const QString &text : bad)
        warningBox(tr("网络配置"), text);
    // A malformed static address would leave the module unreachable after its restart.
    if (!bad.isEmpty())
        return;

    if (devInfoMap.contains(curMcuUid))
        devInfoMap[curMcuUid].ethConf = conf;
    mbFunc->writeEthConf(conf, curMcuUid);
}

void ConfDevUI::on_btnWCanConf_clicked()
{
    if (!checkCanAccessDev())
        return;
    const CAN_CONF_V1 conf = FormRecords(ui.get()).can();
    if (devInfoMap.contains(curMcuUid))
        devInfoMap[curMcuUid].canConf = conf;
    mbFunc->writeCanConf(conf, curMcuUid);
}

void ConfDevUI::on_btnWEthMqtt_clicked()
{
    if (!checkCanAccessDev())
        return;
    MQTT_CONF_V1 conf;
    QString error;
    if (!FormRecords(ui.get()).mqtt(&conf, &error)) {
        warningBox(tr("MQTT配置"), error);
        return;
    }

    // Kept like the other blocks, so a table rebuild does not put the old values back into the form.
    if (devInfoMap.contains(curMcuUid))
        devInfoMap[curMcuUid].mqttConf = conf;
    mbFunc->writeMqttConf(&conf, curMcuUid);
}

void ConfDevUI::on_btnResetDev_clicked()
{
    if (!checkCanAccessDev())
        return;
    if (!ConfirmBox::ask(this, tr("重启设备"),
                         tr("确定要重启当前设备吗？\n\n重启时连接会断开，已写入的新配置在重启后生效。"), tr("重启"))) {
        CDLOG_INFO(logTag) << "reset dev cancelled.";
        return;
    }
    mbFunc->resetDev(curMcuUid);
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
            .arg(stopBits == QSerialPort::TwoStop ? 2 : 1)
            .arg(devAddr);
    if (!ConfirmBox::ask(this, tr("串口参数"), text, tr("使用新参数")))
        return;
    CDLOG_INFO(logTag) << "next connect uses the written uart settings.";
    choseConnPortDlg.setLineSettings(baud, parity, stopBits, devAddr);
}

void ConfDevUI::on_btnLoadDefConf_clicked()
{
    // Factory values belong to no module: every group takes them, whatever it showed. The MQTT group keeps
    // what it shows.
    const Profile factory = DeviceSession::factoryValues();
    for (DevFormState::Group group : { DevFormState::UartGroup, DevFormState::EthGroup, DevFormState::CanGroup })
        formState->ready(group);
    showUartConf(factory.uart);
    showEthConf(factory.eth);
    ui->cbxCanProtocol->setCurrentText(QStringLiteral("QV-CAN V1"));
    showCanConf(factory.can);
}

void ConfDevUI::on_cbxUartProtocol_currentTextChanged(const QString &)
{
    const bool rtu = ui->cbxUartProtocol->currentText() == QLatin1String("MODBUS-RTU");
    ui->cbxUartAsciiAutoSendSw->setVisible(!rtu);
    ui->label_asciiAutoSendSw->setVisible(!rtu);
    if (rtu) {
        ui->sbxUartAsciiAutoSend->hide();
        ui->label_asciiAutoSendSpaceMs->hide();
        return;
    }
    on_cbxUartAsciiAutoSendSw_currentTextChanged(ui->cbxUartAsciiAutoSendSw->currentText());
}

void ConfDevUI::on_cbxUartAsciiAutoSendSw_currentTextChanged(const QString &)
{
    const bool autoSend = ui->cbxUartAsciiAutoSendSw->currentText() != tr("不自动发送");
    ui->sbxUartAsciiAutoSend->setVisible(autoSend);
    ui->label_asciiAutoSendSpaceMs->setVisible(autoSend);
}

void ConfDevUI::on_cboEthDhcp_stateChanged(int)
{
    const bool staticAddr = !ui->cboEthDhcp->isChecked();
    for (QWidget *w : { static_cast<QWidget *>(ui->labIpAddr), static_cast<QWidget *>(ui->ltxIpAddr),
                        static_cast<QWidget *>(ui->labMask), static_cast<QWidget *>(ui->ltxtMask),
                        static_cast<QWidget *>(ui->labGetway), static_cast<QWidget *>(ui->ltxGetway),
                        static_cast<QWidget *>(ui->labDns1), static_cast<QWidget *>(ui->ltxtDns1),
                        static_cast<QWidget *>(ui->labDns2), static_cast<QWidget *>(ui->ltxtDns2) })
        w->setVisible(staticAddr);
}

void ConfDevUI::on_cbxMqttType_currentTextChanged(const QString &text)
{
    if (text == tr("通用"))
        ui->stackedWidget_mqtt->setCurrentIndex(0);
    else if (text == tr("阿里云"))
        ui->stackedWidget_mqtt->setCurrentIndex(1);
    else
        warningBox(tr("错误"), tr("未定义类型"));
}

void ConfDevUI::on_cbxMqttSubType_currentTextChanged(const QString &text)
{
    if (text == tr("询问时发送")) {
        ui->labMinOrAutoSpacePub->hide();
        ui->dsbMinOrAutoSpaceSendSec->hide();
    } else if (text == tr("定时发送")) {
        ui->labMinOrAutoSpacePub->setText(tr("定时发送间隔时间（s）"));
        ui->labMinOrAutoSpacePub->show();
        ui->dsbMinOrAutoSpaceSendSec->show();
    } else if (text == tr("数据变动时发送")) {
        ui->labMinOrAutoSpacePub->setText(tr("最小发送间隔时间（s）"));
        ui->labMinOrAutoSpacePub->show();
        ui->dsbMinOrAutoSpaceSendSec->show();
    } else {
        warningBox(tr("错误"), tr("未定义类型"));
    }
}
