// SPDX-License-Identifier: Apache-2.0
#include "prj/journal/journalwriter.h"

#include "prj/journal/journal.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

JournalWriter::JournalWriter(QObject *parent)
    : QObject(parent)
    , thread(QThread::create([this] { writeLoop(); }))
{
    thread->start();
}

JournalWriter::~JournalWriter()
{
    {
        QMutexLocker lock(&mutex);
        stopping = true;
        wake.wakeAll();
    }
    thread->wait();
    delete thread;
}

void JournalWriter::setPath(const QString &path)
{
    QMutexLocker lock(&mutex);
    journalPath = path;
}

QString JournalWriter::path() const
{
    QMutexLocker lock(&mutex);
    return journalPath;
}

void JournalWriter::submit(const JournalRecord &record)
{
    QMutexLocker lock(&mutex);
    queue.append(record);
    wake.wakeAll();
}

void JournalWriter::flush()
{
    {
        QMutexLocker lock(&mutex);
        while (!queue.isEmpty() || busy)
            idle.wait(&mutex);
    }
    // What the thread had to tell waits in this object's queue of events.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void JournalWriter::writeLoop()
{
    // The journal's connection belongs to this thread, as Qt SQL wants it.
    Journal journal;
    QMutexLocker lock(&mutex);
    for (;;) {
        while (queue.isEmpty() && !stopping)
            wake.wait(&mutex);
        if (queue.isEmpty())
            break;
        const QList<JournalRecord> batch = queue;
        queue.clear();
        const QString path = journalPath;
        busy = true;
        lock.unlock();

        QString error;
        bool ok = path.isEmpty();
        if (!ok) {
            ok = (journal.isOpen() && journal.path() == path) || journal.open(path, &error);
            ok = ok && journal.record(batch, nullptr, &error);
            // A file that failed is opened afresh for the next batch: it may have been mended or unlocked.
            if (!ok)
                journal.close();
        }
        const int count = batch.size();
        // Told from this object's thread, where flush() can deliver it at once.
        if (!path.isEmpty()) {
            QMetaObject::invokeMethod(
                this,
                [this, ok, error, count] {
                    if (ok)
                        emit written(count);
                    else
                        emit failed(error);
                },
                Qt::QueuedConnection);
        }

        lock.relock();
        busy = false;
        idle.wakeAll();
    }
}
