// SPDX-License-Identifier: Apache-2.0
#include "tests/support/confdevdriver.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/netns.h"
#include "tests/support/testenv.h"
#include "tests/support/testwidgets.h"
#include "ui/devicetablemodel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int searchTimeoutMs = 15000;
const QString idA = QStringLiteral("a1a1a1a1a1a1a1a1a1a1a1a1");
const QString idB = QStringLiteral("b2b2b2b2b2b2b2b2b2b2b2b2");
const QString idC = QStringLiteral("c3c3c3c3c3c3c3c3c3c3c3c3");
const QString noModuleText =
    QStringLiteral("没有通过网络搜索到设备,请检查以下项目。\n\n 1: 设备上电后通常需3~8秒才能连接网络。\n\n 2: "
                   "检查网线是否连接好。设备连接到交换机，路由器等设备后网口灯会点亮。\n\n 3: "
                   "确保配置软件所在的计算机和设备处于同一网络。\n\n 4: 确保设备供电电压符合设备要求。\n\n 5: "
                   "使用计算机用网线直接设备时，计算机可能需要配置为静态IP地址。\n\n ");

} // namespace

// The main window over Ethernet. The window runs in a PC namespace joined by a veth pair to a
// namespace where confdev-devsim plays the modules; nothing reaches this machine's own network.
class TestConfDevUiEth : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connectListsModules_data();
    void connectListsModules();
    void searchKeepsSelectedModule();
    void disconnectStopsSearchWindow();
    void writeAndRestartKeepListOfSelectedModule();
    void keyboardSelectionIsTheTarget();
    void unwrittenEditAsksFirst_data();
    void unwrittenEditAsksFirst();
    void exceptionReplyReported();
    void retryFillsDroppedBlock();
    void unansweredBlockMarkedAndFormBlanked();
    void sharedAddressesMarked();
    void portHeldByAnotherProgramGetsBox();
    void lossySegmentListsAndReadsEveryModule();
    void sortFilterCopyAndExport();
    void markedRowsReadableUnderDarkPalette();
    void filterNeverSwitchesTheFormsModule();
    void allModulesAnswerIsNoModule();
    void restartFromTableRestartsEverySelectedRow();

private:
    // Starts one simulated module per id in the module namespace, with args added.
    void startModules(const QStringList &ids, const QStringList &args = {});
    // Opens the window inside the PC namespace and connects over Ethernet.
    void connectEth();
    void clickRow(int row);
    QString toolTip(int row, int column) const;
    // Everything module i printed on stdout so far: its write and command reports.
    QByteArray moduleOut(int i);
    // The module ids of the rows in the order shown.
    QStringList shownIds() const;
    void waitForSearch();

    std::unique_ptr<NetNs> net;
    QString pc;
    QString mod;
    QList<QProcess *> modules;
    QList<QByteArray> outputs;
    std::unique_ptr<ConfDevDriver> ui;
};

void TestConfDevUiEth::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = std::make_unique<NetNs>();
    pc = net->addNamespace("pc");
    mod = net->addNamespace("mod");
    QVERIFY2(!pc.isEmpty() && !mod.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth0", "10.61.0.1/24", mod, "m0", "10.61.0.2/24"), qPrintable(net->lastError()));
    QVERIFY2(net->enter(pc), qPrintable(net->lastError()));
}

void TestConfDevUiEth::cleanup()
{
    QApplication::setPalette(QApplication::style()->standardPalette());
    ui.reset();
    modules.clear();
    outputs.clear();
    net.reset();
}

void TestConfDevUiEth::startModules(const QStringList &ids, const QStringList &args)
{
    int n = 0;
    for (const QString &id : ids) {
        ++n;
        const QStringList simArgs = QStringList { "--udp",
                                                  "--mcu-id",
                                                  id,
                                                  "--mac",
                                                  QStringLiteral("00-12-34-56-78-%1").arg(n, 2, 10, QLatin1Char('0')),
                                                  "--model",
                                                  QStringLiteral("QV-IOM-10%1").arg(n) }
            + args;
        QProcess *p = net->start(mod, QStringLiteral(CONFDEV_DEVSIM_PATH), simArgs);
        QVERIFY(p);
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += p->readAllStandardError()).contains("ready"), 10000);
        modules << p;
        outputs << QByteArray();
    }
}

void TestConfDevUiEth::connectEth()
{
    if (!ui)
        ui = std::make_unique<ConfDevDriver>();
    ui->chooseEth();
    ui->click("btnConnDev");
    QCOMPARE(ui->hintLines(), QStringList { "使用以太网配置" });
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("断开连接"));
    QVERIFY(!ui->widget<QPushButton>("btnSelectCommPort")->isEnabled());
    QVERIFY(ui->widget<QPushButton>("btnEthSearchDev")->isVisible());
    QVERIFY(ui->widget<QPushButton>("btntReadConf")->isHidden());
}

void TestConfDevUiEth::clickRow(int row)
{
    QTableView *view = ui->table();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 2)).center());
}

QString TestConfDevUiEth::toolTip(int row, int column) const
{
    return ui->tableModel()->index(row, column).data(Qt::ToolTipRole).toString();
}

QByteArray TestConfDevUiEth::moduleOut(int i)
{
    outputs[i] += modules.at(i)->readAllStandardOutput();
    return outputs.at(i);
}

void TestConfDevUiEth::connectListsModules_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("line");
    QTest::newRow("two modules") << QStringList { idA, idB } << "获取到2台设备配置信息,请选择需要配置的设备";
    QTest::newRow("one module") << QStringList { idA } << "获取到1台设备配置信息。";
    QTest::newRow("no module") << QStringList() << QString();
}

void TestConfDevUiEth::connectListsModules()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, line);
    startModules(ids);
    ui = std::make_unique<ConfDevDriver>();
    QSignalSpy status(ui->window.statusBar(), &QStatusBar::messageChanged);
    connectEth();

    if (ids.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(ui->boxes.boxes(), QStringList { ModalBoxCloser::entry("失败", noModuleText) },
                                  searchTimeoutMs);
        QCOMPARE(ui->hintLines(), QStringList { "使用以太网配置" });
        // The interface stays open and a new search can be started.
        QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("断开连接"));
        QVERIFY(ui->widget<QPushButton>("btnEthSearchDev")->isEnabled());
        QCOMPARE(ui->tableModel()->rowCount(), 0);
        return;
    }

    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines(), QStringList({ "使用以太网配置", line }), searchTimeoutMs);
    // The search window counted the modules as they answered.
    QVERIFY(status.contains({ QStringLiteral("正在搜索以太网设备，已找到%1台…").arg(ids.size()) }));
    QCOMPARE(ui->window.statusBar()->currentMessage(), QString());
    QVERIFY(ui->boxes.boxes().isEmpty());
    // The modules are picked in the table, which has the focus, not the connect button under the mouse.
    QCOMPARE(ui->window.focusWidget(), ui->table());
    QCOMPARE(ui->tableModel()->rowCount(), ids.size());
    QCOMPARE(ui->visibleHeaders(),
             QStringList({ "设备型号", "串口地址", "MAC", "网口当前地址", "网口在用地址", "状态", "设备ID" }));
    for (int n = 1; n <= ids.size(); ++n) {
        const int row = ui->rowOf(ids.at(n - 1));
        QVERIFY(row >= 0);
        QCOMPARE(ui->cell(row, 1), QString::number(row + 1));
        QCOMPARE(ui->cell(row, 2), QStringLiteral("QV-IOM-10%1").arg(n));
        QCOMPARE(ui->cell(row, 3), QStringLiteral("1"));
        QCOMPARE(ui->cell(row, 4), QStringLiteral("00:12:34:56:78:%1").arg(n, 2, 10, QLatin1Char('0')));
        QCOMPARE(ui->cell(row, 5), QStringLiteral("192.168.001.030"));
        QCOMPARE(ui->cell(row, 6), QStringLiteral("192.168.001.030"));
    }
    // Row 0 is selected and the form shows its module.
    QCOMPARE(ui->table()->currentIndex().row(), 0);
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QStringLiteral("192.168.001.030"));
}

void TestConfDevUiEth::searchKeepsSelectedModule()
{
    startModules({ idA, idB });
    connectEth();
    QTRY_VERIFY_WITH_TIMEOUT(ui->tableModel()->rowCount() == 2 && ui->hintLines().size() == 2, searchTimeoutMs);

    // Select the module that is not in row 0, then search again.
    const int other = 1;
    const QString picked = ui->cell(other, 0);
    clickRow(other);
    QCOMPARE(ui->table()->currentIndex().row(), other);

    ui->click("btnEthSearchDev");
    QVERIFY(!ui->widget<QPushButton>("btnEthSearchDev")->isEnabled());
    QVERIFY(!ui->widget<QPushButton>("btnConnDev")->isEnabled());
    // Off the disabled button onto the table, not on to the next button of the row.
    QCOMPARE(ui->window.focusWidget(), ui->table());
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnEthSearchDev")->isEnabled(), searchTimeoutMs);
    QVERIFY(ui->widget<QPushButton>("btnConnDev")->isEnabled());
    QCOMPARE(ui->hintLines().last(), QStringLiteral("获取到2台设备配置信息,请选择需要配置的设备"));
    QCOMPARE(ui->tableModel()->rowCount(), 2);
    QCOMPARE(ui->cell(ui->table()->currentIndex().row(), 0), picked);
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUiEth::disconnectStopsSearchWindow()
{
    startModules({ idA });
    connectEth();
    ui->click("btnConnDev");
    QCOMPARE(ui->hintLines(), QStringList({ "使用以太网配置", "关闭配置接口" }));
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(ui->widget<QPushButton>("btnConnDev")->isEnabled());
    QVERIFY(ui->widget<QPushButton>("btnSelectCommPort")->isEnabled());
    QVERIFY(ui->widget<QPushButton>("btnEthSearchDev")->isHidden());

    // Well past the search window: it was closed with the interface, so it reports nothing.
    QTest::qWait(3000);
    QVERIFY(ui->boxes.boxes().isEmpty());
    QCOMPARE(ui->hintLines(), QStringList({ "使用以太网配置", "关闭配置接口" }));
    QCOMPARE(ui->tableModel()->rowCount(), 0);
}

void TestConfDevUiEth::writeAndRestartKeepListOfSelectedModule()
{
    // The modules take three seconds to start after a restart, answering nothing meanwhile.
    startModules({ idA, idB }, { "--restart-ms", "3000" });
    connectEth();
    QTRY_COMPARE_WITH_TIMEOUT(ui->tableModel()->rowCount(), 2, searchTimeoutMs);
    QTRY_COMPARE(ui->hintLines().size(), 2);
    const int rowB = ui->rowOf(idB);
    clickRow(rowB);

    ui->widget<QSpinBox>("sbxUartSetDevAddr")->setValue(7);
    ui->click("btnWUartConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().last(),
                              QStringLiteral("写入串口配置成功：%1,重启设备后新配置生效").arg(ui->nameOf(idB)),
                              searchTimeoutMs);
    QCOMPARE(ui->cell(rowB, 3), QStringLiteral("7"));
    QCOMPARE(ui->cell(ui->rowOf(idA), 3), QStringLiteral("1"));
    const int b = 1;
    QTRY_VERIFY(moduleOut(b).contains("command save"));
    QVERIFY(moduleOut(b).contains("write 0x0515 10: 0001 0001 0007 "));
    QVERIFY(!moduleOut(0).contains("write"));

    // The question names the module; the list and the interface stay while it restarts, its row marked.
    const auto marks = [this, idB = idB] {
        return ui->tableModel()->index(ui->rowOf(idB), 2).data(DeviceTableModel::MarksRole).toInt();
    };
    ui->click("btnResetDev");
    QTRY_VERIFY_WITH_TIMEOUT(moduleOut(b).contains("command restart"), searchTimeoutMs);
    QTRY_VERIFY(marks() & DeviceTableModel::Restarting);
    QCOMPARE(ui->hintLines().last(), QStringLiteral("设备%1正在重启，重新应答后自动读取其配置").arg(idB));
    QCOMPARE(ui->tableModel()->rowCount(), 2);
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("断开连接"));
    QCOMPARE(ui->table()->currentIndex().row(), ui->rowOf(idB));
    QCOMPARE(ui->boxes.boxes(),
             QStringList { ModalBoxCloser::entry("重启设备",
                                                 "确定要重启设备QV-IOM-102吗？\n\nID：" + idB
                                                     + "\n地址：192.168.1.30\n\n重启期间设备暂时没有应答，"
                                                       "重新应答后自动读取其配置；已写入的新配置在重启后生效。") });

    // Once it answers again it is read again, the mark goes and the form shows what it holds.
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().last(), QStringLiteral("设备%1已重启，配置已重新读取").arg(idB),
                              searchTimeoutMs);
    QCOMPARE(marks() & DeviceTableModel::Restarting, 0);
    QCOMPARE(ui->tableModel()->rowCount(), 2);
    QCOMPARE(ui->cell(ui->rowOf(idB), 3), QStringLiteral("7"));
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 7);
    QCOMPARE(ui->boxes.boxes().size(), 1);
    QVERIFY(!moduleOut(0).contains("command restart"));
}

void TestConfDevUiEth::unwrittenEditAsksFirst_data()
{
    QTest::addColumn<bool>("quit"); // else another row is selected
    QTest::addColumn<int>("answer");
    QTest::newRow("another row, write") << false << int(QMessageBox::Save);
    QTest::newRow("another row, discard") << false << int(QMessageBox::Discard);
    QTest::newRow("another row, cancel") << false << int(QMessageBox::Cancel);
    QTest::newRow("quit, write") << true << int(QMessageBox::Save);
    QTest::newRow("quit, discard") << true << int(QMessageBox::Discard);
    QTest::newRow("quit, cancel") << true << int(QMessageBox::Cancel);
}

// An unwritten CAN change to module A, then the user quits or picks module B: the window asks, and each answer
// does what it says.
void TestConfDevUiEth::unwrittenEditAsksFirst()
{
    QFETCH(bool, quit);
    QFETCH(int, answer);
    startModules({ idA, idB });
    connectEth();
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().size(), 2, searchTimeoutMs);
    const int rowA = ui->rowOf(idA);
    const int rowB = ui->rowOf(idB);
    clickRow(rowA);
    auto *canAddr = ui->widget<QSpinBox>("sbxCanSetDevAddr");
    auto *canLabel = ui->widget<QLabel>("label_45");
    QVERIFY(!canLabel->font().underline());
    canAddr->setValue(9);
    QVERIFY(canLabel->font().underline());
    QVERIFY(canAddr->font().underline());
    QVERIFY(!ui->widget<QLabel>("label_34")->font().underline());

    ui->boxes.answerNext(QMessageBox::StandardButton(answer));
    if (quit)
        ui->window.findChild<QAction *>("actQuit")->trigger();
    else
        clickRow(rowB);
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    QCOMPARE(ui->boxes.boxes().first(),
             ModalBoxCloser::entry("未写入的修改",
                                   "设备QV-IOM-101（" + idA
                                       + "）的CAN口配置有修改尚未写入设备。\n\n写入这些修改，还是放弃？"));

    if (answer == QMessageBox::Save) {
        // Written to A and confirmed by its read-back, then the window goes on.
        QTRY_VERIFY_WITH_TIMEOUT(moduleOut(0).contains("write 0xA200 4: 0001 0001 0009 01F4"), searchTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(quit ? !ui->window.isVisible() : ui->table()->currentIndex().row() == rowB,
                                 searchTimeoutMs);
        QVERIFY(ui->hintLines().contains(
            QStringLiteral("写入CAN口配置成功：%1,重启设备后新配置生效").arg(ui->nameOf(idA))));
        QCOMPARE(ui->tableModel()->index(rowA, 0).data().toString(), idA);
        if (!quit)
            QCOMPARE(canAddr->value(), 1);
    } else if (answer == QMessageBox::Discard) {
        QTRY_VERIFY(quit ? !ui->window.isVisible() : ui->table()->currentIndex().row() == rowB);
        QCOMPARE(canAddr->value(), 1);
        QVERIFY(!canLabel->font().underline());
    } else {
        // Everything as it was: the window, module A's row and the change, still marked.
        QTest::qWait(300);
        QVERIFY(ui->window.isVisible());
        QCOMPARE(ui->table()->currentIndex().row(), rowA);
        QCOMPARE(ui->table()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(ui->table()->selectionModel()->selectedRows().first().row(), rowA);
        QCOMPARE(canAddr->value(), 9);
        QVERIFY(canLabel->font().underline());
    }
    if (answer != QMessageBox::Save) {
        QTest::qWait(300);
        QVERIFY(!moduleOut(0).contains("write"));
    }
    QVERIFY(!moduleOut(1).contains("write"));
}

void TestConfDevUiEth::keyboardSelectionIsTheTarget()
{
    // One simulator process playing three modules with ids counting up from idA.
    startModules({ idA }, { "--modules", "3" });
    connectEth();
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().size(), 2, searchTimeoutMs);
    QCOMPARE(ui->tableModel()->rowCount(), 3);

    // Row 0 by mouse, then two rows down by keyboard: the form and the target follow.
    clickRow(0);
    QTest::keyClick(ui->table(), Qt::Key_Down);
    QTest::keyClick(ui->table(), Qt::Key_Down);
    QCOMPARE(ui->table()->currentIndex().row(), 2);
    const QString target = ui->cell(2, 0);
    ui->typeInto("ltxIpAddr", QStringLiteral("10.0.0.99"));
    ui->click("btnWEthConf");
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->hintLines().contains(QStringLiteral("写入网口配置成功：%1,重启设备后新配置生效").arg(ui->nameOf(target))),
        searchTimeoutMs);

    // Read back by a new search: only the highlighted module holds the new address.
    ui->click("btnEthSearchDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnEthSearchDev")->isEnabled(), searchTimeoutMs);
    QCOMPARE(ui->tableModel()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const QString expected =
            ui->cell(row, 0) == target ? QStringLiteral("010.000.000.099") : QStringLiteral("192.168.001.030");
        QCOMPARE(ui->cell(row, 5), expected);
    }
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUiEth::exceptionReplyReported()
{
    startModules({ idA }, { "--exception", "2" });
    connectEth();
    QTRY_VERIFY_WITH_TIMEOUT(!ui->boxes.boxes().isEmpty(), searchTimeoutMs);
    // The known text, then the cause: the module answered and refused.
    const QString box = ui->boxes.boxes().first();
    QVERIFY2(box.startsWith(
                 ModalBoxCloser::entry("错误", "网络通信数据错误1_8，连接可能已断开。\n\n原因：设备已应答，但拒绝了")),
             qPrintable(box));
    QTRY_VERIFY(ui->hintLines().contains(QStringLiteral("通信失败")));
}

void TestConfDevUiEth::retryFillsDroppedBlock()
{
    startModules({ idA }, { "--drop-first", "0x0515" });
    connectEth();
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines(), QStringList({ "使用以太网配置", "获取到1台设备配置信息。" }),
                              searchTimeoutMs);
    QCOMPARE(ui->cell(0, 3), QStringLiteral("1"));
    QCOMPARE(toolTip(0, 3), QString());
    QCOMPARE(ui->widget<QSpinBox>("sbxUartSetDevAddr")->value(), 1);
}

void TestConfDevUiEth::unansweredBlockMarkedAndFormBlanked()
{
    startModules({ idA });
    startModules({ idB }, { "--never-answer", "0x0515", "--ip", "192.168.1.31" });
    connectEth();
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().contains(QStringLiteral("获取到2台设备配置信息,请选择需要配置的设备")),
                             searchTimeoutMs);
    QVERIFY(ui->hintLines().contains(QStringLiteral("1台设备的配置未读取完整,缺少的配置在列表中标为\"未读取\"")));
    const int rowA = ui->rowOf(idA);
    const int rowB = ui->rowOf(idB);
    QCOMPARE(ui->cell(rowB, 3), QStringLiteral("未读取"));
    QCOMPARE(ui->cell(rowB, 5), QStringLiteral("192.168.001.031"));
    for (int column : { 2, 3, 4, 5 })
        QCOMPARE(toolTip(rowB, column), QStringLiteral("未读取: 串口配置"));
    QCOMPARE(ui->cell(rowA, 3), QStringLiteral("1"));
    QCOMPARE(toolTip(rowA, 3), QString());

    // No zero of the block never read reaches the form: the serial group is blanked, the Ethernet one filled.
    clickRow(rowA);
    ui->widget<QLineEdit>("ltxIpAddr")->clear();
    // The cleared address is a change to module A: leaving it asks first, and it is discarded.
    ui->boxes.answerNext(QMessageBox::Discard);
    clickRow(rowB);
    QTRY_COMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QStringLiteral("192.168.001.031"));
    QCOMPARE(ui->table()->currentIndex().row(), rowB);
    QVERIFY(!ui->widget<QSpinBox>("sbxUartSetDevAddr")->isEnabled());
    QVERIFY(ui->widget<QSpinBox>("sbxUartSetDevAddr")->text() != QStringLiteral("0"));
    QCOMPARE(ui->widget<QLineEdit>("ltxIpAddr")->text(), QStringLiteral("192.168.001.031"));
    QVERIFY2(ui->hintLines().last().startsWith(QStringLiteral("未读取到串口配置")), qPrintable(ui->hintLines().last()));
    QCOMPARE(ui->boxes.boxes().size(), 1);
    QVERIFY(ui->boxes.boxes().first().startsWith(QStringLiteral("未写入的修改 | ")));
}

void TestConfDevUiEth::sharedAddressesMarked()
{
    startModules({ idA, idB, idC });
    connectEth();
    QAction *batch = ui->window.findChild<QAction *>("actBatchConf");
    QVERIFY(!batch->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(ui->tableModel()->rowCount() == 3 && ui->hintLines().size() == 2, searchTimeoutMs);
    QVERIFY(batch->isEnabled());

    // Fresh from the factory, all three use 192.168.1.30 and are configured with it: a conflict now and one
    // after a restart, each named in the tooltip and the status column, the row tinted.
    const QString live = QStringLiteral("IP地址冲突：另有设备正在使用192.168.1.30");
    const QString coming = QStringLiteral("重启后IP地址冲突：另有设备也配置了192.168.1.30");
    const auto marks = [this](const QString &id) {
        return ui->tableModel()->index(ui->rowOf(id), 2).data(DeviceTableModel::MarksRole).toInt()
            & (DeviceTableModel::LiveConflict | DeviceTableModel::ComingConflict);
    };
    const auto toolTip = [this](const QString &id) {
        return ui->tableModel()->index(ui->rowOf(id), 2).data(Qt::ToolTipRole).toString();
    };
    const int both = DeviceTableModel::LiveConflict | DeviceTableModel::ComingConflict;
    for (const QString &id : { idA, idB, idC }) {
        QCOMPARE(marks(id), both);
        QCOMPARE(toolTip(id), live + QLatin1Char('\n') + coming);
        QCOMPARE(ui->cell(ui->rowOf(id), 7), QStringLiteral("IP冲突，重启后IP冲突"));
        QVERIFY(ui->tableModel()->index(ui->rowOf(id), 4).data(Qt::BackgroundRole).isValid());
    }

    clickRow(ui->rowOf(idC));
    ui->widget<QLineEdit>("ltxIpAddr")->setText(QStringLiteral("192.168.001.031"));
    ui->click("btnWEthConf");
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().last(),
                              QStringLiteral("写入网口配置成功：%1,重启设备后新配置生效").arg(ui->nameOf(idC)),
                              searchTimeoutMs);
    ui->click("btnEthSearchDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnEthSearchDev")->isEnabled(), searchTimeoutMs);
    QCOMPARE(ui->tableModel()->rowCount(), 3);
    // Written but not restarted, C still uses the shared address: the conflict now stays, and only A and B
    // are to conflict after the restart.
    QCOMPARE(marks(idA), both);
    QCOMPARE(marks(idB), both);
    QCOMPARE(marks(idC), int(DeviceTableModel::LiveConflict));
    QCOMPARE(toolTip(idC), live);
    QCOMPARE(ui->cell(ui->rowOf(idC), 5), QStringLiteral("192.168.001.031"));
    QCOMPARE(ui->cell(ui->rowOf(idC), 6), QStringLiteral("192.168.001.030"));

    ui->click("btnConnDev");
    QVERIFY(!batch->isEnabled());
    QVERIFY(ui->boxes.boxes().isEmpty());
}

void TestConfDevUiEth::portHeldByAnotherProgramGetsBox()
{
    // Another program on the PC listening on the tool's port, where it would take the modules' answers.
    QProcess *holder = net->start(pc, QStringLiteral("socat"), { "-u", "UDP4-RECV:52445", "-" });
    QVERIFY(holder);
    QTRY_VERIFY_WITH_TIMEOUT(net->exec(pc, { "grep", "-q", ":CCDD ", "/proc/net/udp" }), 10000);
    ui = std::make_unique<ConfDevDriver>();
    ui->chooseEth();
    ui->click("btnConnDev");
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    const QString box = ui->boxes.boxes().first();
    QVERIFY2(box.startsWith(ModalBoxCloser::entry(
                 "以太网端口被占用",
                 QStringLiteral("本机UDP端口52445正被socat (pid %1)使用，未连接设备。").arg(holder->processId()))),
             qPrintable(box));
    // Nothing was connected: the window offers to connect again once the other program is gone.
    QCOMPARE(ui->widget<QPushButton>("btnConnDev")->text(), QStringLiteral("连接设备"));
    QVERIFY(ui->hintLines().isEmpty() || ui->hintLines() == QStringList { QString() });
}

QStringList TestConfDevUiEth::shownIds() const
{
    QStringList ids;
    for (int row = 0; row < ui->tableModel()->rowCount(); ++row)
        ids << ui->cell(row, 0);
    return ids;
}

void TestConfDevUiEth::waitForSearch()
{
    ui->click("btnEthSearchDev");
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnEthSearchDev")->isEnabled(), searchTimeoutMs);
}

// 40 modules on a segment that loses 30 % of the datagrams each way: one search lists and reads them all.
void TestConfDevUiEth::lossySegmentListsAndReadsEveryModule()
{
    const int n = 40;
    startModules({ idA }, { "--modules", QString::number(n), "--loss", "30", "--quiet" });
    connectEth();
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().size() >= 2, 60000);
    QCOMPARE(ui->hintLines(),
             QStringList({ "使用以太网配置", QStringLiteral("获取到%1台设备配置信息,请选择需要配置的设备").arg(n) }));
    QCOMPARE(ui->tableModel()->rowCount(), n);
    for (int row = 0; row < n; ++row) {
        QCOMPARE(ui->tableModel()->index(row, 2).data(DeviceTableModel::MissingBlocksRole).toUInt(), 0u);
        QCOMPARE(ui->cell(row, 3), QStringLiteral("1"));
        QCOMPARE(ui->cell(row, 5), QStringLiteral("192.168.001.030"));
    }
    // Each of them read whole: the selected one's form is complete.
    QVERIFY(ui->widget<QWidget>("grbMqtt")->isEnabled());
    QVERIFY(ui->boxes.boxes().isEmpty());
}

// The table sorts by any column (kept across searches, rows of equal value by id), filters by id, model, MAC
// or address, copies the selected rows with plain addresses, and exports what it shows.
void TestConfDevUiEth::sortFilterCopyAndExport()
{
    startModules({ idA }, { "--ip", "192.168.1.33", "--model", "QV-A" });
    startModules({ idB }, { "--ip", "192.168.1.31", "--model", "QV-B", "--mac", "00-12-34-56-78-02" });
    startModules({ idC }, { "--ip", "192.168.1.32", "--model", "QV-C", "--mac", "00-12-34-56-78-03" });
    connectEth();
    QTRY_VERIFY_WITH_TIMEOUT(ui->tableModel()->rowCount() == 3 && ui->hintLines().size() == 2, searchTimeoutMs);
    QCOMPARE(shownIds(), QStringList({ idA, idB, idC }));

    QHeaderView *header = ui->table()->horizontalHeader();
    const QPoint addressHeader(header->sectionViewportPosition(5) + header->sectionSize(5) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, addressHeader);
    QCOMPARE(shownIds(), QStringList({ idB, idC, idA }));
    QCOMPARE(ui->cell(0, 1), QStringLiteral("1"));
    waitForSearch();
    QCOMPARE(shownIds(), QStringList({ idB, idC, idA }));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, addressHeader);
    QCOMPARE(shownIds(), QStringList({ idA, idC, idB }));

    auto *filter = ui->widget<QLineEdit>("ltxDevFilter");
    const auto filtered = [&](const QString &text) {
        filter->clear();
        QTest::keyClicks(filter, text);
        return shownIds();
    };
    QCOMPARE(filtered("192.168.1.32"), QStringList { idC });
    QCOMPARE(filtered("001.03"), QStringList({ idA, idC, idB }));
    QCOMPARE(filtered("qv-b"), QStringList { idB });
    QCOMPARE(filtered("78:03"), QStringList { idC });
    QCOMPARE(filtered(idA.left(6)), QStringList { idA });
    QCOMPARE(filtered("10.9.9.9"), QStringList());
    filter->clear();

    // Rows A and B selected; Ctrl+C in the table copies them as shown, tab-separated, addresses plain.
    QTableView *view = ui->table();
    clickRow(0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(view->model()->index(2, 2)).center());
    QApplication::clipboard()->clear();
    QApplication::setActiveWindow(&ui->window);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             idA + "\tQV-A\t1\t00:12:34:56:78:01\t192.168.1.33\t192.168.1.33\t\n" + idB
                 + "\tQV-B\t1\t00:12:34:56:78:02\t192.168.1.31\t192.168.1.31\t");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("devices.csv"));
    FileDialogAnswerer files;
    files.answerNext(path);
    QAction *exportList = ui->window.findChild<QAction *>("actExportDevList");
    QVERIFY(exportList->isEnabled());
    exportList->trigger();
    QFile csv(path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n")),
             QStringList({ "id,model,mac,serialAddress,ip,ipInUse,readStatus,conflicts",
                           idA + ",QV-A,00:12:34:56:78:01,1,192.168.1.33,192.168.1.33,complete,",
                           idC + ",QV-C,00:12:34:56:78:03,1,192.168.1.32,192.168.1.32,complete,",
                           idB + ",QV-B,00:12:34:56:78:02,1,192.168.1.31,192.168.1.31,complete,", "" }));
    QVERIFY(ui->boxes.boxes().isEmpty());
}

// Conflict rows under a dark palette: the tint and the text come from it and stay readable (4.5 : 1 at least),
// and an icon and a status text say the same as the colour.
void TestConfDevUiEth::markedRowsReadableUnderDarkPalette()
{
    // A and B use addresses of their own, A configured with B's (by another tool: the window would not write
    // it), so that the two are to conflict once A restarts; C and D share the factory one.
    startModules({ idA }, { "--ip", "192.168.1.31", "--next-ip", "192.168.1.32" });
    startModules({ idB }, { "--ip", "192.168.1.32", "--mac", "00-12-34-56-78-02" });
    startModules({ idC, "d4d4d4d4d4d4d4d4d4d4d4d4" });
    connectEth();
    QTRY_VERIFY_WITH_TIMEOUT(ui->tableModel()->rowCount() == 4 && ui->hintLines().size() == 2, searchTimeoutMs);
    waitForSearch();

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::Button, QColor(45, 45, 45));
    dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();

    const QAbstractItemModel *model = ui->tableModel();
    QMap<QString, int> tones;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString id = ui->cell(row, 0);
        const int marks = model->index(row, 2).data(DeviceTableModel::MarksRole).toInt();
        const QColor back = model->index(row, 2).data(Qt::BackgroundRole).value<QColor>();
        QVERIFY2(back.isValid(), qPrintable(id));
        tones[back.name()] += 1;
        // Darker than mid-grey: a tint of the dark base, never the light colour of a light palette.
        QVERIFY2(TestWidgets::relativeLuminance(back) < 0.2, qPrintable(back.name()));
        for (int column = 2; column < model->columnCount(); ++column) {
            const QColor text = model->index(row, column).data(Qt::ForegroundRole).value<QColor>();
            const double ratio =
                TestWidgets::contrast(text, model->index(row, column).data(Qt::BackgroundRole).value<QColor>());
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 column %2: %3").arg(id).arg(column).arg(ratio)));
        }
        QVERIFY(!model->index(row, 7).data(Qt::DecorationRole).value<QIcon>().isNull());
        if (id == idA || id == idB) {
            QCOMPARE(marks & (DeviceTableModel::LiveConflict | DeviceTableModel::ComingConflict),
                     int(DeviceTableModel::ComingConflict));
            QCOMPARE(ui->cell(row, 7), QStringLiteral("重启后IP冲突"));
        } else {
            QVERIFY(marks & DeviceTableModel::LiveConflict);
            QVERIFY(ui->cell(row, 7).startsWith(QStringLiteral("IP冲突")));
        }
    }
    // Two tones: a conflict now and one to come look different.
    QCOMPARE(tones.size(), 2);
}

// Typing a filter that hides the module the form shows: no question in the middle of the typing, no row
// highlighted while the module is hidden, its name kept above the form, the write going to it and naming it.
void TestConfDevUiEth::filterNeverSwitchesTheFormsModule()
{
    const QString idD = QStringLiteral("d4d4d4d4d4d4d4d4d4d4d4d4");
    const QString idE = QStringLiteral("e5e5e5e5e5e5e5e5e5e5e5e5");
    startModules({ idA, idB, idC, idD, idE });
    connectEth();
    QTRY_VERIFY_WITH_TIMEOUT(ui->tableModel()->rowCount() == 5 && ui->hintLines().size() == 2, searchTimeoutMs);
    clickRow(ui->rowOf(idC));
    auto *name = ui->widget<QLabel>("labFormModule");
    QVERIFY2(name->text().startsWith(QStringLiteral("QV-IOM-103  ID ") + idC), qPrintable(name->text()));
    auto *canAddr = ui->widget<QSpinBox>("sbxCanSetDevAddr");
    canAddr->setValue(9);

    auto *filter = ui->widget<QLineEdit>("ltxDevFilter");
    QTest::keyClicks(filter, QStringLiteral("qv-iom-105"));
    QTest::qWait(200);
    QCOMPARE(filter->text(), QStringLiteral("qv-iom-105"));
    QCOMPARE(ui->boxes.boxes(), QStringList());
    QCOMPARE(shownIds(), QStringList { idE });
    QCOMPARE(ui->table()->selectionModel()->selectedRows().size(), 0);
    QVERIFY(name->text().contains(idC));
    QCOMPARE(canAddr->value(), 9);

    ui->click("btnWCanConf");
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->hintLines().contains(QStringLiteral("写入CAN口配置成功：QV-IOM-103 c3c3…c3,重启设备后新配置生效")),
        searchTimeoutMs);
    QVERIFY(moduleOut(2).contains("write 0xA200 4: 0001 0001 0009 01F4"));
    for (int i : { 0, 1, 3, 4 })
        QVERIFY2(!moduleOut(i).contains("write"), qPrintable(QString::number(i)));

    // Another edit, then the user picks the row shown: asked now, and a cancel keeps the form on its module with
    // no row highlighted.
    canAddr->setValue(11);
    ui->boxes.answerNext(QMessageBox::Cancel);
    clickRow(0);
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    QVERIFY2(ui->boxes.boxes().first().contains(idC), qPrintable(ui->boxes.boxes().first()));
    QTest::qWait(200);
    QVERIFY(name->text().contains(idC));
    QCOMPARE(ui->table()->selectionModel()->selectedRows().size(), 0);
    QCOMPARE(canAddr->value(), 11);

    // Once the filter shows it again, its row is the highlighted one.
    filter->clear();
    QTRY_COMPARE(ui->table()->currentIndex().data(DeviceTableModel::IdRole).toString(), idC);
    QCOMPARE(ui->table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(ui->boxes.boxes().size(), 1);
}

// A host answering the search with the all-modules id (a module whose id was never set) is in no list: the hint
// box names its address, nothing is sent to it, and a write goes to the module shown alone.
void TestConfDevUiEth::allModulesAnswerIsNoModule()
{
    const QString all = QStringLiteral("ffffffffffffffffffffffff");
    startModules({ idA, idB, all });
    connectEth();
    QTRY_VERIFY_WITH_TIMEOUT(ui->hintLines().size() >= 3, searchTimeoutMs);
    QCOMPARE(shownIds(), QStringList({ idA, idB }));
    QVERIFY2(
        ui->hintLines().contains(QStringLiteral("一个应答使用了所有设备共用的ID，来自10.61.0.2：可能是一台没有设置ID"
                                                "的设备，或一台替所有设备应答的主机。它不在设备列表中，也不会向它"
                                                "发送任何请求。")),
        qPrintable(ui->hintLines().join('|')));

    clickRow(ui->rowOf(idB));
    ui->widget<QSpinBox>("sbxCanSetDevAddr")->setValue(9);
    ui->click("btnWCanConf");
    QTRY_VERIFY_WITH_TIMEOUT(
        ui->hintLines().contains(QStringLiteral("写入CAN口配置成功：QV-IOM-102 b2b2…b2,重启设备后新配置生效")),
        searchTimeoutMs);
    QVERIFY(moduleOut(1).contains("write 0xA200 4: 0001 0001 0009 01F4"));
    QVERIFY(!moduleOut(0).contains("write"));
    QVERIFY(!moduleOut(2).contains("write"));
    QCOMPARE(ui->tableModel()->rowCount(), 2);
}

// Restart from the table's menu: every selected row, each named in the one question.
void TestConfDevUiEth::restartFromTableRestartsEverySelectedRow()
{
    startModules({ idA, idB, idC });
    connectEth();
    QTRY_VERIFY_WITH_TIMEOUT(ui->tableModel()->rowCount() == 3 && ui->hintLines().size() == 2, searchTimeoutMs);
    QTableView *view = ui->table();
    clickRow(ui->rowOf(idA));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(view->model()->index(ui->rowOf(idC), 2)).center());
    QCOMPARE(view->selectionModel()->selectedRows().size(), 2);
    view->findChild<QAction *>("actRestartDev")->trigger();
    QTRY_COMPARE(ui->boxes.boxes().size(), 1);
    const QString asked = ui->boxes.boxes().first();
    QVERIFY2(asked.startsWith(QStringLiteral("重启设备 | 确定要重启这2台设备吗？")), qPrintable(asked));
    QVERIFY2(asked.contains("QV-IOM-101  ID：" + idA) && asked.contains("QV-IOM-103  ID：" + idC), qPrintable(asked));
    QTRY_VERIFY_WITH_TIMEOUT(moduleOut(0).contains("command restart") && moduleOut(2).contains("command restart"),
                             searchTimeoutMs);
    QVERIFY(!moduleOut(1).contains("command restart"));
    QTRY_VERIFY(ui->hintLines().contains(QStringLiteral("设备%1正在重启，重新应答后自动读取其配置").arg(idA)));
    QVERIFY(ui->hintLines().contains(QStringLiteral("设备%1正在重启，重新应答后自动读取其配置").arg(idC)));
}

QTEST_MAIN(TestConfDevUiEth)

#include "tst_confdevuieth.moc"
