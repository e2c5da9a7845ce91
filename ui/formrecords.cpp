// SPDX-License-Identifier: Apache-2.0
#include "ui/formrecords.h"

#include "confdevlog.h"
#include "prj/modbus/addrtext.h"
#include "ui/devformstate.h"
#include "ui_confdevui.h"

namespace {

// Reads the form's widgets into the four configuration records, either singly or together as a
// profile. The serial and CAN readers always return a record; the Ethernet and MQTT ones can
// refuse the input and hand back a message. profile() calls all of them and uses DevFormState to
// mark which groups count. Only the form pointer is kept, so each call sees the widgets as they
// are at that moment.
const char *const logTag = "ui_confDev";

} // namespace

FormRecords::FormRecords(Ui::ConfDevUI *form)
    : ui(form)
{
}

UART_CONF_V1 FormRecords::uart() const
{
    UART_CONF_V1 conf {};
    // No current item reads as 0, like any text but the list's.
    conf.protocol = ui->cbxUartProtocol->currentData().toUInt();
    conf.baud = ui->cbxUartBaud->currentText().toUInt();
    // Any text other than 1 gives 2, an empty selection included.
    conf.stopBits = ui->cbxUartStopBits->currentText().toInt() == 1 ? 1 : 2;
    conf.parity = ui->cbxUartParity->currentData().toUInt();
    // Only the low byte is kept: 300 would become 44.
    conf.devAddr = uint(ui->sbxUartSetDevAddr->value()) & 0xFF;
    // The choice is recognised by its translated text, so the list entry and this literal must
    // stay the same; any other text turns automatic sending on.
    conf.asciiAutoSend = ui->cbxUartAsciiAutoSendSw->currentText() == tr("不自动发送") ? 0 : 1;
    conf.asciiAutoSendMs = quint32(ui->sbxUartAsciiAutoSend->value());
    return conf;
}

QStringList FormRecords::eth(ETH_CONF_V1 *conf) const
{
    conf->protoA = 1;
    conf->protoB = 1;
    conf->dhcpEn = ui->cboEthDhcp->isChecked() ? 1 : 0;
    // Ties each edit to its field and message. QT_TR_NOOP only marks the text for translation;
    // tr() in the loop looks it up.
    const struct
    {
        QLineEdit *edit;
        quint32 *field;
        const char *badText;
    } fields[] = {
        { ui->ltxIpAddr, &conf->ip, QT_TR_NOOP("IP地址格式错误") },
        { ui->ltxtMask, &conf->mask, QT_TR_NOOP("子网掩码格式错误") },
        { ui->ltxGetway, &conf->gateway, QT_TR_NOOP("网关格式错误") },
        { ui->ltxtDns1, &conf->dns1, QT_TR_NOOP("DNS1格式错误") },
        { ui->ltxtDns2, &conf->dns2, QT_TR_NOOP("DNS2格式错误") },
    };
    QStringList bad;
    for (const auto &f : fields) {
        bool ok = false;
        *f.field = AddrText::textToIp(f.edit->text(), &ok);
        // The field has been assigned by now even if the text did not parse, so callers must check
        // the returned list before using *conf. The test relies on dhcpEn having been set above.
        if (!ok && !conf->dhcpEn)
            bad << tr(f.badText);
    }
    return bad;
}

CAN_CONF_V1 FormRecords::can() const
{
    CAN_CONF_V1 conf {};
    conf.devAddr = quint16(ui->sbxCanSetDevAddr->value());
    const QVariant rate = ui->cbxCanBaud->currentData();
    // With no rate selected the data is invalid and baudKbps stays 0 from the initialiser; the
    // record is returned all the same.
    if (rate.isValid())
        conf.baudKbps = quint16(rate.toUInt());
    else
        CDLOG_WARN(logTag) << "un checked can baud.";
    return conf;
}

bool FormRecords::mqtt(MQTT_CONF_V1 *conf, QString *error) const
{
    // A client switched on without a server would only retry in vain on the module.
    if (ui->cboEnMqtt->isChecked() && ui->ltxMqttServerAddr->text().trimmed().isEmpty()) {
        CDLOG_WARN(logTag) << "mqtt on without server address.";
        *error = tr("MQTT功能已打开，但“服务器地址”为空。请填写服务器地址后再写入。");
        return false;
    }
    // Filled separately and copied to *conf at the end, so a refused form leaves the caller's
    // record as it was.
    MQTT_CONF_V1 m;
    m.enable = ui->cboEnMqtt->isChecked();
    // The mode is the entry's position in the list, so reordering the entries would change what is
    // stored.
    m.pubMode = ui->cbxMqttSubType->currentIndex();
    m.pubIntervalSec = float(ui->dsbMinOrAutoSpaceSendSec->value());
    m.pubTopic = ui->ltxMqttPubSubject->text();
    m.subTopic = ui->ltxMqttSubSubject->text();
    m.serverAddr = ui->ltxMqttServerAddr->text();
    m.serverPort = quint16(ui->sbxMqttServerPort->value());
    const QVariant typeData = ui->cbxMqttType->currentData();
    // Only the credentials of the selected type are copied. With no type selected, -1 matches
    // neither branch and the type and credentials keep the record's defaults.
    const int type = typeData.isValid() ? typeData.toInt() : -1;
    if (type == 0) {
        m.type = 0;
        m.userName = ui->ltxMqttUserName->text();
        m.password = ui->ltxMqttPassword->text();
        m.clientId = ui->ltxMqttClient->text();
    } else if (type == 1) {
        m.type = 1;
        m.productKey = ui->ltxMqttAliyunProductKey->text();
        m.deviceName = ui->ltxMqttAliyunDeviceName->text();
        m.deviceSecret = ui->ltxMqttAliyunDeviceSecret->text();
    }
    *conf = m;
    return true;
}

bool FormRecords::profile(const DevFormState &state, Profile *profile, QString *error) const
{
    // A blank group holds nothing to hand on: no values of another module, no zeros.
    Profile p;
    // The serial and CAN records are filled even when their group is blank; the has flags decide
    // whether they count. The two readers that can complain run only for groups that do.
    p.hasUart = state.isReady(DevFormState::UartGroup);
    p.uart = uart();
    p.hasEth = state.isReady(DevFormState::EthGroup);
    if (p.hasEth) {
        const QStringList bad = eth(&p.eth);
        if (!bad.isEmpty()) {
            *error = bad.first();
            return false;
        }
    }
    p.hasCan = state.isReady(DevFormState::CanGroup);
    p.can = can();
    // isHidden() tells whether the group itself was hidden, so one on a tab that is not in front
    // still counts.
    p.hasMqtt = state.isReady(DevFormState::MqttGroup) && !ui->grbMqtt->isHidden();
    if (p.hasMqtt && !mqtt(&p.mqtt, error))
        return false;
    *profile = p;
    return true;
}
