// SPDX-License-Identifier: Apache-2.0
#include "prj/journal/journal.h"
#include "prj/profile/profilecodec.h"
#include "tests/support/devsimprocess.h"
#include "tests/support/netns.h"
#include "tests/support/testenv.h"
#include "tests/support/testprofiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString OLD = QStringLiteral("0a0a0a0a0a0a0a0a0a0a0a01");
const QString NEW = QStringLiteral("0b0b0b0b0b0b0b0b0b0b0b02");
// The simulator's own MQTT password, and the one a write gives.
const QByteArray SIM_PASSWORD = "password.sim";
const QByteArray NEW_PASSWORD = "n3w-Secret-77";

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QJsonObject siteOf(const QJsonObject &modules)
{
    QJsonObject eth = ProfileCodec::toJsonObject(ProfileCodec::factoryDefaults(), false).value("eth").toObject();
    return { { "format", "confdev-site" },
             { "version", 1 },
             { "defaults", QJsonObject { { "eth", eth } } },
             { "modules", modules } };
}

QJsonObject ethIp(const QString &ip)
{
    return QJsonObject { { "eth", QJsonObject { { "ip", ip } } } };
}

} // namespace

// The change journal through confdev-cli on a simulated segment: what each face leaves in it, a journal that
// cannot be written, history and restoring a version, replacing a failed module, and the handover report.
class TestCliJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void facesRecordBeforeAfterWithoutSecret();
    void lockedJournalStopsNoWrite();
    void saveAndRestartOnRecord();
    void replaceFromJournalBackupAndSite();

private:
    // confdev-devsim --udp --mcu-id id, with args, in the module namespace once it serves.
    QProcess *startModule(const QString &id, const QStringList &args = {});
    // confdev-cli args (with the test's journal) in the PC namespace, to its end; env: VAR=value words before.
    int cli(const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr, const QStringList &env = {});
    QList<JournalEvent> events(const QString &uid = QString()) const
    {
        return TestProfiles::journalEvents(journalPath(), uid);
    }
    QString journalPath() const;
    // What sim printed on stdout since the last call.
    static QByteArray outOf(QProcess *sim);

    NetNs *net = nullptr;
    QString pc;
    QString mod;
    QTemporaryDir *dir = nullptr;
};

void TestCliJournal::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = new NetNs;
    QVERIFY2(net->addPcSegment(&pc, &mod), qPrintable(net->lastError()));
    dir = new QTemporaryDir;
}

void TestCliJournal::cleanup()
{
    delete net;
    net = nullptr;
    delete dir;
    dir = nullptr;
}

QString TestCliJournal::journalPath() const
{
    return dir->filePath("journal.sqlite");
}

QProcess *TestCliJournal::startModule(const QString &id, const QStringList &args)
{
    QProcess *sim =
        net->start(mod, QStringLiteral(CONFDEV_DEVSIM_PATH), QStringList { "--udp", "--mcu-id", id } + args);
    return DevSimProcess::waitUntilReady(sim) ? sim : nullptr;
}

int TestCliJournal::cli(const QStringList &args, QByteArray *out, QByteArray *err, const QStringList &env)
{
    // A short search: the one module answers at once.
    static const QStringList searching = { "write", "apply", "facts", "backup", "replace" };
    const QStringList words = env + QStringList { QStringLiteral(CONFDEV_CLI_PATH) } + args
        + (searching.contains(args.first()) ? QStringList { "--wait", "400" } : QStringList())
        + QStringList { "--journal", journalPath() };
    QProcess *p = net->start(pc, QStringLiteral("env"), words);
    if (!p->waitForFinished(60000))
        return -1;
    if (out)
        *out = p->readAllStandardOutput();
    const QByteArray said = p->readAllStandardError();
    if (err)
        *err = said;
    else if (!said.isEmpty())
        qInfo("%s", said.constData());
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
}

QByteArray TestCliJournal::outOf(QProcess *sim)
{
    QByteArray out;
    do
        out += sim->readAllStandardOutput();
    while (sim->waitForReadyRead(200));
    return out;
}

// A write from the command line and an apply by Ansible (the collection says so through CONFDEV_FACE) each leave
// one event with the fields before and after; a secret changed is on record as changed, its value nowhere in the
// journal's files. History shows them, a version is restored from it, and the report names the module's change.
void TestCliJournal::facesRecordBeforeAfterWithoutSecret()
{
    QProcess *sim = startModule(OLD);
    QVERIFY(sim);
    const QString readFile = dir->filePath("read.json");
    QCOMPARE(cli({ "read", "--uid", OLD, "--show-secrets", "-o", readFile }), 0);
    Profile wanted;
    QStringList errors;
    QVERIFY(ProfileCodec::fromJson(fileBytes(readFile), &wanted, &errors));
    wanted.hasDevice = wanted.hasUart = wanted.hasCan = false;
    ProfileCodec::ipFromText("192.168.1.50", &wanted.eth.ip);
    wanted.mqtt.clientId = "line9";
    wanted.mqtt.password = QString::fromLatin1(NEW_PASSWORD);
    const QString writeFile_ = dir->filePath("write.json");
    QVERIFY(writeFile(writeFile_, ProfileCodec::toJson(wanted, true)));
    QCOMPARE(cli({ "write", writeFile_, "--uid", OLD }), 0);
    const QString site = dir->filePath("site.json");
    QVERIFY(writeFile(site, QJsonDocument(siteOf({ { OLD, ethIp("192.168.1.60") } })).toJson()));
    QCOMPARE(cli({ "apply", site }, nullptr, nullptr, { "CONFDEV_FACE=ansible" }), 0);

    const QList<JournalEvent> all = events(OLD);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).kind, JournalKind::Read);
    QCOMPARE(all.at(0).face, QStringLiteral("cli read"));
    const JournalEvent &write = all.at(1);
    QCOMPARE(write.kind, JournalKind::Write);
    QCOMPARE(write.face, QStringLiteral("cli write"));
    QVERIFY(write.ok && write.verified && write.hasState);
    QCOMPARE(write.address, QStringLiteral("192.168.1.30"));
    QCOMPARE(write.blocks, QStringList({ "eth", "mqtt" }));
    QCOMPARE(TestProfiles::changeLines(write.changes),
             QStringList({ "eth.ip: 192.168.1.30 -> 192.168.1.50", "mqtt.clientId: \"client.sim\" -> \"line9\"",
                           "mqtt.password: ******** -> ********" }));
    QVERIFY(write.changes.last().secret);
    const JournalEvent &apply = all.at(2);
    QCOMPARE(apply.face, QStringLiteral("ansible apply"));
    QCOMPARE(apply.kind, JournalKind::Write);
    // The site's defaults are the factory's Ethernet block, with a second DNS server the module did not have.
    QCOMPARE(TestProfiles::changeLines(apply.changes),
             QStringList({ "eth.ip: 192.168.1.50 -> 192.168.1.60", "eth.dns2: 0.0.0.0 -> 114.114.114.114" }));
    for (const QString &file : { journalPath(), journalPath() + "-wal", journalPath() + "-shm" }) {
        const QByteArray bytes = fileBytes(file);
        QVERIFY2(!bytes.contains(SIM_PASSWORD) && !bytes.contains(NEW_PASSWORD), qPrintable(file));
    }

    QByteArray out;
    QCOMPARE(cli({ "history", "--uid", OLD, "--diff" }, &out), 0);
    QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 3 + 3 + 2);
    QVERIFY2(lines.at(2).startsWith(QString::number(write.id) + "  ") && lines.at(2).contains("  write  ")
                 && lines.at(2).endsWith("verified  eth.ip, mqtt.clientId, mqtt.password"),
             qPrintable(lines.at(2)));
    QCOMPARE(lines.at(3), QStringLiteral("    eth.ip: 192.168.1.30 -> 192.168.1.50"));
    QCOMPARE(lines.at(5), QStringLiteral("    mqtt.password: changed"));

    // Back to the configuration after the write: the address only differs, the password stays the module's own.
    outOf(sim);
    QCOMPARE(cli({ "restore", "--event", QString::number(write.id), "--diff" }, &out), 0);
    QVERIFY2(out.contains("  eth.ip: 192.168.1.60 -> 192.168.1.50\n"), out.constData());
    const QByteArray written = outOf(sim);
    QVERIFY2(written.startsWith("write 0xA100 27") && !written.contains("0xA3"), written.constData());
    QCOMPARE(cli({ "history", "--uid", OLD, "--json" }, &out), 0);
    const QJsonArray history = QJsonDocument::fromJson(out).array();
    QCOMPARE(history.size(), 4);
    const QJsonObject restored = history.last().toObject();
    QCOMPARE(restored.value("kind").toString(), QStringLiteral("restore"));
    QCOMPARE(restored.value("face").toString(), QStringLiteral("cli restore"));
    QCOMPARE(restored.value("changes").toObject().value("eth").toObject().value("ip").toObject(),
             QJsonObject({ { "before", "192.168.1.60" }, { "after", "192.168.1.50" } }));

    // The report of the module and its changes, as a page and as a PDF printed without a display.
    const QString html = dir->filePath("handover.html");
    const QString pdf = dir->filePath("handover.pdf");
    QCOMPARE(cli({ "report", "--lang", "zh", "-o", html }), 0);
    const QString page = QString::fromUtf8(fileBytes(html));
    QVERIFY(page.contains(OLD) && page.contains("eth.ip：192.168.1.30 → 192.168.1.50"));
    QByteArray err;
    QCOMPARE(cli({ "report", "--site", site, "--lang", "en", "-o", pdf }, nullptr, &err, { "DISPLAY=" }), 0);
    QVERIFY2(err.contains("report: 1 modules"), err.constData());
    QProcess text;
    text.start("pdftotext", { "-layout", pdf, "-" });
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(OLD) && printed.contains("eth.ip: 192.168.1.50 → 192.168.1.60")
                 && printed.contains("Handover report"),
             qPrintable(printed));
}

// Another program holds the journal's write lock: the write goes through, and says the journal was not written.
void TestCliJournal::lockedJournalStopsNoWrite()
{
    QProcess *sim = startModule(OLD);
    QVERIFY(sim);
    QCOMPARE(cli({ "facts", "--uid", OLD }), 0);
    QCOMPARE(events().size(), 1);
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "locker");
        locker.setDatabaseName(journalPath());
        QVERIFY(locker.open());
        QVERIFY(QSqlQuery(locker).exec("BEGIN EXCLUSIVE"));
        const QString site = dir->filePath("site.json");
        QVERIFY(writeFile(site, QJsonDocument(siteOf({ { OLD, ethIp("192.168.1.61") } })).toJson()));
        QByteArray err;
        outOf(sim);
        QCOMPARE(cli({ "apply", site }, nullptr, &err), 0);
        QVERIFY2(err.contains("confdev-cli: the journal could not be written: " + journalPath().toUtf8()
                              + ": database is locked\n"),
                 err.constData());
        QVERIFY(outOf(sim).contains("write 0xA100 27"));
        QVERIFY(QSqlQuery(locker).exec("ROLLBACK"));
        locker.close();
    }
    QSqlDatabase::removeDatabase("locker");
    QCOMPARE(events().size(), 1);
}

// A save and a restart by id alone read nothing of the module's address: each is on record at the address the
// module answered from. History from a date and time on leaves out what came before that time.
void TestCliJournal::saveAndRestartOnRecord()
{
    QVERIFY(startModule(OLD));
    QCOMPARE(cli({ "save", "--uid", OLD }), 0);
    QCOMPARE(cli({ "restart", "--uid", OLD }), 0);
    const QList<JournalEvent> all = events(OLD);
    QCOMPARE(all.size(), 2);
    for (const JournalEvent &event : all)
        QCOMPARE(event.address, QStringLiteral("10.1.0.2"));
    const auto linesSince = [this](const QDateTime &time) {
        QByteArray out;
        cli({ "history", "--since", time.toLocalTime().toString("yyyy-MM-ddTHH:mm") }, &out);
        return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts).size();
    };
    QCOMPARE(linesSince(all.first().time), 1 + 2);
    QCOMPARE(linesSince(all.last().time.addSecs(60)), 0);
}

// A failed module's configuration passes to the module that replaces it, from the journal, a backup folder or a
// site file, the site file then naming the new module; refused while the old one answers, and onto a module set
// up already unless forced.
void TestCliJournal::replaceFromJournalBackupAndSite()
{
    QProcess *old = startModule(OLD);
    QVERIFY(old);
    const QString site = dir->filePath("site.json");
    QJsonObject entry = ethIp("192.168.1.70");
    entry.insert("can", QJsonObject { { "devAddr", 9 } });
    QJsonObject defaults = siteOf({}).value("defaults").toObject();
    defaults.insert("can", ProfileCodec::toJsonObject(ProfileCodec::factoryDefaults(), false).value("can"));
    QJsonObject siteJson = siteOf({ { OLD, entry } });
    siteJson.insert("defaults", defaults);
    QVERIFY(writeFile(site, QJsonDocument(siteJson).toJson()));
    QCOMPARE(cli({ "apply", site }), 0);
    const QString backup = dir->filePath("backup");
    QCOMPARE(cli({ "backup", "--uid", OLD, "-o", backup }), 0);

    const QStringList factory = { "--mac", "00-12-34-56-78-b2", "--factory-profile" };
    QProcess *fresh = startModule(NEW, factory);
    QVERIFY(fresh);
    QByteArray err;
    QCOMPARE(cli({ "replace", OLD, NEW }, nullptr, &err), 2);
    QVERIFY2(err.contains("replace refused: " + OLD.toLatin1() + " still answers"), err.constData());
    old->kill();
    old->waitForFinished();

    // A module set up already is refused, unless forced; a check writes nothing.
    QProcess *used =
        startModule(QStringLiteral("0c0c0c0c0c0c0c0c0c0c0c03"), { "--ip", "192.168.1.40", "--factory-profile" });
    QVERIFY(used);
    QCOMPARE(cli({ "replace", OLD, "0c0c0c0c0c0c0c0c0c0c0c03" }, nullptr, &err), 2);
    QVERIFY2(err.contains("is not at its factory settings: eth.ip is 192.168.1.40, not 192.168.1.30"), err.constData());
    QByteArray out;
    QCOMPARE(cli({ "replace", OLD, "0c0c0c0c0c0c0c0c0c0c0c03", "--force", "--check", "--diff" }, &out), 0);
    QVERIFY2(out.contains("would change") && out.contains("  eth.ip: 192.168.1.40 -> 192.168.1.70\n"), out.constData());
    QVERIFY(!outOf(used).contains("write"));
    used->kill();
    used->waitForFinished();

    const struct
    {
        QStringList from;
        const char *name;
    } sources[] = { { {}, "journal" }, { { "--from-backup", backup }, "backup" }, { { "--from-site", site }, "site" } };
    for (const auto &source : sources) {
        QStringList args = QStringList { "replace", OLD, NEW, "--diff" } + source.from;
        if (source.from.contains(site))
            args << "--update-site" << site;
        outOf(fresh);
        QCOMPARE(cli(args, &out, &err), 0);
        QVERIFY2(out.contains(NEW.toLatin1() + "  changed") && out.contains("  eth.ip: 192.168.1.30 -> 192.168.1.70\n")
                     && out.contains("  can.devAddr: 1 -> 9\n"),
                 source.name);
        QVERIFY2(outOf(fresh).contains("write 0xA100 27"), source.name);
        const JournalEvent replaced = events(NEW).last();
        QCOMPARE(replaced.kind, JournalKind::Replace);
        QCOMPARE(replaced.replaces, OLD);
        QCOMPARE(replaced.face, QStringLiteral("cli replace"));
        // The next source gets a module fresh from the factory again.
        fresh->kill();
        fresh->waitForFinished();
        fresh = startModule(NEW, factory);
        QVERIFY(fresh);
    }
    QVERIFY2(err.contains(site.toUtf8() + ": module " + OLD.toLatin1() + " is now named " + NEW.toLatin1()),
             err.constData());
    const QJsonObject renamed = QJsonDocument::fromJson(fileBytes(site)).object().value("modules").toObject();
    QCOMPARE(renamed.keys(), QStringList { NEW });
    QCOMPARE(renamed.value(NEW).toObject(), entry);
}

QTEST_GUILESS_MAIN(TestCliJournal)
#include "tst_clijournal.moc"
