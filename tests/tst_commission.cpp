// SPDX-License-Identifier: Apache-2.0
#include "tests/support/confdevdriver.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/netns.h"
#include "tests/support/testenv.h"
#include "ui/devicetablemodel.h"
#include "ui/secretfield.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int searchTimeoutMs = 15000;
const int batchTimeoutMs = 30000;
const QString firstId = QStringLiteral("a1a1a1a1a1a1a1a1a1a1a100");
const QString secondId = QStringLiteral("b2b2b2b2b2b2b2b2b2b2b200");

} // namespace

// Commissioning from the window: profile files and the batch dialog, against simulated modules in a
// namespace of their own, joined to the window's by a veth pair.
class TestCommission : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportThenImportRoundTrips();
    void importThenSelectThenWriteSendsFile();
    void batchAssignsAddressesAndKeepsNodeAddresses();
    void batchCancelled();
    void batchRefusesAddressOfUntickedModule();
    void batchFailureInWindowLanguageThenRetryAndRestart();
    void batchKeepingAddressesSkipsUnread();

private:
    // One simulator process playing n modules whose ids count up from firstId, all at 192.168.1.30.
    void startModules(int n);
    // A second segment on its own link with one module of id secondId and the simulator's extra options.
    QProcess *startSecondSegment(const QStringList &options);
    void connectEth(int n);
    QTableView *batchTable() const;
    // What a cell of the batch dialog's table holds.
    QVariant batchCell(int row, int column, int role = Qt::DisplayRole) const;
    void tickBatchRow(int row, bool ticked);
    QWidget *openBatch();
    QByteArray moduleOut();

    std::unique_ptr<NetNs> net;
    QString pc;
    QString mod;
    QString mod2;
    QProcess *modules = nullptr;
    QByteArray output;
    QTemporaryDir dir;
    std::unique_ptr<ConfDevDriver> ui;
    std::unique_ptr<FileDialogAnswerer> files;
};

void TestCommission::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = std::make_unique<NetNs>();
    pc = net->addNamespace("pc");
    mod = net->addNamespace("mod");
    QVERIFY2(!pc.isEmpty() && !mod.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth0", "10.62.0.1/24", mod, "m0", "10.62.0.2/24"), qPrintable(net->lastError()));
    QVERIFY2(net->enter(pc), qPrintable(net->lastError()));
    files = std::make_unique<FileDialogAnswerer>();
}

void TestCommission::cleanup()
{
    ui.reset();
    files.reset();
    modules = nullptr;
    output.clear();
    net.reset();
    mod2.clear();
}

void TestCommission::startModules(int n)
{
    modules = net->start(mod, QStringLiteral(CONFDEV_DEVSIM_PATH),
                         { "--udp", "--modules", QString::number(n), "--mcu-id", firstId });
    QVERIFY(modules);
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += modules->readAllStandardError()).contains("ready"), 10000);
}

QProcess *TestCommission::startSecondSegment(const QStringList &options)
{
    if (mod2.isEmpty()) {
        mod2 = net->addNamespace("mod2");
        if (mod2.isEmpty() || !net->addLink(pc, "eth1", "10.63.0.1/24", mod2, "m0", "10.63.0.2/24"))
            return nullptr;
    }
    QProcess *second =
        net->start(mod2, QStringLiteral(CONFDEV_DEVSIM_PATH),
                   QStringList { "--udp", "--mcu-id", secondId, "--mac", "00-12-34-56-79-00" } + options);
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (second && !(said += second->readAllStandardError()).contains("ready") && waited.elapsed() < 10000)
        QTest::qWait(20);
    return said.contains("ready") ? second : nullptr;
}

QTableView *TestCommission::batchTable() const
{
    return ui->window.findChild<QTableView *>("tabBatchModules");
}

QVariant TestCommission::batchCell(int row, int column, int role) const
{
    return batchTable()->model()->index(row, column).data(role);
}

void TestCommission::tickBatchRow(int row, bool ticked)
{
    QAbstractItemModel *model = batchTable()->model();
    model->setData(model->index(row, 0), ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TestCommission::connectEth(int n)
{
    ui = std::make_unique<ConfDevDriver>();
    ui->chooseEth();
    ui->click("btnConnDev");
    // The search is over once the hint box names what it found.
    QTRY_VERIFY_WITH_TIMEOUT(ui->tableModel()->rowCount() == n && ui->hintLines().size() >= 2, searchTimeoutMs);
}

QWidget *TestCommission::openBatch()
{
    QAction *batch = ui->window.findChild<QAction *>("actBatchConf");
    // Enabled once the search that lists the modules is over.
    if (!QTest::qWaitFor([batch] { return batch->isEnabled(); }, searchTimeoutMs))
        return nullptr;
    batch->trigger();
    auto *dialog = ui->window.findChild<QDialog *>("DialogBatchConf");
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

QByteArray TestCommission::moduleOut()
{
    output += modules->readAllStandardOutput();
    return output;
}

void TestCommission::exportThenImportRoundTrips()
{
    startModules(1);
    connectEth(1);
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QWidget>("grbMqtt")->isVisible(), searchTimeoutMs);
    ui->widget<QLineEdit>("ltxMqttPassword")->setText(QStringLiteral("s3cret-pw"));
    ui->click("btnWEthMqtt");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().last(),
                              QStringLiteral("写入MQTT配置成功：%1,重启设备后新配置生效").arg(ui->nameOf(firstId)),
                              searchTimeoutMs);

    // The user agrees to keep the password: the file is the owner's alone.
    const QString withSecret = dir.filePath("with-secret.json");
    files->answerNext(withSecret);
    ui->boxes.answerNext(QMessageBox::Yes);
    ui->window.findChild<QAction *>("actExportConf")->trigger();
    QVERIFY(QFile::exists(withSecret));
    const QFile::Permissions perms = QFile::permissions(withSecret);
    QVERIFY(perms & QFile::ReadOwner);
    QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
    QFile f(withSecret);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
    QCOMPARE(json.value("format").toString(), QStringLiteral("confdev-profile"));
    QCOMPARE(json.value("mqtt").toObject().value("password").toString(), QStringLiteral("s3cret-pw"));
    QCOMPARE(json.value("device").toObject().value("uid").toString(), firstId);
    for (const char *block : { "uart", "eth", "can" })
        QVERIFY2(json.contains(block), block);

    // Declined: the secret stays out of the file.
    const QString without = dir.filePath("without.json");
    files->answerNext(without);
    ui->window.findChild<QAction *>("actExportConf")->trigger();
    QFile g(without);
    QVERIFY(g.open(QIODevice::ReadOnly));
    QVERIFY(QJsonDocument::fromJson(g.readAll()).object().value("mqtt").toObject().value("password").isNull());

    // Edits in the form give way to the file; nothing goes to the module.
    const QByteArray sentBefore = moduleOut();
    ui->widget<QSpinBox>("sbxUartSetDevAddr")->setValue(9);
    ui->widget<QLineEdit>("ltxIpAddr")->setText(QStringLiteral("010.000.000.099"));
    ui->widget<QLineEdit>("ltxMqttPassword")->clear();
    files->answerNext(withSecret);
    ui->window.findChild<QAction *>("actImportConf")->trigger();
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 1);
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QStringLiteral("192.168.001.030"));
    QCOMPARE(SecretField::secret(ui->widget<QLineEdit>("ltxMqttPassword")), QStringLiteral("s3cret-pw"));
    QTest::qWait(300);
    QCOMPARE(moduleOut(), sentBefore);
    // Only the two questions about the secret were asked.
    QCOMPARE(ui->boxes.boxes().size(), 2);
}

// The natural order: import a profile, pick the module it is meant for, write. The file's values stay in the
// form for the module picked, marked where they differ from it, and the write sends them to that module.
void TestCommission::importThenSelectThenWriteSendsFile()
{
    startModules(2);
    connectEth(2);
    const QString second = QStringLiteral("a1a1a1a1a1a1a1a1a1a1a101");
    QTRY_COMPARE(ui->table()->currentIndex().data(DeviceTableModel::IdRole).toString(), firstId);
    const QString path = dir.filePath("profile.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"format": "confdev-profile", "version": 1,
                "uart": {"protocol": 1, "baud": 19200, "stopBits": 1, "parity": 0, "devAddr": 23,
                         "asciiAutoSend": 0, "asciiAutoSendMs": 1000}})");
    f.close();
    files->answerNext(path);
    ui->window.findChild<QAction *>("actImportConf")->trigger();
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 23);

    ui->table()->selectRow(ui->rowOf(second));
    QTRY_COMPARE(ui->table()->currentIndex().data(DeviceTableModel::IdRole).toString(), second);
    // Nothing was asked: the file's values are for whichever module is picked.
    QVERIFY(ui->boxes.boxes().isEmpty());
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 23);
    QCOMPARE(ui->widget<QComboBox>("cbxUartBaud")->currentText(), QStringLiteral("19200"));
    QVERIFY(ui->widget<QLabel>("label_34")->font().underline());
    // The blocks the file leaves out show the module's own values.
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QStringLiteral("192.168.001.030"));

    ui->click("btnWUartConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().last(),
                              QStringLiteral("写入串口配置成功：%1,重启设备后新配置生效").arg(ui->nameOf(second)),
                              searchTimeoutMs);
    // Module address 23 (0x17) at 19200 bit/s (in hundreds: 0xC0) went out, to the module picked.
    QVERIFY2(moduleOut().contains("write 0x0515 10: 0001 0001 0017 0001 0000 00C0 0000 03E8"), moduleOut().constData());
    QCOMPARE(ui->cell(ui->rowOf(second), 3), QStringLiteral("23"));
    QCOMPARE(ui->cell(ui->rowOf(firstId), 3), QStringLiteral("1"));
    QVERIFY(!ui->widget<QLabel>("label_34")->font().underline());
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestCommission::batchAssignsAddressesAndKeepsNodeAddresses()
{
    const int n = 3;
    startModules(n);
    connectEth(n);
    // The form shows a CAN node address of its own: a run of many with the CAN block keeps each module's own,
    // and the edit stays in the form, marked, for the module shown.
    ui->widget<QSpinBox>("sbxCanSetDevAddr")->setValue(9);
    QVERIFY(ui->widget<QLabel>("label_45")->font().underline());
    QWidget *dialog = openBatch();
    QVERIFY(dialog);
    QCOMPARE(batchTable()->model()->rowCount(), n);
    for (int row = 0; row < n; ++row)
        QCOMPARE(Qt::CheckState(batchCell(row, 0, Qt::CheckStateRole).toInt()), Qt::Checked);

    dialog->findChild<QCheckBox *>("cboBatchEth")->setChecked(true);
    dialog->findChild<QCheckBox *>("cboBatchCan")->setChecked(true);
    dialog->findChild<QRadioButton *>("rbtBatchIpFrom")->setChecked(true);
    // Beyond the subnet: refused before anything is sent.
    dialog->findChild<QLineEdit *>("ltxBatchIpFrom")->setText(QStringLiteral("192.168.1.253"));
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchStart"), Qt::LeftButton);
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    QVERIFY2(ui->boxes.boxes().first().contains("192.168.1.253"), qPrintable(ui->boxes.boxes().first()));
    QVERIFY(!moduleOut().contains("write"));

    dialog->findChild<QLineEdit *>("ltxBatchIpFrom")->setText(QStringLiteral("192.168.1.50"));
    for (int row = 0; row < n; ++row)
        QCOMPARE(batchCell(row, 5).toString(), QStringLiteral("192.168.1.%1").arg(50 + row));
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchStart"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ui->boxes.boxes().size(), 2, batchTimeoutMs);
    // The end asks whether to restart the modules written; the default is not to.
    QCOMPARE(ui->boxes.boxes().last(),
             ModalBoxCloser::entry("批量配置",
                                   "批量配置结束：成功3台，失败0台，未完成0台。\n新配置在设备重启后生效。"
                                   "\n\n现在重启写入成功的3台设备吗？"));
    for (int row = 0; row < n; ++row)
        QCOMPARE(batchCell(row, 6).toString(), QStringLiteral("成功"));
    QCOMPARE(moduleOut().count("command save"), n);
    QCOMPARE(dialog->findChild<QProgressBar *>("pgbBatch")->text(), QStringLiteral("3 / 3"));
    QTest::qWait(300);
    QCOMPARE(moduleOut().count("command restart"), 0);
    QCOMPARE(ui->hintLines().last(), QStringLiteral("批量配置结束：成功3台，失败0台，未完成0台。"));
    QCOMPARE(moduleOut().count("write 0xA200 4: 0001 0001 0001 01F4"), n);
    QVERIFY(!moduleOut().contains("write 0xA200 4: 0001 0001 0009"));
    QVERIFY(ui->widget<QLabel>("label_45")->font().underline());

    // The window's table shows what the modules read back: each its own configured address, and until they
    // restart all of them still on the shared one, a conflict now but none to come. So it stays after a new
    // search.
    const auto verifyTable = [this] {
        QStringList addresses;
        for (int row = 0; row < n; ++row) {
            addresses << ui->cell(row, 5);
            QCOMPARE(ui->cell(row, 6), QStringLiteral("192.168.001.030"));
            const QModelIndex cell = ui->tableModel()->index(row, 2);
            QCOMPARE(cell.data(DeviceTableModel::MarksRole).toInt(), int(DeviceTableModel::LiveConflict));
            QCOMPARE(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("IP地址冲突：另有设备正在使用192.168.1.30"));
        }
        addresses.sort();
        QCOMPARE(addresses, QStringList({ "192.168.001.050", "192.168.001.051", "192.168.001.052" }));
    };
    verifyTable();
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchCancel"), Qt::LeftButton);
    ui->click("btnEthSearchDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnEthSearchDev")->isEnabled(), searchTimeoutMs);
    QCOMPARE(ui->tableModel()->rowCount(), n);
    verifyTable();
}

void TestCommission::batchCancelled()
{
    // More modules than the engine keeps in flight, so some have not started when the user cancels.
    const int n = 80;
    startModules(n);
    connectEth(n);
    QWidget *dialog = openBatch();
    QVERIFY(dialog);
    dialog->findChild<QCheckBox *>("cboBatchCan")->setChecked(true);
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchStart"), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchCancel"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ui->boxes.boxes().size(), 1, batchTimeoutMs);
    int notDone = 0;
    for (int row = 0; row < n; ++row)
        notDone += batchCell(row, 6).toString() == QStringLiteral("未完成");
    QVERIFY(notDone > 0);
    QVERIFY(notDone < n);
    QVERIFY2(ui->boxes.boxes().first().contains(QStringLiteral("未完成%1台").arg(notDone)),
             qPrintable(ui->boxes.boxes().first()));
    QCOMPARE(moduleOut().count("command save"), n - notDone);
}

void TestCommission::batchRefusesAddressOfUntickedModule()
{
    const int n = 3;
    startModules(n);
    connectEth(n);
    QWidget *dialog = openBatch();
    QVERIFY(dialog);
    // The last module stays at the factory address; the others are numbered from .29, so the second gets .30.
    tickBatchRow(2, false);
    dialog->findChild<QCheckBox *>("cboBatchEth")->setChecked(true);
    dialog->findChild<QRadioButton *>("rbtBatchIpFrom")->setChecked(true);
    dialog->findChild<QLineEdit *>("ltxBatchIpFrom")->setText(QStringLiteral("192.168.1.29"));
    QCOMPARE(batchCell(1, 5).toString(), QStringLiteral("192.168.1.30"));
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchStart"), Qt::LeftButton);
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    const QString box = ui->boxes.boxes().first();
    const QString second = QStringLiteral("a1a1a1a1a1a1a1a1a1a1a101");
    const QString unticked = QStringLiteral("a1a1a1a1a1a1a1a1a1a1a102（未勾选）");
    QVERIFY2(box.contains(QStringLiteral("192.168.1.30分配给设备%1").arg(second)), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("已配置为这个地址")) && box.contains(unticked), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("没有发送任何配置")), qPrintable(box));
    // Nothing went to any module, and the dialog holds no result.
    QTest::qWait(300);
    QVERIFY(!moduleOut().contains("write"));
    for (int row = 0; row < n; ++row)
        QCOMPARE(batchCell(row, 6).toString(), QString());
}

void TestCommission::batchFailureInWindowLanguageThenRetryAndRestart()
{
    startModules(2);
    // The CAN block reads as any other, so that its node address is known and kept; a write of it is refused.
    QProcess *refusing = startSecondSegment({ "--fail-write", "0xA200" });
    QVERIFY(refusing);
    connectEth(3);
    ui->table()->selectRow(ui->rowOf(firstId));
    QWidget *dialog = openBatch();
    QVERIFY(dialog);
    dialog->findChild<QCheckBox *>("cboBatchCan")->setChecked(true);
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchStart"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().last().startsWith(QStringLiteral("批量配置结束")), batchTimeoutMs);
    QTRY_VERIFY(ui->boxes.boxes().last().contains(QStringLiteral("现在重启写入成功的2台设备吗？")));

    // The module that refused says why in Chinese, under the table and in its tooltip.
    QCOMPARE(batchCell(2, 1).toString(), secondId);
    QCOMPARE(batchCell(2, 6).toString(), QStringLiteral("失败"));
    const QString why = QStringLiteral("写入CAN口配置：设备以Modbus异常应答拒绝；未确认：CAN口配置；未保存");
    QCOMPARE(batchCell(2, 6, Qt::ToolTipRole).toString(), why);
    QCOMPARE(dialog->findChild<QLabel *>("labBatchDetail")->text(), why);
    QCOMPARE(ui->hintLines().last(), QStringLiteral("批量配置结束：成功2台，失败1台，未完成0台。"));
    QVERIFY(dialog->findChild<QPushButton *>("btnBatchRetry")->isEnabled());

    // The results as a file: every module of the run, the cause in both forms.
    const QString saved = dir.filePath("results.json");
    files->answerNext(saved);
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchSave"), Qt::LeftButton);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(json.value("format").toString(), QStringLiteral("confdev-batch-results"));
    const QJsonArray rows = json.value("results").toArray();
    QCOMPARE(rows.size(), 3);
    const QJsonObject failed = rows.at(2).toObject();
    QCOMPARE(failed.value("uid").toString(), secondId);
    QCOMPARE(failed.value("status").toString(), QStringLiteral("failed"));
    QCOMPARE(failed.value("message").toString(), why);
    QVERIFY2(failed.value("error").toString().startsWith("can write: the module answered with an exception"),
             qPrintable(failed.value("error").toString()));
    QCOMPARE(rows.at(0).toObject().value("status").toString(), QStringLiteral("ok"));

    // The module is mended; the run again goes to it alone, and this time the restart is accepted.
    refusing->kill();
    refusing->waitForFinished();
    QProcess *mended = startSecondSegment({});
    QVERIFY(mended);
    const QByteArray firstBefore = moduleOut();
    ui->boxes.clear();
    ui->boxes.answerNext(QMessageBox::Yes);
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ui->boxes.boxes().size(), 1, batchTimeoutMs);
    QCOMPARE(ui->boxes.boxes().last(),
             ModalBoxCloser::entry("批量配置",
                                   "批量配置结束：成功1台，失败0台，未完成0台。\n新配置在设备重启后生效。"
                                   "\n\n现在重启写入成功的1台设备吗？"));
    QByteArray mendedOut;
    QTRY_VERIFY_WITH_TIMEOUT((mendedOut += mended->readAllStandardOutput()).contains("command restart"),
                             batchTimeoutMs);
    QCOMPARE(mendedOut.count("command save"), 1);
    QTRY_COMPARE(batchCell(2, 6).toString(), QStringLiteral("成功，已重启"));
    QCOMPARE(ui->hintLines().last(), QStringLiteral("批量重启结束：已重启1台，失败0台。"));
    QCOMPARE(moduleOut(), firstBefore);
    QCOMPARE(Qt::CheckState(batchCell(0, 0, Qt::CheckStateRole).toInt()), Qt::Unchecked);
    QCOMPARE(batchCell(0, 6).toString(), QStringLiteral("成功"));
}

void TestCommission::batchKeepingAddressesSkipsUnread()
{
    startModules(2);
    QProcess *unread = startSecondSegment({ "--never-answer", "0xA100" });
    QVERIFY(unread);
    connectEth(3);
    // The form holds what a module that was read completely has.
    ui->table()->selectRow(ui->rowOf(firstId));
    QWidget *dialog = openBatch();
    QVERIFY(dialog);
    QCOMPARE(batchCell(2, 4).toString(), QStringLiteral("未读取"));
    dialog->findChild<QCheckBox *>("cboBatchEth")->setChecked(true);
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnBatchStart"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().last().startsWith(QStringLiteral("批量配置结束")), batchTimeoutMs);
    QTRY_VERIFY(ui->boxes.boxes().last().contains(QStringLiteral("现在重启")));
    // The others are written with their own addresses; the one of unknown address is named and left alone.
    QVERIFY2(
        ui->boxes.boxes().last().contains(QStringLiteral("跳过1台（网口配置未读取）。\n跳过的设备：%1").arg(secondId)),
        qPrintable(ui->boxes.boxes().last()));
    QCOMPARE(batchCell(2, 6).toString(), QStringLiteral("已跳过"));
    QCOMPARE(batchCell(0, 6).toString(), QStringLiteral("成功"));
    QCOMPARE(moduleOut().count("command save"), 2);
    QCOMPARE(moduleOut().count("write 0xA100"), 2);
    QVERIFY(!unread->readAllStandardOutput().contains("write"));
}

QTEST_MAIN(TestCommission)
#include "tst_commission.moc"
