// SPDX-License-Identifier: Apache-2.0
#ifndef UARTFUN_H
#define UARTFUN_H

#include <QObject>
#include <QSerialPort>
#include <QString>

// Sends the raw ASCII command that switches a device from the maker's ASCII protocol to Modbus RTU,
// before the line is opened as a Modbus master. No answer is awaited.
class UartFun : public QObject
{
    Q_OBJECT
public:
    explicit UartFun(QObject *parent = nullptr);
    ~UartFun() override;

    // Writes the command once and blocks for its transmission time plus 20 ms.
    // 0 when it was written, -1 when the port cannot be opened.
    int sendAsciiToRtu(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                       QSerialPort::StopBits stopBits);
    // How long sendAsciiToRtu blocks at baud: the command's 28 characters of 11 bits and 20 ms for the device.
    static int commandMs(int baud);

private slots:
    void receive_data();

private:
    QSerialPort *serialPort;
};

#endif // UARTFUN_H
