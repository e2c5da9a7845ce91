// SPDX-License-Identifier: Apache-2.0
#include "ui/windowactions.h"

#include "prj/modbus/virmbfunction.h"
#include "ui_confdevui.h"

#include <QKeySequence>
#include <QStringList>

#include <algorithm>

namespace {
bool has(quint32 blocks, VirMbFunction::EFUNC readFunc)
{
    return blocks & (1u << readFunc);
}
} // namespace

WindowActions::WindowActions(Ui::ConfDevUI *form)
    : ui(form)
{
}

void WindowActions::setUpKeys()
{
    ui->pTxtDisHint->setReadOnly(true);
    ui->pTxtDisHint->setTabChangesFocus(true);
    ui->pTxtDisHint->setPlaceholderText(tr("第一步：点击“选择连接接口”，选择串口或以太网；然后点击“连接设备”。"));
    // Each language marks its keys its own way, so the marks are part of the translated captions: a Chinese
    // caption takes the letter after its text ("写入串口配置(&U)"), an English one a letter of its own words
    // ("Write &serial settings").
    const struct
    {
        QPushButton *button;
        QString caption;
    } keyed[] = {
        { ui->btnWUartConf, tr("写入串口配置(&U)") },      { ui->btnWEthConf, tr("写入网络配置(&N)") },
        { ui->btnWCanConf, tr("写入CAN配置(&C)") },        { ui->btnWEthMqtt, tr("写入MQTT配置(&M)") },
        { ui->btnEthSearchDev, tr("搜索以太网设备(&E)") }, { ui->btntReadConf, tr("读配置状态(&R)") },
        { ui->btnResetDev, tr("重启设备(&B)") },           { ui->btnLoadDefConf, tr("载入默认参数(&D)") },
    };
    for (const auto &k : keyed)
        k.button->setText(k.caption);
    // The connect and interface captions carry state and are compared as they stand: their keys are
    // shortcuts, set again with every caption (apply()).
    ui->btnSelectCommPort->setToolTip(tr("选择串口或以太网（Alt+I）"));
    // The connection dialog has a button of the same caption for its line settings: the tips tell them apart.
    ui->btnLoadDefConf->setToolTip(tr("用出厂默认参数填写窗口中的串口、网口和CAN配置，不写入设备"));
    ui->btnConnDev->setToolTip(tr("连接或断开（Alt+L）"));
    apply();
}

void WindowActions::setLink(Link link)
{
    curLink = link;
    if (!connected()) {
        searchWindow = false;
        connectHeld = false;
        reading = false;
    }
    apply();
}

void WindowActions::setSearching(bool searching, bool holdConnect)
{
    searchWindow = searching;
    connectHeld = searching && holdConnect;
    apply();
}

void WindowActions::setReading(bool isReading)
{
    reading = isReading;
    apply();
}

void WindowActions::setDevice(bool present, quint32 readBlocks)
{
    hasDevice = present;
    blocks = present ? readBlocks : 0;
    apply();
}

void WindowActions::apply()
{
    const bool open = connected();
    const bool busy = reading || searchWindow;

    // The caption is the connection state the connect button acts on.
    ui->btnConnDev->setText(open ? tr("断开连接") : tr("连接设备"));
    ui->btnConnDev->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));
    ui->btnConnDev->setEnabled(curLink != Link::None && curLink != Link::Connecting && !connectHeld);
    ui->btnSelectCommPort->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    ui->btnSelectCommPort->setEnabled(curLink == Link::None || curLink == Link::Chosen);

    ui->btnEthSearchDev->setVisible(curLink == Link::Eth);
    ui->btnEthSearchDev->setEnabled(!busy);
    ui->btntReadConf->setVisible(curLink == Link::Serial);
    ui->btntReadConf->setEnabled(!busy);

    const bool canAct = open && hasDevice && !busy;
    ui->btnResetDev->setEnabled(canAct);
    ui->btnWUartConf->setEnabled(canAct && has(blocks, VirMbFunction::R_UART_CONF_V1));
    ui->btnWEthConf->setEnabled(canAct && has(blocks, VirMbFunction::R_ETH_CONF_V1));
    ui->btnWCanConf->setEnabled(canAct && has(blocks, VirMbFunction::R_CAN_CONF_V1));
    ui->btnWEthMqtt->setEnabled(canAct && has(blocks, VirMbFunction::R_MQTT_CONF_V1));
}

void WindowActions::reserveCaptionWidths()
{
    const auto widest = [](QPushButton *button, const QStringList &captions) {
        const QString shown = button->text();
        int width = 0;
        for (const QString &caption : captions) {
            button->setText(caption);
            width = std::max(width, button->sizeHint().width());
        }
        button->setText(shown);
        return width;
    };
    ui->btnConnDev->setMinimumWidth(widest(ui->btnConnDev, { tr("连接设备"), tr("断开连接") }));
    const int searchOrRead = widest(ui->btnEthSearchDev, { ui->btnEthSearchDev->text(), ui->btntReadConf->text() });
    ui->btnEthSearchDev->setMinimumWidth(searchOrRead);
    ui->btntReadConf->setMinimumWidth(searchOrRead);
    // A serial caption names the port: a usual name is reserved, a longer one widens the button.
    const QStringList choices { ui->btnSelectCommPort->text(), tr("已选择接口-以太网"),
                                tr("已选择接口") + QStringLiteral("COM10") + tr(" 地址") + QStringLiteral("247"),
                                tr("已选择接口") + QStringLiteral("ttyUSB0") + tr(" 地址") + QStringLiteral("247") };
    ui->btnSelectCommPort->setMinimumWidth(
        std::max(ui->btnSelectCommPort->minimumWidth(), widest(ui->btnSelectCommPort, choices)));
}
