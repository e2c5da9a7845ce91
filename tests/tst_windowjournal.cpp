// SPDX-License-Identifier: Apache-2.0
#include "prj/journal/journal.h"
#include "tests/support/confdevdriver.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/netns.h"
#include "tests/support/testenv.h"
#include "tests/support/testprofiles.h"
#include "ui/dialogreplace.h"
#include "ui/journalview.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// An upper bound, not a delay: the QTRY macros return as soon as their condition holds, so only a
// failing test waits this long. Waits without it use Qt's default of five seconds.
const int searchTimeoutMs = 15000;
// In the last test each of these ids is given to a simulator of 40 modules, not to a single one.
const QString idA = QStringLiteral("a1a1a1a1a1a1a1a1a1a1a1a1");
const QString idN = QStringLiteral("d4d4d4d4d4d4d4d4d4d4d4d4");

// A file that cannot be opened reads as empty, so the search for the secret also passes when there
// is no -wal file beside the journal.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The change journal through the window, over Ethernet between network namespaces: what a write leaves in it,
// a module's history and restoring a version of it, replacing a failed module, a journal that cannot be written,
// and the window and confdev-cli writing into one journal at once.
class TestWindowJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeHistoryRestoreAndReplace();
    void unwritableJournalStopsNoWrite();
    void windowAndCliWriteAtOnce();

private:
    QProcess *startModules(const QString &ns, const QStringList &args);
    // Opens the window inside the PC namespace and connects over Ethernet; the first search follows.
    void connectEth();
    void writeUartAddress(int address);
    // A line of the hint box from line from on starts with start.
    bool hintAfter(int from, const QString &start) const;
    // Without uid the events of all modules are read, which the last test needs to count them by
    // face.
    static QList<JournalEvent> events(const QString &path, const QString &uid = QString())
    {
        return TestProfiles::journalEvents(path, uid);
    }
    // Finds a dialog by its type among the window's descendants, hidden ones included, and gives
    // null when there is none. Waiting for null therefore waits until the dialog is destroyed, not
    // just hidden.
    template <typename T> T *dialog() const
    {
        return ui->window.findChild<T *>();
    }
    static QByteArray outOf(QProcess *sim);

    std::unique_ptr<NetNs> net;
    // The names as addNamespace() returned them; an empty one means that the namespace could not
    // be made.
    QString pc;
    QString mod;
    std::unique_ptr<ConfDevDriver> ui;
    // One directory for the whole run, not one for each test function, so the functions use
    // different file names in it.
    QTemporaryDir dir;
};

// QtTest runs this before each test function, so each one gets new namespaces, a new link and an
// empty journal.
void TestWindowJournal::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = std::make_unique<NetNs>();
    pc = net->addNamespace("pc");
    mod = net->addNamespace("mod");
    QVERIFY2(!pc.isEmpty() && !mod.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth0", "10.62.0.1/24", mod, "m0", "10.62.0.2/24"), qPrintable(net->lastError()));
    // Moves the test itself into the PC's namespace. This has to come before connectEth(), as a
    // socket belongs to the namespace it was opened in.
    QVERIFY2(net->enter(pc), qPrintable(net->lastError()));
    // Every test function starts with no journal.
    QFile::remove(Journal::defaultPath());
    // SQLite keeps recent commits in -wal and its index in -shm. They go together with the
    // journal, or leftovers of the previous test would lie beside the new file.
    QFile::remove(Journal::defaultPath() + "-wal");
    QFile::remove(Journal::defaultPath() + "-shm");
}

void TestWindowJournal::cleanup()
{
    // The window goes first, while the network its sockets use still exists. Both resets do
    // nothing on an empty pointer, as when a test ends before connectEth().
    ui.reset();
    net.reset();
}

// Gives null when the simulator does not become ready, so callers check the result before they
// search for modules.
QProcess *TestWindowJournal::startModules(const QString &ns, const QStringList &args)
{
    QProcess *sim = net->start(ns, QStringLiteral(CONFDEV_DEVSIM_PATH), QStringList { "--udp" } + args);
    return DevSimProcess::waitUntilReady(sim) ? sim : nullptr;
}

void TestWindowJournal::connectEth()
{
    ui = std::make_unique<ConfDevDriver>();
    ui->chooseEth();
    ui->click("btnConnDev");
}

void TestWindowJournal::writeUartAddress(int address)
{
    // The button is disabled until a module can be written, so this also waits for the search and
    // reading to finish.
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnWUartConf")->isEnabled(), searchTimeoutMs);
    // Counted before the click: otherwise the success line of an earlier write, such as 7 before
    // 9, would pass for this one.
    const int before = ui->hintLines().size();
    ui->widget<QSpinBox>("sbxUartSetDevAddr")->setValue(address);
    ui->click("btnWUartConf");
    QTRY_VERIFY_WITH_TIMEOUT(hintAfter(before, QStringLiteral("写入串口配置成功：")), searchTimeoutMs);
}

bool TestWindowJournal::hintAfter(int from, const QString &start) const
{
    // With no new lines mid() gives an empty list and any_of is false, so a QTRY around this keeps
    // waiting.
    const QStringList lines = ui->hintLines().mid(from);
    return std::any_of(lines.cbegin(), lines.cend(), [&start](const QString &line) { return line.startsWith(start); });
}

// Reads until 200 ms pass with no new output. What is returned is used up, so a second call sees
// only what the simulator printed since.
QByteArray TestWindowJournal::outOf(QProcess *sim)
{
    QByteArray out;
    do
        out += sim->readAllStandardOutput();
    while (sim->waitForReadyRead(200));
    return out;
}

// A write from the form is on record with the field before and after, and no secret; the module's history shows
// it, and a version is restored from there. The module then fails: a new one on its row takes its configuration
// from the journal in three clicks.
void TestWindowJournal::writeHistoryRestoreAndReplace()
{
    QProcess *a = startModules(mod, { "--mcu-id", idA });
    QVERIFY(a);
    connectEth();
    QTRY_COMPARE_WITH_TIMEOUT(ui->tableModel()->rowCount(), 1, searchTimeoutMs);
    QTRY_COMPARE(ui->table()->currentIndex().row(), 0);
    writeUartAddress(7);
    writeUartAddress(9);
    const QString path = Journal::defaultPath();
    // One read when the module was found, then the two writes.
    QTRY_COMPARE(events(path, idA).size(), 3);
    QList<JournalEvent> all = events(path, idA);
    QCOMPARE(all.at(0).kind, JournalKind::Read);
    const JournalEvent &first = all.at(1);
    QCOMPARE(first.kind, JournalKind::Write);
    QCOMPARE(first.face, QStringLiteral("window"));
    QCOMPARE(first.blocks, QStringList { "uart" });
    QVERIFY(first.ok && first.verified);
    // The second write starts from 7, not from 1: the value before is the one the module held at
    // that moment.
    QCOMPARE(TestProfiles::changeLines(first.changes), QStringList { "uart.devAddr: 1 -> 7" });
    QCOMPARE(TestProfiles::changeLines(all.at(2).changes), QStringList { "uart.devAddr: 7 -> 9" });
    // Committed data can still be in -wal and not yet in the main file, so both are searched.
    for (const QString &file : { path, path + "-wal" })
        QVERIFY2(!fileBytes(file).contains("password.sim"), qPrintable(file));

    // "恢复到此版本" on the first write: the box names the change, the module gets address 7 back.
    ui->widget<QAction>("actJournalHistory")->trigger();
    QTRY_VERIFY(dialog<JournalView>());
    auto *rows = dialog<JournalView>()->findChild<QTableWidget *>("tabJournalEvents");
    // The rows are in the order of the events, oldest first, so row 1 is the write 1 -> 7.
    QCOMPARE(rows->rowCount(), 3);
    QCOMPARE(rows->item(1, 1)->text(), QStringLiteral("写入"));
    QCOMPARE(rows->item(1, 2)->text(), QStringLiteral("窗口"));
    rows->selectRow(1);
    auto *fields = dialog<JournalView>()->findChild<QTableWidget *>("tabJournalChanges");
    QCOMPARE(fields->rowCount(), 1);
    QCOMPARE(fields->item(0, 0)->text() + " " + fields->item(0, 1)->text() + " " + fields->item(0, 2)->text(),
             QStringLiteral("uart.devAddr 1 7"));
    // Throws away the output of the first two writes. The write of 7 printed the same line that is
    // expected after the restore, and would satisfy that check by itself.
    outOf(a);
    ui->boxes.clear();
    dialog<JournalView>()->findChild<QPushButton *>("btnRestoreVersion")->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().last(), QStringLiteral("已恢复到所选版本：%1").arg(ui->nameOf(idA)),
                              searchTimeoutMs);
    // The box compares the module's present state with the chosen version, hence 9 → 7 and not the
    // 1 → 7 of the selected row.
    QVERIFY2(ui->boxes.boxes().value(0).contains(QStringLiteral("uart.devAddr：9 → 7")),
             qPrintable(ui->boxes.boxes().join('\n')));
    QVERIFY(outOf(a).contains("write 0x0515 10: 0001 0001 0007 "));
    QCOMPARE(ui->cell(0, 3), QStringLiteral("7"));
    // The view was left open: the new event has to appear in it without reopening.
    QTRY_COMPARE(rows->rowCount(), 4);
    // A restore adds an event and removes none, so the history now reads 1 -> 7, 7 -> 9, 9 -> 7.
    const JournalEvent restored = events(path, idA).last();
    QCOMPARE(restored.kind, JournalKind::Restore);
    QCOMPARE(TestProfiles::changeLines(restored.changes), QStringList { "uart.devAddr: 9 -> 7" });
    dialog<JournalView>()->close();

    // The module fails; a new one, fresh from the factory, is found in its place and takes its configuration.
    a->kill();
    a->waitForFinished();
    QProcess *n = startModules(mod, { "--mcu-id", idN, "--factory-profile" });
    QVERIFY(n);
    ui->click("btnEthSearchDev");
    QTRY_COMPARE_WITH_TIMEOUT(ui->tableModel()->rowCount(), 1, searchTimeoutMs);
    // The table may still show one row from the old module, so the wait that counts is the one for
    // the new id.
    QTRY_COMPARE(ui->rowOf(idN), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ui->widget<QPushButton>("btnWUartConf")->isEnabled(), searchTimeoutMs);
    ui->widget<QAction>("actReplaceDev")->trigger();
    QTRY_VERIFY(dialog<DialogReplace>());
    // The test chooses nothing here: the dialog has to propose the module that was on this row.
    QCOMPARE(dialog<DialogReplace>()->findChild<QComboBox *>("cbxReplaceOld")->currentText(), idA);
    const QString plan = dialog<DialogReplace>()->findChild<QPlainTextEdit *>("txtReplacePlan")->toPlainText();
    // The new module starts at 1 and gets 7, the restored address, not the 9 written before it.
    QVERIFY2(plan.contains(QStringLiteral("uart.devAddr：1 → 7")), qPrintable(plan));
    dialog<DialogReplace>()->findChild<QPushButton *>("btnReplace")->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->hintLines().last(), QStringLiteral("替换设备成功：%1").arg(ui->nameOf(idN)),
                              searchTimeoutMs);
    QTRY_VERIFY(!dialog<DialogReplace>());
    QVERIFY(outOf(n).contains("write 0x0515 10: 0001 0001 0007 "));
    // The list is checked first because last() must not be called on an empty one.
    QTRY_VERIFY(!events(path, idN).isEmpty() && events(path, idN).last().kind == JournalKind::Replace);
    QCOMPARE(events(path, idN).last().replaces, idA);
}

// A journal that cannot be written stops no write: the hint box says so. "变更记录文件…" moves the journal.
void TestWindowJournal::unwritableJournalStopsNoWrite()
{
    QVERIFY(startModules(mod, { "--mcu-id", idA }));
    connectEth();
    QTRY_COMPARE_WITH_TIMEOUT(ui->tableModel()->rowCount(), 1, searchTimeoutMs);
    FileDialogAnswerer files;
    const QString damaged = dir.filePath("damaged.sqlite");
    QFile garbage(damaged);
    // 8192 bytes that lack the header of an SQLite database, so SQLite refuses the file.
    QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write(QByteArray(8192, 'Z')) == 8192);
    garbage.close();
    // The answer is set before the action that opens the file dialog is triggered.
    files.answerNext(damaged);
    ui->widget<QAction>("actJournalFile")->trigger();
    // Choosing the damaged file is accepted; the trouble is reported only when a write has to be
    // recorded. arg() fills both places of %1.
    QTRY_COMPARE(ui->hintLines().last(),
                 QStringLiteral("变更记录文件：%1（confdev-cli加 --journal %1 时也记录到此文件）").arg(damaged));
    const int lines = ui->hintLines().size();
    writeUartAddress(5);
    QTRY_VERIFY(hintAfter(lines, QStringLiteral("变更记录无法写入：%1: ").arg(damaged)));
    // The unusable file is left byte for byte as it was, not replaced by a new journal.
    QCOMPARE(fileBytes(damaged), QByteArray(8192, 'Z'));

    // Nothing in this test creates the directory "moved".
    const QString moved = dir.filePath("moved/journal.sqlite");
    files.answerNext(moved);
    ui->widget<QAction>("actJournalFile")->trigger();
    QTRY_COMPARE(ui->hintLines().last(),
                 QStringLiteral("变更记录文件：%1（confdev-cli加 --journal %1 时也记录到此文件）").arg(moved));
    writeUartAddress(6);
    // Only the write after the move is here. Its value before, 5, comes from the module, since the
    // write of 5 reached no journal.
    QTRY_COMPARE(events(moved).size(), 1);
    QCOMPARE(TestProfiles::changeLines(events(moved).first().changes), QStringList { "uart.devAddr: 5 -> 6" });
}

// The window reads one segment while confdev-cli writes another, both into one journal: nothing is lost.
void TestWindowJournal::windowAndCliWriteAtOnce()
{
    // A second PC and segment on a subnet of their own, so the window finds only the modules of
    // the first and confdev-cli only those of the second.
    const QString pc2 = net->addNamespace("pc2");
    const QString mod2 = net->addNamespace("mod2");
    QVERIFY2(net->addLink(pc2, "eth0", "10.63.0.1/24", mod2, "m0", "10.63.0.2/24"), qPrintable(net->lastError()));
    const int count = 40;
    QVERIFY(startModules(mod, { "--modules", QString::number(count), "--mcu-id", idA, "--quiet" }));
    QVERIFY(startModules(mod2, { "--modules", QString::number(count), "--mcu-id", idN, "--quiet" }));
    const QString path = Journal::defaultPath();
    const QString profile = dir.filePath("uart.json");
    QFile file(profile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "confdev-profile", "version": 1, "uart": {"protocol": 1, "baud": 9600, "stopBits": 1,
                 "parity": 0, "devAddr": 1, "asciiAutoSend": 0, "asciiAutoSendMs": 200}})");
    // Closing flushes the buffered text, so confdev-cli finds the whole profile when it starts.
    file.close();
    // Started before the window connects so that the two overlap, and pointed at the window's own
    // journal file.
    QProcess *cli = net->start(pc2, QStringLiteral(CONFDEV_CLI_PATH),
                               { "write", profile, "--all", "--wait", "1500", "--journal", path });
    connectEth();
    // The window's event loop goes on meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(cli->state(), QProcess::NotRunning, 60000);
    QVERIFY2(cli->exitCode() == 0, cli->readAllStandardError().constData());
    QTRY_COMPARE_WITH_TIMEOUT(ui->tableModel()->rowCount(), count, searchTimeoutMs);
    // Reads the journal anew on each call, so the QTRY below sees events as they arrive.
    const auto byFace = [this, path](const QString &face) {
        int n = 0;
        for (const JournalEvent &e : events(path))
            n += e.face == face ? 1 : 0;
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(byFace("window"), count, searchTimeoutMs);
    QCOMPARE(byFace("cli write"), count);
    // 40 reads by the window and 40 writes by confdev-cli make 80; the total also rules out events
    // under another face.
    QCOMPARE(events(path).size(), 2 * count);
}

QTEST_MAIN(TestWindowJournal)
#include "tst_windowjournal.moc"
