// SPDX-License-Identifier: Apache-2.0
#include "ui/windowlink.h"

#include "comm/lib/modbus/broadcastadapter.h"
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/serialportfault.h"
#include "confdevlog.h"
#include "prj/session/devicesession.h"
#include "ui/commerrortext.h"
#include "ui/dialogchoseconnport.h"
#include "ui/portbusybox.h"
#include "ui/sessionsettings.h"
#include "ui/windowactions.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace {

const char *const logTag = "ui_confDev";

} // namespace

WindowLink::WindowLink(DeviceSession *deviceSession, DialogChoseConnPort *connectionDialog, QPushButton *button,
                       WindowActions *windowActions, QStatusBar *statusBar, QWidget *owner)
    : QObject(owner)
    , session(deviceSession)
    , dialog(connectionDialog)
    , interfaceButton(button)
    , actions(windowActions)
    , status(statusBar)
    , window(owner)
{
    connect(session, &DeviceSession::linkOpened, this, [this](DeviceSession::Link link) {
        if (link != DeviceSession::Link::Serial)
            return;
        const QString port = session->lineSettings().portName;
        CDLOG_INFO(logTag) << "connect uart port:" << port;
        status->clearMessage();
        actions->setLink(WindowActions::Link::Serial);
        emit hint(tr("使用串口%1配置").arg(port));
        emit serialOpened();
    });
    connect(session, &DeviceSession::openFailed, this, &WindowLink::serialFailed);
    // The window leaves the link and says so.
    connect(session, &DeviceSession::lineLost, this, [this](const LineSettings &line) {
        emit hint(tr("串口已断开"));
        emit lineLost();
        QMessageBox::warning(window, tr("串口已断开"), CommErrorText::lineLost(line));
    });
}

void WindowLink::chosen()
{
    if (dialog->isUseEth()) {
        actions->setInterfaceCaption(tr("已选择接口-以太网"));
    } else if (dialog->isUseUart()) {
        const uchar devAddr = uchar(dialog->getDevAddr() & 0xFF);
        actions->setInterfaceCaption(tr("已选择接口") + QStringLiteral("%1") + tr(" 地址") + QString::number(devAddr),
                                     dialog->getPortName());
    }
    actions->setLink(WindowActions::Link::Chosen);
}

void WindowLink::scanned()
{
    actions->setInterfaceCaption(tr("已选择接口") + QStringLiteral("%1") + tr("（已搜索）"),
                                 session->lineSettings().portName);
    actions->setLink(WindowActions::Link::Serial);
}

void WindowLink::resume()
{
    SessionSettings::Connection last;
    if (!SessionSettings::connection(&last) || (!last.useEth && last.line.portName.isEmpty()))
        return;
    if (!last.useEth && !dialog->isPortPresent(last.line.portName)) {
        CDLOG_INFO(logTag) << "last uart port gone:" << last.line.portName;
        emit hint(
            tr("上次使用的串口%1现在不存在：请接好串口线，或点击“选择连接接口”另选串口。").arg(last.line.portName));
        return;
    }
    chosen();
}

void WindowLink::open()
{
    if (dialog->isUseEth())
        openEthernet();
    else if (dialog->isUseUart())
        openSerial();
}

void WindowLink::openEthernet()
{
    // Broadcasts go out, and answers are taken, only on the adapters chosen; none of them there is said.
    const QStringList adapters = dialog->getAdapters();
    const QVector<BroadcastAdapter> present = BroadcastAdapter::all(adapters);
    if (!adapters.isEmpty() && present.isEmpty()) {
        CDLOG_WARN(logTag) << "chosen adapters gone:" << adapters;
        QMessageBox::warning(window, tr("网卡不存在"),
                             tr("选择的网卡%1现在都不存在。请接好网线或网卡，或在“选择连接接口”中另选网卡。")
                                 .arg(adapters.join(tr("、"))));
        return;
    }
    if (!session->openEthernet(adapters)) {
        CDLOG_WARN(logTag) << "ethernet port held by" << session->ethernetHolder();
        PortBusyBox::show(window, ModbusPortForUdpBroadcast::localPort, session->ethernetHolder());
        return;
    }
    actions->setLink(WindowActions::Link::Eth);
    emit hint(tr("使用以太网配置"));
    if (!adapters.isEmpty()) {
        QStringList used;
        for (const BroadcastAdapter &adapter : present)
            used << adapter.text();
        emit hint(tr("只经过网卡%1").arg(used.join(tr("、"))));
    }
    emit ethernetOpened();
}

void WindowLink::openSerial()
{
    LineSettings line;
    line.portName = dialog->getPortName();
    line.baud = dialog->getBaud();
    line.parity = dialog->getParity();
    line.stopBits = dialog->getStopBits();
    line.devAddr = uchar(dialog->getDevAddr() & 0xFF);
    // The switch command and the module's settle time pass while the window goes on painting.
    CDLOG_INFO(logTag) << "switch uart port to rtu:" << line.portName;
    actions->setLink(WindowActions::Link::Connecting);
    status->showMessage(tr("正在连接串口%1…").arg(line.portName));
    // Refused only while an earlier switch command is still going out.
    if (!session->openSerial(line)) {
        SerialPortFault refused;
        refused.portName = line.portName;
        serialFailed(refused);
    }
}

void WindowLink::serialFailed(const SerialPortFault &fault)
{
    const QString port = session->lineSettings().portName;
    // Nothing is open: the window looks as before the click.
    status->clearMessage();
    actions->setLink(WindowActions::Link::Chosen);
    QMessageBox::warning(window, tr("打开串口失败"), fault.headline() + QStringLiteral("\n\n") + fault.text());
    CDLOG_WARN(logTag) << "connect uart port:" << port << "failed";
    emit hint(tr("打开串口%1失败").arg(port));
}
