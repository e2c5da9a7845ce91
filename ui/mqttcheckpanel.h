// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTCHECKPANEL_H
#define MQTTCHECKPANEL_H

#include "prj/modbus/confrecords.h"
#include "prj/mqtt/mqttcheck.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QString>

#include <memory>

class DeviceSession;
class EditGuard;
class FormPages;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class WindowRuns;

namespace Ui {
class ConfDevUI;
}

// Whether the MQTT settings reach the broker, from the window: "测试MQTT连接" on the MQTT page checks the values
// the page holds now (the module's, or changes not yet written), and this dock lists the steps as they end
// (a tick or a cross, the time, the cause). After a restart of a module whose MQTT client is on (once it
// answered again over Ethernet, or at once over the serial line, whose link the restart closes) "等待设备上线"
// waits for the module's first publication and shows when it came and how it began. The login as the device
// is a choice of its own, asked with the warning that the broker disconnects the module while the check runs:
// on the cloud platform before the check, elsewhere when the broker refused the check's own client id.
// Secrets go into the check's login only, never into the list.
class MqttCheckPanel : public QDockWidget
{
    Q_OBJECT
public:
    // What the panel works with, all of them the window's.
    struct Parts
    {
        Ui::ConfDevUI *form;
        DeviceSession *session;
        FormPages *pages;
        EditGuard *edits;
        WindowRuns *runs;
    };

    MqttCheckPanel(const Parts &parts, QMainWindow *window);
    ~MqttCheckPanel() override;

private:
    // One check: of whom, what, how.
    struct Run
    {
        QString id;
        QString name;
        QString values; // which values, in words
        MQTT_CONF_V1 conf;
        bool asDevice = false;
        bool waitPublish = false;
        bool afterRestart = false; // the publication's time is told from the restart too
    };

    // "测试MQTT连接": the page's values now.
    void checkPage();
    void checkAsDevice();
    void waitOnline();
    void stop();
    void start(const Run &run);
    void stepFinished(const MqttCheck::StepResult &step);
    void finished();
    void restarted(const QStringList &ids);
    // The restarted module's block is known again: its first publication may be waited for.
    void offerWait(const QString &id);
    QTreeWidgetItem *rowOf(MqttCheck::Step step) const;
    void updateButtons();

    Parts parts;
    QPushButton *checkButton;
    QLabel *subject;
    QTreeWidget *steps;
    QLabel *outcome;
    QPushButton *waitButton;
    QPushButton *asDeviceButton;
    QPushButton *stopButton;
    std::unique_ptr<MqttCheck> check;
    Run current;
    // The module restarted last whose client is on; over Ethernet offered once it answered again.
    Run awaited;
    QString rejoining;
    QElapsedTimer restartClock;
    // When the publication came, in words.
    QString arrival;
};

#endif // MQTTCHECKPANEL_H
