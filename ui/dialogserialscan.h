// SPDX-License-Identifier: Apache-2.0
#ifndef DIALOGSERIALSCAN_H
#define DIALOGSERIALSCAN_H

#include "comm/lib/modbus/linescanplan.h"
#include "prj/session/linescanner.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class DeviceSession;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// "搜索串口设备…": finds the modules of an RS-485 line through the device session's scan. The user picks
// the port, the rates, parities and stop bits to try (all by default, in the scan's own order) and the
// addresses, starts, and sees where the scan is ("9600 8N1：地址 112 / 247") and the modules found so far; the
// scan can be cancelled at any time. The modules found are the session's registry entries, each with its
// own line settings and address; the session reads their blocks once the scan is over.
class DialogSerialScan : public QDialog
{
    Q_OBJECT
public:
    // session is the window's; the dialog runs its scan and never deletes it. portName is offered first.
    DialogSerialScan(DeviceSession *session, const QString &portName, QWidget *parent = nullptr);
    ~DialogSerialScan() override;

    // The plan the form describes, or false with what is wrong in it.
    bool plan(LineScanPlan *plan, QString *error) const;

signals:
    // The scan is about to start; it closes whatever link is open.
    void scanStarting();
    // The scan and the reads after it are over, summary says how (the progress line's last text); the
    // modules found are in the session's registry.
    void scanFinished(const QString &summary);

protected:
    void reject() override;

private:
    void buildForm();
    void start();
    void showProgress(const LineScanner::Progress &progress);
    // "线路噪声：已忽略1,834字节"
    static QString noiseText(qint64 bytes);
    void moduleFound(const QString &mcuUid);
    void ended(bool ok, const QString &error);
    void setIdle(bool idle);

    QPointer<DeviceSession> session;
    // The session's signals are this dialog's only while its own scan is on.
    bool running = false;
    // The session closes what was open as the scan starts; that is no end of this scan.
    bool starting = false;
    bool cancelled = false;
    // Closed by the user while the scan ran: the dialog goes once the scan has ended.
    bool closeWhenEnded = false;
    int found = 0;
    // The plan's largest address, for "address 112 / 247".
    int lastAddress = 0;

    QComboBox *cbxScanPort;
    QList<QCheckBox *> baudBoxes;
    QList<QCheckBox *> parityBoxes;
    QList<QCheckBox *> stopBitBoxes;
    QLineEdit *ltxScanAddresses;
    QCheckBox *cboScanFirst;
    QCheckBox *cboScanAsciiSwitch;
    QLabel *labScanProgress;
    QProgressBar *barScanProgress;
    QLabel *labScanFound;
    QListWidget *lstScanFound;
    QPushButton *btnScanStart;
    QPushButton *btnScanCancel;
    QPushButton *btnScanClose;
};

#endif // DIALOGSERIALSCAN_H
