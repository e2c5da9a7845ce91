// SPDX-License-Identifier: Apache-2.0
#ifndef DIALOGCHOSECONNPORT_H
#define DIALOGCHOSECONNPORT_H

#include "prj/modbus/confrecords.h"

#include <QDialog>
#include <QSerialPort>
#include <QStringList>

#include <memory>

namespace Ui {
class DialogChoseConnPort;
}

// Collects how the tool reaches a device: a serial port with its line settings and the device's Modbus
// address, or the Ethernet segment. It opens nothing itself; the main window reads the getters on confirm.
class DialogChoseConnPort : public QDialog
{
    Q_OBJECT
public:
    explicit DialogChoseConnPort(QWidget *parent = nullptr);
    ~DialogChoseConnPort() override;

    bool isUseEth() const;
    bool isUseUart() const;
    QString getPortName() const;
    int getBaud() const;
    QSerialPort::StopBits getStopBits() const;
    QSerialPort::Parity getParity() const;
    int getDevAddr() const;
    // Takes line settings for the next connection, e.g. those just written to the module, and remembers
    // them for the next run as well; a rate or parity the lists do not offer leaves that choice as it is.
    void setLineSettings(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits, int devAddr);
    // A serial block just written: when its line settings differ from those chosen, asks (a box over asker)
    // whether the next connect is to use them, and takes them if so.
    void offerLineSettings(const UART_CONF_V1 &written, QWidget *asker);

    void updateUartFrame();

signals:
    void sigClickedSureBtn();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_rbtUseUart_clicked();
    void on_rbtUseEth_clicked();
    void on_cbxUartPort_clicked();
    void on_btnSure_clicked();
    void on_btnLoadDefUartConf_clicked();
    void on_btnCancel_clicked();

private:
    // What the user can change in the dialog, by item index where a list offers it.
    struct Choice
    {
        bool useEth = false;
        QString portName;
        int baudIndex = 0;
        int stopBitsIndex = 0;
        int parityIndex = 0;
        int devAddr = 1;
    };
    Choice currentChoice() const;
    void restoreChoice(const Choice &choice);
    void selectPort(const QString &portName);
    void showLineSettings(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits, int devAddr);
    // Stores the choice as it stands for the next run.
    void remember() const;

    static QStringList &lastPortList();
    static QStringList presentPortNames();

    std::unique_ptr<Ui::DialogChoseConnPort> ui;
    // The settings as the dialog was opened with them; 取消 goes back to these.
    Choice openedWith;
};

#endif // DIALOGCHOSECONNPORT_H
