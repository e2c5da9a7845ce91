// SPDX-License-Identifier: Apache-2.0
#include "ui/confdevui.h"

#include "confdevconfig.h"
#include "confdevlog.h"
#include "ui/commerrortext.h"
#include "ui/confdevmenus.h"
#include "ui/devicelist.h"
#include "ui/devicetablemodel.h"
#include "ui/devreadstatus.h"
#include "ui/editguard.h"
#include "ui/ethpage.h"
#include "ui/formpages.h"
#include "ui/modulename.h"
#include "ui/mqttcheckpanel.h"
#include "ui/mqttpage.h"
#include "ui/sessionreport.h"
#include "ui/sessionsettings.h"
#include "ui/trafficview.h"
#include "ui/uartpage.h"
#include "ui/windowactions.h"
#include "ui/windowdialogs.h"
#include "ui/windowjournal.h"
#include "ui/windowlayout.h"
#include "ui/windowlink.h"
#include "ui/windowruns.h"
#include "ui_confdevui.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

const char *const logTag = "ui_confDev";
// The module shown last, selected again when a connection finds it.
const QString lastModuleKey = QStringLiteral("connection/module");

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
    windowLayout = new WindowLayout(ui.get(), this);
    labFormModule = windowLayout->moduleLabel();
    pages = std::make_unique<FormPages>(ui.get());
    edits = new EditGuard(pages->pages(), this, [this](quint32 bits) { return writeBlocks(bits); });

    session = new DeviceSession(this);
    // The table takes each change of the registry before the window, which then finds the module's row.
    deviceList = new DeviceList(ui->tabVDevList, ui->ltxDevFilter, session, this);
    connect(deviceList, &DeviceList::currentChanged, this, &ConfDevUI::requestModule);
    connect(deviceList, &DeviceList::restartRequested, this, &ConfDevUI::restartModules);
    dialogs = new WindowDialogs(session, deviceList, pages.get(), this);
    connect(deviceList, &DeviceList::exportProfileRequested, dialogs, &WindowDialogs::exportProfile);
    connect(menus->actExportConf, &QAction::triggered, this, [this] { dialogs->exportProfile(curMcuUid); });
    connect(menus->actImportConf, &QAction::triggered, this, [this] {
        Profile profile;
        if (dialogs->importProfile(&profile))
            showProfile(profile);
    });
    connect(menus->actBatchConf, &QAction::triggered, dialogs, &WindowDialogs::openBatch);
    // A scan closes the open link first: unwritten changes are asked about before the dialog opens.
    connect(menus->actScanSerial, &QAction::triggered, this,
            [this] { edits->proceed([this] { dialogs->openSerialScan(choseConnPortDlg.getPortName()); }); });
    connect(dialogs, &WindowDialogs::hint, this, &ConfDevUI::appendHint);
    connect(dialogs, &WindowDialogs::batchFinished, this, [this] { showDevice(curMcuUid); });
    connect(dialogs, &WindowDialogs::scanStarting, this, [this] {
        if (session->isOpen())
            closeConfInterface();
    });
    connect(dialogs, &WindowDialogs::scanFinished, this, [this] {
        if (session->link() != DeviceSession::Link::Serial)
            return;
        link->scanned();
        selectModule(session->hasModule(curMcuUid) ? curMcuUid : deviceList->firstShown());
    });
    connect(menus->actExportDevList, &QAction::triggered, deviceList, &DeviceList::exportCsv);
    connect(deviceList->model(), &QAbstractItemModel::modelReset, this, &ConfDevUI::updateMenuActions);
    connect(deviceList->model(), &QAbstractItemModel::rowsInserted, this, &ConfDevUI::updateMenuActions);
    // The buttons follow a read's progress before the status bar tells it.
    connect(session, &DeviceSession::progress, this, [this] {
        if (isRead(session->operation()) && !session->isListing())
            actions->setReading(true);
    });
    // The report takes each change before the window, so that its lines come before what the window adds.
    report = new SessionReport(session, ui->pTxtDisHint, statusBar(), this);
    connectSession();
    runs = new WindowRuns(session, this);
    connect(report, &SessionReport::failureTold, runs, &WindowRuns::failureTold);
    connect(runs, &WindowRuns::hint, this, &ConfDevUI::appendHint);
    connect(runs, &WindowRuns::started, this, [this] { actions->setReading(true); });
    connect(runs, &WindowRuns::written, this, &ConfDevUI::written);
    connect(runs, &WindowRuns::restartEnded, this, [this] { actions->setReading(false); });
    menus->addView(new MqttCheckPanel({ ui.get(), session, pages.get(), edits, runs }, this));
    new WindowJournal(session, deviceList, runs, report, ui->menubar, this);
    connect(runs, &WindowRuns::restartedOnLine, this, [this](const QString &name) {
        closeConfInterface();
        appendHint(tr("设备即将重启，请稍后重新连接：%1").arg(name));
    });

    choseConnPortDlg.setModal(true);
    link = new WindowLink(session, &choseConnPortDlg, ui->btnSelectCommPort, actions.get(), statusBar(), this);
    connect(&choseConnPortDlg, &DialogChoseConnPort::sigClickedSureBtn, this, &ConfDevUI::commPortInfHasChanged);
    connect(link, &WindowLink::hint, this, &ConfDevUI::appendHint);
    connect(link, &WindowLink::ethernetOpened, this, [this] { startSearch(false); });
    connect(link, &WindowLink::serialOpened, this, &ConfDevUI::on_btntReadConf_clicked);
    connect(link, &WindowLink::lineLost, this, &ConfDevUI::closeConfInterface);
    connect(menus->actReconnect, &QAction::triggered, this, &ConfDevUI::on_btnConnDev_clicked);
    actions->setReconnect(menus->actReconnect);

    actions->setUpKeys();
    actions->reserveCaptionWidths();
    actions->apply();
    labFormModule->setText(ModuleName::shown(*session, QString()));
    windowLayout->restore();
    const QString settingsRefused = SessionSettings::refusal();
    if (!settingsRefused.isEmpty())
        appendHint(tr("不使用设置文件：%1").arg(settingsRefused));
    keptUid = SessionSettings::value(lastModuleKey).toString();
    link->resume();
}

ConfDevUI::~ConfDevUI()
{
    windowLayout->save();
    SessionSettings::setValue(lastModuleKey, curMcuUid.isEmpty() ? keptUid : curMcuUid);
    // The session (with the function objects) is a child, deleted after this body has run, when the
    // window's own members are gone: nobody is left to tell about what closing its ports ends.
    disconnect(session, nullptr, this, nullptr);
    disconnect(session, nullptr, deviceList->model(), nullptr);
    disconnect(ui->tabVDevList->selectionModel(), nullptr, deviceList, nullptr);
}

void ConfDevUI::connectSession()
{
    connect(session, &DeviceSession::moduleUpdated, this, &ConfDevUI::moduleUpdated);
    connect(session, &DeviceSession::searchListed, this, &ConfDevUI::searchListed);
    connect(session, &DeviceSession::searchFinished, this, &ConfDevUI::slotSearchEthDev);
    connect(session, &DeviceSession::finished, this,
            [this](DeviceSession::Operation op, const QString &mcuUid) { rejoinEnded(op, mcuUid); });
}

void ConfDevUI::appendHint(const QString &text)
{
    report->append(text);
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
    link->chosen();
}

void ConfDevUI::on_btnConnDev_clicked()
{
    if (session->isOpen()) {
        edits->proceed([this] { closeConfInterface(); });
        return;
    }
    // The modules are picked in the table: off the connect button before it is disabled, so that the focus does
    // not move on to another button; the form's first field takes it once a module is read.
    ui->tabVDevList->setFocus();
    link->open();
}

void ConfDevUI::closeConfInterface()
{
    // Closing ends the interface's requests; what they report then is no longer the window's business.
    session->close();
    statusBar()->clearMessage();
    report->forget();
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
    if (!curMcuUid.isEmpty())
        keptUid = curMcuUid;
    selectModule(QString());
    hintedUid.clear();
    report->forget();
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
    actions->setReading(false);
    if (session->link() == DeviceSession::Link::Serial) {
        showDevice(curMcuUid);
        pages->focusFirst();
        return;
    }
    actions->setSearching(false, false);
    updateMenuActions();
    if (!session->modules().isEmpty())
        showDevice(curMcuUid);
    else
        warningBox(tr("失败"), CommErrorText::noneFound());
}

void ConfDevUI::moduleUpdated(const QString &mcuUid, quint32 blocks)
{
    if (mcuUid == curMcuUid)
        labFormModule->setText(ModuleName::shown(*session, curMcuUid));
    // A restarted module read again shows like one read by a search.
    const DeviceSession::Operation op = session->operation();
    const quint32 read = session->module(mcuUid).readBlocks & blocks;
    if (!read || (!isRead(op) && op != DeviceSession::Operation::Rejoin))
        return;
    // The serial line reads one module, which becomes the form's as soon as it names itself.
    if (session->link() == DeviceSession::Link::Serial && (read & DeviceBlocks::of(DeviceBlocks::Device).bit())) {
        selectModule(mcuUid);
        hintedUid.clear();
    }
    if (mcuUid == curMcuUid)
        showDevice(curMcuUid);
}

void ConfDevUI::rejoinEnded(DeviceSession::Operation op, const QString &mcuUid)
{
    if (op == DeviceSession::Operation::Rejoin && mcuUid == curMcuUid)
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
    labFormModule->setText(ModuleName::shown(*session, mcuUid));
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
    appendHint(tr("已将配置文件载入窗口，尚未写入设备") + edits->hiddenNote());
}

void ConfDevUI::updateMenuActions()
{
    menus->update(*session, curMcuUid);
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
    Profile blocks;
    QStringList complaints;
    DeviceBlocks::Id failed = DeviceBlocks::Device;
    if (!pages->read(bits, DeviceBlocks::profileOf(session->module(curMcuUid)), &blocks, &complaints, &failed)) {
        const QString title = failed == DeviceBlocks::Eth ? tr("网络配置") : tr("MQTT配置");
        for (const QString &text : qAsConst(complaints))
            warningBox(title, text);
        return false;
    }
    return runs->write(curMcuUid, bits, blocks);
}

void ConfDevUI::written(const QString &mcuUid, quint32 bits, bool ok)
{
    actions->setReading(false);
    if (ok) {
        // The registry holds what was read back: the form and the table show what the module holds.
        if (mcuUid == curMcuUid)
            showDevice(curMcuUid, bits);
        if ((bits & DeviceBlocks::of(DeviceBlocks::Uart).bit()) && session->link() == DeviceSession::Link::Serial)
            choseConnPortDlg.offerLineSettings(session->module(mcuUid).uartConf, this);
    }
    edits->writeEnded(ok);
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
    // Over the serial line the restart closes the interface, and the form with it.
    if (session->link() == DeviceSession::Link::Serial
        && edits->settle([this, ids] { restartModules(ids); }) != EditGuard::Outcome::Proceed)
        return;
    runs->restart(ids);
}

void ConfDevUI::on_btnLoadDefConf_clicked()
{
    const QString changes = pages->loadFactory(!edits->moduleId().isEmpty());
    edits->markChanges();
    appendHint(changes.isEmpty() ? tr("已载入默认参数：窗口中已是默认参数，没有改动")
                                 : tr("已载入默认参数，尚未写入设备：%1").arg(changes) + edits->hiddenNote());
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
