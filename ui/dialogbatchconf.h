// SPDX-License-Identifier: Apache-2.0
#ifndef DIALOGBATCHCONF_H
#define DIALOGBATCHCONF_H

#include "prj/fleet/fleetengine.h"
#include "prj/profile/profile.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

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
// keeps running meanwhile.
class DialogBatchConf : public QDialog
{
    Q_OBJECT
public:
    // Reads the form into a profile; false with the field's complaint when the form holds a bad value.
    using FormReader = std::function<bool(Profile *, QString *)>;

    // modules are those of the last search; currentIps holds the address of those whose Ethernet block
    // was read, kept when the address rule is "keep".
    // engine is the session's, of the open Ethernet link; the dialog runs it and never deletes it.
    DialogBatchConf(FleetEngine *engine, const QList<FleetEngine::Target> &modules,
                    const QHash<QString, quint32> &currentIps, FormReader readForm, QWidget *parent = nullptr);
    ~DialogBatchConf() override;

    // Results of the last run, one per module that was ticked.
    QList<FleetEngine::Result> results() const;

signals:
    void runFinished();

private:
    enum Column { ColTick, ColUid, ColModel, ColMac, ColIp, ColNewIp, ColResult };

    void buildForm();
    void fillTable();
    void updatePreview();
    void chooseFile();
    void start();
    void cancel();
    void moduleFinished(const FleetEngine::Result &result);
    void runEnded();
    // The profile to apply with only the ticked blocks, or false with what is wrong.
    bool buildProfile(Profile *profile, QString *error);
    QStringList tickedIds() const;
    int rowOf(const QString &uid) const;
    void setResult(int row, const QString &text, bool ok);
    void setIdle(bool idle);

    QPointer<FleetEngine> engine;
    QList<FleetEngine::Target> modules;
    QHash<QString, quint32> moduleIps;
    FormReader readForm;
    // The engine's signals are this dialog's only while its own run is on.
    bool running = false;
    QList<FleetEngine::Result> lastResults;
    QHash<QString, quint32> plannedIps;
    QString profilePath;
    bool cancelled = false;

    QTableWidget *table;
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
    QPushButton *btnCancel;
};

#endif // DIALOGBATCHCONF_H
