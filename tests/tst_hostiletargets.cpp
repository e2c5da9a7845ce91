// SPDX-License-Identifier: Apache-2.0
// Every file the tool writes, every folder it is given and the backup it reads back, aimed at what a careless
// or hostile neighbour prepares there: a link, a FIFO, a device, a folder where a file should go, a link or
// another user's folder where a folder should be, /dev/full and a full disk. Each writer refuses or fails
// with a message that says why, does not block, and leaves what was there (and what it points to) as it was.
#include "comm/traffic/traffictap.h"
#include "confdevlog.h"
#include "prj/modbus/devinfo.h"
#include "prj/session/devicesession.h"
#include "tests/support/clirun.h"
#include "tests/support/confdevdriver.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/hostiletarget.h"
#include "tests/support/ptypair.h"
#include "ui/devicelist.h"
#include "ui/devicetablemodel.h"
#include "ui/dialogbatchconf.h"
#include "ui/profiletransfer.h"
#include "ui/sessionsettings.h"
#include "ui/trafficview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A module of the simulator's, as a backup of it is named.
const QString moduleFile = QStringLiteral("3a0c1b2d4e5f60718293a4b5.json");

// What a writer did with the path it was given: whether it reported a failure, and what it said.
struct Outcome
{
    bool failed = false;
    QString said;
};

enum class Writer {
    CliDefaults,
    CliRead,
    CliTrace,
    CliBackup,
    CliRestore,
    WindowDeviceList,
    WindowTrafficText,
    WindowTrafficPcapng,
    WindowProfileExport,
    WindowBatchResults,
    SettingsFile,
    Log,
};

struct WriterInfo
{
    Writer writer;
    const char *name;
    HostileTarget::Use use;
    // The name the writer gives the file (a folder's file for the folder writers).
    const char *fileName;
};

const WriterInfo writers[] = {
    { Writer::CliDefaults, "confdev-cli defaults -o", HostileTarget::Use::File, "target" },
    { Writer::CliRead, "confdev-cli read -o", HostileTarget::Use::File, "target" },
    { Writer::CliTrace, "confdev-cli --trace", HostileTarget::Use::File, "target" },
    { Writer::CliBackup, "confdev-cli backup -o", HostileTarget::Use::Folder, "3a0c1b2d4e5f60718293a4b5.json" },
    { Writer::CliRestore, "confdev-cli restore", HostileTarget::Use::ReadFolder, "3a0c1b2d4e5f60718293a4b5.json" },
    { Writer::WindowDeviceList, "window device list", HostileTarget::Use::File, "target" },
    { Writer::WindowTrafficText, "window traffic text", HostileTarget::Use::File, "target" },
    { Writer::WindowTrafficPcapng, "window traffic pcapng", HostileTarget::Use::File, "target" },
    { Writer::WindowProfileExport, "window profile export", HostileTarget::Use::File, "target" },
    { Writer::WindowBatchResults, "window batch results", HostileTarget::Use::File, "target" },
    { Writer::SettingsFile, "settings file", HostileTarget::Use::File, "confdev.ini" },
    { Writer::Log, "log", HostileTarget::Use::File, "target" },
};

// Whether a new file of the writer's is at path: a regular file, not the old one. Nothing else is opened (a
// FIFO would block this reader).
bool replaced(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    return !info.isSymLink() && info.isFile() && file.open(QIODevice::ReadOnly)
        && file.readAll() != HostileTarget::oldText;
}

} // namespace

Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(HostileTarget::Kind)
Q_DECLARE_METATYPE(HostileTarget::Use)

class TestHostileTargets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyWriterLeavesTheTargetAlone_data();
    void everyWriterLeavesTheTargetAlone();

private:
    Outcome run(Writer writer, const HostileTarget &target);
    Outcome cli(const QStringList &args);
    // Runs what in the window, answering its file dialog with path; the boxes it showed are what it said.
    Outcome inWindow(const QString &path, bool replace, const std::function<bool()> &what);

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<PtyPair> line;
    std::unique_ptr<DevSimProcess> sim;
    std::unique_ptr<ConfDevDriver> ui;
};

void TestHostileTargets::initTestCase()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    line = std::make_unique<PtyPair>();
    QVERIFY2(line->start(), "socat pty pair");
    sim = std::make_unique<DevSimProcess>();
    QVERIFY(sim->startSerial(line->farEnd()));
    ui = std::make_unique<ConfDevDriver>();
}

void TestHostileTargets::cleanupTestCase()
{
    ui.reset();
    sim.reset();
    line.reset();
}

void TestHostileTargets::everyWriterLeavesTheTargetAlone_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<HostileTarget::Kind>("kind");
    QTest::addColumn<HostileTarget::Use>("use");
    QTest::addColumn<QString>("fileName");
    for (const WriterInfo &info : writers) {
        for (HostileTarget::Kind kind : HostileTarget::kindsFor(info.use)) {
            // The settings file and the log lie where the program puts them: no device is named for them.
            const bool named = info.writer != Writer::SettingsFile && info.writer != Writer::Log;
            if (!named && (kind == HostileTarget::Device || kind == HostileTarget::DevFull))
                continue;
            // The window's file dialog opens a folder that is named instead of choosing it.
            if (QByteArray(info.name).startsWith("window") && kind == HostileTarget::Directory)
                continue;
            QTest::addRow("%s, %s", info.name, qPrintable(HostileTarget::nameOf(kind)))
                << info.writer << kind << info.use << QString::fromLatin1(info.fileName);
        }
    }
}

void TestHostileTargets::everyWriterLeavesTheTargetAlone()
{
    QFETCH(Writer, writer);
    QFETCH(HostileTarget::Kind, kind);
    QFETCH(HostileTarget::Use, use);
    QFETCH(QString, fileName);
    HostileTarget target(kind, use, fileName);
    QString why;
    QVERIFY2(target.plant(&why), qPrintable(why));
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = run(writer, target);
    QVERIFY2(outcome.failed, qPrintable(outcome.said));
    // The log has nobody to tell; everyone else says what is wrong (the framework that writes the settings
    // file tells no more than that it could not).
    const QString expected = writer == Writer::SettingsFile && kind == HostileTarget::FullDisk
        ? QStringLiteral("cannot be written")
        : target.expectedMessage();
    if (writer != Writer::Log)
        QVERIFY2(outcome.said.contains(expected),
                 qPrintable(QStringLiteral("\"%1\" lacks \"%2\"").arg(outcome.said, expected)));
    // The window asks about nothing but a regular file it may replace.
    if (kind != HostileTarget::FullDisk)
        QVERIFY2(!outcome.said.contains(QStringLiteral("要替换")), qPrintable(outcome.said));
    QVERIFY2(target.untouched(&why), qPrintable(why));
    // Nothing waited on a FIFO.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
}

Outcome TestHostileTargets::cli(const QStringList &args)
{
    const CliRun r = CliRun::of(QStringLiteral(CONFDEV_CLI_PATH), args, [this](QProcess *p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home->path());
        p->setProcessEnvironment(env);
    });
    return { r.status != 0, QString::fromUtf8(r.out + r.err) };
}

Outcome TestHostileTargets::inWindow(const QString &path, bool replace, const std::function<bool()> &what)
{
    FileDialogAnswerer dialogs;
    dialogs.answerNext(path);
    ui->boxes.clear();
    // A regular file there is asked about first.
    if (replace)
        ui->boxes.answerNext(QMessageBox::Yes);
    const bool done = what();
    return { !done, ui->boxes.boxes().join(QLatin1Char('\n')) };
}

Outcome TestHostileTargets::run(Writer writer, const HostileTarget &target)
{
    const QString path = target.path();
    const bool replace = QFileInfo(path).isFile() && !QFileInfo(path).isSymLink();
    switch (writer) {
    case Writer::CliDefaults:
        return cli({ "defaults", "-o", path });
    case Writer::CliRead:
        return cli({ "read", "--serial", line->nearEnd(), "-o", path });
    case Writer::CliTrace:
        return cli({ "read", "--serial", line->nearEnd(), "--trace", path });
    case Writer::CliBackup:
        return cli({ "backup", "--serial", line->nearEnd(), "-o", path });
    case Writer::CliRestore:
        return cli({ "restore", path, "--check" });
    case Writer::WindowDeviceList:
        return inWindow(path, replace, [this] { return ui->window.findChild<DeviceList *>()->exportCsv(); });
    case Writer::WindowTrafficText:
    case Writer::WindowTrafficPcapng: {
        auto *view = ui->window.findChild<TrafficView *>(QStringLiteral("dockTraffic"));
        if (!view->isVisible())
            ui->window.findChild<QAction *>(QStringLiteral("actTrafficView"))->trigger();
        // A frame to save, so that even a text of it takes room on the disk.
        TrafficTap::serialSent(QStringLiteral("/dev/ttyS9"), QByteArray("$01CM_QVASCII_TO_MODBUSRTU\r\n"));
        if (!QTest::qWaitFor([view] { return !view->shownLines().isEmpty(); }, 5000))
            return { false, QStringLiteral("no frame shown") };
        const char *button = writer == Writer::WindowTrafficText ? "btnTrafficSaveText" : "btnTrafficSavePcapng";
        return inWindow(path, replace, [view, button, path] {
            view->findChild<QPushButton *>(QLatin1String(button))->click();
            return replaced(path);
        });
    }
    case Writer::WindowProfileExport: {
        ProfileTransfer transfer(&ui->window);
        DEV_INFO info;
        info.mcuUid = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
        info.markBlock(VirMbFunction::R_CAN_CONF_V1);
        return inWindow(path, replace, [&] { return transfer.exportEntry(info); });
    }
    case Writer::WindowBatchResults: {
        DeviceSession session;
        DeviceTableModel devices(&session);
        DialogBatchConf dialog(
            &session, &devices, {}, [](Profile *, QString *) { return true; }, &ui->window);
        auto *save = dialog.findChild<QPushButton *>(QStringLiteral("btnBatchSave"));
        save->setEnabled(true);
        return inWindow(path, replace, [save, path] {
            save->click();
            return replaced(path);
        });
    }
    case Writer::SettingsFile: {
        // The settings of a program that keeps them: the organisation names the target's place, in the
        // configuration folder around it.
        const QFileInfo place(target.place());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(place.absolutePath()));
        QCoreApplication::setOrganizationName(place.fileName());
        QCoreApplication::setApplicationName(QStringLiteral("confdev"));
        SessionSettings::Connection connection;
        connection.line.portName = QStringLiteral("/dev/ttyS9");
        SessionSettings::setConnection(connection);
        const QString said = SessionSettings::refusal();
        QCoreApplication::setOrganizationName(QString());
        return { !said.isEmpty(), said };
    }
    case Writer::Log: {
        const QString before = logFilePath;
        logFilePath = path;
        logMessageHandler(QtInfoMsg, QMessageLogContext(), QStringLiteral("a line of the log"));
        logFilePath = before;
        // Only a regular file is opened here: a FIFO would block this reader.
        const QFileInfo written(path);
        QFile file(path);
        const bool wrote = !written.isSymLink() && written.isFile() && file.open(QIODevice::ReadOnly)
            && file.readAll().contains("a line of the log");
        return { !wrote, QString() };
    }
    }
    return {};
}

int main(int argc, char **argv)
{
    // Before the application starts a thread.
    HostileTarget::mountFullDisk();
    QApplication app(argc, argv);
    TestHostileTargets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostiletargets.moc"
