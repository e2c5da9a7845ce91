// SPDX-License-Identifier: Apache-2.0
#include "ui/devformstate.h"

#include "prj/modbus/devinfo.h"
#include "ui_confdevui.h"

#include <QSignalBlocker>
#include <QStringList>

namespace {
// Shown by a blank spin box in place of its minimum, which is a value like any other.
const QString noValue = QStringLiteral(" ");

template <typename Box> void blankSpin(Box *box)
{
    box->setSpecialValueText(noValue);
    box->setValue(box->minimum());
}

template <typename Box> void readySpin(Box *box)
{
    box->setSpecialValueText(QString());
}

void blankCombo(QComboBox *box)
{
    // Without an item the change handlers would report an undefined type; visibility is set by the caller.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(-1);
}
} // namespace

DevFormState::DevFormState(Ui::ConfDevUI *form)
    : ui(form)
{
}

QList<QWidget *> DevFormState::inputs(Group group) const
{
    switch (group) {
    case UartGroup:
        return { ui->cbxUartProtocol,     ui->cbxUartBaud,       ui->cbxUartStopBits,
                 ui->cbxUartParity,       ui->sbxUartSetDevAddr, ui->cbxUartAsciiAutoSendSw,
                 ui->sbxUartAsciiAutoSend };
    case EthGroup:
        return { ui->cboEthDhcp, ui->ltxIpAddr, ui->ltxtMask, ui->ltxGetway, ui->ltxtDns1, ui->ltxtDns2 };
    case CanGroup:
        return { ui->cbxCanProtocol, ui->sbxCanSetDevAddr, ui->cbxCanBaud };
    case MqttGroup:
        return { ui->grbMqtt };
    }
    return {};
}

void DevFormState::ready(Group group)
{
    for (QWidget *w : inputs(group))
        w->setEnabled(true);
    switch (group) {
    case UartGroup:
        readySpin(ui->sbxUartSetDevAddr);
        readySpin(ui->sbxUartAsciiAutoSend);
        break;
    case EthGroup:
        break;
    case CanGroup:
        readySpin(ui->sbxCanSetDevAddr);
        break;
    case MqttGroup:
        readySpin(ui->dsbMinOrAutoSpaceSendSec);
        readySpin(ui->sbxMqttServerPort);
        ui->grbMqtt->show();
        break;
    }
}

void DevFormState::blank(Group group)
{
    switch (group) {
    case UartGroup:
        for (QComboBox *box : { ui->cbxUartProtocol, ui->cbxUartBaud, ui->cbxUartStopBits, ui->cbxUartParity,
                                ui->cbxUartAsciiAutoSendSw })
            blankCombo(box);
        blankSpin(ui->sbxUartSetDevAddr);
        blankSpin(ui->sbxUartAsciiAutoSend);
        // No protocol: the ASCII rows have nothing to say.
        for (QWidget *w :
             { static_cast<QWidget *>(ui->cbxUartAsciiAutoSendSw), static_cast<QWidget *>(ui->label_asciiAutoSendSw),
               static_cast<QWidget *>(ui->sbxUartAsciiAutoSend),
               static_cast<QWidget *>(ui->label_asciiAutoSendSpaceMs) })
            w->hide();
        break;
    case EthGroup:
        ui->cboEthDhcp->setChecked(false);
        for (QLineEdit *edit : { ui->ltxIpAddr, ui->ltxtMask, ui->ltxGetway, ui->ltxtDns1, ui->ltxtDns2 })
            edit->clear();
        break;
    case CanGroup:
        blankSpin(ui->sbxCanSetDevAddr);
        blankCombo(ui->cbxCanBaud);
        break;
    case MqttGroup:
        ui->cboEnMqtt->setChecked(false);
        blankCombo(ui->cbxMqttSubType);
        blankCombo(ui->cbxMqttType);
        blankSpin(ui->dsbMinOrAutoSpaceSendSec);
        blankSpin(ui->sbxMqttServerPort);
        for (QLineEdit *edit :
             { ui->ltxMqttPubSubject, ui->ltxMqttSubSubject, ui->ltxMqttServerAddr, ui->ltxMqttUserName,
               ui->ltxMqttPassword, ui->ltxMqttClient, ui->ltxMqttAliyunProductKey, ui->ltxMqttAliyunDeviceName,
               ui->ltxMqttAliyunDeviceSecret })
            edit->clear();
        ui->grbMqtt->hide();
        break;
    }
    for (QWidget *w : inputs(group))
        w->setEnabled(false);
}

bool DevFormState::isReady(Group group) const
{
    return inputs(group).first()->isEnabled();
}

void DevFormState::blankAll()
{
    for (Group group : { UartGroup, EthGroup, CanGroup, MqttGroup })
        blank(group);
}

QString DevFormState::missingText(const DEV_INFO &info)
{
    const DEV_COMM_DATA_A000_V1 &data = info.commData;
    const bool identified = info.hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    QStringList lacks;
    QStringList unread;
    const auto check = [&](bool hasPort, VirMbFunction::EFUNC readFunc, const QString &port, const QString &block) {
        if (info.hasBlock(readFunc))
            return;
        if (identified && !hasPort)
            lacks << port;
        else
            unread << block;
    };
    const bool hasEth = data.commIfMask & DEV_COMM_DATA_A000_V1::IF_MASK_ETH;
    check(data.commIfMask & DEV_COMM_DATA_A000_V1::IF_MASK_UART, VirMbFunction::R_UART_CONF_V1, tr("串口"),
          tr("串口配置"));
    check(hasEth, VirMbFunction::R_ETH_CONF_V1, tr("网口"), tr("网口配置"));
    check(data.commIfMask & DEV_COMM_DATA_A000_V1::IF_MASK_CAN, VirMbFunction::R_CAN_CONF_V1, tr("CAN口"),
          tr("CAN口配置"));
    // Only a module with Ethernet may have an MQTT client; one that has none refuses its blocks.
    if (!info.hasBlock(VirMbFunction::R_MQTT_CONF_V1) && (!identified || hasEth))
        unread << tr("MQTT配置（设备可能没有MQTT功能）");
    else if (!info.hasBlock(VirMbFunction::R_MQTT_CONF_V1))
        lacks << tr("MQTT功能");

    QStringList parts;
    if (!lacks.isEmpty())
        parts << tr("当前设备没有%1").arg(lacks.join(tr("、")));
    if (!unread.isEmpty())
        parts << tr("未读取到%1").arg(unread.join(tr("、")));
    if (parts.isEmpty())
        return QString();
    return parts.join(tr("；")) + tr("，相应的配置区已清空并禁用。");
}
