// SPDX-License-Identifier: Apache-2.0
#include "ui/dialogchoseconnport.h"

#include "comm/lib/modbus/linesettings.h"
#include "confdevlog.h"
#include "ui/comboitems.h"
#include "ui/confirmbox.h"
#include "ui/sessionsettings.h"
#include "ui_dialogchoseconnport.h"

#include <QSerialPortInfo>

DialogChoseConnPort::DialogChoseConnPort(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogChoseConnPort)
{
    ui->setupUi(this);
    // Port names differ only in their tail (ttyUSB1, ttyUSB10): completing what the user types would
    // open another port than the one typed.
    ui->cbxUartPort->setCompleter(nullptr);
    // In list order: "无校验", "奇校验", "偶校验".
    ComboItems::setValues(ui->cbxParity,
                          { int(QSerialPort::NoParity), int(QSerialPort::OddParity), int(QSerialPort::EvenParity) });
    // The key marks are part of the translated captions: each language marks them its own way.
    ui->btnLoadDefUartConf->setText(tr("载入默认参数(&D)"));
    // Not the window's button of the same caption, which fills the form with factory values.
    ui->btnLoadDefUartConf->setToolTip(tr("连接参数恢复为默认值：9600，无校验，1位停止位，设备地址1"));
    ui->btnSure->setText(tr("确定(&O)"));
    // Hidden while Ethernet is chosen, the serial settings keep their room: the dialog has one size and its
    // buttons one place, whichever interface is chosen.
    QSizePolicy keepRoom = ui->fraUart->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    ui->fraUart->setSizePolicy(keepRoom);
    ui->cbxUartPort->clear();
    ui->cbxUartPort->addItems(presentPortNames());
    // The choice of the last run, as it was confirmed then.
    SessionSettings::Connection last;
    if (SessionSettings::connection(&last)) {
        (last.useEth ? ui->rbtUseEth : ui->rbtUseUart)->setChecked(true);
        selectPort(last.line.portName);
        showLineSettings(last.line.baud, last.line.parity, last.line.stopBits, last.line.devAddr);
    }
    updateUartFrame();
}

// Out of line, where the generated form is a complete type.
DialogChoseConnPort::~DialogChoseConnPort() = default;

bool DialogChoseConnPort::isUseEth() const
{
    return ui->rbtUseEth->isChecked();
}

bool DialogChoseConnPort::isUseUart() const
{
    return ui->rbtUseUart->isChecked();
}

QString DialogChoseConnPort::getPortName() const
{
    return ui->cbxUartPort->currentText();
}

int DialogChoseConnPort::getBaud() const
{
    return ui->cbxBaud->currentText().toInt(nullptr, 10);
}

QSerialPort::StopBits DialogChoseConnPort::getStopBits() const
{
    return ui->cbxStopBits->currentText() == QLatin1String("2") ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

QSerialPort::Parity DialogChoseConnPort::getParity() const
{
    const QVariant parity = ui->cbxParity->currentData();
    return parity.isValid() ? QSerialPort::Parity(parity.toInt()) : QSerialPort::NoParity;
}

int DialogChoseConnPort::getDevAddr() const
{
    return ui->sbxDevAddr->value();
}

void DialogChoseConnPort::setLineSettings(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits,
                                          int devAddr)
{
    showLineSettings(baud, parity, stopBits, devAddr);
    remember();
}

void DialogChoseConnPort::remember() const
{
    SessionSettings::Connection connection;
    connection.useEth = isUseEth();
    connection.line.portName = getPortName();
    connection.line.baud = getBaud();
    connection.line.parity = getParity();
    connection.line.stopBits = getStopBits();
    connection.line.devAddr = uchar(getDevAddr());
    SessionSettings::setConnection(connection);
}

void DialogChoseConnPort::selectPort(const QString &portName)
{
    // A typed name is no item of the list; it goes back into the field as typed.
    const int port = ui->cbxUartPort->findText(portName);
    if (port >= 0)
        ui->cbxUartPort->setCurrentIndex(port);
    else
        ui->cbxUartPort->setEditText(portName);
}

void DialogChoseConnPort::showLineSettings(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits,
                                           int devAddr)
{
    const int baudIndex = ui->cbxBaud->findText(QString::number(baud));
    if (baudIndex >= 0)
        ui->cbxBaud->setCurrentIndex(baudIndex);
    ComboItems::selectValue(ui->cbxParity, int(parity));
    ui->cbxStopBits->setCurrentText(stopBits == QSerialPort::TwoStop ? QStringLiteral("2") : QStringLiteral("1"));
    ui->sbxDevAddr->setValue(devAddr);
}

void DialogChoseConnPort::updateUartFrame()
{
    if (ui->rbtUseUart->isChecked()) {
        ui->fraUart->show();
    } else if (ui->rbtUseEth->isChecked()) {
        ui->fraUart->hide();
    } else {
        ui->rbtUseUart->setChecked(true);
        ui->fraUart->show();
    }
}

void DialogChoseConnPort::on_rbtUseUart_clicked()
{
    updateUartFrame();
}

void DialogChoseConnPort::on_rbtUseEth_clicked()
{
    updateUartFrame();
}

void DialogChoseConnPort::on_cbxUartPort_clicked()
{
    const QStringList ports = presentPortNames();
    if (!ui->cbxUartPort->isEnabled() || ports == lastPortList())
        return;

    // The platform never lists pseudo-terminals or the stable /dev/serial/by-id/ links, so a name the user
    // typed survives the refill; a listed port that has gone gives way to the first one present.
    const QString current = ui->cbxUartPort->currentText();
    const bool typed = !current.isEmpty() && ui->cbxUartPort->findText(current) < 0;
    ui->cbxUartPort->clear();
    ui->cbxUartPort->addItems(ports);
    const int index = ui->cbxUartPort->findText(current);
    if (index >= 0)
        ui->cbxUartPort->setCurrentIndex(index);
    else if (typed)
        ui->cbxUartPort->setEditText(current);
    lastPortList() = ports;
}

void DialogChoseConnPort::on_btnSure_clicked()
{
    remember();
    hide();
    emit sigClickedSureBtn();
}

void DialogChoseConnPort::showEvent(QShowEvent *event)
{
    openedWith = currentChoice();
    QDialog::showEvent(event);
}

void DialogChoseConnPort::on_btnCancel_clicked()
{
    restoreChoice(openedWith);
    reject();
}

DialogChoseConnPort::Choice DialogChoseConnPort::currentChoice() const
{
    Choice choice;
    choice.useEth = ui->rbtUseEth->isChecked();
    choice.portName = ui->cbxUartPort->currentText();
    choice.baudIndex = ui->cbxBaud->currentIndex();
    choice.stopBitsIndex = ui->cbxStopBits->currentIndex();
    choice.parityIndex = ui->cbxParity->currentIndex();
    choice.devAddr = ui->sbxDevAddr->value();
    return choice;
}

void DialogChoseConnPort::restoreChoice(const Choice &choice)
{
    (choice.useEth ? ui->rbtUseEth : ui->rbtUseUart)->setChecked(true);
    selectPort(choice.portName);
    ui->cbxBaud->setCurrentIndex(choice.baudIndex);
    ui->cbxStopBits->setCurrentIndex(choice.stopBitsIndex);
    ui->cbxParity->setCurrentIndex(choice.parityIndex);
    ui->sbxDevAddr->setValue(choice.devAddr);
    updateUartFrame();
}

void DialogChoseConnPort::on_btnLoadDefUartConf_clicked()
{
    ui->cbxBaud->setCurrentText(QStringLiteral("9600"));
    ui->cbxParity->setCurrentText(tr("无校验"));
    ui->cbxStopBits->setCurrentText(QStringLiteral("1"));
    ui->sbxDevAddr->setValue(1);
}

QStringList &DialogChoseConnPort::lastPortList()
{
    static QStringList ports;
    return ports;
}

QStringList DialogChoseConnPort::presentPortNames()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        names << port.portName();
    return names;
}

void DialogChoseConnPort::offerLineSettings(const UART_CONF_V1 &written, QWidget *asker)
{
    // The record keeps the stop-bit count, as the module reports it.
    const QSerialPort::StopBits stopBits = LineSettings::stopBitsOfCount(int(written.stopBits));
    const QSerialPort::Parity parity = LineSettings::parityOfCode(int(written.parity));
    const int baud = int(written.baud);
    const int devAddr = int(written.devAddr);
    if (baud == getBaud() && parity == getParity() && stopBits == getStopBits() && devAddr == (getDevAddr() & 0xFF))
        return;
    const QString parityText = ui->cbxParity->itemText(ui->cbxParity->findData(int(parity)));
    const QString text =
        tr("设备重启后使用新的串口参数：波特率%1，%2，停止位%3，设备地址%4。\n\n下次连接时使用这些参数吗？")
            .arg(baud)
            .arg(parityText)
            .arg(LineSettings::stopBitCount(stopBits))
            .arg(devAddr);
    if (!ConfirmBox::ask(asker, tr("串口参数"), text, tr("使用新参数")))
        return;
    CDLOG_INFO("ui_choseConnPort") << "next connect uses the written uart settings.";
    setLineSettings(baud, parity, stopBits, devAddr);
}
