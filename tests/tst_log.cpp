// SPDX-License-Identifier: Apache-2.0
#include "confdevlog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Drives the log message handler through real log calls and reads back the file it writes. Before
// each test function or data row, init points the global log paths into a new temporary directory
// and installs the handler; cleanup restores the previous handler and deletes the directory. The
// tests cover the exact line format, the level words, lines lost while the file cannot be written,
// names already taken by something else, and several threads writing at once. Calls that might
// block run in a worker thread with a time limit.
class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void infoLineByteForByte();
    void levelWords_data();
    void levelWords();
    void removedDirectoryLosesLinesSilently();
    void unusableNameDoesNotBlock();
    void plantedFileIsLeftAlone_data();
    void plantedFileIsLeftAlone();
    void concurrentLinesStayWhole();

private:
    QByteArray readLog() const;

    // Created in init and deleted in cleanup, which also removes the log files of that run.
    QTemporaryDir *tmp = nullptr;
    // The handler that was active before init; cleanup must put it back before the temporary
    // directory goes.
    QtMessageHandler previous = nullptr;
};

void TestLog::init()
{
    tmp = new QTemporaryDir;
    QVERIFY(tmp->isValid());
    logDirPath = tmp->path() + "/log/Quillmere";
    QVERIFY(QDir().mkpath(logDirPath));
    logFilePath = logDirPath + "/QDebug2026-01-05-09-30-07-log.csv";
    // Installed last, when both paths are set, so no message can reach the handler with the paths
    // of an earlier run.
    previous = qInstallMessageHandler(logMessageHandler);
}

void TestLog::cleanup()
{
    qInstallMessageHandler(previous);
    delete tmp;
    tmp = nullptr;
}

QByteArray TestLog::readLog() const
{
    // A file that is missing or cannot be opened reads as empty, so callers cannot tell it from an
    // empty log.
    QFile f(logFilePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestLog::infoLineByteForByte()
{
    // The log call must stay on the very next line, since its line number is part of the expected
    // text.
    const int line = __LINE__ + 1;
    CDLOG_INFO("modbusPort") << "closePort";
    const QByteArray text = readLog();

    // The log shows only the last 20 characters of the source path. "tests/tst_log.cpp" has 17, so
    // up to 3 characters of the parent path come with it.
    const QByteArray tail = QByteArray(__FILE__).right(20);
    // The File and Line columns stay empty and 0; the real position stands inside the message
    // text. That inner part is escaped because the dots of the path would otherwise match any
    // character.
    const QRegularExpression re(
        QStringLiteral("^Info:,\t"
                       "File:\\(\\)\t,Line:\\(0\\),\t"
                       "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3},\t"
                       "%1\r\n$")
            .arg(QRegularExpression::escape(
                QStringLiteral("modbusPort , \"%1\" , %2 ,  closePort").arg(QString::fromUtf8(tail)).arg(line))));
    QVERIFY2(re.match(QString::fromUtf8(text)).hasMatch(), text.constData());
}

void TestLog::levelWords_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("word");
    QTest::newRow("debug") << int(QtDebugMsg) << "Debug:";
    QTest::newRow("warning") << int(QtWarningMsg) << "Warning:";
    QTest::newRow("critical") << int(QtCriticalMsg) << "Critical:";
    QTest::newRow("info") << int(QtInfoMsg) << "Info:";
    QTest::newRow("unknown 7") << 7 << "other Debug.(7):";
}

void TestLog::levelWords()
{
    QFETCH(int, type);
    QFETCH(QString, word);
    // Calling the handler directly with an empty context allows a type outside the enum, such as
    // 7, which no log macro here produces.
    logMessageHandler(static_cast<QtMsgType>(type), QMessageLogContext(), QStringLiteral("x"));
    const QByteArray text = readLog();
    QVERIFY2(text.startsWith((word + ",\tFile:()\t,Line:(0),\t").toUtf8()), text.constData());
    QVERIFY(text.endsWith(",\tx\r\n"));
}

void TestLog::removedDirectoryLosesLinesSilently()
{
    CDLOG_INFO("main") << "before";
    QVERIFY(readLog().contains("before"));
    QVERIFY(QDir(logDirPath).removeRecursively());

    CDLOG_WARN("main") << "lost";
    // The handler must not bring the removed directory back.
    QVERIFY(!QFile::exists(logFilePath));

    QVERIFY(QDir().mkpath(logDirPath));
    // Logging resumes once the directory exists again, without installing the handler anew, and
    // the lost line is not written later.
    CDLOG_INFO("main") << "after";
    const QByteArray text = readLog();
    QVERIFY(text.contains("after"));
    QVERIFY(!text.contains("lost"));
}

void TestLog::unusableNameDoesNotBlock()
{
    // A file with no name cannot be opened: the line is lost, the handler returns and takes the next one.
    logFilePath.clear();
    // In a worker thread a blocked handler shows up as a failed wait after 20 seconds instead of
    // hanging the whole test program.
    QThread *worker = QThread::create([] {
        CDLOG_INFO("main") << "no file";
        CDLOG_INFO("main") << "still no file";
    });
    worker->start();
    QVERIFY2(worker->wait(20000), "handler blocked on a log file it could not open");
    delete worker;
}

void TestLog::plantedFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("symbolic link to another file") << "symlink";
    QTest::newRow("FIFO nobody reads") << "fifo";
    QTest::newRow("directory") << "directory";
    QTest::newRow("file of another user") << "foreign";
}

void TestLog::plantedFileIsLeftAlone()
{
    QFETCH(QString, planted);
    const QByteArray name = QFile::encodeName(logFilePath);
    // Target of the symbolic link and source of the foreign file; its content shows whether the
    // handler wrote through the link.
    const QString victim = tmp->filePath("victim");
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
    }
    if (planted == QLatin1String("symlink")) {
        QVERIFY(QFile::link(victim, logFilePath));
    } else if (planted == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(name.constData(), 0666), 0);
    } else if (planted == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(logFilePath));
    } else {
        // Changing a file's owner needs root, so this row is skipped for other users.
        if (geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QVERIFY(QFile::copy(victim, logFilePath));
        QCOMPARE(chown(name.constData(), 65534, 65534), 0);
    }
    // A FIFO would block the writer for good if it were opened for writing the usual way.
    QThread *worker = QThread::create([] { CDLOG_INFO("main") << "planted"; });
    worker->start();
    QVERIFY2(worker->wait(20000), "handler blocked on what was planted at the log file's name");
    delete worker;

    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept\n"));
    if (planted == QLatin1String("foreign")) {
        QFile log(logFilePath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("kept\n"));
    }
    struct stat st
    {
    };
    // lstat looks at the name itself without following a link, so this proves that the planted
    // entry is still there and that a link was not replaced by a regular file.
    QCOMPARE(lstat(name.constData(), &st), 0);
    QCOMPARE(S_ISLNK(st.st_mode), planted == QLatin1String("symlink"));
}

void TestLog::concurrentLinesStayWhole()
{
    constexpr int threads = 4;
    constexpr int perThread = 50;
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value, because the loop variable changes while the thread runs.
        workers << QThread::create([t] {
            for (int i = 0; i < perThread; ++i)
                CDLOG_INFO("main") << "thread" << t << "line" << i;
        });
        workers.last()->start();
    }
    // All writers must have finished before the file is read, or lines would be missing from the
    // count.
    for (QThread *w : workers) {
        QVERIFY(w->wait(60000));
        delete w;
    }
    const QList<QByteArray> lines = readLog().split('\n');
    // 4 * 50 = 200 lines, each ending in a newline, split into 201 parts, the last one empty. A
    // torn or merged line changes the count or fails the checks below.
    QCOMPARE(lines.size(), threads * perThread + 1);
    for (int i = 0; i < lines.size() - 1; ++i) {
        QVERIFY(lines[i].startsWith("Info:,\t"));
        // Splitting at the newline leaves the carriage return of each line ending in place.
        QVERIFY(lines[i].endsWith('\r'));
    }
}

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
