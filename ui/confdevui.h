// SPDX-License-Identifier: Apache-2.0
#ifndef CONFDEVUI_H
#define CONFDEVUI_H

#include "comm/lib/modbus/linesettings.h"
#include "prj/modbus/confrecords.h"
#include "prj/modbus/devinfo.h"
#include "prj/modbus/virmbfunction.h"
#include "ui/dialogchoseconnport.h"

#include "ui/readprogress.h"

#include <QHash>
#include <QMainWindow>
#include <QModelIndex>
#include <QSerialPort>
#include <QString>

#include <memory>

class ConfDevMenus;
class DeviceSession;
class DevFormState;
class ProfileTransfer;
struct Profile;
class QStandardItemModel;
class QTimer;
class SerialPortFault;
class UartMbFunction;
class UdPMbFunction;
class WindowActions;

namespace Ui {
class ConfDevUI;
}

class ConfDevUI : public QMainWindow
{
    Q_OBJECT
public:
    // Columns of the device table.
    enum DevTableColumn {
        COL_UID = 0, // hidden; what a selected row means
        COL_ROW_NO = 1, // hidden
        COL_MODEL = 2,
        COL_UART_ADDR = 3,
        COL_MAC = 4,
        COL_CUR_IP = 5,
        DEV_TABLE_COLUMNS = 6,
    };

    explicit ConfDevUI(QWidget *parent = nullptr);
    ~ConfDevUI() override;

    // The address texts of AddrText, under the names the window has always had.
    static QString ipToText(quint32 v);
    static QString macToText(quint64 v);
    static quint32 textToIp(const QString &text, bool *ok);

    // Puts a profile's blocks into the form; nothing is sent.
    void showProfile(const Profile &profile);

public slots:
    void slotMbRwAnalysisFinishCb(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid);

private slots:
    void on_btnSelectCommPort_clicked();
    void commPortInfHasChanged();
    void on_btnConnDev_clicked();
    void on_btnEthSearchDev_clicked();
    void slotSearchEthDev();
    void on_btntReadConf_clicked();
    void on_tabVDevList_clicked(const QModelIndex &index);

    void on_btnWUartConf_clicked();
    void on_btnWEthConf_clicked();
    void on_btnWCanConf_clicked();
    void on_btnWEthMqtt_clicked();
    void on_btnResetDev_clicked();
    void on_btnLoadDefConf_clicked();
    void on_cbxUartProtocol_currentTextChanged(const QString &text);
    void on_cbxUartAsciiAutoSendSw_currentTextChanged(const QString &text);
    void on_cboEthDhcp_stateChanged(int state);
    void on_cbxMqttType_currentTextChanged(const QString &text);
    void on_cbxMqttSubType_currentTextChanged(const QString &text);

private:
    void connectEth();
    void connectUart();
    void uartOpened();
    void uartOpenFailed(const SerialPortFault &fault);
    void closeConfInterface();
    void currentRowChanged(const QModelIndex &current);
    // Fills the form from the module's entry: groups with a block from the module get its values,
    // the others are blanked; no entry blanks them all.
    void showDevice(const QString &mcuUid);
    void dealAnalysisResult(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid);
    void startSearchWindow(bool holdConnect);
    void expectRead(const QString &mcuUid, VirMbFunction::EFUNC readFunc);
    void showReadProgress();
    void offerLineSettings(const UART_CONF_V1 &written);
    void refreshDevTable();
    // Rows whose address equals another row's get a warning look: factory modules all share one.
    void markIpConflicts();
    void updateMenuActions();
    void openBatchConf();
    void initDevTableView();
    void updateDevTableCell(const QString &mcuUid, int column, const QString &text);
    void dealDevCommData(const DEV_COMM_DATA_A000_V1 &commData);
    void showMbError(int err, VirMbFunction::EFUNC func);
    // Keeps a failed block read apart from one still awaited; over the serial line the table is rebuilt
    // when that ends the module's read.
    void noteFailedRead(int err, VirMbFunction::EFUNC func, const QString &mcuUid);
    // True once nothing more of the module is awaited, so that what is missing stays missing.
    bool isReadEnded(const DEV_INFO &info) const;

    DEV_INFO newDevInfo(const QString &mcuUid) const;
    DEV_INFO &devEntry(const QString &mcuUid);
    void storeDevCommData(DEV_COMM_DATA_A000_V1 commData, const QString &mcuUid);
    void storeUartConf(UART_CONF_V1 conf, const QString &mcuUid);
    void storeEthConf(ETH_CONF_V1 conf, const QString &mcuUid);
    void storeMqttConf(MQTT_CONF_V1 conf, const QString &mcuUid);
    void storeCanConf(CAN_CONF_V1 conf, const QString &mcuUid);

    void showUartConf(const UART_CONF_V1 &conf);
    void showEthConf(const ETH_CONF_V1 &conf);
    void showMqttConf(const MQTT_CONF_V1 &conf);
    void showCanConf(const CAN_CONF_V1 &conf);

    bool checkCanAccessDev();
    void appendHint(const QString &text);
    void warningBox(const QString &title, const QString &text);

    std::unique_ptr<Ui::ConfDevUI> ui;
    ConfDevMenus *menus;
    ProfileTransfer *profileTransfer;
    DialogChoseConnPort choseConnPortDlg;
    // Owns the function objects and opens and closes the links.
    DeviceSession *session;
    UdPMbFunction *udpMbFunc;
    UartMbFunction *uartMbFunc;
    VirMbFunction *mbFunc;
    QString curMcuUid;
    QHash<QString, DEV_INFO> devInfoMap;
    QStandardItemModel *devListModel;
    QTimer *searchTimer;
    int searchWaitMs;

    std::unique_ptr<WindowActions> actions;
    std::unique_ptr<DevFormState> formState;
    ReadProgress readProgress;
    LineSettings connectingLine;
    // The module whose missing blocks the hint box named last, so a refill does not repeat them.
    QString hintedUid;
    // Set while refreshDevTable selects its row, which then fills the form itself.
    bool rebuildingTable = false;
};

#endif // CONFDEVUI_H
