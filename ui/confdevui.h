// SPDX-License-Identifier: Apache-2.0
#ifndef CONFDEVUI_H
#define CONFDEVUI_H

#include "prj/device/deviceblocks.h"
#include "prj/modbus/virmbfunction.h"
#include "prj/session/devicesession.h"
#include "ui/dialogchoseconnport.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <memory>

class ConfDevMenus;
class DeviceList;
class EditGuard;
class FormPages;
class QLabel;
struct Profile;
class SessionReport;
class WindowActions;
class WindowDialogs;
class WindowLink;
class WindowRuns;

namespace Ui {
class ConfDevUI;
}

// The main window: a face over the device session, which holds the conversation with the modules. The
// window shows the session's registry in the module table (DeviceList), the form's module on one page per block
// with its name above them, tells in the hint box and the status bar what the session reports, and hands the
// user's searches, and the plans of its writes and restarts, to the session.
class ConfDevUI : public QMainWindow
{
    Q_OBJECT
public:
    explicit ConfDevUI(QWidget *parent = nullptr);
    ~ConfDevUI() override;

    // Puts a profile's blocks into the form; nothing is sent.
    void showProfile(const Profile &profile);

protected:
    // With unwritten changes the window asks first.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_btnSelectCommPort_clicked();
    void commPortInfHasChanged();
    void on_btnConnDev_clicked();
    void on_btnEthSearchDev_clicked();
    // A search is over: what it found is told.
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
    void connectSession();
    void closeConfInterface();
    void startSearch(bool holdConnect);
    void searchListed();
    void moduleUpdated(const QString &mcuUid, quint32 blocks);
    void rejoinEnded(DeviceSession::Operation operation, const QString &mcuUid);
    // The user picked a module in the table: with unwritten changes to the one shown the window asks first,
    // and a cancel puts the selection back.
    void requestModule(const QString &mcuUid);
    // The module becomes the one the form shows and writes go to.
    void selectModule(const QString &mcuUid);
    // Fills the pages from the module's entry: a page whose block the window holds gets its values, the others
    // are blanked; no entry blanks them all. The user's changes stay (EditGuard::show); renewed are the blocks
    // written just now. Once the module's reads are over, the hint box names what failed.
    void showDevice(const QString &mcuUid, quint32 renewed = 0);
    // keepImport: an imported profile stays for the module selected next.
    void blankForm(bool keepImport);
    // Writes the blocks of bits from the form to the form's module; false when nothing was sent.
    bool writeBlocks(quint32 bits);
    void written(const QString &mcuUid, quint32 bits, bool ok);
    void restartModules(const QStringList &ids);
    void updateMenuActions();

    bool checkCanAccessDev(const QString &mcuUid);
    void appendHint(const QString &text);
    void warningBox(const QString &title, const QString &text);

    std::unique_ptr<Ui::ConfDevUI> ui;
    ConfDevMenus *menus;
    DialogChoseConnPort choseConnPortDlg;
    // Owns the function objects, opens and closes the links and holds the registry of modules.
    DeviceSession *session;
    DeviceList *deviceList;
    std::unique_ptr<WindowActions> actions;
    // The writes and restarts, planned and run.
    WindowRuns *runs;
    // The hint box and the status bar: what the session's reads and searches did.
    SessionReport *report;
    WindowLink *link;
    WindowDialogs *dialogs;
    // Null while the pages are built.
    std::unique_ptr<FormPages> pages;
    EditGuard *edits = nullptr;
    // Above the form: the module it shows and writes go to.
    QLabel *labFormModule;
    QString curMcuUid;
    // The module selected before a search, selected again when the search lists it.
    QString keptUid;
    // The module whose failed blocks the hint box named last, so a refill does not repeat them.
    QString hintedUid;
    // The module a question about unwritten changes is pending for.
    QString askedUid;
};

#endif // CONFDEVUI_H
