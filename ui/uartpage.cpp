// SPDX-License-Identifier: Apache-2.0
#include "ui/uartpage.h"

#include "ui/comboitems.h"
#include "ui_confdevui.h"

#include <QSignalBlocker>

UartPage::UartPage(Ui::ConfDevUI *form)
    : BlockPage(form, DeviceBlocks::Uart)
{
    // Values the items stand for, in the order of their lists.
    ComboItems::setValues(ui->cbxUartProtocol, { 1, 0 });
    ComboItems::setValues(ui->cbxUartParity, { 0, 1, 2 });
    ComboItems::setValues(ui->cbxUartAsciiAutoSendSw, { 0, 1 });
    // The form starts on Modbus RTU, for which the ASCII rows say nothing.
    showAsciiRows(false);
}

QList<QWidget *> UartPage::inputs() const
{
    return { ui->cbxUartProtocol,     ui->cbxUartBaud,       ui->cbxUartStopBits,
             ui->cbxUartParity,       ui->sbxUartSetDevAddr, ui->cbxUartAsciiAutoSendSw,
             ui->sbxUartAsciiAutoSend };
}

QVector<BlockPage::Field> UartPage::fields() const
{
    return { { "protocol", ui->cbxUartProtocol, ui->label_35 },
             { "baud", ui->cbxUartBaud, ui->label_31 },
             { "stopBits", ui->cbxUartStopBits, ui->label_32 },
             { "parity", ui->cbxUartParity, ui->label_33 },
             { "devAddr", ui->sbxUartSetDevAddr, ui->label_34 },
             { "asciiAutoSend", ui->cbxUartAsciiAutoSendSw, ui->label_asciiAutoSendSw },
             { "asciiAutoSendMs", ui->sbxUartAsciiAutoSend, ui->label_asciiAutoSendSpaceMs } };
}

void UartPage::showAsciiRows(bool shown)
{
    ui->cbxUartAsciiAutoSendSw->setVisible(shown);
    ui->label_asciiAutoSendSw->setVisible(shown);
    ui->sbxUartAsciiAutoSend->setVisible(shown);
    ui->label_asciiAutoSendSpaceMs->setVisible(shown);
}

void UartPage::show(const Profile &profile)
{
    const UART_CONF_V1 &conf = profile.uart;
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

QStringList UartPage::take(Profile *profile) const
{
    UART_CONF_V1 &conf = profile->uart;
    // No current item reads as 0, like any text but the list's.
    conf.protocol = ui->cbxUartProtocol->currentData().toUInt();
    conf.baud = ui->cbxUartBaud->currentText().toUInt();
    // The count of stop bits, as the module reports it.
    conf.stopBits = ui->cbxUartStopBits->currentText().toInt() == 1 ? 1 : 2;
    conf.parity = ui->cbxUartParity->currentData().toUInt();
    conf.devAddr = uint(ui->sbxUartSetDevAddr->value()) & 0xFF;
    conf.asciiAutoSend = ui->cbxUartAsciiAutoSendSw->currentText() == tr("不自动发送") ? 0 : 1;
    conf.asciiAutoSendMs = quint32(ui->sbxUartAsciiAutoSend->value());
    return {};
}

void UartPage::clear()
{
    for (QComboBox *box :
         { ui->cbxUartProtocol, ui->cbxUartBaud, ui->cbxUartStopBits, ui->cbxUartParity, ui->cbxUartAsciiAutoSendSw }) {
        // Without an item the change handlers would take it for a protocol of their own.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(-1);
    }
    blankSpin(ui->sbxUartSetDevAddr);
    blankSpin(ui->sbxUartAsciiAutoSend);
    // No protocol: the ASCII rows have nothing to say.
    showAsciiRows(false);
}

void UartPage::unclear()
{
    unblankSpin(ui->sbxUartSetDevAddr);
    unblankSpin(ui->sbxUartAsciiAutoSend);
}

void UartPage::protocolChanged()
{
    const bool rtu = ui->cbxUartProtocol->currentText() == QLatin1String("MODBUS-RTU");
    ui->cbxUartAsciiAutoSendSw->setVisible(!rtu);
    ui->label_asciiAutoSendSw->setVisible(!rtu);
    if (rtu) {
        ui->sbxUartAsciiAutoSend->hide();
        ui->label_asciiAutoSendSpaceMs->hide();
        return;
    }
    autoSendChanged();
}

void UartPage::autoSendChanged()
{
    const bool autoSend = ui->cbxUartAsciiAutoSendSw->currentText() != tr("不自动发送");
    ui->sbxUartAsciiAutoSend->setVisible(autoSend);
    ui->label_asciiAutoSendSpaceMs->setVisible(autoSend);
}
