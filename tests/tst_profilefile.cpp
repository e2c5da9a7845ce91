// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray oldText = "{\"old\": true}\n";

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool put(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Plants kind at path: "symlink" to victim, "dangling symlink", "directory", "fifo" or "device" (a link to
// /dev/null is no device; the device itself is used for reading).
bool plant(const QString &kind, const QString &path, const QString &victim)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("symlink"))
        return QFile::link(victim, path);
    if (kind == QLatin1String("dangling symlink"))
        return QFile::link(victim + QStringLiteral(".absent"), path);
    if (kind == QLatin1String("directory"))
        return QDir().mkdir(path);
    if (kind == QLatin1String("fifo"))
        return mkfifo(name.constData(), 0600) == 0;
    return false;
}

} // namespace

// Profile files as others may have prepared the place: links, FIFOs, devices, folders, and a write that
// is cut off or fails half-way.
class TestProfileFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writeRefusesWhatIsNotAFile_data();
    void writeRefusesWhatIsNotAFile();
    void readRefusesWhatIsNotAFile_data();
    void readRefusesWhatIsNotAFile();
    void interruptedWriteKeepsOldFile_data();
    void interruptedWriteKeepsOldFile();
    void secretFileIsPrivate_data();
    void secretFileIsPrivate();
    void updateLeavesAFileThatHoldsTheText();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestProfileFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestProfileFile::writeRefusesWhatIsNotAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("symbolic link to another file") << "symlink"
                                                   << "is a symbolic link; name the file itself";
    QTest::newRow("dangling symbolic link") << "dangling symlink"
                                            << "is a symbolic link; name the file itself";
    QTest::newRow("directory") << "directory"
                               << "is a directory";
    QTest::newRow("FIFO") << "fifo"
                          << "is a FIFO, not a regular file";
}

void TestProfileFile::writeRefusesWhatIsNotAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString victim = dir->filePath("victim");
    const QString target = dir->filePath("module.json");
    QVERIFY(put(victim, oldText));
    QVERIFY(QFile::setPermissions(victim, QFile::permissions(victim) | QFileDevice::ReadOther));
    const QFileDevice::Permissions victimMode = QFile::permissions(victim);
    QVERIFY(plant(kind, target, victim));
    const struct stat before = [&] {
        struct stat st
        {
        };
        lstat(QFile::encodeName(target).constData(), &st);
        return st;
    }();

    QString why;
    QVERIFY(!ProfileFile::canWrite(target, &why));
    QCOMPARE(why, target + QStringLiteral(": ") + error);
    why.clear();
    QVERIFY(!ProfileFile::write(target, "{\"password\": \"p\"}", true, &why));
    QCOMPARE(why, target + QStringLiteral(": ") + error);

    // What was planted and what it points to stay as they were; no file of ours is left beside them.
    struct stat after
    {
    };
    QCOMPARE(lstat(QFile::encodeName(target).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(contentOf(victim), oldText);
    QCOMPARE(QFile::permissions(victim), victimMode);
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             2);
}

void TestProfileFile::readRefusesWhatIsNotAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("FIFO nobody writes to") << "fifo"
                                           << "is a FIFO, not a regular file";
    QTest::newRow("directory") << "directory"
                               << "is a directory";
    QTest::newRow("device") << "device"
                            << "is a device, not a regular file";
    QTest::newRow("symbolic link") << "symlink"
                                   << "is a symbolic link; name the file itself";
}

void TestProfileFile::readRefusesWhatIsNotAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString victim = dir->filePath("victim");
    QVERIFY(put(victim, oldText));
    QString path = dir->filePath("module.json");
    if (kind == QLatin1String("device"))
        path = QStringLiteral("/dev/zero");
    else
        QVERIFY(plant(kind, path, victim));
    QByteArray text;
    QString why;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!ProfileFile::read(path, &text, &why));
    QCOMPARE(why, path + QStringLiteral(": ") + error);
    QVERIFY(text.isEmpty());
    // Refused at once: a FIFO is not waited on, a device not read.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestProfileFile::interruptedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("killed");
    // The file size limit stands for a disk that fills up half-way: the kernel ends the write there and,
    // unless the signal is ignored, the process with SIGXFSZ.
    QTest::newRow("process killed during the write") << true;
    QTest::newRow("write fails half-way, as on a full disk") << false;
}

void TestProfileFile::interruptedWriteKeepsOldFile()
{
    QFETCH(bool, killed);
    const QString target = dir->filePath("module.json");
    QVERIFY(put(target, oldText));
    const QByteArray large(1024 * 1024, 'x');
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small { 4096, 4096 };
        setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        QString error;
        const bool ok = ProfileFile::write(target, large, false, &error);
        _exit(ok ? 0 : error.startsWith(target) ? 3 : 4);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    if (killed) {
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, qPrintable(QString::number(status)));
    } else {
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 3);
        // A failed write takes its new file away again.
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList { "module.json" });
    }
    QCOMPARE(contentOf(target), oldText);
}

void TestProfileFile::secretFileIsPrivate_data()
{
    QTest::addColumn<bool>("holdsSecret");
    QTest::addColumn<bool>("existing");
    QTest::newRow("secret, new file") << true << false;
    QTest::newRow("secret, file readable by all before") << true << true;
    QTest::newRow("no secret, new file") << false << false;
    QTest::newRow("no secret, file readable by all before") << false << true;
}

void TestProfileFile::secretFileIsPrivate()
{
    QFETCH(bool, holdsSecret);
    QFETCH(bool, existing);
    const QString path = dir->filePath("module.json");
    QFile reader(path);
    if (existing) {
        QVERIFY(put(path, oldText));
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));
        // A reader that opened the old file before.
        QVERIFY(reader.open(QIODevice::ReadOnly));
    }
    const QByteArray text = "{\"password\": \"s3cret!\"}\n";
    QString error;
    QVERIFY2(ProfileFile::write(path, text, holdsSecret, &error), qPrintable(error));
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QCOMPARE(bool(QFile::permissions(path) & others), !holdsSecret);
    QByteArray read;
    QVERIFY(ProfileFile::read(path, &read, &error));
    QCOMPARE(read, text);
    // The new text went into a new file: the old one's reader never sees it.
    if (existing)
        QCOMPARE(reader.readAll(), oldText);
}

// A backup run again: a file that holds the module as it is keeps its inode (and its time), one that differs
// is replaced, and a dry run only tells.
void TestProfileFile::updateLeavesAFileThatHoldsTheText()
{
    const QString path = dir->filePath("module.json");
    const QByteArray text = "{\"new\": true}\n";
    bool changed = false;
    QString error;
    QVERIFY(ProfileFile::update(path, text, false, true, &changed, &error));
    QVERIFY(changed && !QFile::exists(path));
    QVERIFY2(ProfileFile::update(path, text, false, false, &changed, &error), qPrintable(error));
    QVERIFY(changed);
    QCOMPARE(contentOf(path), text);
    struct stat before
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    QVERIFY(ProfileFile::update(path, text, false, false, &changed, &error));
    QVERIFY(!changed);
    struct stat after
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QVERIFY(put(path, oldText));
    QVERIFY(ProfileFile::update(path, text, false, true, &changed, &error));
    QVERIFY(changed);
    QCOMPARE(contentOf(path), oldText);
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
