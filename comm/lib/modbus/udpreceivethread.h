// SPDX-License-Identifier: Apache-2.0
#ifndef UDPRECEIVETHREAD_H
#define UDPRECEIVETHREAD_H

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

// One datagram as it arrived: its bytes, who sent it, the adapter it arrived on (its index, its address and
// the port of the socket) and the address it was sent to, and when.
struct ReceivedDatagram
{
    QByteArray data;
    QHostAddress sender;
    quint16 senderPort = 0;
    int adapterIndex = 0;
    QHostAddress local;
    quint16 localPort = 0;
    QHostAddress addressed;
    qint64 msecsSinceEpoch = 0;
};

// Takes datagrams off a set of bound UDP sockets as fast as they arrive, whatever the thread that
// analyses them is busy with: the kernel's receive buffer, which a stock PC caps at a few hundred
// answers, then never fills while hundreds of modules answer at once. The datagrams wait in memory, in
// the order they were read, until takeDatagrams(); datagramsReady() is emitted when the first one
// arrives after a take. The queue is bounded: beyond its limit (maxQueuedBytes unless given) a datagram is
// counted and dropped.
class UdpReceiveThread : public QThread
{
    Q_OBJECT
public:
    // Some three thousand answers of the largest block, six thousand answers to a search: more than a
    // search of the largest segment brings, while a flood of large datagrams queues little work.
    static constexpr qint64 maxQueuedBytes = 1024 * 1024;
    // What one queued datagram costs beside its bytes.
    static constexpr qint64 queueEntryCost = 64;

    explicit UdpReceiveThread(QObject *parent = nullptr, qint64 queueLimitBytes = maxQueuedBytes);
    ~UdpReceiveThread() override;

    // Starts reading the socket with this native descriptor; the caller keeps it open until
    // removeAllSockets() has returned.
    void addSocket(qintptr descriptor);
    // Returns once the thread no longer reads or waits on any socket given so far, so that closing them
    // releases them at once; queued datagrams are discarded.
    void removeAllSockets();
    // Keeps only the datagrams that arrive on the adapters with these indexes; the others are dropped unseen
    // (not recorded either). An empty set keeps none; until the first call every datagram is kept.
    void setAdapterFilter(const QSet<int> &indexes);
    // Every datagram read since the last take, oldest first.
    QVector<ReceivedDatagram> takeDatagrams();
    bool hasDatagrams();
    // Datagrams dropped because the queue was full, since the last call.
    int takeDroppedCount();

signals:
    void datagramsReady();

protected:
    void run() override;

private:
    void wake();
    // Reads every datagram pending on descriptor; false when it is no longer usable.
    void drainSocket(int descriptor);

    const qint64 queueLimit;
    int wakeFd = -1;
    bool stopping = false;
    // Guards the socket set; held by the thread while it reads, so removal waits for a read to end.
    QMutex socketMutex;
    QVector<int> sockets;
    // The address and port each socket is bound to, as the datagrams read from it carry them.
    QHash<int, quint16> localPortOf;
    bool filtering = false;
    QSet<int> adapters;
    quint64 socketGeneration = 1;
    // The set the thread waits on now, and the signal that it took a new one.
    quint64 polledGeneration = 0;
    QWaitCondition setTaken;
    bool polling = true;
    // The thread's own: room for the largest datagram.
    QByteArray buffer;
    // Guards the queue.
    QMutex queueMutex;
    QVector<ReceivedDatagram> queue;
    qint64 queuedBytes = 0;
    int dropped = 0;
};

#endif // UDPRECEIVETHREAD_H
