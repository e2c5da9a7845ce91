// SPDX-License-Identifier: Apache-2.0
#include "prj/journal/journal.h"

#include "confdevlog.h"
#include "platform/safefile.h"
#include "prj/profile/profilecodec.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVariant>

#include <iterator>
#include <pwd.h>
#include <unistd.h>

namespace {

// Keeps a history of module configurations in an SQLite database: events, the fields they changed
// and, where known, the whole configuration after them. open() prepares the file, brings its
// tables up to date and reads the salt; recording and reading need the connection it leaves
// behind. record() runs a batch in one write transaction, where insert() merges the module's last
// known state with what the event carries, lists the differences and moves the module's latest
// state on. The reading methods rebuild profiles from stored JSON without secrets, of which just
// keyed hashes are kept to tell that one changed.
const char *const logTag = "Journal";

// Stored in meta when the tables are made and compared at each later open, so a changed text would
// make existing journals be refused.
constexpr char FORMAT_NAME[] = "confdev-journal";

// Indexed by the value of JournalKind, so the order must follow the enumerators. The names are
// stored in events, and replacements() looks for 'replace' in its SQL, so renaming one cuts off
// the rows already written.
const char *const KIND_NAMES[] = { "write", "save", "restart", "restore", "replace", "read" };

// Makes a missing journal file private before SQLite writes its first page (its log and index beside it take
// the database's mode), refusing whatever is not a regular file at path or at the log and index: SQLite follows
// a symbolic link planted at any of them, and would block on a FIFO.
bool prepareFile(const QString &path, QString *error)
{
    // A missing folder is made 0700, as the default one under the user's data folder.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !SafeFile::checkFolder(folder, true, error))
        return false;
    for (const QString &name : { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") }) {
        if (!SafeFile::checkTarget(name, error))
            return false;
    }
    // Appending nothing makes the file when it is missing (0600), never through a link put there since, never
    // waiting for a FIFO's writer, and leaves a journal that is there as it is.
    return SafeFile::append(path, QByteArray(), error);
}

QString currentUser()
{
    struct passwd entry
    {
    };
    struct passwd *found = nullptr;
    char buffer[4096];
    // getpwuid_r() returns 0 also when the user has no entry and then leaves found null, so both
    // are tested; the numeric id stands in for the name.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(::geteuid());
}

// A text as its column holds it: Qt binds a null QString as NULL.
QString textColumn(const QString &text)
{
    // The text columns are NOT NULL, so a bound NULL would make the whole insert fail.
    return text.isNull() ? QStringLiteral("") : text;
}

// A field's value as a column holds it: JSON text of a one-element array (so that a string, a number and
// true stay apart), NULL for null.
QVariant valueColumn(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QVariant();
    // The number 5 is stored as [5] and the string "5" as ["5"], so columnValue() gets back the
    // type as well as the value.
    return QString::fromUtf8(QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact));
}

QJsonValue columnValue(const QVariant &column)
{
    // A damaged value reads as null.
    const QJsonValue value = QJsonDocument::fromJson(column.toString().toUtf8()).array().at(0);
    // Text that does not parse gives an empty array, whose element 0 is undefined. Turning that
    // into null makes it read like a NULL column.
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// The keep flags go with the cleared texts: they say that the secret is not stated here, rather
// than that it is empty. takeSecrets() therefore has to be given the profile as it came, since
// from a stripped one it takes nothing.
Profile withoutSecrets(Profile profile)
{
    profile.mqtt.password.clear();
    profile.mqtt.deviceSecret.clear();
    profile.keepPassword = true;
    profile.keepDeviceSecret = true;
    return profile;
}

// top's blocks over base's; top's identity when it has one.
Profile overlay(const Profile &base, const Profile &top)
{
    // Blocks are replaced whole, not field by field: a top with just eth changes eth and leaves
    // uart, can and mqtt as base has them.
    Profile merged = base;
    if (top.hasDevice) {
        merged.hasDevice = true;
        merged.uid = top.uid;
        merged.device = top.device;
    }
    if (top.hasUart) {
        merged.hasUart = true;
        merged.uart = top.uart;
    }
    if (top.hasEth) {
        merged.hasEth = true;
        merged.eth = top.eth;
    }
    if (top.hasCan) {
        merged.hasCan = true;
        merged.can = top.can;
    }
    if (top.hasMqtt) {
        merged.hasMqtt = true;
        merged.mqtt = top.mqtt;
    }
    // Either profile may carry a secret, and the result ends up as JSON in the states table.
    return withoutSecrets(merged);
}

// A uid alone does not count: a profile without blocks means that nothing is known of the module's
// configuration.
bool hasAny(const Profile &p)
{
    return p.hasDevice || p.hasUart || p.hasEth || p.hasCan || p.hasMqtt;
}

// For these kinds the outcome decides what the module holds afterwards: insert() takes over their
// blocks when the event is ok and calls the state unknown when it is not.
bool writesBlocks(JournalKind kind)
{
    return kind == JournalKind::Write || kind == JournalKind::Restore || kind == JournalKind::Replace;
}

// The version 1 tables. A module's configuration is kept once for as long as it stays the same (states),
// and each module's latest in modules, so that the last known configuration is one lookup.
bool createVersion1(QSqlDatabase &db, QString *error)
{
    // AUTOINCREMENT keeps an event id from being given out again, and ids rise with each insert.
    // Both matter, since events are listed by id and replacements() compares ids to tell which
    // came later.
    const char *const statements[] = {
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE states (id INTEGER PRIMARY KEY, uid TEXT NOT NULL, profile TEXT NOT NULL,"
        " password_hash TEXT, device_secret_hash TEXT)",
        "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL,"
        " user TEXT NOT NULL, host TEXT NOT NULL, face TEXT NOT NULL, uid TEXT NOT NULL, model TEXT NOT NULL,"
        " address TEXT NOT NULL, kind TEXT NOT NULL, blocks TEXT NOT NULL, ok INTEGER NOT NULL,"
        " verified INTEGER NOT NULL, error TEXT NOT NULL, replaces TEXT NOT NULL, state INTEGER REFERENCES states(id))",
        "CREATE INDEX events_uid ON events (uid, time_ms)",
        "CREATE INDEX events_time ON events (time_ms)",
        "CREATE TABLE changes (event INTEGER NOT NULL REFERENCES events(id), block TEXT NOT NULL,"
        " field TEXT NOT NULL, before TEXT, after TEXT, secret INTEGER NOT NULL)",
        "CREATE INDEX changes_event ON changes (event)",
        "CREATE TABLE modules (uid TEXT PRIMARY KEY, model TEXT NOT NULL, state INTEGER REFERENCES states(id),"
        " last_event INTEGER NOT NULL)",
    };
    QSqlQuery query(db);
    for (const char *statement : statements) {
        // Tables made before a failing statement are undone by the ROLLBACK in setUp(), which runs
        // this step inside its transaction.
        if (!query.exec(QString::fromLatin1(statement))) {
            *error = query.lastError().databaseText();
            return false;
        }
    }
    // The salt of the secrets' hashes: the same secret hashes alike in this journal only.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // 16 random bytes become 32 hex digits. setUp() reads this text back and uses the digits
    // themselves as the key, so changing the form would make old hashes incomparable with new
    // ones.
    const QByteArray salt = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    query.prepare(QStringLiteral("INSERT INTO meta (key, value) VALUES ('format', ?), ('salt', ?)"));
    query.addBindValue(QString::fromLatin1(FORMAT_NAME));
    query.addBindValue(QString::fromLatin1(salt));
    if (!query.exec()) {
        *error = query.lastError().databaseText();
        return false;
    }
    return true;
}

// The steps that bring a journal's tables up to date: step i turns version i into version i + 1, the first
// one an empty file into version 1. A new version is one more function at the end.
using SchemaStep = bool (*)(QSqlDatabase &db, QString *error);
// The index of a step is the version it starts from, so steps may be added at the end but not
// reordered or removed.
const SchemaStep SCHEMA_STEPS[] = { createVersion1 };

// Gives each open() a connection name of its own within the process. Qt replaces a connection when
// another is added under the same name, which would pull the database from under a second Journal.
QAtomicInt connectionCount;

} // namespace

// What is known of one module: a profile stripped of secrets, and the hashes of its secrets beside
// it. An empty hash means that the secret is unknown; a secret that is known to be empty still has
// a hash of 64 hex digits.
struct Journal::Known
{
    Profile profile;
    QString passwordHash;
    QString deviceSecretHash;
};

Journal::Journal() = default;

Journal::~Journal()
{
    close();
}

QString Journal::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/confdev/journal.sqlite");
}

int Journal::schemaVersion()
{
    // One step leads to version 1, so the number of steps is the newest version this program can
    // write.
    return int(std::size(SCHEMA_STEPS));
}

QString Journal::failure(const QString &what) const
{
    return QStringLiteral("%1: %2").arg(filePath, what);
}

bool Journal::open(const QString &path, QString *error)
{
    // A Journal can be opened again on another path. Whatever was open is gone even when the new
    // open fails.
    close();
    QString why;
    if (prepareFile(path, &why)) {
        // Set before setUp(), because failure() puts filePath in front of its messages and the
        // connection is added under connectionName.
        filePath = path;
        connectionName = QStringLiteral("confdev-journal-%1").arg(connectionCount.fetchAndAddRelaxed(1));
        if (setUp(path, &why)) {
            user = currentUser();
            host = QSysInfo::machineHostName();
            CDLOG_INFO(logTag) << "open" << path;
            return true;
        }
    }
    *error = why;
    CDLOG_WARN(logTag) << "open" << path << "failed:" << why;
    // Removes a connection that setUp() left half prepared. When prepareFile() was what failed
    // there is no connection name yet and this does nothing.
    close();
    return false;
}

bool Journal::setUp(const QString &path, QString *why)
{
    const auto fail = [&](const QString &cause) {
        *why = cause;
        return false;
    };
    // The handle and the queries on it live in this function, so they are gone by the time open()
    // calls close() after a failure; removeDatabase() expects no handle to be in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    // A statement that meets another program's lock waits up to this long before it fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open())
        return fail(failure(db.lastError().databaseText()));
    QSqlQuery query(db);
    // Readers and one writer at a time, the window and command-line runs alike; each event is durable
    // once the log reaches the disk at a checkpoint, and the database stays whole whatever happens.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next())
        return fail(failure(query.lastError().databaseText()));
    if (query.value(0).toString() != QLatin1String("wal"))
        return fail(failure(tr("cannot keep a write-ahead log")));
    if (!query.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return fail(failure(query.lastError().databaseText()));

    // A journal of this version is only read here, so that one another program is writing opens at once.
    // One to be brought up to date is read again under the write lock: another program may do the same
    // at the same moment.
    bool locked = false;
    // A new file takes three rounds: the first sees version 0 and takes the lock, the second sees
    // 0 again and runs step 0, the third sees version 1 and commits. If another program was
    // quicker, the second round sees version 1 and commits without a change.
    for (;;) {
        // Before the lock is taken there is no transaction to end, so ROLLBACK is sent only after
        // it.
        const auto rollBack = [&](const QString &cause) {
            if (locked)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return fail(cause);
        };
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            return rollBack(failure(query.lastError().databaseText()));
        const int version = query.value(0).toInt();
        if (version > schemaVersion())
            return rollBack(failure(tr("made by a newer program (journal version %1, this program writes %2)")
                                        .arg(version)
                                        .arg(schemaVersion())));
        // Version 0 is what SQLite reports for a new file, but also for a database whose program
        // never set the number. Tables in it mark the second case, and creating ours among them is
        // refused.
        if (version == 0) {
            if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
                return rollBack(failure(query.lastError().databaseText()));
            if (query.value(0).toInt() != 0)
                return rollBack(failure(tr("is not a confdev journal")));
        } else {
            // Another program's database may carry the same version number. Without a meta table
            // the query itself fails, which gets the same answer as a wrong format name.
            if (!query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'format'")) || !query.next()
                || query.value(0).toString() != QLatin1String(FORMAT_NAME))
                return rollBack(failure(tr("is not a confdev journal")));
        }
        if (version == schemaVersion()) {
            if (locked && !query.exec(QStringLiteral("COMMIT")))
                return rollBack(failure(query.lastError().databaseText()));
            break;
        }
        if (!locked) {
            if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                return fail(failure(query.lastError().databaseText()));
            locked = true;
            continue;
        }
        // The tables and the version number change in the same transaction, so a crash midway
        // leaves the old version with its old tables.
        if (!SCHEMA_STEPS[version](db, why))
            return rollBack(failure(*why));
        if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1)))
            return rollBack(failure(query.lastError().databaseText()));
        CDLOG_INFO(logTag) << "journal" << path << "brought to version" << version + 1;
    }
    if (!query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'salt'")) || !query.next())
        return fail(failure(tr("is not a confdev journal")));
    salt = query.value(0).toString().toLatin1();
    return true;
}

void Journal::close()
{
    // An empty name marks a closed journal, which makes repeated calls harmless; open() and the
    // destructor both rely on that.
    if (connectionName.isEmpty())
        return;
    // The false keeps Qt from opening the connection again just to close it. The temporary handle
    // ends with this statement, before the connection is removed.
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
    connectionName.clear();
    filePath.clear();
    salt.clear();
}

bool Journal::isOpen() const
{
    return !connectionName.isEmpty();
}

QString Journal::path() const
{
    return filePath;
}

QString Journal::kindName(JournalKind kind)
{
    // There is no range check: kind must be one of the enumerators that have a name in the table.
    return QString::fromLatin1(KIND_NAMES[int(kind)]);
}

bool Journal::kindFromName(const QString &name, JournalKind *kind)
{
    // An unknown name leaves *kind as the caller set it.
    for (int k = 0; k < int(std::size(KIND_NAMES)); ++k) {
        if (name == QLatin1String(KIND_NAMES[k])) {
            *kind = JournalKind(k);
            return true;
        }
    }
    return false;
}

// Keyed with the journal's salt, so that a secret's hash means nothing outside this journal. A slow key
// derivation would cost every module of a fleet write with its own device secret tens of milliseconds; the
// file is its owner's alone (0600), like a profile that holds a secret.
QString Journal::secretHash(const QString &value) const
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(value.toUtf8(), salt, QCryptographicHash::Sha256).toHex());
}

bool Journal::decodeState(const QString &uid, const QString &json, Profile *state, QString *error) const
{
    Profile decoded;
    QStringList errors;
    // What a module reported, which a profile file's rules may not allow (a rate the form does not offer).
    if (!ProfileCodec::recordsFromJson(json.toUtf8(), &decoded, &errors)) {
        *error = failure(tr("the configuration of %1 on record cannot be read: %2").arg(uid, errors.join("; ")));
        return false;
    }
    // The uid comes from the database row and overrides whatever the JSON decoded to, so the
    // profile belongs to the module that was asked for.
    decoded.uid = uid;
    *state = withoutSecrets(decoded);
    return true;
}

// Returns false for a failed query or an unreadable state. A module without a recorded
// configuration is no error: the result is true with *stateId 0 and an empty *state, so callers
// must look at the id. The join gives no row both for an unknown uid and for a module whose state
// is NULL.
bool Journal::known(const QString &uid, Known *state, qint64 *stateId, QString *error) const
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.prepare(QStringLiteral("SELECT s.id, s.profile, s.password_hash, s.device_secret_hash FROM modules m"
                                 " JOIN states s ON s.id = m.state WHERE m.uid = ?"));
    query.addBindValue(uid);
    if (!query.exec()) {
        *error = failure(query.lastError().databaseText());
        return false;
    }
    *state = Known();
    *stateId = 0;
    if (!query.next())
        return true;
    *stateId = query.value(0).toLongLong();
    // A NULL hash reads as an empty string, the mark of an unknown secret.
    state->passwordHash = query.value(2).toString();
    state->deviceSecretHash = query.value(3).toString();
    return decodeState(uid, query.value(1).toString(), &state->profile, error);
}

void Journal::takeSecrets(const Profile &profile, Known *state) const
{
    // With a keep flag set the profile does not state the secret, so the hash already in *state
    // stays.
    if (profile.hasMqtt && !profile.keepPassword)
        state->passwordHash = secretHash(profile.mqtt.password);
    if (profile.hasMqtt && !profile.keepDeviceSecret)
        state->deviceSecretHash = secretHash(profile.mqtt.deviceSecret);
}

QList<FieldChange> Journal::changesFrom(const Known &before, const Profile &after) const
{
    // Secrets are stripped before the comparison, so that their text cannot get into the list of
    // changes. They are compared by hash below.
    QList<FieldChange> changes = ProfileDiff::compare(withoutSecrets(after), before.profile);
    // Starts with empty hashes, so that after takeSecrets() a filled one means that the new
    // profile really states that secret.
    Known given;
    takeSecrets(after, &given);
    const struct
    {
        const char *field;
        const QString &hash;
        const QString &hashBefore;
        int type;
    } secrets[] = {
        { "password", given.passwordHash, before.passwordHash, 0 },
        { "deviceSecret", given.deviceSecretHash, before.deviceSecretHash, 1 },
    };
    for (const auto &secret : secrets) {
        // The module stores only the credentials of its server type.
        if (secret.hash.isEmpty() || after.mqtt.type != secret.type || secret.hash == secret.hashBefore)
            continue;
        // Both values are null and the last member marks a secret, so the list says that it
        // changed but not from what or to what. A secret whose earlier hash is unknown is listed
        // too, as its hash differs from the empty one.
        changes.append({ QStringLiteral("mqtt"), QString::fromLatin1(secret.field), QJsonValue(QJsonValue::Null),
                         QJsonValue(QJsonValue::Null), true });
    }
    return changes;
}

bool Journal::record(const JournalRecord &record, qint64 *id, QString *error)
{
    QList<qint64> ids;
    // The parameter hides the method's name, hence this->.
    if (!this->record(QList<JournalRecord> { record }, &ids, error))
        return false;
    if (id)
        *id = ids.value(0);
    return true;
}

bool Journal::record(const QList<JournalRecord> &records, QList<qint64> *ids, QString *error)
{
    if (!isOpen()) {
        *error = tr("the journal is not open");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(db);
    // Takes the write lock before insert() reads the module's last state. With a plain BEGIN
    // another program could write between that read and our insert, and the differences would be
    // taken from an outdated state.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *error = failure(query.lastError().databaseText());
        CDLOG_WARN(logTag) << "record of" << records.size() << "events failed:" << *error;
        return false;
    }
    QList<qint64> made;
    // Order matters: two records of the same module in one batch build on each other, since the
    // second reads the state the first has just inserted.
    for (const JournalRecord &r : records) {
        qint64 eventId = 0;
        // One failing record undoes the whole batch, so either all events are on record or none
        // is.
        if (!insert(r, &eventId, error)) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            CDLOG_WARN(logTag) << "record" << kindName(r.kind) << r.uid << "failed:" << *error;
            return false;
        }
        made << eventId;
    }
    if (!query.exec(QStringLiteral("COMMIT"))) {
        *error = failure(query.lastError().databaseText());
        // A failed COMMIT can leave the transaction open, which would hold the lock and make the
        // next BEGIN fail.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        CDLOG_WARN(logTag) << "record of" << records.size() << "events failed:" << *error;
        return false;
    }
    // Handed over after the commit, in the order of records, so the caller gets no id of an event
    // that was rolled back.
    if (ids)
        *ids = made;
    return true;
}

bool Journal::insert(const JournalRecord &record, qint64 *id, QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(db);
    const auto fail = [&](const QString &message) {
        *error = message;
        return false;
    };
    QString why;
    Known previous;
    qint64 previousId = 0;
    if (!known(record.uid, &previous, &previousId, &why))
        return fail(why);

    // What the module held before: what the face knew, else what the journal knew.
    Known before = previous;
    if (record.hasBefore) {
        // Blocks the face has read replace those on record; blocks it has not read stay as the
        // journal last knew them.
        before.profile = overlay(previous.profile, record.before);
        takeSecrets(record.before, &before);
    }
    // A read counts whatever its ok says, as its blocks are what the module reported; blocks that
    // were written count once the write is ok.
    const bool takesAfter = record.kind == JournalKind::Read || (writesBlocks(record.kind) && record.ok);
    Known after = before;
    QList<FieldChange> changes;
    // A module seen for the first time has changed nothing.
    if (writesBlocks(record.kind) || (record.kind == JournalKind::Read && hasAny(before.profile)))
        changes = changesFrom(before, record.after);
    if (takesAfter) {
        after.profile = overlay(before.profile, record.after);
        takeSecrets(record.after, &after);
    }
    // overlay() takes over a uid just with a device block, so it is set here for events that carry
    // none.
    after.profile.uid = record.uid;

    // The configuration after the event: unknown after a failed write; kept once while it stays the same.
    QVariant stateId;
    // A failed write gives false, as it takes no blocks and yet may have altered some. A restart
    // gives true when anything is known, and carries the earlier configuration on.
    const bool stateKnown = (takesAfter || !writesBlocks(record.kind)) && hasAny(after.profile);
    if (stateKnown) {
        const QString json = QString::fromUtf8(
            QJsonDocument(ProfileCodec::toJsonObject(after.profile, false)).toJson(QJsonDocument::Compact));
        Profile previousProfile = previous.profile;
        previousProfile.uid = record.uid;
        // Compared with the module's latest state and not with older ones: a module that goes from
        // A to B and back to A gets three rows, while reading A twice gives one.
        const bool same = previousId != 0 && after.passwordHash == previous.passwordHash
            && after.deviceSecretHash == previous.deviceSecretHash
            && json
                == QString::fromUtf8(
                    QJsonDocument(ProfileCodec::toJsonObject(previousProfile, false)).toJson(QJsonDocument::Compact));
        if (same) {
            stateId = previousId;
        } else {
            query.prepare(QStringLiteral(
                "INSERT INTO states (uid, profile, password_hash, device_secret_hash) VALUES (?, ?, ?, ?)"));
            query.addBindValue(textColumn(record.uid));
            query.addBindValue(json);
            // Stored as NULL when unknown, so that secretsChangedSince() can tell an unknown
            // secret from a different one.
            query.addBindValue(after.passwordHash.isEmpty() ? QVariant() : after.passwordHash);
            query.addBindValue(after.deviceSecretHash.isEmpty() ? QVariant() : after.deviceSecretHash);
            if (!query.exec())
                return fail(failure(query.lastError().databaseText()));
            stateId = query.lastInsertId().toLongLong();
        }
    }

    query.prepare(QStringLiteral(
        "INSERT INTO events (time_ms, user, host, face, uid, model, address, kind, blocks, ok, verified, error,"
        " replaces, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The time of recording. Clocks can be set back, so events() sorts by id and not by this.
    query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    query.addBindValue(textColumn(user));
    query.addBindValue(textColumn(host));
    query.addBindValue(textColumn(record.face));
    query.addBindValue(textColumn(record.uid));
    query.addBindValue(textColumn(record.model));
    query.addBindValue(textColumn(record.address));
    query.addBindValue(kindName(record.kind));
    query.addBindValue(textColumn(record.blocks.join(QLatin1Char(','))));
    query.addBindValue(int(record.ok));
    query.addBindValue(int(record.verified));
    query.addBindValue(textColumn(record.error));
    query.addBindValue(textColumn(record.replaces));
    query.addBindValue(stateId);
    if (!query.exec())
        return fail(failure(query.lastError().databaseText()));
    const qint64 eventId = query.lastInsertId().toLongLong();

    // The statement runs once per change with one list bound to each placeholder. All six lists
    // must have the same length, which is why the event's id is repeated in each row.
    if (!changes.isEmpty()) {
        query.prepare(QStringLiteral(
            "INSERT INTO changes (event, block, field, before, after, secret) VALUES (?, ?, ?, ?, ?, ?)"));
        QVariantList events, blocks, fields, befores, afters, secrets;
        for (const FieldChange &change : qAsConst(changes)) {
            events << eventId;
            blocks << change.block;
            fields << change.field;
            befores << (change.secret ? QVariant() : valueColumn(change.before));
            afters << (change.secret ? QVariant() : valueColumn(change.after));
            secrets << int(change.secret);
        }
        // The lists are bound by position and so have to stand in the order of the columns in the
        // statement.
        for (const QVariantList &column : { events, blocks, fields, befores, afters, secrets })
            query.addBindValue(column);
        if (!query.execBatch())
            return fail(failure(query.lastError().databaseText()));
    }

    // Adds the module or updates its row. An event without a model keeps the stored name, and one
    // with an unknown state keeps the last known state: after a failed write, lastKnown() still
    // gives the configuration from before it.
    query.prepare(QStringLiteral(
        "INSERT INTO modules (uid, model, state, last_event) VALUES (?, ?, ?, ?) ON CONFLICT (uid) DO UPDATE SET"
        " model = CASE WHEN excluded.model = '' THEN model ELSE excluded.model END,"
        " state = coalesce(excluded.state, state), last_event = excluded.last_event"));
    query.addBindValue(textColumn(record.uid));
    query.addBindValue(textColumn(record.model));
    query.addBindValue(stateId);
    query.addBindValue(eventId);
    if (!query.exec())
        return fail(failure(query.lastError().databaseText()));
    *id = eventId;
    return true;
}

bool Journal::events(const Query &filter, QList<JournalEvent> *events, QString *error) const
{
    if (!isOpen()) {
        *error = tr("the journal is not open");
        return false;
    }
    // The conditions and their values are added in pairs, as they are bound by position. Both
    // SELECTs below use the same pairs, so each must name the events table e.
    QStringList where;
    QVariantList values;
    if (!filter.uid.isEmpty()) {
        where << QStringLiteral("e.uid = ?");
        values << filter.uid;
    }
    if (filter.since.isValid()) {
        where << QStringLiteral("e.time_ms >= ?");
        values << filter.since.toMSecsSinceEpoch();
    }
    const QString condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(" AND ");
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const auto run = [&](const QString &statement) {
        query.prepare(statement);
        for (const QVariant &value : qAsConst(values))
            query.addBindValue(value);
        if (query.exec())
            return true;
        *error = failure(query.lastError().databaseText());
        return false;
    };
    // Both reads see one snapshot, so that no change lacks its event.
    if (!query.exec(QStringLiteral("BEGIN"))) {
        *error = failure(query.lastError().databaseText());
        return false;
    }
    // The transaction has to end on failure too: left open it would hold the snapshot, and the
    // next BEGIN on this connection would fail.
    const auto end = [&](bool ok) {
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        return ok;
    };
    if (!run(QStringLiteral("SELECT e.id, e.time_ms, e.user, e.host, e.face, e.uid, e.model, e.address, e.kind,"
                            " e.blocks, e.ok, e.verified, e.error, e.replaces, e.state IS NOT NULL FROM events e")
             + condition + QStringLiteral(" ORDER BY e.id")))
        return end(false);
    // Filled apart from the caller's list, which stays as it was when either read fails.
    QList<JournalEvent> found;
    // Holds positions in found rather than pointers, as appending can move the elements.
    QHash<qint64, int> indexOf;
    while (query.next()) {
        JournalEvent event;
        event.id = query.value(0).toLongLong();
        event.time = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong(), Qt::UTC);
        event.user = query.value(2).toString();
        event.host = query.value(3).toString();
        event.face = query.value(4).toString();
        event.uid = query.value(5).toString();
        event.model = query.value(6).toString();
        event.address = query.value(7).toString();
        kindFromName(query.value(8).toString(), &event.kind);
        // Without SkipEmptyParts an event with no blocks would come back with one empty name
        // instead of an empty list.
        event.blocks = query.value(9).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        event.ok = query.value(10).toBool();
        event.verified = query.value(11).toBool();
        event.error = query.value(12).toString();
        event.replaces = query.value(13).toString();
        event.hasState = query.value(14).toBool();
        indexOf.insert(event.id, found.size());
        found.append(event);
    }
    // The same filter picks the changes of the events just read. Ordering by rowid gives them in
    // the order insert() wrote them.
    if (!run(QStringLiteral("SELECT c.event, c.block, c.field, c.before, c.after, c.secret FROM changes c"
                            " JOIN events e ON e.id = c.event")
             + condition + QStringLiteral(" ORDER BY c.rowid")))
        return end(false);
    while (query.next()) {
        const auto at = indexOf.constFind(query.value(0).toLongLong());
        if (at == indexOf.cend())
            continue;
        found[at.value()].changes.append({ query.value(1).toString(), query.value(2).toString(),
                                           columnValue(query.value(3)), columnValue(query.value(4)),
                                           query.value(5).toBool() });
    }
    *events = found;
    return end(true);
}

bool Journal::stateAfter(qint64 id, Profile *state, QString *error) const
{
    if (!isOpen()) {
        *error = tr("the journal is not open");
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    // The LEFT JOIN keeps two cases apart: no row means that there is no such event, a row with a
    // NULL profile means that the configuration after it is unknown.
    query.prepare(QStringLiteral("SELECT e.uid, s.profile FROM events e LEFT JOIN states s ON s.id = e.state"
                                 " WHERE e.id = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        *error = failure(query.lastError().databaseText());
        return false;
    }
    if (!query.next()) {
        *error = failure(tr("no event %1").arg(id));
        return false;
    }
    const QString uid = query.value(0).toString();
    if (query.value(1).isNull()) {
        *error = failure(tr("the configuration of %1 after event %2 is not known").arg(uid).arg(id));
        return false;
    }
    return decodeState(uid, query.value(1).toString(), state, error);
}

bool Journal::secretsChangedSince(qint64 id, QStringList *fields, QString *error) const
{
    Profile state;
    // Also checks that the journal is open and that the event has a state, and gives the server
    // type needed below.
    if (!stateAfter(id, &state, error))
        return false;
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    // s is the state after the event and n the module's latest, so columns 0 and 1 hold the hashes
    // then, 2 and 3 those now.
    query.prepare(QStringLiteral("SELECT s.password_hash, s.device_secret_hash, n.password_hash, n.device_secret_hash"
                                 " FROM events e JOIN states s ON s.id = e.state JOIN modules m ON m.uid = e.uid"
                                 " JOIN states n ON n.id = m.state WHERE e.id = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        *error = failure(query.lastError().databaseText());
        return false;
    }
    fields->clear();
    if (!query.next() || !state.hasMqtt || (state.mqtt.type != 0 && state.mqtt.type != 1))
        return true;
    // The module stores only the credentials of its server type.
    const int column = state.mqtt.type;
    // Type 0 compares columns 0 and 2, the passwords; type 1 compares 1 and 3, the device secrets.
    const QVariant then = query.value(column);
    const QVariant now = query.value(column + 2);
    // With either hash unknown nothing can be said, and the field is not listed; an empty list
    // therefore does not prove that the secret is the same.
    if (!then.isNull() && !now.isNull() && then.toString() != now.toString())
        *fields << (column == 0 ? QStringLiteral("mqtt.password") : QStringLiteral("mqtt.deviceSecret"));
    return true;
}

bool Journal::lastKnown(const QString &uid, Profile *state, QString *error) const
{
    if (!isOpen()) {
        *error = tr("the journal is not open");
        return false;
    }
    Known found;
    qint64 stateId = 0;
    if (!known(uid, &found, &stateId, error))
        return false;
    // known() succeeds without a configuration as well; the id 0 tells that case, which is an
    // error here.
    if (stateId == 0) {
        *error = failure(tr("no configuration of %1 on record").arg(uid));
        return false;
    }
    *state = found.profile;
    return true;
}

bool Journal::modules(QStringList *uids, QString *error) const
{
    if (!isOpen()) {
        *error = tr("the journal is not open");
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    // Each recorded event leaves a row for its module, so this also lists modules of which no
    // configuration is known.
    if (!query.exec(QStringLiteral("SELECT uid FROM modules ORDER BY uid"))) {
        *error = failure(query.lastError().databaseText());
        return false;
    }
    QStringList found;
    while (query.next())
        found << query.value(0).toString();
    *uids = found;
    return true;
}

// Maps the uid of a replaced module to that of its successor. If A's last event is 10 and B
// replaces it in event 12, A is listed; once A is read in event 13 it drops out, as 12 is no
// longer greater than 13.
bool Journal::replacements(QHash<QString, QString> *newOf, QString *error) const
{
    if (!isOpen()) {
        *error = tr("the journal is not open");
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    // A replaced module that answered again since is back in service.
    if (!query.exec(QStringLiteral("SELECT e.replaces, e.uid FROM events e JOIN modules m ON m.uid = e.replaces"
                                   " WHERE e.kind = 'replace' AND e.ok = 1 AND e.id > m.last_event ORDER BY e.id"))) {
        *error = failure(query.lastError().databaseText());
        return false;
    }
    // Rows come in the order of their ids, so when a module was replaced twice the later successor
    // overwrites the earlier one.
    QHash<QString, QString> found;
    while (query.next())
        found.insert(query.value(0).toString(), query.value(1).toString());
    *newOf = found;
    return true;
}
