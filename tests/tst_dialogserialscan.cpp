// SPDX-License-Identifier: Apache-2.0
// "搜索串口设备…" in the window over the simulated RS-485 bus: the modules found fill the table, each is
// configured at its own address, and a cancel ends the scan.
#include "tests/support/confdevdriver.h"
#include "tests/support/devsimprocess.h"
#include "ui/confdevmenus.h"
#include "ui/devicetablemodel.h"
#include "ui/dialogserialscan.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Generous: a silent address costs its first-byte time-out, 1-247 about 6 s.
const int scanTimeoutMs = 60000;
} // namespace

class TestDialogSerialScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modulesFoundFillTheTableAndEachIsWrittenAtItsAddress();
    void cancelEndsTheScan();
    void planAndQuestionBeforeTheScan();

private:
    // Opens the dialog from the Tools menu, on the bus, with only 9600 8N1 ticked.
    DialogSerialScan *openAt9600();
    template <typename T> T *child(const char *name) const
    {
        T *w = dialog->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("scan dialog has no widget %s", name);
        return w;
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString link;
    std::unique_ptr<DevSimProcess> sim;
    std::unique_ptr<ConfDevDriver> ui;
    QPointer<DialogSerialScan> dialog;
};

void TestDialogSerialScan::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The link's name names the serial-port lock file, so it is unique to this process.
    link = dir->filePath(QStringLiteral("ttyCD%1ui").arg(QCoreApplication::applicationPid()));
    sim = std::make_unique<DevSimProcess>();
    ui = std::make_unique<ConfDevDriver>();
}

void TestDialogSerialScan::cleanup()
{
    ui.reset();
    sim.reset();
    dir.reset();
}

DialogSerialScan *TestDialogSerialScan::openAt9600()
{
    ui->window.show();
    ui->widget<QAction>("actScanSerial")->trigger();
    dialog = ui->window.findChild<DialogSerialScan *>(QStringLiteral("DialogSerialScan"));
    if (!dialog)
        return nullptr;
    child<QComboBox>("cbxScanPort")->setCurrentText(link);
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        const QString name = box->objectName();
        if (name.startsWith("cboScanBaud") || name.startsWith("cboScanParity") || name.startsWith("cboScanStopBits"))
            box->setChecked(name == "cboScanBaud9600" || name == "cboScanParityNone" || name == "cboScanStopBits1");
    }
    return dialog;
}

void TestDialogSerialScan::modulesFoundFillTheTableAndEachIsWrittenAtItsAddress()
{
    QVERIFY(sim->startBus(link, { "--bus-module", "addr=1", "--bus-module", "addr=17", "--bus-module", "addr=200" }));
    QVERIFY(openAt9600());
    QTest::mouseClick(child<QPushButton>("btnScanStart"), Qt::LeftButton);
    QVERIFY(!child<QPushButton>("btnScanStart")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("btnScanStart")->isEnabled(), scanTimeoutMs);
    QCOMPARE(child<QListWidget>("lstScanFound")->count(), 3);
    QCOMPARE(child<QLabel>("labScanProgress")->text(), QStringLiteral("搜索完成，找到3台设备。"));
    QCOMPARE(child<QLabel>("labScanFound")->text(), QStringLiteral("已找到3台设备"));
    // Counted in the plan's probes to the end, the reads after them too.
    QCOMPARE(child<QProgressBar>("barScanProgress")->maximum(), 247);
    QCOMPARE(child<QProgressBar>("barScanProgress")->value(), 247);
    QTest::mouseClick(child<QPushButton>("btnScanClose"), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QVERIFY(ui->hintLines().contains(QStringLiteral("搜索完成，找到3台设备。")));
    // The interface button names the line scanned.
    QVERIFY2(ui->widget<QPushButton>("btnSelectCommPort")
                 ->toolTip()
                 .startsWith(QStringLiteral("已选择接口%1（已搜索）").arg(link)),
             qPrintable(ui->widget<QPushButton>("btnSelectCommPort")->toolTip()));

    // Each row gives the line settings it answers at; the factory address the three share means nothing on a
    // serial line, so no row is marked.
    for (int row = 0; row < ui->tableModel()->rowCount(); ++row) {
        QCOMPARE(ui->cell(row, DeviceTableModel::ColLine), QStringLiteral("9600 8N1"));
        QCOMPARE(ui->cell(row, DeviceTableModel::ColStatus), QString());
    }

    // Each row shows its module's serial address, read after the scan at that address.
    QStringList addresses;
    for (int row = 0; row < ui->tableModel()->rowCount(); ++row)
        addresses << ui->cell(row, DeviceTableModel::ColUartAddr);
    addresses.sort();
    QCOMPARE(addresses, QStringList({ "1", "17", "200" }));

    // The module of one row gets the CAN block written at its own address, and no other module does.
    int row200 = -1;
    for (int row = 0; row < ui->tableModel()->rowCount(); ++row) {
        if (ui->cell(row, DeviceTableModel::ColUartAddr) == QLatin1String("200"))
            row200 = row;
    }
    QTableView *view = ui->table();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(row200, DeviceTableModel::ColModel)).center());
    ui->widget<QSpinBox>("sbxCanSetDevAddr")->setValue(42);
    ui->click("btnWCanConf");
    const QString written = ui->nameOf(ui->cell(row200, DeviceTableModel::ColUid));
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->hintLines().contains(QStringLiteral("写入CAN口配置成功：%1,重启设备后新配置生效").arg(written)),
        scanTimeoutMs);
    QStringList canWrites;
    for (const QString &line : sim->lines()) {
        if (line.contains("write 0xA200"))
            canWrites << line.section(':', 0, 0);
    }
    QCOMPARE(canWrites, QStringList({ "unit 200" }));
}

void TestDialogSerialScan::cancelEndsTheScan()
{
    QVERIFY(sim->startBus(link, { "--line-rate", "--bus-module", "addr=200" }));
    QVERIFY(openAt9600());
    QTest::mouseClick(child<QPushButton>("btnScanStart"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(child<QProgressBar>("barScanProgress")->value() >= 5, scanTimeoutMs);
    QVERIFY(child<QLabel>("labScanProgress")->text().startsWith(QStringLiteral("9600 8N1：地址 ")));
    QVERIFY2(child<QLabel>("labScanProgress")->text().contains(QStringLiteral(" / 247，剩余约")),
             qPrintable(child<QLabel>("labScanProgress")->text()));
    QTest::mouseClick(child<QPushButton>("btnScanCancel"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("btnScanStart")->isEnabled(), scanTimeoutMs);
    QCOMPARE(child<QLabel>("labScanProgress")->text(), QStringLiteral("已取消搜索，找到0台设备。"));
    // The bar stays where the scan stopped: most of the plan was never probed.
    auto *bar = child<QProgressBar>("barScanProgress");
    QVERIFY2(bar->value() < bar->maximum(),
             qPrintable(QStringLiteral("%1 / %2").arg(bar->value()).arg(bar->maximum())));
    QCOMPARE(child<QListWidget>("lstScanFound")->count(), 0);
    QCOMPARE(ui->tableModel()->rowCount(), 0);
}

// Before the scan: the rates a module takes ticked (not 600 and 1200 bit/s), the probes and the time they take;
// with a link open, a question, and "取消" keeps the link.
void TestDialogSerialScan::planAndQuestionBeforeTheScan()
{
    QVERIFY(sim->startBus(link, { "--bus-module", "addr=1" }));
    ui->chooseUart(link, 9600, 1);
    ui->click("btnConnDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnWUartConf")->isEnabled(), scanTimeoutMs);

    ui->widget<QAction>("actScanSerial")->trigger();
    dialog = ui->window.findChild<DialogSerialScan *>(QStringLiteral("DialogSerialScan"));
    QVERIFY(dialog);
    for (int baud : { 600, 1200 })
        QVERIFY(!child<QCheckBox>(qPrintable(QStringLiteral("cboScanBaud%1").arg(baud)))->isChecked());
    for (int baud : { 2400, 4800, 9600, 19200, 38400, 57600, 115200 })
        QVERIFY(child<QCheckBox>(qPrintable(QStringLiteral("cboScanBaud%1").arg(baud)))->isChecked());
    // 7 rates, 3 parities, 2 stop bits, 247 addresses.
    QCOMPARE(child<QProgressBar>("barScanProgress")->maximum(), 42 * 247);
    QCOMPARE(child<QProgressBar>("barScanProgress")->value(), 0);
    QVERIFY2(child<QLabel>("labScanEstimate")->text().startsWith(QStringLiteral("共10374次探测，预计约")),
             qPrintable(child<QLabel>("labScanEstimate")->text()));
    QVERIFY(openAt9600());
    QCOMPARE(child<QLabel>("labScanEstimate")->text(),
             QStringLiteral("共247次探测，预计约6秒（找到的设备另需读取配置的时间）"));
    QCOMPARE(child<QProgressBar>("barScanProgress")->maximum(), 247);

    const QString question = ModalBoxCloser::entry(
        "搜索串口设备",
        QStringLiteral("搜索前要关闭当前的串口%1的连接，列表中的设备也会清空。\n\n关闭连接并开始搜索吗？").arg(link));
    ui->boxes.answerNext(QMessageBox::Cancel);
    QTest::mouseClick(child<QPushButton>("btnScanStart"), Qt::LeftButton);
    QTRY_COMPARE(ui->boxes.boxes(), QStringList { question });
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("断开连接"));
    QCOMPARE(ui->tableModel()->rowCount(), 1);
    QVERIFY(child<QPushButton>("btnScanStart")->isEnabled());

    QTest::mouseClick(child<QPushButton>("btnScanStart"), Qt::LeftButton);
    QTRY_COMPARE(ui->boxes.boxes(), QStringList({ question, question }));
    QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>("labScanProgress")->text() == QStringLiteral("搜索完成，找到1台设备。"),
                             scanTimeoutMs);
    QVERIFY(ui->hintLines().contains(QStringLiteral("关闭配置接口")));
}

QTEST_MAIN(TestDialogSerialScan)
#include "tst_dialogserialscan.moc"
