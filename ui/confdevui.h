#ifndef CONFDEVUI_H
#define CONFDEVUI_H

#include "prj/modbus/confrecords.h"
#include "prj/modbus/devinfo.h"
#include "prj/modbus/virmbfunction.h"
#include "ui/dialogchoseconnport.h"

#include <QHash>
#include <QMainWindow>
#include <QModelIndex>
#include <QString>

#include <memory>

class ConfDevMenus;
class ProfileTransfer;
struct Profile;
class QStandardItemModel;
class QTimer;
class UartMbFunction;
class UdPMbFunction;

namespace Ui {
class ConfDevUI;
}

class ConfDevUI : public QMainWindow
{
    Q_OBJECT
public:
    explicit ConfDevUI(QWidget *parent = nullptr);
    ~ConfDevUI() override;

    // The address texts of AddrText, under the names the window has always had.
    static QString ipToText(quint32 v);
    static QString macToText(quint64 v);
    static quint32 textToIp(const QString &text, bool *ok);

    // Puts a profile's blocks into the form; nothing is sent.
    void showProfile(const Profile &profile);
    // The form's values as a profile of all four blocks; false with the field's complaint.
    bool readFormProfile(Profile *profile, QString *error);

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
    void closeConfInterface();
    void refreshDevTable();
    // Rows whose address equals another row's get a warning look: factory modules all share one.
    void markIpConflicts();
    void updateMenuActions();
    void openBatchConf();
    void initDevTableView();
    void updateDevTableCell(const QString &mcuUid, int column, const QString &text);
    void dealDevCommData(const DEV_COMM_DATA_A000_V1 &commData);
    void showMbError(int err, VirMbFunction::EFUNC func);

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
    UdPMbFunction *udpMbFunc;
    UartMbFunction *uartMbFunc;
    VirMbFunction *mbFunc;
    QString curMcuUid;
    QHash<QString, DEV_INFO> devInfoMap;
    QStandardItemModel *devListModel;
    QTimer *searchTimer;
    int searchWaitMs;
};

#endif // CONFDEVUI_H
