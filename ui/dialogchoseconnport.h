#ifndef DIALOGCHOSECONNPORT_H
#define DIALOGCHOSECONNPORT_H

#include <QDialog>
#include <QSerialPort>
#include <QStringList>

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
    // Takes line settings for the next connection, e.g. those just written to the module; a rate or
    // parity the lists do not offer leaves that choice as it is.
    void setLineSettings(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits, int devAddr);

    void updateUartFrame();

signals:
    void sigClickedSureBtn();

private slots:
    void on_rbtUseUart_clicked();
    void on_rbtUseEth_clicked();
    void on_cbxUartPort_clicked();
    void on_btnSure_clicked();
    void on_btnLoadDefUartConf_clicked();

private:
    static QStringList &lastPortList();
    static QStringList presentPortNames();

    Ui::DialogChoseConnPort *ui;
};

#endif // DIALOGCHOSECONNPORT_H
