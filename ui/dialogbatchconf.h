// SPDX-License-Identifier: Apache-2.0
#ifndef DIALOGBATCHCONF_H
#define DIALOGBATCHCONF_H

#include "prj/fleet/fleetengine.h"
#include "prj/plan/writeplanner.h"
#include "prj/profile/profile.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class BatchTableProxy;
class DeviceSession;
class DeviceTableModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class SessionRun;

// Applies one configuration to many modules of the segment at once: the modules of the window's table (those
// selected there ticked), the blocks to apply (from the window's form or from a profile file), and optionally a
// consecutive address for each. Every module keeps its own identities (serial device address, CAN node address,
// MQTT client id or device name, and its IP address unless a range gives new ones). The one planner checks the
// plan against every module listed, ticked or not, before anything is sent; the session runs it, and the window
// keeps running meanwhile. After a run the results can be saved, the failed modules run again, and the modules
// written restarted.
class DialogBatchConf : public QDialog
{
    Q_OBJECT
public:
    // Reads the form into a profile; false with the field's complaint when the form holds a bad value.
    using FormReader = std::function<bool(Profile *, QString *)>;

    // table is the window's device table over session's registry; selected the modules selected in it.
    DialogBatchConf(DeviceSession *session, DeviceTableModel *table, const QStringList &selected, FormReader readForm,
                    QWidget *parent = nullptr);
    ~DialogBatchConf() override;

    // Results of the last write run, one per module it wrote to.
    QList<FleetEngine::Result> results() const;

signals:
    // A write run is over; results() holds what it did.
    void runFinished();
    // One line that says how a run went, for the window's hint box.
    void runSummary(const QString &line);

private:
    enum class Status { Idle, Waiting, Ok, Failed, Skipped, NotDone };

    struct Row
    {
        Status status = Status::Idle;
        QString newIp;
        // Why it failed or was skipped, in the window's language, and the engine's English text.
        QString message;
        QString error;
        // "ok" or "failed" once a restart was asked for.
        QString restart;
        // Skipped: the block not read whose values it was to keep.
        QString unread;
    };

    void buildForm();
    // The plan of the ticked modules as the dialog stands; perModule: each its own values (a retry).
    WritePlanner::Outcome planOf(const QStringList &ids, const Profile &profile,
                                 const QMap<QString, Profile> &perModule = {}) const;
    void updatePreview();
    void chooseFile();
    void start();
    void retryFailed();
    void saveResults();
    void cancel();
    // False, with the user told, when the plan is refused.
    bool acceptable(const WritePlanner::Outcome &outcome);
    void run(const WritePlan &plan);
    void moduleFinished(const FleetEngine::Result &result);
    void runEnded();
    void writeEnded();
    void restartEnded();
    // The profile to apply with only the ticked blocks, or false with what is wrong.
    bool buildProfile(Profile *profile, QString *error);
    bool assigning() const;
    void showRow(const QString &uid);
    void showDetail();
    void setIdle(bool idle);

    QPointer<DeviceSession> session;
    BatchTableProxy *proxy;
    QHash<QString, Row> rows;
    FormReader readForm;
    QPointer<SessionRun> current;
    WritePlan::Task runTask = WritePlan::Task::Write;
    QList<FleetEngine::Result> lastResults;
    // What the last write run gave each module, for running the failed ones again.
    QHash<QString, Profile> lastBlocks;
    // The modules of the run under way or last ended, and those its plan left out.
    QStringList runIds;
    QStringList runSkipped;
    QString profilePath;
    bool cancelled = false;

    QTableView *table;
    QLabel *labDetail;
    QCheckBox *cboUart;
    QCheckBox *cboEth;
    QCheckBox *cboCan;
    QCheckBox *cboMqtt;
    QRadioButton *rbtFromForm;
    QRadioButton *rbtFromFile;
    QPushButton *btnChooseFile;
    QLabel *labFile;
    QLabel *labIdentities;
    QRadioButton *rbtIpKeep;
    QRadioButton *rbtIpFrom;
    QLineEdit *ltxIpFrom;
    QLabel *labIpCheck;
    QProgressBar *progress;
    QPushButton *btnStart;
    QPushButton *btnRetry;
    QPushButton *btnSave;
    QPushButton *btnCancel;
};

#endif // DIALOGBATCHCONF_H
