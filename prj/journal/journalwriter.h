// SPDX-License-Identifier: Apache-2.0
#ifndef JOURNALWRITER_H
#define JOURNALWRITER_H

#include "prj/journal/journalevent.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

class QThread;

// Writes the device session's records into the change journal on a thread of its own, so that neither the
// journal's cost nor another writer holding it ever holds up the work on the modules: the records handed
// over while the thread writes are written together, in one transaction, when it is done. A journal that
// cannot be opened or written is told by failed(), once for each batch; its records are lost, never the
// write to a module.
//
//     JournalWriter writer;
//     writer.setPath(Journal::defaultPath());
//     connect(&writer, &JournalWriter::failed, ...);
//     writer.submit(record);
//     ...
//     writer.flush();   // every record in the journal, or failed() emitted for it
class JournalWriter : public QObject
{
    Q_OBJECT
public:
    explicit JournalWriter(QObject *parent = nullptr);
    // Writes what was handed over, then ends the thread.
    ~JournalWriter() override;

    // The journal the next records go to, opened when they come; empty: none (records are dropped).
    void setPath(const QString &path);
    QString path() const;

    void submit(const JournalRecord &record);
    // Waits until every record handed over so far is in the journal or has failed; failed() and written() for
    // them have been emitted when it returns.
    void flush();

signals:
    // In the thread this object lives in. error names the journal's file and the cause.
    void failed(const QString &error);
    // count records are in the journal.
    void written(int count);

private:
    void writeLoop();

    mutable QMutex mutex;
    QWaitCondition wake;
    QWaitCondition idle;
    QList<JournalRecord> queue;
    QString journalPath;
    bool busy = false;
    bool stopping = false;
    QThread *thread;
};

#endif // JOURNALWRITER_H
