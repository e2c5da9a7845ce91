// SPDX-License-Identifier: Apache-2.0
#ifndef JOURNAL_H
#define JOURNAL_H

#include "prj/journal/journalevent.h"
#include "prj/profile/profile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The change journal: every write, save, restart, restore, replacement and read of a module, with who did it,
// each field before and after and how it ended, in an SQLite database (Qt SQL's QSQLITE) that the window and
// several command-line runs write at once (write-ahead logging, each event one transaction).
//
// It also holds the last known configuration of every module seen and the configuration after each event,
// as profiles. Secrets (the MQTT password and device secret) are never stored: a hash keyed with a random
// salt of the journal's own (HMAC-SHA-256) tells a changed secret from an unchanged one.
//
// The journal never stands in the way of the work on a module: every call that fails says why in *error at
// once or after at most busyTimeoutMs (another writer holding the database), for the face to tell the user
// that the journal could not be written; a damaged, read-only or locked database is such a failure.
//
//     Journal journal;
//     QString error;
//     if (!journal.open(Journal::defaultPath(), &error) || !journal.record(record, nullptr, &error))
//         tell(error);
class Journal
{
    Q_DECLARE_TR_FUNCTIONS(Journal)
public:
    // How long a call waits for another writer to finish its event before it gives up.
    static constexpr int busyTimeoutMs = 1500;

    // The events a history asks for: of one module or of all (uid empty), from a time on (since invalid: all),
    // oldest first.
    struct Query
    {
        QString uid;
        QDateTime since;
    };

    Journal();
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // $XDG_DATA_HOME/confdev/journal.sqlite (the user's data folder).
    static QString defaultPath();
    // The version of the journal's tables this program writes; an older journal is brought up to it when opened.
    static int schemaVersion();

    // Opens the journal at path, creating it (mode 0600) and its folder when missing. False with the reason
    // when path is a symbolic link or anything but a regular file, is no journal, was made by a newer program,
    // is damaged, or cannot be written.
    bool open(const QString &path, QString *error);
    void close();
    bool isOpen() const;
    QString path() const;

    // Records one finished operation on one module: the time, this user and host, the fields the operation
    // changed (record.after against record.before, or the module's last known configuration when record.before
    // is not known) and, when it went through, the module's configuration after it. *id gets the event's number
    // when id is given.
    bool record(const JournalRecord &record, qint64 *id, QString *error);
    // Records the ends of many modules (a run's) in one transaction, so that a run of a thousand modules costs
    // one commit: every one of them, or none (*error says why). *ids gets their numbers, in order.
    bool record(const QList<JournalRecord> &records, QList<qint64> *ids, QString *error);

    bool events(const Query &query, QList<JournalEvent> *events, QString *error) const;
    // The module's configuration after event id, as far as the journal knows it, secrets left out (the
    // profile keeps the module's own: keepPassword and keepDeviceSecret).
    bool stateAfter(qint64 id, Profile *state, QString *error) const;
    // The secret of the module's server type ("mqtt.password", "mqtt.deviceSecret") when it differs after event
    // id from the module's last known one: a restore of that event cannot bring it back. Empty when the same or
    // either is not known.
    bool secretsChangedSince(qint64 id, QStringList *fields, QString *error) const;
    // The last known configuration of a module, likewise.
    bool lastKnown(const QString &uid, Profile *state, QString *error) const;
    // The ids of every module on record, ascending.
    bool modules(QStringList *uids, QString *error) const;
    // Each module another one replaced (the replacement went through) and nothing was done to since: its id to
    // the id of the module in its place.
    bool replacements(QHash<QString, QString> *newOf, QString *error) const;

    static QString kindName(JournalKind kind);
    static bool kindFromName(const QString &name, JournalKind *kind);

private:
    struct Known;
    bool setUp(const QString &path, QString *why);
    // One event inside the transaction record opened.
    bool insert(const JournalRecord &record, qint64 *id, QString *error);
    bool known(const QString &uid, Known *state, qint64 *stateId, QString *error) const;
    bool decodeState(const QString &uid, const QString &json, Profile *state, QString *error) const;
    QString secretHash(const QString &value) const;
    // The hashes of the secrets profile gives into *state.
    void takeSecrets(const Profile &profile, Known *state) const;
    // The fields after changes from before, a secret by its hash.
    QList<FieldChange> changesFrom(const Known &before, const Profile &after) const;
    QString failure(const QString &what) const;

    QString connectionName;
    QString filePath;
    QByteArray salt;
    QString user;
    QString host;
};

#endif // JOURNAL_H
