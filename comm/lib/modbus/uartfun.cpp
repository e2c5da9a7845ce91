// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/uartfun.h"

#include "comm/lib/modbus/linesettings.h"
#include "comm/traffic/traffictap.h"

#include <QDebug>
#include <QThread>

namespace {
// "$", two address characters, the command, CR LF; the address characters are filled in per command.
const char asciiToRtuTemplate[] = "$00CM_QVASCII_TO_MODBUSRTU\r\n";
constexpr int asciiToRtuCmdLen = int(sizeof(asciiToRtuTemplate)) - 1;

// The device reads each nibble as '0' plus its value, so 10..15 become ':' .. '?', not 'A' .. 'F'.
QByteArray asciiToRtuCmd(uchar devId)
{
    QByteArray cmd(asciiToRtuTemplate, asciiToRtuCmdLen);
    cmd[1] = char('0' + (devId >> 4));
    cmd[2] = char('0' + (devId & 0x0F));
    return cmd;
}

} // namespace

UartFun::UartFun(QObject *parent)
    : QObject(parent)
    , serialPort(new QSerialPort(this))
{
    connect(serialPort, &QSerialPort::readyRead, this, &UartFun::receive_data);
}

UartFun::~UartFun()
{
    disconnect(serialPort, &QSerialPort::readyRead, this, &UartFun::receive_data);
    if (serialPort->isOpen()) {
        serialPort->clear();
        serialPort->close();
    }
}

int UartFun::sendAsciiToRtu(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                            QSerialPort::StopBits stopBits)
{
    if (serialPort->isOpen()) {
        serialPort->clear();
        serialPort->close();
    }
    serialPort->setPortName(portName);
    if (!serialPort->open(QIODevice::WriteOnly))
        return -1;
    // Every rate a line runs at, 600 bit/s included: at any other rate than the module's the command would
    // reach it as noise.
    serialPort->setBaudRate(LineSettings::bauds().contains(baud) ? baud : 9600);
    serialPort->setDataBits(QSerialPort::Data8);
    serialPort->setParity(parity);
    serialPort->setStopBits(stopBits);
    serialPort->setFlowControl(QSerialPort::NoFlowControl);
    serialPort->setReadBufferSize(4096);
    const QByteArray command = asciiToRtuCmd(devId);
    serialPort->write(command);
    TrafficTap::serialSent(portName, command);
    serialPort->flush();
    serialPort->waitForBytesWritten(1);
    QThread::msleep(static_cast<unsigned long>(commandMs(baud)));
    serialPort->close();
    return 0;
}

int UartFun::commandMs(int baud)
{
    // The time follows the rate asked for, even where the port fell back to 9600; a rate of zero or less would
    // divide by zero.
    return int(308000.0 / (baud > 0 ? baud : 9600) + 20);
}

void UartFun::receive_data()
{
    qDebug() << serialPort->readAll();
}
