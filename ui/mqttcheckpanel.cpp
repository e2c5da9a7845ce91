// SPDX-License-Identifier: Apache-2.0
#include "ui/mqttcheckpanel.h"

#include "confdevlog.h"
#include "prj/device/deviceblocks.h"
#include "prj/modbus/virmbfunction.h"
#include "prj/session/devicesession.h"
#include "ui/confirmbox.h"
#include "ui/editguard.h"
#include "ui/formpages.h"
#include "ui/modulename.h"
#include "ui/mqttchecktext.h"
#include "ui/windowruns.h"
#include "ui_confdevui.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Runs a broker check from the window and lists its steps in a dock as they end. The page check,
// the login as the device and the wait after a restart each fill a Run and pass it to start, which
// keeps it as current, builds the rows and starts a new MqttCheck; its signals lead to
// stepFinished and finished. A restart takes a path of its own: restarted stores the module in
// awaited, and offerWait offers the wait, at once or after the session's Rejoin. The buttons
// depend on check, awaited and rejoining, so updateButtons has to run after these change.
const char *const logTag = "ui_confDev";

// The order is that of the header labels set in the constructor. The step column also holds the
// step's number under Qt::UserRole, by which rowOf finds a row.
enum Column { StepColumn, MarkColumn, TimeColumn, DetailColumn };

QString duration(qint64 ms)
{
    // Milliseconds up to 9999, then seconds with one decimal: 9999 gives "9999 ms", 12340 gives
    // "12.3 s".
    return ms < 10000 ? MqttCheckPanel::tr("%1 ms").arg(ms)
                      : MqttCheckPanel::tr("%1 s").arg(QString::number(double(ms) / 1000.0, 'f', 1));
}

// What a step that passed found, in the window's words.
QString found(const MqttCheck::StepResult &step)
{
    // What detail and code mean depends on the step: for a passed login detail is the client id,
    // for a passed subscription it is the topic and code is the QoS. Steps without a case of their
    // own show detail as it is.
    switch (step.step) {
    case MqttCheck::Step::Connect:
        return MqttCheckPanel::tr("客户端ID：%1").arg(step.detail);
    case MqttCheck::Step::Subscribe:
        return MqttCheckPanel::tr("%1（QoS %2）").arg(step.detail).arg(step.code);
    case MqttCheck::Step::Disconnect:
        return MqttCheckPanel::tr("连接已关闭");
    default:
        return step.detail;
    }
}

QPushButton *addButton(QHBoxLayout *row, const char *objectName, const QString &text)
{
    // Made without a parent: the button gets one when the row's layout is added to the dock's
    // layout.
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(objectName));
    row->addWidget(button);
    return button;
}

} // namespace

MqttCheckPanel::MqttCheckPanel(const Parts &windowParts, QMainWindow *window)
    : QDockWidget(tr("MQTT连接检查"), window)
    , parts(windowParts)
{
    // QMainWindow saves and restores the place of a dock by its object name, so the name has to
    // stay the same.
    setObjectName(QStringLiteral("dockMqttCheck"));
    toggleViewAction()->setObjectName(QStringLiteral("actMqttCheckView"));
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    // On the MQTT page, on the row of its write button.
    Ui::ConfDevUI *form = parts.form;
    // The button sits in the form's MQTT group, which owns it, but its clicks and its enabled
    // state are handled here.
    checkButton = new QPushButton(tr("测试MQTT连接"), form->grbMqtt);
    checkButton->setObjectName(QStringLiteral("btnMqttCheck"));
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    // Asks the grid for the write button's row, so the check button follows if the form is
    // rearranged. Only row is used; the call needs the other three as outputs.
    form->gridLayoutMqtt->getItemPosition(form->gridLayoutMqtt->indexOf(form->btnWEthMqtt), &row, &column, &rows,
                                          &columns);
    form->gridLayoutMqtt->addWidget(checkButton, row, 0, Qt::AlignLeft);
    QWidget::setTabOrder(form->btnWEthMqtt, checkButton);

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    subject = new QLabel(body);
    subject->setObjectName(QStringLiteral("labMqttCheckSubject"));
    subject->setWordWrap(true);
    subject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    steps = new QTreeWidget(body);
    steps->setObjectName(QStringLiteral("treeMqttCheck"));
    steps->setHeaderLabels({ tr("步骤"), tr("结果"), tr("用时"), tr("说明") });
    steps->setRootIsDecorated(false);
    // With equal rows, start can take the height of the first one for all of them.
    steps->setUniformRowHeights(true);
    steps->setSelectionMode(QAbstractItemView::NoSelection);
    steps->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    steps->header()->setStretchLastSection(true);
    outcome = new QLabel(body);
    outcome->setObjectName(QStringLiteral("labMqttCheckOutcome"));
    outcome->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    waitButton = addButton(buttons, "btnMqttWaitOnline", tr("等待设备上线"));
    asDeviceButton = addButton(buttons, "btnMqttCheckAsDevice", tr("以设备身份连接…"));
    buttons->addStretch();
    stopButton = addButton(buttons, "btnMqttCheckStop", tr("停止"));
    layout->addWidget(subject);
    layout->addWidget(steps);
    layout->addWidget(outcome);
    layout->addLayout(buttons);
    setWidget(body);
    window->addDockWidget(Qt::BottomDockWidgetArea, this, Qt::Horizontal);
    // Hidden until start or offerWait shows it.
    hide();

    connect(checkButton, &QPushButton::clicked, this, &MqttCheckPanel::checkPage);
    connect(waitButton, &QPushButton::clicked, this, &MqttCheckPanel::waitOnline);
    connect(asDeviceButton, &QPushButton::clicked, this, &MqttCheckPanel::checkAsDevice);
    connect(stopButton, &QPushButton::clicked, this, &MqttCheckPanel::stop);
    connect(parts.runs, &WindowRuns::restarted, this, &MqttCheckPanel::restarted);
    connect(parts.session, &DeviceSession::finished, this,
            [this](DeviceSession::Operation op, const QString &mcuUid, bool ok) {
                // The session reports the end of its other operations here too; only the Rejoin of
                // the module noted by restarted counts.
                if (op != DeviceSession::Operation::Rejoin || mcuUid != rejoining)
                    return;
                // Cleared before offerWait, because updateButtons keeps the wait button off as
                // long as a rejoin is pending.
                rejoining.clear();
                if (ok)
                    offerWait(mcuUid);
            });
    asDeviceButton->hide();
    outcome->setText(tr("“测试MQTT连接”检查MQTT页上的值能否连上服务器；设备重启后，“等待设备上线”等待它的首条数据。"));
    updateButtons();
}

MqttCheckPanel::~MqttCheckPanel() = default;

void MqttCheckPanel::checkPage()
{
    const QString id = parts.edits->moduleId();
    const quint32 bit = DeviceBlocks::of(DeviceBlocks::Mqtt).bit();
    const DEV_INFO info = parts.session->module(id);
    Profile read;
    QStringList complaints;
    DeviceBlocks::Id failed = DeviceBlocks::Mqtt;
    // The page is read for the MQTT block's bit only, with the module's own profile passed along.
    // If the page's values are not acceptable, the complaints are shown and the last check's list
    // stays as it was.
    if (!parts.pages->read(bit, DeviceBlocks::profileOf(info), &read, &complaints, &failed)) {
        QMessageBox::warning(parentWidget(), tr("测试MQTT连接"), complaints.join(QLatin1Char('\n')));
        return;
    }
    Run run;
    run.id = id;
    run.name = ModuleName::of(info);
    // Chooses only the words for the subject line. The values checked come from the page in both
    // cases.
    run.values = parts.edits->changedBits() & bit ? tr("窗口中尚未写入的值") : tr("设备的配置");
    run.conf = read.mqtt;
    // The cloud type needs the decision before the check: Yes logs in as the device, No leaves
    // asDevice false so that the check ends with the TCP connection.
    if (run.conf.type == MQTT_CONF_V1::TYPE_CLOUD) {
        QMessageBox box(QMessageBox::Warning, tr("测试MQTT连接"),
                        tr("阿里云只接受设备本身的登录。以设备身份连接时，检查期间服务器会断开设备%1的连接，"
                           "检查结束后设备自行重新连接。\n\n不以设备身份连接时，只检查到TCP连接为止。")
                            .arg(run.name),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parentWidget());
        box.button(QMessageBox::Yes)->setText(tr("以设备身份连接"));
        box.button(QMessageBox::No)->setText(tr("只检查网络连接"));
        box.button(QMessageBox::Cancel)->setText(tr("取消"));
        // Cancel is the default, so pressing Enter by habit does not cost the device its
        // connection.
        box.setDefaultButton(QMessageBox::Cancel);
        const int chosen = box.exec();
        // Cancel, or closing the box, starts nothing.
        if (chosen != QMessageBox::Yes && chosen != QMessageBox::No)
            return;
        run.asDevice = chosen == QMessageBox::Yes;
    }
    start(run);
}

void MqttCheckPanel::checkAsDevice()
{
    if (!ConfirmBox::ask(parentWidget(), tr("以设备身份连接"),
                         tr("服务器拒绝了检查自己的客户端ID，把客户端ID与用户绑定的服务器都会这样。\n\n以设备%1的身份"
                            "（它的客户端ID）连接时，检查期间服务器会断开设备的连接，检查结束后设备自行重新连接。")
                             .arg(current.name),
                         tr("以设备身份连接")))
        return;
    // Repeats the refused check with the values it used, even if the page was edited since.
    // Changing a copy leaves current as it was if start turns the run down. A run that waited for
    // a publication waits again.
    Run run = current;
    run.asDevice = true;
    start(run);
}

void MqttCheckPanel::waitOnline()
{
    // A copy, so awaited stays ready for another wait after this one was stopped or ran out of
    // time.
    Run run = awaited;
    run.waitPublish = true;
    start(run);
}

void MqttCheckPanel::start(const Run &run)
{
    MqttCheck::Options options;
    options.asDevice = run.asDevice;
    options.waitPublish = run.waitPublish;
    // Asked with the options, since what is missing can depend on how the check logs in. A run
    // with problems returns before current, check or the list is touched, so the previous result
    // stays visible.
    const QList<MqttCheck::Problem> problems = MqttCheck::problemsOf(run.conf, options);
    if (!problems.isEmpty()) {
        QStringList lines;
        for (MqttCheck::Problem p : problems)
            lines << MqttCheckText::problem(p);
        QMessageBox::warning(parentWidget(), tr("测试MQTT连接"),
                             tr("无法检查：\n\n%1").arg(lines.join(QLatin1Char('\n'))));
        return;
    }
    CDLOG_INFO(logTag) << "mqtt check of" << run.id << (run.asDevice ? "as the device" : "")
                       << (run.waitPublish ? "waiting for its publication" : "");
    // Set before the check starts: stepFinished reads current for the waiting time and for whether
    // to tell the time since the restart.
    current = run;
    // Replacing the pointer deletes the former check together with its connections, so nothing of
    // it can reach the new list.
    check = std::make_unique<MqttCheck>();
    // The first argument is dropped, because a single block is handed to the check below.
    connect(check.get(), &MqttCheck::stepFinished, this,
            [this](int, const MqttCheck::StepResult &step) { stepFinished(step); });
    connect(check.get(), &MqttCheck::finished, this, &MqttCheckPanel::finished);
    steps->clear();
    for (MqttCheck::Step step :
         { MqttCheck::Step::Resolve, MqttCheck::Step::Tcp, MqttCheck::Step::Connect, MqttCheck::Step::Subscribe,
           MqttCheck::Step::Publication, MqttCheck::Step::Disconnect }) {
        // The publication has a row only in a run that waits for it. stepFinished and finished
        // rely on this: without the row they show nothing about a publication.
        if (step == MqttCheck::Step::Publication && !run.waitPublish)
            continue;
        // The "…" marks a step that has not ended; stop looks for it to find the rows left open.
        auto *item = new QTreeWidgetItem(steps, { MqttCheckText::step(step), QStringLiteral("…") });
        item->setData(StepColumn, Qt::UserRole, int(step));
    }
    // As high as the six steps: the dock takes no more of the window than its list needs, the form the rest.
    steps->setFixedHeight(steps->header()->sizeHint().height() + 6 * steps->sizeHintForRow(0)
                          + 2 * steps->frameWidth());
    widget()->setMaximumHeight(widget()->sizeHint().height());
    subject->setText(tr("%1，%2：服务器%3:%4%5")
                         .arg(run.name, run.values, run.conf.serverAddr)
                         .arg(run.conf.serverPort)
                         .arg(run.asDevice ? tr("，以设备身份连接") : QString()));
    outcome->setText(tr("正在检查…"));
    asDeviceButton->hide();
    // Started once the rows and labels are in place, so that a step reported at once finds its
    // row. The list holds one pair, whose result finished reads at index 0.
    check->start({ { run.id, run.conf } }, options);
    show();
    raise();
    // Comes after the start, since the buttons follow isRunning.
    updateButtons();
}

QTreeWidgetItem *MqttCheckPanel::rowOf(MqttCheck::Step step) const
{
    // Searches by the stored step number, not by position, because the disconnect row moves up
    // when there is no publication row.
    for (int i = 0; i < steps->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = steps->topLevelItem(i);
        if (item->data(StepColumn, Qt::UserRole).toInt() == int(step))
            return item;
    }
    return nullptr;
}

void MqttCheckPanel::stepFinished(const MqttCheck::StepResult &step)
{
    QTreeWidgetItem *item = rowOf(step.step);
    // A step without a row, such as the publication in a run that does not wait for it, is
    // dropped.
    if (!item)
        return;
    const bool passed = step.state == MqttCheck::State::Passed;
    item->setText(MarkColumn,
                  passed                                       ? QStringLiteral("✓")
                      : step.state == MqttCheck::State::Failed ? QStringLiteral("✗")
                                                               : QStringLiteral("–"));
    // A skipped step took no time, so its column stays empty.
    item->setText(TimeColumn, step.state == MqttCheck::State::Skipped ? QString() : duration(step.ms));
    item->setText(DetailColumn, passed ? found(step) : MqttCheckText::cause(step));
    item->setToolTip(DetailColumn, item->text(DetailColumn));
    if (step.step == MqttCheck::Step::Publication && passed) {
        // Kept in a member, because finished uses the time again in the full text and in the
        // outcome.
        arrival = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        // restartClock was started by restarted, so the time includes what passed before the wait
        // button was pressed. After 75300 ms it reads "75.3 s".
        if (current.afterRestart)
            arrival += tr("（重启后%1）").arg(duration(restartClock.elapsed()));
        item->setText(DetailColumn, tr("%1收到").arg(arrival));
    }
    QTreeWidgetItem *waiting = rowOf(MqttCheck::Step::Publication);
    // The wait begins once the subscription stands. An empty time column means the publication has
    // not been reported yet, so its text is not overwritten.
    if (step.step == MqttCheck::Step::Subscribe && passed && waiting && waiting->text(TimeColumn).isEmpty()) {
        const int waitMs = MqttCheck::publishWaitMs(current.conf);
        // Rounded up to whole seconds, so the limit shown is not shorter than the real one: 12500
        // ms gives 13.
        waiting->setText(DetailColumn, tr("正在等待设备发布数据，最长%1秒").arg((waitMs + 999) / 1000));
    }
}

void MqttCheckPanel::finished()
{
    // value(0) gives a default Result if the list is empty, where at(0) would be out of range.
    const MqttCheck::Result r = check->results().value(0);
    QTreeWidgetItem *publication = rowOf(MqttCheck::Step::Publication);
    const MqttCheck::Publication &p = r.publication;
    // A negative afterMs means that no publication came.
    const bool came = publication && p.afterMs >= 0;
    if (came) {
        // The preview goes in last, so that a "%4" in the device's data is not taken for a
        // placeholder by a later arg.
        publication->setText(DetailColumn,
                             tr("%1收到，订阅后%2，%3，%4字节：%5")
                                 .arg(arrival, duration(p.afterMs), p.topic)
                                 .arg(p.size)
                                 .arg(p.preview));
        publication->setToolTip(DetailColumn, publication->text(DetailColumn));
    }
    const auto failed = std::find_if(r.steps.begin(), r.steps.end(), [](const MqttCheck::StepResult &s) {
        return s.state == MqttCheck::State::Failed;
    });
    const auto skipped = std::find_if(r.steps.begin(), r.steps.end(), [](const MqttCheck::StepResult &s) {
        return s.state == MqttCheck::State::Skipped && s.cause == MqttCheck::Cause::CloudNeedsDevice;
    });
    // The order of the tests decides the outcome: a failure outranks a publication that arrived,
    // and the cloud login left out is told only if neither applies.
    if (failed != r.steps.end())
        outcome->setText(tr("失败：%1。%2").arg(MqttCheckText::step(failed->step), MqttCheckText::cause(*failed)));
    else if (came)
        outcome->setText(tr("设备已上线：%1收到它的首条数据。").arg(arrival));
    else if (skipped != r.steps.end())
        outcome->setText(tr("服务器可以连通；阿里云的登录只能以设备身份检查。"));
    else
        outcome->setText(tr("全部步骤通过。"));
    // The one place that offers the login as the device; the next start hides it again.
    asDeviceButton->setVisible(r.ownIdRefused);
    updateButtons();
}

void MqttCheckPanel::stop()
{
    // Deleting the check also ends its signals, so finished will not follow. The open rows and the
    // outcome are therefore settled here, while rows of steps that ended keep their results.
    check.reset();
    for (int i = 0; i < steps->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = steps->topLevelItem(i);
        if (item->text(MarkColumn) == QStringLiteral("…")) {
            item->setText(MarkColumn, QStringLiteral("–"));
            item->setText(DetailColumn, tr("已停止"));
        }
    }
    outcome->setText(tr("检查已停止。"));
    updateButtons();
}

void MqttCheckPanel::restarted(const QStringList &ids)
{
    // The form's module if it is among them, else the first whose client is on.
    QStringList order = ids;
    // removeAll returns how many it removed, so 0 leaves the order alone. With the ids A, B, C and
    // B in the form, the order becomes B, A, C.
    if (order.removeAll(parts.edits->moduleId()))
        order.prepend(parts.edits->moduleId());
    for (const QString &id : qAsConst(order)) {
        const DEV_INFO info = parts.session->module(id);
        // Passes over a module whose MQTT block was not read or whose client is off, as no
        // publication is to be expected of it. If none is left, awaited is unchanged.
        if (!info.hasBlock(VirMbFunction::R_MQTT_CONF_V1) || !info.mqttConf.enable)
            continue;
        // Starts from an empty Run, so nothing of an earlier restart remains.
        awaited = Run();
        awaited.id = id;
        awaited.name = ModuleName::of(info);
        awaited.values = tr("重启后的配置");
        awaited.conf = info.mqttConf;
        awaited.afterRestart = true;
        restartClock.start();
        // Over Ethernet the module is read again once it answers; the serial link closes with the restart.
        if (parts.session->link() == DeviceSession::Link::Ethernet)
            rejoining = id;
        else
            offerWait(id);
        return;
    }
}

void MqttCheckPanel::offerWait(const QString &id)
{
    // A later restart may have put another module in awaited.
    if (id != awaited.id)
        return;
    // Takes the block the session holds now. If the session no longer has the module, the
    // configuration stored by restarted is used.
    if (parts.session->hasModule(id))
        awaited.conf = parts.session->module(id).mqttConf;
    outcome->setText(tr("设备%1已重启：“等待设备上线”等待它的首条数据。").arg(awaited.name));
    show();
    updateButtons();
}

void MqttCheckPanel::updateButtons()
{
    // check is null before the first run and after stop.
    const bool running = check && check->isRunning();
    checkButton->setEnabled(!running);
    // Needs a restarted module, and no rejoin still pending for it.
    waitButton->setEnabled(!running && !awaited.id.isEmpty() && rejoining.isEmpty());
    stopButton->setEnabled(running);
}
