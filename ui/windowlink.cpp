// SPDX-License-Identifier: Apache-2.0
#include "ui/windowlink.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/serialportfault.h"
#include "confdevlog.h"
#include "prj/session/devicesession.h"
#include "ui/dialogchoseconnport.h"
#include "ui/portbusybox.h"
#include "ui/windowactions.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace {

// Opens the interface chosen in the connection dialog and keeps the buttons, status bar and hints
// in step with it. Ethernet is settled within the call, while a serial line is only started there
// and ends later through the session's linkOpened or openFailed. The action state therefore goes
// from Chosen over Connecting to Serial, or back to Chosen on failure.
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
    // Ethernet is announced by openEthernet() itself; without this filter it would be reported as
    // a serial port too.
    connect(session, &DeviceSession::linkOpened, this, [this](DeviceSession::Link link) {
        if (link != DeviceSession::Link::Serial)
            return;
        const QString port = session->lineSettings().portName;
        CDLOG_INFO(logTag) << "connect uart port:" << port;
        status->clearMessage();
        actions->setLink(WindowActions::Link::Serial);
        emit hint(tr("使用串口%1配置").arg(port));
        // Emitted last, so that whoever reads the module in answer finds the buttons already in
        // their serial state.
        emit serialOpened();
    });
    connect(session, &DeviceSession::openFailed, this, &WindowLink::serialFailed);
}

void WindowLink::chosen()
{
    if (dialog->isUseEth()) {
        interfaceButton->setText(tr("已选择接口-以太网"));
    } else if (dialog->isUseUart()) {
        // Masked to the low byte just as in openSerial(), so the caption shows the address that is
        // used: 5 stays 5, 260 would become 4.
        const uchar devAddr = uchar(dialog->getDevAddr() & 0xFF);
        interfaceButton->setText(tr("已选择接口") + dialog->getPortName() + tr(" 地址") + QString::number(devAddr));
    }
    actions->setLink(WindowActions::Link::Chosen);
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
    // A refusal returns before setLink(), so the buttons keep the state they had.
    if (!session->openEthernet()) {
        CDLOG_WARN(logTag) << "ethernet port held by" << session->ethernetHolder();
        PortBusyBox::show(window, ModbusPortForUdpBroadcast::localPort, session->ethernetHolder());
        return;
    }
    actions->setLink(WindowActions::Link::Eth);
    emit hint(tr("使用以太网配置"));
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
    // Set before the session is asked: serialFailed() puts Chosen back, and setting Connecting
    // after it would undo that.
    actions->setLink(WindowActions::Link::Connecting);
    status->showMessage(tr("正在连接串口%1…").arg(line.portName));
    // Refused only while an earlier switch command is still going out.
    if (!session->openSerial(line)) {
        // The refusal takes the same way out as a failed opening, with a fault that carries just
        // the port name.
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
    // The box waits for the user, so the status bar and buttons are reset before it; the log line
    // and the hint follow once it is closed.
    QMessageBox::warning(window, tr("打开串口失败"), fault.headline() + QStringLiteral("\n\n") + fault.text());
    CDLOG_WARN(logTag) << "connect uart port:" << port << "failed";
    emit hint(tr("打开串口%1失败").arg(port));
}
