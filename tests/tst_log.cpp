// SPDX-License-Identifier: Apache-2.0
#include "confdevlog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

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
    void messageInsideHandlerDoesNotDeadlock();
    void concurrentLinesStayWhole();

private:
    QByteArray readLog() const;

    QTemporaryDir *tmp = nullptr;
    QtMessageHandler previous = nullptr;
};

void TestLog::init()
{
    tmp = new QTemporaryDir;
    QVERIFY(tmp->isValid());
    logDirPath = tmp->path() + "/log/Quillmere";
    QVERIFY(QDir().mkpath(logDirPath));
    logFilePath = logDirPath + "/QDebug2026-01-05-09-30-07-log.csv";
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
    QFile f(logFilePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestLog::infoLineByteForByte()
{
    const int line = __LINE__ + 1;
    CDLOG_INFO("modbusPort") << "closePort";
    const QByteArray text = readLog();

    const QByteArray tail = QByteArray(__FILE__).right(20);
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
    QVERIFY(!QFile::exists(logFilePath));

    QVERIFY(QDir().mkpath(logDirPath));
    CDLOG_INFO("main") << "after";
    const QByteArray text = readLog();
    QVERIFY(text.contains("after"));
    QVERIFY(!text.contains("lost"));
}

void TestLog::messageInsideHandlerDoesNotDeadlock()
{
    // Opening a file with no name makes the framework warn from inside the handler.
    logFilePath.clear();
    QThread *worker = QThread::create([] { CDLOG_INFO("main") << "no file"; });
    worker->start();
    QVERIFY2(worker->wait(20000), "handler deadlocked on a message raised inside it");
    delete worker;
}

void TestLog::concurrentLinesStayWhole()
{
    constexpr int threads = 4;
    constexpr int perThread = 50;
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        workers << QThread::create([t] {
            for (int i = 0; i < perThread; ++i)
                CDLOG_INFO("main") << "thread" << t << "line" << i;
        });
        workers.last()->start();
    }
    for (QThread *w : workers) {
        QVERIFY(w->wait(60000));
        delete w;
    }
    const QList<QByteArray> lines = readLog().split('\n');
    QCOMPARE(lines.size(), threads * perThread + 1);
    for (int i = 0; i < lines.size() - 1; ++i) {
        QVERIFY(lines[i].startsWith("Info:,\t"));
        QVERIFY(lines[i].endsWith('\r'));
    }
}

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
