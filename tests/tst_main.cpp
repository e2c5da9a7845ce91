// SPDX-License-Identifier: Apache-2.0
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real start-up sequence in a child process whose home directory is a fresh folder.
class TestMain : public QObject
{
    Q_OBJECT

private slots:
    void exitCodeIsEventLoops();
    void markerSwitchesFileLog();
    void noMarkerNoLogFile();

private:
    int runProbe(const QString &home, QByteArray *stderrText = nullptr);
};

// Returns the probe's own exit code, -1000 when it did not start or finish within 60 seconds, or
// -1001 when it crashed. stderrText is filled only when the process has ended by itself.
int TestMain::runProbe(const QString &home, QByteArray *stderrText)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child takes its home from here, so its log directory lies in the test's temporary
    // folder.
    env.insert("HOME", home);
    // Lets the child show its main window without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CONFDEV_EXITPROBE_PATH), QStringList());
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed process to end before p is destroyed.
        p.waitForFinished();
        return -1000;
    }
    if (stderrText)
        *stderrText = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1001;
}

void TestMain::exitCodeIsEventLoops()
{
    QTemporaryDir home;
    QByteArray err;
    // 42 only when the style is Fusion, high-DPI scaling is on and the main window is shown.
    QCOMPARE(runProbe(home.path(), &err), 42);
    QVERIFY2(err.contains("use console debug log."), err.constData());
    QVERIFY2(err.contains("main start."), err.constData());
}

void TestMain::markerSwitchesFileLog()
{
    QTemporaryDir home;
    const QString dir = home.path() + "/log/Quillmere";
    QVERIFY(QDir().mkpath(dir));
    // The marker is an empty file named 1; its presence is enough to switch the log to file mode.
    QFile marker(dir + "/1");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();

    QByteArray err;
    QCOMPARE(runProbe(home.path(), &err), 42);
    QVERIFY2(err.contains("use file debug log."), err.constData());

    const QStringList logs = QDir(dir).entryList({ "QDebug*-log.csv" }, QDir::Files);
    // One start makes exactly one log file.
    QCOMPARE(logs.size(), 1);
    QVERIFY(QRegularExpression("^QDebug\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-log\\.csv$")
                .match(logs.first())
                .hasMatch());
    QFile log(dir + "/" + logs.first());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Everything before the first line ending, so "main start." must be the first line logged.
    const QByteArray first = text.left(text.indexOf("\r\n"));
    QVERIFY2(first.startsWith("Info:,\t") && first.contains("main , \"") && first.endsWith("main start."),
             first.constData());
    // The notice about the chosen mode goes to stderr, as checked above, and not into the file.
    QVERIFY(!text.contains("use file debug log."));
}

void TestMain::noMarkerNoLogFile()
{
    QTemporaryDir home;
    const QString dir = home.path() + "/log/Quillmere";
    // The directory exists but holds no marker, so a missing directory cannot be the reason that
    // no log file appears.
    QVERIFY(QDir().mkpath(dir));
    QCOMPARE(runProbe(home.path()), 42);
    QVERIFY(QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

QTEST_GUILESS_MAIN(TestMain)
#include "tst_main.moc"
