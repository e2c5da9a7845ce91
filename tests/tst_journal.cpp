// SPDX-License-Identifier: Apache-2.0
#include "prj/journal/journal.h"
#include "prj/modbus/addrtext.h"
#include "prj/profile/profilecodec.h"
#include "tests/support/testenv.h"
#include "tests/support/testprofiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises a Journal against real SQLite files: records go in through record(), then come back
// through events(), stateAfter(), lastKnown() and secretsChangedSince() to be compared as text or
// JSON. Each test works in a temporary folder that init() makes and cleanup() removes, so no
// journal outlives its test. Where a test needs a file that Journal would not produce itself, it
// builds or damages one directly, partly through a raw SQL connection under its own name. Such a
// connection has to be closed, and its handles gone, before its name is removed. Two tests also
// start child processes: a pair of writers, and this same test program run as another user.
const QString UID_A = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
const QString UID_B = QStringLiteral("3a0c1b2d4e5f60718293a4b6");
const QString PASSWORD = QStringLiteral("pa55-Wr1tten-0nce");
const QString DEVICE_SECRET = QStringLiteral("dev1ce-S3cret-kept");

// A module as a full read gives it, both secrets included.
Profile readProfile(const QString &uid)
{
    Profile p = TestProfiles::readModule(uid, 0x001234567801ull, PASSWORD);
    // Set apart from the password so that the tests can tell the two secrets from each other when
    // they search the file or ask which one changed.
    p.mqtt.deviceSecret = DEVICE_SECRET;
    return p;
}

// Builds the record of an operation that succeeded; a test that needs a failure or a state before
// it changes the fields afterwards. A read counts as not verified, every other kind as verified, a
// restart included.
JournalRecord recordOf(JournalKind kind, const QString &uid, const Profile &after)
{
    JournalRecord r;
    r.kind = kind;
    r.face = QStringLiteral("cli write");
    r.uid = uid;
    r.model = QStringLiteral("QV-IOM-100");
    r.address = QStringLiteral("192.168.1.30");
    r.after = after;
    r.ok = true;
    r.verified = kind != JournalKind::Read;
    return r;
}

// Takes the text through the number and back, so an expected address has the very form that
// AddrText::ipText gives the actual one.
QString ipOf(const QString &text)
{
    quint32 ip = 0;
    ProfileCodec::ipFromText(text, &ip);
    return AddrText::ipText(ip);
}

QStringList changeTexts(const JournalEvent &event)
{
    return TestProfiles::changeLines(event.changes);
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file. A
// check that something is absent from the bytes therefore needs another check that the bytes were
// read at all.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The change journal in its SQLite file: what an event holds, two writers at once, a journal that cannot be
// written, an older journal, and the configurations it gives back.
class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeRecordsBeforeAndAfterWithoutSecrets();
    void twoProcessesWriteAtOnce();
    void unwritableJournalFailsFast_data();
    void unwritableJournalFailsFast();
    void lockedJournalFailsFast();
    void versionOneJournalOpens();
    void historyAndStateAfterEvent();
    void stateKeepsWhatTheModuleReported();

private:
    QString journalPath() const;
    // Owned by the fixture: made in init(), deleted in cleanup(), and null between tests.
    QTemporaryDir *dir = nullptr;
};

// Qt Test calls this before each test function and again before each data row, so every row of
// unwritableJournalFailsFast starts in an empty folder.
void TestJournal::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
}

// Deleting the QTemporaryDir removes the folder with all that is in it. The journals are locals of
// the test functions, so they are already closed by the time this runs.
void TestJournal::cleanup()
{
    delete dir;
    dir = nullptr;
}

QString TestJournal::journalPath() const
{
    // Only names the file and creates nothing, which leaves a test free to put a FIFO, a link or a
    // foreign database in its place first.
    return dir->filePath(QStringLiteral("journal.sqlite"));
}

void TestJournal::writeRecordsBeforeAndAfterWithoutSecrets()
{
    Journal journal;
    QString error;
    QVERIFY2(journal.open(journalPath(), &error), qPrintable(error));
    // Masks the mode down to the read bits of group and others and expects none left: the journal
    // is readable by its owner alone.
    QCOMPARE(QFileInfo(journalPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    const Profile before = readProfile(UID_A);
    // The write carries two blocks copied from the state before, with one field altered in each.
    // Everything else in them is equal, so exactly two changes are expected below.
    Profile written;
    written.hasEth = true;
    written.eth = before.eth;
    ProfileCodec::ipFromText(QStringLiteral("192.168.1.50"), &written.eth.ip);
    written.hasMqtt = true;
    written.mqtt = before.mqtt;
    written.mqtt.password = QStringLiteral("n3w-Pa55word-set");
    JournalRecord write = recordOf(JournalKind::Write, UID_A, written);
    write.blocks = QStringList { "eth", "mqtt" };
    write.hasBefore = true;
    write.before = before;
    qint64 id = 0;
    QVERIFY2(journal.record(write, &id, &error), qPrintable(error));

    // The same password once more is no change; the device secret of a general broker is not compared.
    JournalRecord again = write;
    // Without a state before it in the record, the journal has to compare with what it kept from
    // the first write. The password is then the same one again, and the event must come out with
    // no changes.
    again.before = Profile();
    again.hasBefore = false;
    again.after.mqtt.deviceSecret = QStringLiteral("an0ther-S3cret");
    QVERIFY2(journal.record(again, nullptr, &error), qPrintable(error));

    QList<JournalEvent> events;
    // The filter is a module and an earliest time; left out, the time sets no limit. Events come
    // oldest first, so first() is the write whose id was returned above.
    QVERIFY2(journal.events({ UID_A, {} }, &events, &error), qPrintable(error));
    QCOMPARE(events.size(), 2);
    const JournalEvent &e = events.first();
    QCOMPARE(e.id, id);
    QCOMPARE(e.kind, JournalKind::Write);
    QCOMPARE(e.face, QStringLiteral("cli write"));
    QCOMPARE(e.blocks, QStringList({ "eth", "mqtt" }));
    QVERIFY(e.ok && e.verified);
    QVERIFY(!e.user.isEmpty() && !e.host.isEmpty());
    // Allows ten minutes either way: the point is that the time is now and in UTC, not that the
    // clock is exact. A local time stored as UTC would be off by more in most time zones.
    QVERIFY(qAbs(e.time.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    // A changed secret is listed, but both sides are masked, so the event tells that the password
    // changed and not from what or to what.
    QCOMPARE(changeTexts(e),
             QStringList({ "eth.ip: 192.168.1.30 -> 192.168.1.50", "mqtt.password: ******** -> ********" }));
    QVERIFY(events.at(1).changes.isEmpty());

    // Closed first, so that the bytes read below are what the journal leaves on disk. A log file
    // that is gone by then simply adds nothing.
    journal.close();
    // Nothing of any secret in the file or its log, whatever the journal holds.
    const QByteArray bytes =
        fileBytes(journalPath()) + fileBytes(journalPath() + "-wal") + fileBytes(journalPath() + "-shm");
    // Shows that the search looks at real content: the new address is stored as plain text and
    // must be found. Were the bytes empty, all the checks for secrets below would pass without
    // proving anything.
    QVERIFY(bytes.contains("192.168.1.50"));
    for (const QString &secret :
         { PASSWORD, QStringLiteral("n3w-Pa55word-set"), DEVICE_SECRET, QStringLiteral("an0ther-S3cret") }) {
        // Looks for the secret as plain text, and on the next line as lower-case hex digits, the
        // form toHex() gives.
        QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
        QVERIFY2(!bytes.contains(secret.toUtf8().toHex()), qPrintable(secret));
    }
}

void TestJournal::twoProcessesWriteAtOnce()
{
    {
        // Both find the journal made; making it at once is the other test of the lock.
        Journal journal;
        QString error;
        QVERIFY2(journal.open(journalPath(), &error), qPrintable(error));
    }
    // More than 247, so the addresses the writers step through wrap round once within the run.
    constexpr int count = 400;
    QProcess writers[2];
    const QString uids[2] = { UID_A, UID_B };
    // Both writers are started before either is waited for; waiting inside this loop would run
    // them one after the other and no longer test the lock.
    for (int i = 0; i < 2; ++i) {
        writers[i].setProcessChannelMode(QProcess::MergedChannels);
        writers[i].start(QStringLiteral(CONFDEV_JOURNALWRITER_PATH),
                         { journalPath(), uids[i], QString::number(count) });
    }
    for (QProcess &writer : writers) {
        QVERIFY(writer.waitForFinished(120000));
        // Output and errors are merged, so on a failure the message shows whatever the writer
        // said.
        QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0, writer.readAll().constData());
    }
    Journal journal;
    QString error;
    QVERIFY2(journal.open(journalPath(), &error), qPrintable(error));
    QList<JournalEvent> all;
    QVERIFY2(journal.events({}, &all, &error), qPrintable(error));
    // No event may be lost to the other process: 2 * 400 = 800 in all, then 400 for each module.
    QCOMPARE(all.size(), 2 * count);
    for (const QString &uid : uids) {
        QList<JournalEvent> events;
        QVERIFY(journal.events({ uid, {} }, &events, &error));
        QCOMPARE(events.size(), count);
        // Each event found its predecessor's state: one field changed, from the address before to the next.
        for (int i = 1; i < count; ++i) {
            // Event 0 has no predecessor and is left out. Event 1 goes from 1 + 0 = 1 to 1 + 1 =
            // 2; event 247 goes from 1 + 246 = 247 back to 1 + 0 = 1. A state taken from the other
            // writer's module, or one read too early, would break this chain.
            QCOMPARE(events.at(i).changes.size(), 1);
            QCOMPARE(events.at(i).changes.first().before.toInt(), 1 + (i - 1) % 247);
            QCOMPARE(events.at(i).changes.first().after.toInt(), 1 + i % 247);
        }
    }
}

void TestJournal::unwritableJournalFailsFast_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only file") << "read-only"
                                    << "";
    QTest::newRow("garbage") << "garbage"
                             << "file is not a database";
    QTest::newRow("truncated journal") << "truncated"
                                       << "";
    QTest::newRow("symbolic link") << "symlink"
                                   << "is a symbolic link";
    QTest::newRow("FIFO") << "fifo"
                          << "is a FIFO, not a regular file";
    QTest::newRow("newer journal") << "newer"
                                   << "made by a newer program (journal version 99";
    QTest::newRow("another program's database") << "foreign"
                                                << "is not a confdev journal";
}

// Whatever is wrong with the file, open or record says so at once, naming the file, and never hangs.
void TestJournal::unwritableJournalFailsFast()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    // The read-only case as an unprivileged user: root's journal, made by the run that started this one.
    const QString given = qEnvironmentVariable("CONFDEV_READONLY_JOURNAL");
    const QString path = given.isEmpty() ? journalPath() : given;
    const auto makeJournal = [&] {
        Journal journal;
        QString error;
        QVERIFY2(journal.open(path, &error), qPrintable(error));
        for (int i = 0; i < 50; ++i)
            QVERIFY(journal.record(recordOf(JournalKind::Read, UID_A, readProfile(UID_A)), nullptr, &error));
    };
    // Changes the file without going through Journal. The inner block ends the life of the
    // database handle before removeDatabase(), which Qt requires: a connection still referenced
    // there is reported as in use.
    const auto rawDatabase = [&](const QStringList &statements) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            for (const QString &statement : statements)
                QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    };

    if (kind == QLatin1String("read-only")) {
        if (given.isEmpty()) {
            makeJournal();
            // Readable by all but writable by none. The read bits for others matter when the child
            // runs under another user id: it must fail at writing, not at reading.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        if (given.isEmpty() && TestEnv::isRoot()) {
            // Root writes any file whatever its mode: the case runs again as an unprivileged user, for whom
            // the journal is another user's file, in a folder of another user.
            QVERIFY(::chmod(QFile::encodeName(dir->path()).constData(), 0755) == 0);
            // The copy lies in the folder just opened to others, so starting it does not depend on
            // whether that user may enter the build folder.
            const QString program = dir->filePath(QStringLiteral("tst_journal"));
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
            QProcess child;
            QProcessEnvironment env = TestEnv::unprivilegedEnvironment(QStringLiteral("/tmp"));
            env.insert(QStringLiteral("CONFDEV_READONLY_JOURNAL"), path);
            child.setProcessEnvironment(env);
            child.setWorkingDirectory(QStringLiteral("/"));
            child.setProcessChannelMode(QProcess::MergedChannels);
            // Giving up the supplementary groups as well keeps root's groups from granting access.
            // The last argument, function and row tag joined by a colon, makes Qt Test run this
            // one row.
            child.start(QStringLiteral("setpriv"),
                        { "--reuid=65534", "--regid=65534", "--clear-groups", program,
                          "unwritableJournalFailsFast:read-only file" });
            CONFDEV_REQUIRE(child.waitForStarted(), "setpriv (util-linux) runs the case as an unprivileged user");
            QVERIFY(child.waitForFinished(120000));
            const QByteArray said = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
            // An exit code of 0 is not proof enough, since a skipped test ends with 0 too; the
            // output must say that this very row passed.
            QVERIFY2(said.contains("PASS   : TestJournal::unwritableJournalFailsFast(read-only file)"),
                     said.constData());
            // The child has made the checks. Going on here would open and write the journal as
            // root, and that would succeed.
            return;
        }
    } else if (kind == QLatin1String("garbage")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Content without the header SQLite expects at the start of a database. The last check of
        // this function compares the file with these same 8192 bytes.
        file.write(QByteArray(8192, '\x5a'));
    } else if (kind == QLatin1String("truncated")) {
        makeJournal();
        // Cuts at 8292 bytes, which is two blocks of 4096 and 100 bytes of a third, so the file
        // ends inside a page. QFile::resize() would lengthen a shorter file, so the journal made
        // above has to be larger than this.
        QVERIFY(QFile::resize(path, 2 * 4096 + 100));
        // A log left beside the file could hold the pages just cut off, and SQLite would bring
        // them back from it.
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
    } else if (kind == QLatin1String("symlink")) {
        makeJournal();
        // The link leads to a good journal, so the link itself is the only ground for a refusal.
        QVERIFY(QFile::rename(path, path + ".real"));
        QVERIFY(QFile::link(path + ".real", path));
    } else if (kind == QLatin1String("fifo")) {
        // Opening a FIFO just for reading blocks until a writer comes, and none comes here; this
        // row puts the time limit below to the test.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("newer")) {
        makeJournal();
        // A good journal in all but its version number, so the refusal must come from the version
        // and not from damage.
        rawDatabase({ "PRAGMA user_version = 99" });
    } else if (kind == QLatin1String("foreign")) {
        rawDatabase({ "CREATE TABLE photos (id INTEGER PRIMARY KEY, name TEXT)" });
    }

    QElapsedTimer clock;
    clock.start();
    Journal journal;
    QString error;
    // Either step may be the one that fails: a file can be refused at open, or open and then
    // refuse the write. The error kept for the checks below comes from the step that failed.
    bool failed = !journal.open(path, &error);
    if (!failed) {
        failed = !journal.record(recordOf(JournalKind::Write, UID_A, readProfile(UID_A)), nullptr, &error);
        // A damaged file can still answer some reads; the write is what must fail.
        QVERIFY(failed);
    }
    QVERIFY2(error.startsWith(path + QStringLiteral(": ")), qPrintable(error));
    QVERIFY2(error.contains(cause), qPrintable(error));
    // The separator after the path takes two characters, so more than four means at least three
    // characters of actual cause.
    QVERIFY2(error.size() > path.size() + 4, qPrintable(error));
    // Far below a hang, far above a busy machine's slowest open.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    // The file is left for the user to look at.
    if (kind == QLatin1String("garbage"))
        QCOMPARE(fileBytes(path), QByteArray(8192, '\x5a'));
}

// Another connection holds the write lock: reads go on, a write gives up after the busy time-out.
void TestJournal::lockedJournalFailsFast()
{
    Journal journal;
    QString error;
    QVERIFY2(journal.open(journalPath(), &error), qPrintable(error));
    // Written before the lock is taken, so that the second journal has one event to read while it
    // is held.
    QVERIFY(journal.record(recordOf(JournalKind::Read, UID_A, readProfile(UID_A)), nullptr, &error));
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(journalPath());
        QVERIFY(locker.open());
        // With a write-ahead log this shuts out other writers but lets readers go on. In SQLite's
        // other journal modes it would block readers too, and the reads below would fail.
        QVERIFY(QSqlQuery(locker).exec(QStringLiteral("BEGIN EXCLUSIVE")));

        Journal second;
        // Opening a journal that is already up to date must get by without the write lock, which
        // is held at this point.
        QVERIFY2(second.open(journalPath(), &error), qPrintable(error));
        QList<JournalEvent> events;
        QVERIFY2(second.events({}, &events, &error), qPrintable(error));
        QCOMPARE(events.size(), 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!second.record(recordOf(JournalKind::Write, UID_A, readProfile(UID_A)), nullptr, &error));
        QVERIFY2(error == journalPath() + QStringLiteral(": database is locked"), qPrintable(error));
        // The lower bound shows that record() waited for the lock instead of giving up at the
        // first refusal; half the time-out leaves room for coarse timers.
        QVERIFY(clock.elapsed() >= Journal::busyTimeoutMs / 2);
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));

        QVERIFY(QSqlQuery(locker).exec(QStringLiteral("ROLLBACK")));
        // The same connection writes as soon as the lock is gone, so the failed attempt must not
        // have left a transaction open in it.
        QVERIFY2(second.record(recordOf(JournalKind::Write, UID_A, readProfile(UID_A)), nullptr, &error),
                 qPrintable(error));
        locker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
}

// A journal as the first release wrote it, made here statement by statement, opens and keeps its events and
// salt; a later version brings it up to date.
void TestJournal::versionOneJournalOpens()
{
    // This text is put between single quotes in an SQL statement below, so the profile must not
    // contain a single quote itself.
    const QString state = QString::fromUtf8(
        QJsonDocument(ProfileCodec::toJsonObject(readProfile(UID_A), false)).toJson(QJsonDocument::Compact));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(journalPath());
        QVERIFY(db.open());
        // A fixed picture of version 1. It must stay as it is when the schema moves on, or the
        // test would no longer cover an upgrade. The rows agree with one another: event 1 and the
        // module both point to state 1, and the change ends at the address the event gives.
        const QStringList statements = {
            "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
            "CREATE TABLE states (id INTEGER PRIMARY KEY, uid TEXT NOT NULL, profile TEXT NOT NULL,"
            " password_hash TEXT, device_secret_hash TEXT)",
            "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL,"
            " user TEXT NOT NULL, host TEXT NOT NULL, face TEXT NOT NULL, uid TEXT NOT NULL, model TEXT NOT NULL,"
            " address TEXT NOT NULL, kind TEXT NOT NULL, blocks TEXT NOT NULL, ok INTEGER NOT NULL,"
            " verified INTEGER NOT NULL, error TEXT NOT NULL, replaces TEXT NOT NULL,"
            " state INTEGER REFERENCES states(id))",
            "CREATE INDEX events_uid ON events (uid, time_ms)",
            "CREATE INDEX events_time ON events (time_ms)",
            "CREATE TABLE changes (event INTEGER NOT NULL REFERENCES events(id), block TEXT NOT NULL,"
            " field TEXT NOT NULL, before TEXT, after TEXT, secret INTEGER NOT NULL)",
            "CREATE INDEX changes_event ON changes (event)",
            "CREATE TABLE modules (uid TEXT PRIMARY KEY, model TEXT NOT NULL,"
            " state INTEGER REFERENCES states(id), last_event INTEGER NOT NULL)",
            "INSERT INTO meta VALUES ('format', 'confdev-journal'), ('salt', '00112233445566778899aabbccddeeff')",
            "INSERT INTO states VALUES (1, '" + UID_A + "', '" + state + "', NULL, NULL)",
            "INSERT INTO events VALUES (1, 1767225600000, 'ops', 'site-pc', 'window', '" + UID_A
                + "', 'QV-IOM-100', '192.168.1.30', 'write', 'eth', 1, 1, '', '', 1)",
            "INSERT INTO changes VALUES (1, 'eth', 'ip', '[\"192.168.1.20\"]', '[\"192.168.1.30\"]', 0)",
            "INSERT INTO modules VALUES ('" + UID_A + "', 'QV-IOM-100', 1, 1)",
            "PRAGMA user_version = 1",
        };
        for (const QString &statement : statements)
            QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    Journal journal;
    QString error;
    QVERIFY2(journal.open(journalPath(), &error), qPrintable(error));
    QList<JournalEvent> events;
    QVERIFY2(journal.events({ UID_A, {} }, &events, &error), qPrintable(error));
    QCOMPARE(events.size(), 1);
    // The time_ms of the inserted event, read as milliseconds since the epoch in UTC, is midnight
    // at the start of a year.
    QCOMPARE(events.first().time, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    QCOMPARE(events.first().user, QStringLiteral("ops"));
    QCOMPARE(changeTexts(events.first()), QStringList { "eth.ip: 192.168.1.20 -> 192.168.1.30" });
    Profile known;
    QVERIFY2(journal.lastKnown(UID_A, &known, &error), qPrintable(error));
    QCOMPARE(ProfileCodec::toJson(known, false), ProfileCodec::toJson(readProfile(UID_A), false));
    // The old journal goes on: its next event finds the state before it.
    Profile written = readProfile(UID_A);
    ProfileCodec::ipFromText(QStringLiteral("192.168.1.40"), &written.eth.ip);
    written.hasDevice = written.hasUart = written.hasCan = written.hasMqtt = false;
    QVERIFY2(journal.record(recordOf(JournalKind::Write, UID_A, written), nullptr, &error), qPrintable(error));
    QVERIFY(journal.events({ UID_A, {} }, &events, &error));
    QCOMPARE(changeTexts(events.last()), QStringList { "eth.ip: 192.168.1.30 -> 192.168.1.40" });
    journal.close();

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
    db.setDatabaseName(journalPath());
    QVERIFY(db.open());
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
    // Compared with schemaVersion() rather than a number, so this holds for later versions without
    // an edit.
    QCOMPARE(query.value(0).toInt(), Journal::schemaVersion());
    QVERIFY(query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'salt'")) && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("00112233445566778899aabbccddeeff"));
    // Here the query and the handle live as long as the function, so both are emptied by hand to
    // let go of the connection before its name is removed.
    query = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));
}

// A module's life: first read, writes, a failure, a restart and a read that finds someone changed it; each
// event's state is the configuration the module had after it.
void TestJournal::historyAndStateAfterEvent()
{
    Journal journal;
    QString error;
    QVERIFY2(journal.open(journalPath(), &error), qPrintable(error));
    const Profile first = readProfile(UID_A);
    // The ids of the six events of UID_A, in the same order as the list events() gives for it, so
    // ids[i] belongs to events.at(i). The read of UID_B is not among them.
    qint64 ids[6] = {};
    QVERIFY(journal.record(recordOf(JournalKind::Read, UID_A, first), &ids[0], &error));
    QVERIFY(journal.record(recordOf(JournalKind::Read, UID_B, readProfile(UID_B)), nullptr, &error));

    Profile eth;
    eth.hasEth = true;
    eth.eth = first.eth;
    ProfileCodec::ipFromText(QStringLiteral("192.168.1.50"), &eth.eth.ip);
    QVERIFY(journal.record(recordOf(JournalKind::Write, UID_A, eth), &ids[1], &error));

    Profile uart;
    uart.hasUart = true;
    uart.uart = first.uart;
    uart.uart.baud = 19200;
    JournalRecord failed = recordOf(JournalKind::Write, UID_A, uart);
    // The write did not go through, so what the module holds after it is uncertain: the event
    // keeps its attempted change but has no state.
    failed.ok = failed.verified = false;
    failed.error = QStringLiteral("read-back differs: uart.baud: wrote 19200, read 9600");
    QVERIFY(journal.record(failed, &ids[2], &error));
    QVERIFY(journal.record(recordOf(JournalKind::Restart, UID_A, Profile()), &ids[3], &error));
    // The journal keeps milliseconds.
    QTest::qWait(5);
    // The waits on either side put this time strictly between the restart and the next read, even
    // at millisecond steps, so a filter from here on finds just the last two events.
    const QDateTime afterRestart = QDateTime::currentDateTimeUtc();
    QTest::qWait(5);

    // The address is the one already written, so the journal knows it, and the baud rate is still
    // the old one. That leaves the CAN address as the only difference to report; setting curIp
    // must add no change of its own.
    Profile drifted = first;
    drifted.eth = eth.eth;
    drifted.eth.curIp = eth.eth.ip;
    drifted.can.devAddr = 9;
    QVERIFY(journal.record(recordOf(JournalKind::Read, UID_A, drifted), &ids[4], &error));
    // A second identical read still makes an event, but one without changes.
    QVERIFY(journal.record(recordOf(JournalKind::Read, UID_A, drifted), &ids[5], &error));

    QList<JournalEvent> events;
    QVERIFY2(journal.events({ UID_A, {} }, &events, &error), qPrintable(error));
    QCOMPARE(events.size(), 6);
    QStringList kinds;
    for (const JournalEvent &e : events)
        kinds << Journal::kindName(e.kind) + (e.hasState ? "" : " (state unknown)");
    QCOMPARE(kinds, QStringList({ "read", "write", "write (state unknown)", "restart", "read", "read" }));
    // The first read has nothing to be compared with, and that gives an empty list, not a change
    // for every field.
    QVERIFY(events.at(0).changes.isEmpty());
    QCOMPARE(changeTexts(events.at(1)), QStringList { "eth.ip: 192.168.1.30 -> 192.168.1.50" });
    QCOMPARE(changeTexts(events.at(2)), QStringList { "uart.baud: 9600 -> 19200" });
    QCOMPARE(events.at(2).error, failed.error);
    QCOMPARE(changeTexts(events.at(4)), QStringList { "can.devAddr: 1 -> 9" });
    QVERIFY(events.at(5).changes.isEmpty());

    QVERIFY(journal.events({ UID_A, afterRestart }, &events, &error));
    QCOMPARE(events.size(), 2);
    QVERIFY(journal.events({ QString(), {} }, &events, &error));
    // Without a module or a time the list holds both modules: six events and one make seven.
    QCOMPARE(events.size(), 7);

    Profile state;
    QVERIFY2(journal.stateAfter(ids[1], &state, &error), qPrintable(error));
    QCOMPARE(AddrText::ipText(state.eth.ip), ipOf("192.168.1.50"));
    QCOMPARE(state.uart.baud, 9600u);
    QCOMPARE(int(state.can.devAddr), 1);
    // The write held the eth block alone, yet its state is a whole configuration: the written
    // block is laid over what was known before. The baud rate and CAN address above are those of
    // the first read, untouched by later events.
    QVERIFY(state.hasDevice && state.hasUart && state.hasCan && state.hasMqtt);
    QCOMPARE(state.uid, UID_A);
    // No secret comes back: a restore keeps the module's own.
    QVERIFY(state.keepPassword && state.keepDeviceSecret && state.mqtt.password.isEmpty());
    QCOMPARE(state.mqtt.clientId, QStringLiteral("line4-a"));

    QVERIFY(!journal.stateAfter(ids[2], &state, &error));
    QCOMPARE(error,
             journalPath() + ": the configuration of " + UID_A + " after event " + QString::number(ids[2])
                 + " is not known");
    // The restart has a state again although the event before it has none; it still carries the
    // address from the successful write.
    QVERIFY(journal.stateAfter(ids[3], &state, &error));
    QCOMPARE(AddrText::ipText(state.eth.ip), ipOf("192.168.1.50"));
    QVERIFY(!journal.stateAfter(9999, &state, &error));
    QCOMPARE(error, journalPath() + ": no event 9999");

    QVERIFY(journal.lastKnown(UID_A, &state, &error));
    QCOMPARE(ProfileCodec::toJson(state, false), ProfileCodec::toJson(drifted, false));
    QVERIFY(!journal.lastKnown(QStringLiteral("000000000000000000000000"), &state, &error));
    QCOMPARE(error, journalPath() + ": no configuration of 000000000000000000000000 on record");
    QStringList uids;
    QVERIFY(journal.modules(&uids, &error));
    QCOMPARE(uids, QStringList({ UID_A, UID_B }));

    // A new password since: restoring an earlier event cannot bring the old one back, and says so; the device
    // secret belongs to the other server type.
    Profile mqtt;
    mqtt.hasMqtt = true;
    mqtt.mqtt = drifted.mqtt;
    mqtt.mqtt.password = QStringLiteral("an0ther-Pa55");
    mqtt.mqtt.deviceSecret = QStringLiteral("an0ther-S3cret");
    qint64 renewed = 0;
    QVERIFY(journal.record(recordOf(JournalKind::Write, UID_A, mqtt), &renewed, &error));
    QStringList secrets;
    // Both secrets differ from those known at ids[1], yet only the password is named, because the
    // server type in use does not rely on the device secret.
    QVERIFY2(journal.secretsChangedSince(ids[1], &secrets, &error), qPrintable(error));
    QCOMPARE(secrets, QStringList { "mqtt.password" });
    // The event asked about does not count as later than itself, so nothing has changed since the
    // renewal.
    QVERIFY(journal.secretsChangedSince(renewed, &secrets, &error));
    QCOMPARE(secrets, QStringList {});
}

// A module may run at settings the form does not offer (a line at 600 bit/s, a CAN rate of its own): the journal
// keeps them as read, and gives them back.
void TestJournal::stateKeepsWhatTheModuleReported()
{
    Profile read = readProfile(UID_A);
    read.uart.baud = 600;
    read.can.baudKbps = 33;
    Journal journal;
    QString error;
    QVERIFY2(journal.open(journalPath(), &error), qPrintable(error));
    qint64 id = 0;
    QVERIFY2(journal.record(recordOf(JournalKind::Read, UID_A, read), &id, &error), qPrintable(error));
    // The second read is compared with the stored state of the first, so the unusual rates have to
    // survive being read back and stored again. lastKnown() then answers for the second read and
    // stateAfter() for the first.
    QVERIFY2(journal.record(recordOf(JournalKind::Read, UID_A, read), nullptr, &error), qPrintable(error));
    Profile known;
    QVERIFY2(journal.lastKnown(UID_A, &known, &error), qPrintable(error));
    QCOMPARE(known.uart.baud, 600u);
    QCOMPARE(int(known.can.baudKbps), 33);
    QVERIFY2(journal.stateAfter(id, &known, &error), qPrintable(error));
    QCOMPARE(known.uart.baud, 600u);
}

// Makes a main() with a QCoreApplication, so no display is needed. It also handles the command
// line through which the unprivileged child picks its single row.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
