// SPDX-License-Identifier: Apache-2.0
#include "ui/dialogserialscan.h"

#include "comm/lib/modbus/linesettings.h"
#include "confdevlog.h"
#include "prj/modbus/mbconvert.h"
#include "prj/session/devicesession.h"
#include "ui/confirmbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Searches a serial line for modules over chosen line settings and addresses and lists those that
// answer. The form is turned into a LineScanPlan, which feeds the estimate during editing and,
// through start, the session's scanLine. From then on the session's signals drive the dialog, and
// they are heeded only while running is set, since the session reports its other work through the
// same signals. Cancelling or closing only asks the session to stop; ended then reports the result
// and frees the form again.
const char *const TAG = "DialogSerialScan";

// The boxes of one list side by side, each holding the value it stands for.
QHBoxLayout *boxRow(const QList<QCheckBox *> &boxes)
{
    auto *row = new QHBoxLayout;
    for (QCheckBox *box : boxes)
        row->addWidget(box);
    row->addStretch();
    return row;
}

QCheckBox *valueBox(const QString &text, const QString &objectName, int value, QWidget *parent, bool ticked = true)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    // The value travels with the box, so tickedList need not parse a caption, which may be
    // translated.
    box->setProperty("value", value);
    box->setChecked(ticked);
    return box;
}

// The values of the ticked boxes in their order, as a list text LineScanPlan reads ("9600,19200").
QString tickedList(const QList<QCheckBox *> &boxes, const std::function<QString(int)> &name)
{
    // With no box ticked the result is an empty text, which plan turns into a message for that
    // row.
    QStringList items;
    for (const QCheckBox *box : boxes) {
        if (box->isChecked())
            items << name(box->property("value").toInt());
    }
    return items.join(QLatin1Char(','));
}

} // namespace

DialogSerialScan::DialogSerialScan(DeviceSession *deviceSession, const QString &portName, QWidget *parent)
    : QDialog(parent)
    , session(deviceSession)
{
    setObjectName(QStringLiteral("DialogSerialScan"));
    setWindowTitle(tr("搜索串口设备"));
    buildForm();
    // The box is editable, so a port name that the platform does not list is shown as well.
    if (!portName.isEmpty())
        cbxScanPort->setCurrentText(portName);
    setIdle(true);

    connect(session, &DeviceSession::scanProgress, this, [this](const LineScanner::Progress &p) {
        if (running)
            showProgress(p);
    });
    connect(session, &DeviceSession::moduleUpdated, this, [this](const QString &mcuUid) {
        if (running)
            moduleFound(mcuUid);
    });
    connect(session, &DeviceSession::scanListed, this, [this](int count) {
        if (!running)
            return;
        // The bar counts the probes: they are through, unless the scan was cancelled, where it shows how far it got.
        if (!cancelled)
            barScanProgress->setValue(barScanProgress->maximum());
        // With no module found there is nothing to read, and the last progress text stays until
        // ended replaces it.
        if (count > 0 && !cancelled)
            labScanProgress->setText(tr("正在读取找到的设备的配置…"));
    });
    // The reads after the probes are counted in the line above the bar, in register blocks.
    connect(session, &DeviceSession::progress, this, [this](int done, int total) {
        // While the session is still listing, the label belongs to showProgress; this count takes
        // over only for the reads afterwards.
        if (running && !session->isListing() && total > 0 && !cancelled)
            labScanProgress->setText(tr("正在读取找到的设备的配置 %1/%2").arg(done).arg(total));
    });
    connect(session, &DeviceSession::finished, this,
            [this](DeviceSession::Operation op, const QString &, bool ok, const QString &error) {
                // The session also finishes other operations; only the end of a scan ends this
                // one.
                if (running && op == DeviceSession::Operation::Scan)
                    ended(ok, error);
            });
    // Closed under the scan (its line lost, say): the session tells no end of the scan then.
    connect(session, &DeviceSession::linkClosed, this, [this] {
        // The scan gives up an open connection itself, inside scanLine, when running is already
        // set. The starting flag keeps that closing from being taken for the end of the scan.
        if (running && !starting)
            ended(false, QStringLiteral("link closed"));
    });
}

DialogSerialScan::~DialogSerialScan() = default;

void DialogSerialScan::buildForm()
{
    auto *form = new QFormLayout;
    cbxScanPort = new QComboBox(this);
    cbxScanPort->setObjectName(QStringLiteral("cbxScanPort"));
    // A port that the platform does not list (a pseudo-terminal) can be typed in.
    cbxScanPort->setEditable(true);
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        cbxScanPort->addItem(info.portName());
    form->addRow(tr("串口"), cbxScanPort);

    // The rates a module's serial block takes in the scan's order, then those only a line may run at, unticked.
    QVector<int> bauds = LineScanPlan::defaultBauds();
    // Only rates not yet in the list are appended, so none appears twice. If the defaults were 1
    // and 2 and the dialog's rates 1 and 3, the boxes would be 1, 2, 3 with only 3 unticked.
    for (int baud : LineScanPlan::dialogBauds()) {
        if (!bauds.contains(baud))
            bauds << baud;
    }
    for (int baud : qAsConst(bauds))
        baudBoxes << valueBox(QString::number(baud), QStringLiteral("cboScanBaud%1").arg(baud), baud, this,
                              LineScanPlan::defaultBauds().contains(baud));
    form->addRow(tr("波特率"), boxRow(baudBoxes));
    // Order and choice come from defaultParities; this table only supplies caption and object
    // name. A parity added there needs an entry here, or its box has neither.
    const QHash<int, std::pair<QString, QString>> parityNames = {
        { QSerialPort::NoParity, { tr("无校验"), QStringLiteral("cboScanParityNone") } },
        { QSerialPort::EvenParity, { tr("偶校验"), QStringLiteral("cboScanParityEven") } },
        { QSerialPort::OddParity, { tr("奇校验"), QStringLiteral("cboScanParityOdd") } },
    };
    for (QSerialPort::Parity parity : LineScanPlan::defaultParities())
        parityBoxes << valueBox(parityNames.value(parity).first, parityNames.value(parity).second, parity, this);
    form->addRow(tr("校验位"), boxRow(parityBoxes));
    for (QSerialPort::StopBits stopBits : LineScanPlan::defaultStopBits()) {
        // The caption shows the number of stop bits, while the box holds the enum value, which is
        // not a count for every setting.
        const int count = LineSettings::stopBitCount(stopBits);
        stopBitBoxes << valueBox(QString::number(count), QStringLiteral("cboScanStopBits%1").arg(count), stopBits,
                                 this);
    }
    form->addRow(tr("停止位"), boxRow(stopBitBoxes));
    ltxScanAddresses =
        new QLineEdit(QStringLiteral("%1-%2").arg(LineScanPlan::firstAddress).arg(LineScanPlan::lastAddress), this);
    ltxScanAddresses->setObjectName(QStringLiteral("ltxScanAddresses"));
    ltxScanAddresses->setToolTip(tr("地址与范围，用逗号分隔，例如1-247、1,17,200或5-9,20"));
    form->addRow(tr("设备地址"), ltxScanAddresses);

    cboScanFirst = new QCheckBox(tr("找到第一台设备后停止"), this);
    cboScanFirst->setObjectName(QStringLiteral("cboScanFirst"));
    cboScanAsciiSwitch = new QCheckBox(tr("每个地址先发送ASCII转RTU命令（较慢）"), this);
    cboScanAsciiSwitch->setObjectName(QStringLiteral("cboScanAsciiSwitch"));
    cboScanAsciiSwitch->setToolTip(
        tr("适用于仍使用ASCII协议的设备。每个地址多用命令在线路上的时间、20毫秒和设备切换所需的300毫秒，9600波特率下"
           "约0.4秒：地址1-247每种串口参数约95秒，不发送时约6秒。"));

    labScanEstimate = new QLabel(this);
    labScanEstimate->setObjectName(QStringLiteral("labScanEstimate"));
    labScanProgress = new QLabel(this);
    labScanProgress->setObjectName(QStringLiteral("labScanProgress"));
    barScanProgress = new QProgressBar(this);
    barScanProgress->setObjectName(QStringLiteral("barScanProgress"));
    // Shows probes done and in all, such as "50 / 494", instead of a percentage.
    barScanProgress->setFormat(QStringLiteral("%v / %m"));
    labScanFound = new QLabel(tr("已找到%1台设备").arg(0), this);
    labScanFound->setObjectName(QStringLiteral("labScanFound"));
    lstScanFound = new QListWidget(this);
    lstScanFound->setObjectName(QStringLiteral("lstScanFound"));

    btnScanStart = new QPushButton(tr("开始搜索"), this);
    btnScanStart->setObjectName(QStringLiteral("btnScanStart"));
    btnScanCancel = new QPushButton(tr("取消"), this);
    btnScanCancel->setObjectName(QStringLiteral("btnScanCancel"));
    btnScanClose = new QPushButton(tr("关闭"), this);
    btnScanClose->setObjectName(QStringLiteral("btnScanClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnScanStart);
    buttons->addWidget(btnScanCancel);
    buttons->addWidget(btnScanClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(cboScanFirst);
    layout->addWidget(cboScanAsciiSwitch);
    layout->addWidget(labScanEstimate);
    layout->addWidget(labScanProgress);
    layout->addWidget(barScanProgress);
    layout->addWidget(labScanFound);
    layout->addWidget(lstScanFound);
    layout->addLayout(buttons);

    connect(btnScanStart, &QPushButton::clicked, this, &DialogSerialScan::start);
    connect(btnScanCancel, &QPushButton::clicked, this, [this] {
        // Set before the session is told, so that an end reported during the call is already shown
        // as a cancelled search.
        cancelled = true;
        session->cancel();
    });
    connect(btnScanClose, &QPushButton::clicked, this, &DialogSerialScan::reject);
    for (const QList<QCheckBox *> *boxes : { &baudBoxes, &parityBoxes, &stopBitBoxes }) {
        for (QCheckBox *box : *boxes)
            connect(box, &QCheckBox::toggled, this, &DialogSerialScan::showEstimate);
    }
    connect(cboScanAsciiSwitch, &QCheckBox::toggled, this, &DialogSerialScan::showEstimate);
    connect(ltxScanAddresses, &QLineEdit::textChanged, this, &DialogSerialScan::showEstimate);
    // The boxes got their ticks before they were connected, so the first estimate has to be asked
    // for.
    showEstimate();
}

// Collects the form into scan options and writes them out only if the plan is valid. An empty port
// name passes: showEstimate can do its sum without a port, and start checks for one.
bool DialogSerialScan::options(LineScanner::Options *options, QString *error) const
{
    LineScanner::Options o;
    if (!plan(&o.plan, error))
        return false;
    o.portName = cbxScanPort->currentText().trimmed();
    o.firstOnly = cboScanFirst->isChecked();
    o.asciiSwitch = cboScanAsciiSwitch->isChecked();
    *options = o;
    return true;
}

// Runs at each change of settings or addresses. For an invalid form the reason takes the place of
// the estimate, so the user sees it before pressing start.
void DialogSerialScan::showEstimate()
{
    LineScanner::Options o;
    QString error;
    if (!options(&o, &error)) {
        labScanEstimate->setText(error);
        // A range from 0 to 0 would turn the bar into a moving busy display; 0 to 1 keeps it still
        // and empty.
        barScanProgress->setRange(0, 1);
        barScanProgress->setValue(0);
        return;
    }
    const int probes = o.plan.probeCount();
    labScanEstimate->setText(tr("共%1次探测，预计%2（找到的设备另需读取配置的时间）")
                                 .arg(probes)
                                 .arg(durationText(LineScanner::estimatedMs(o))));
    barScanProgress->setRange(0, probes);
    barScanProgress->setValue(0);
}

QString DialogSerialScan::durationText(qint64 ms)
{
    // Rounds up, so that 1 ms counts as a second. 59001 ms gives 60 seconds and is shown as 1
    // minute 0 seconds; 3725 seconds is shown as 1 hour 2 minutes, with the odd seconds dropped.
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return tr("约%1秒").arg(seconds);
    if (seconds < 3600)
        return tr("约%1分%2秒").arg(seconds / 60).arg(seconds % 60);
    return tr("约%1小时%2分").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

bool DialogSerialScan::plan(LineScanPlan *result, QString *error) const
{
    // Built in a local plan, so the caller's one is untouched when a check fails.
    LineScanPlan p;
    QString why;
    const QString bauds = tickedList(baudBoxes, [](int baud) { return QString::number(baud); });
    const QString parities =
        tickedList(parityBoxes, [](int parity) { return LineSettings::parityName(QSerialPort::Parity(parity)); });
    const QString stopBits = tickedList(stopBitBoxes, [](int stop) {
        return QString::number(LineSettings::stopBitCount(QSerialPort::StopBits(stop)));
    });
    // The emptiness test covers a row with no tick. The plan's own reason in why is not shown;
    // each failure gets a translated message naming the row to correct.
    if (bauds.isEmpty() || !p.setBauds(bauds, &why)) {
        *error = tr("请至少选择一种波特率。");
        return false;
    }
    if (parities.isEmpty() || !p.setParities(parities, &why)) {
        *error = tr("请至少选择一种校验位。");
        return false;
    }
    if (stopBits.isEmpty() || !p.setStopBits(stopBits, &why)) {
        *error = tr("请至少选择一种停止位。");
        return false;
    }
    // The address text is free input, the only part of the plan that the user can mistype, so the
    // message quotes it.
    if (!p.setAddresses(ltxScanAddresses->text(), &why)) {
        *error =
            tr("设备地址“%1”无效：请填写1到247之间的地址或范围，例如1-247或1,17,200。").arg(ltxScanAddresses->text());
        return false;
    }
    *result = p;
    return true;
}

// Checks the form, asks before an open connection is given up, resets what the last scan left and
// hands the options to the session. Until scanLine has accepted them, the form stays enabled.
void DialogSerialScan::start()
{
    if (!session)
        return;
    LineScanner::Options options;
    QString error;
    // If the form is invalid, options has already set error; the port is looked at only when the
    // rest is in order. Either way a non-empty error stops the start.
    if (this->options(&options, &error) && options.portName.isEmpty())
        error = tr("请选择串口。");
    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("搜索串口设备"), error);
        return;
    }
    // Checked before the question below, so the user is not asked to close a connection for a scan
    // that cannot begin.
    if (session->isBusy()) {
        QMessageBox::warning(this, tr("搜索串口设备"), tr("设备正忙，请稍后再试"));
        return;
    }
    // The scan takes the line: what is open goes, and with it the modules in the table.
    if (session->isOpen()) {
        const QString open = session->link() == DeviceSession::Link::Ethernet
            ? tr("以太网连接")
            : tr("串口%1的连接").arg(session->lineSettings().portName);
        if (!ConfirmBox::ask(this, tr("搜索串口设备"),
                             tr("搜索前要关闭当前的%1，列表中的设备也会清空。\n\n关闭连接并开始搜索吗？").arg(open),
                             tr("关闭连接并搜索")))
            return;
    }
    emit scanStarting();
    // The dialog can run several scans in turn; list, count and both flags start afresh for each,
    // or an earlier cancel would colour the next result.
    lstScanFound->clear();
    found = 0;
    cancelled = false;
    closeWhenEnded = false;
    // Taken as the largest address, not the last one: "1,200,17" gives 200. An empty list is
    // caught first, since max_element would return its end, which must not be read.
    lastAddress = options.plan.addresses().isEmpty()
        ? 0
        : *std::max_element(options.plan.addresses().cbegin(), options.plan.addresses().cend());
    labScanFound->setText(tr("已找到%1台设备").arg(0));
    barScanProgress->setRange(0, options.plan.probeCount());
    barScanProgress->setValue(0);
    // Kept for showProgress, which works out the remaining time from the options the scan was
    // started with.
    runningOptions = options;
    // Set before the call, because the session's signals may arrive while scanLine is still
    // running and would otherwise be dropped.
    running = true;
    starting = true;
    const bool started = session->scanLine(options, true);
    starting = false;
    // The session can still decline after the check above; running is taken back so that signals
    // of other work are not taken for this scan's.
    if (!started) {
        running = false;
        QMessageBox::warning(this, tr("搜索串口设备"), tr("设备正忙，请稍后再试"));
        return;
    }
    CDLOG_INFO(TAG) << "scan" << options.portName << "probes" << options.plan.probeCount();
    setIdle(false);
}

QString DialogSerialScan::noiseText(qint64 bytes)
{
    // QLocale groups the digits in the user's way, for instance 12,345 in an English locale.
    return tr("线路噪声：已忽略%1字节").arg(QLocale().toString(bytes));
}

void DialogSerialScan::showProgress(const LineScanner::Progress &progress)
{
    QString text = tr("%1：地址 %2 / %3").arg(progress.setting.text()).arg(progress.address).arg(lastAddress);
    // The estimate is taken from the current probe onwards, so it shrinks as the index grows.
    text += tr("，") + tr("剩余%1").arg(durationText(LineScanner::estimatedMs(runningOptions, progress.index)));
    if (progress.noiseBytes > 0)
        text += tr("，") + noiseText(progress.noiseBytes);
    labScanProgress->setText(text);
    // The total comes from the scan itself, so the bar follows the count the scanner works with.
    barScanProgress->setRange(0, progress.total);
    barScanProgress->setValue(progress.index);
}

// Adds a line for a module the scan has reached. The session reports a module at every update, so
// the same id can come in repeatedly while its blocks are read.
void DialogSerialScan::moduleFound(const QString &mcuUid)
{
    const DEV_INFO info = session->module(mcuUid);
    // A module without a port name was not reached over a serial line. The second test looks for
    // the id in the texts already listed, which keeps each module to one line and found equal to
    // the number of lines.
    if (info.line.portName.isEmpty() || !lstScanFound->findItems(mcuUid, Qt::MatchContains).isEmpty())
        return;
    ++found;
    // The id has to stay part of this text, since the search above finds listed modules by it. The
    // last three values go in with one arg call, so a percent sign in one of them is not taken for
    // a placeholder.
    auto *item = new QListWidgetItem(tr("地址 %1，%2，%3，%4")
                                         .arg(info.line.devAddr)
                                         .arg(info.line.text(), MbConvert::modelText(info.commData), mcuUid),
                                     lstScanFound);
    item->setData(Qt::UserRole, mcuUid);
    labScanFound->setText(tr("已找到%1台设备").arg(found));
}

void DialogSerialScan::ended(bool ok, const QString &error)
{
    // Cleared first: signals that follow are ignored, and a reject from here on closes the dialog
    // at once.
    running = false;
    setIdle(true);
    const SerialPortFault fault = session->scanFault();
    // The order sets which cause is told: the user's own cancel comes before a port fault, and a
    // fault before the plain result. An end without success but with no named fault is reported as
    // incomplete, with what was found.
    if (cancelled)
        labScanProgress->setText(tr("已取消搜索，找到%1台设备。").arg(found));
    else if (!fault.portName.isEmpty())
        labScanProgress->setText(fault.text());
    else if (ok)
        labScanProgress->setText(tr("搜索完成，找到%1台设备。").arg(found));
    else
        labScanProgress->setText(tr("搜索未能全部完成，找到%1台设备。").arg(found));
    const qint64 noise = session->scanNoiseBytes();
    // The byte count is appended to the result just written; with a port fault the fault's text
    // stands alone.
    if (noise > 0 && fault.portName.isEmpty())
        labScanProgress->setText(
            tr("%1线路噪声：已忽略%2字节。").arg(labScanProgress->text(), QLocale().toString(noise)));
    if (!ok)
        CDLOG_WARN(TAG) << "scan ended:" << error;
    // Sent before the dialog may close, with the same text the user sees here.
    emit scanFinished(labScanProgress->text());
    // Calls the base class directly, for the close was already asked for while the scan ran.
    if (closeWhenEnded)
        QDialog::reject();
}

// Escape and the window's own close button lead here too, so a running scan can be closed on
// although the close button is disabled.
void DialogSerialScan::reject()
{
    // The scan ends first; its modules still reach the window.
    if (running) {
        // Only noted here; the dialog stays open until ended carries it out. Both flags are set
        // before cancel, in case the end is reported during that call.
        closeWhenEnded = true;
        cancelled = true;
        session->cancel();
        return;
    }
    QDialog::reject();
}

// Switches the form between editing and scanning. The settings are locked during a scan so that
// what is shown matches what is being probed, and only the cancel button works the other way
// round.
void DialogSerialScan::setIdle(bool idle)
{
    for (QWidget *w : std::initializer_list<QWidget *> { cbxScanPort, ltxScanAddresses, cboScanFirst,
                                                         cboScanAsciiSwitch, btnScanStart, btnScanClose })
        w->setEnabled(idle);
    for (const QList<QCheckBox *> *boxes : { &baudBoxes, &parityBoxes, &stopBitBoxes }) {
        for (QCheckBox *box : *boxes)
            box->setEnabled(idle);
    }
    btnScanCancel->setEnabled(!idle);
}
