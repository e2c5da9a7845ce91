// SPDX-License-Identifier: Apache-2.0
#ifndef DIALOGBATCHCONF_H
#define DIALOGBATCHCONF_H

#include "prj/fleet/fleetengine.h"
#include "prj/modbus/devinfo.h"
#include "prj/profile/profile.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

// Applies one configuration to many modules of the segment at once: the modules of the last search,
// the blocks to apply (from the window's form or from a profile file), and optionally a consecutive
// address for each. Runs the device session's Ethernet engine and shows each module's result; the window
// keeps running meanwhile. Before anything is sent, every new address is checked against every module
// listed, ticked or not. After a run the results can be saved, the failed modules run again, and the
// modules written restarted.
class DialogBatchConf : public QDialog
{
    Q_OBJECT
public:
    // Reads the form into a profile; false with the field's complaint when the form holds a bad value.
    using FormReader = std::function<bool(Profile *, QString *)>;

    // modules are those of the last search, with what was read of them (the Ethernet block gives the
    // addresses the new ones are checked against, and is kept when the address rule is "keep").
    // engine is the session's, of the open Ethernet link; the dialog runs it and never deletes it.
    DialogBatchConf(FleetEngine *engine, const QList<DEV_INFO> &modules, FormReader readForm,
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
    enum Column { ColTick, ColUid, ColModel, ColMac, ColIp, ColNewIp, ColResult };
    enum class Status { Idle, Waiting, Ok, Failed, Skipped, NotDone };

    struct Row
    {
        DEV_INFO info;
        Status status = Status::Idle;
        QString newIp;
        // Why it failed or was skipped, in the window's language, and the engine's English text.
        QString message;
        QString error;
        // "ok" or "failed" once a restart was asked for.
        QString restart;
    };

    void buildForm();
    void fillTable();
    void updatePreview();
    void chooseFile();
    void start();
    void retryFailed();
    void saveResults();
    void cancel();
    // Checks the targets' new addresses against the modules listed; false, with the user told, when one
    // collides.
    bool addressesFree(const QList<FleetEngine::Target> &targets, bool assigned);
    void run(FleetEngine::Task task, const QList<FleetEngine::Target> &targets);
    void moduleFinished(const FleetEngine::Result &result);
    void runEnded();
    void writeEnded();
    void restartEnded();
    // The profile to apply with only the ticked blocks, or false with what is wrong.
    bool buildProfile(Profile *profile, QString *error);
    QStringList tickedIds() const;
    int rowOf(const QString &uid) const;
    void showRow(int row);
    void showDetail();
    void setIdle(bool idle);
    QString addressText(const DEV_INFO &info) const;

    QPointer<FleetEngine> engine;
    QList<Row> rows;
    FormReader readForm;
    // The engine's signals are this dialog's only while its own run is on.
    bool running = false;
    FleetEngine::Task runTask = FleetEngine::Task::Write;
    QList<FleetEngine::Result> lastResults;
    // What the last write run sent to each module, for running the failed ones again; and whether it gave
    // them new addresses.
    QHash<QString, FleetEngine::Target> lastTargets;
    bool lastAssigned = false;
    // The modules of the run under way or last ended, and those its start left out.
    QStringList runIds;
    QStringList runSkipped;
    QHash<QString, quint32> plannedIps;
    QString profilePath;
    bool cancelled = false;

    QTableWidget *table;
    QLabel *labDetail;
    QCheckBox *cboUart;
    QCheckBox *cboEth;
    QCheckBox *cboCan;
    QCheckBox *cboMqtt;
    QRadioButton *rbtFromForm;
    QRadioButton *rbtFromFile;
    QPushButton *btnChooseFile;
    QLabel *labFile;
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
