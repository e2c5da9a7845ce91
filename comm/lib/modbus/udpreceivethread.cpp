// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/udpreceivethread.h"

#include "comm/traffic/traffictap.h"
#include "confdevlog.h"
#include "platform/udpportsocket.h"

#include <QDateTime>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Larger than any UDP payload, so no datagram is ever cut.
constexpr int maxDatagramSize = 65536;

} // namespace

// Collects UDP datagrams on a thread of its own, so that a slow consumer does not hold up reading.
// The socket set is shared under socketMutex: a change raises socketGeneration and writes to
// wakeFd, which ends the poll() in run() so that it rebuilds its list. Ready sockets are drained
// into a queue with its own mutex, which the consumer empties after datagramsReady(). The
// descriptors stay the caller's, to be closed only after removeAllSockets() has returned.
UdpReceiveThread::UdpReceiveThread(QObject *parent, qint64 queueLimitBytes)
    : QThread(parent)
    , queueLimit(queueLimitBytes)
    , wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    start();
    // Without a running thread nothing would ever clear polling, and removeAllSockets() would wait
    // forever.
    if (!isRunning()) {
        QMutexLocker lock(&socketMutex);
        polling = false;
    }
}

UdpReceiveThread::~UdpReceiveThread()
{
    {
        QMutexLocker lock(&socketMutex);
        stopping = true;
    }
    // poll() has no timeout, so the thread sees stopping only once woken; wakeFd may be closed
    // only after wait(), as run() still uses it.
    wake();
    wait();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void UdpReceiveThread::addSocket(qintptr descriptor)
{
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    // Stays 0 when the address cannot be read or is not IPv4.
    quint16 localPort = 0;
    if (::getsockname(int(descriptor), reinterpret_cast<sockaddr *>(&bound), &length) == 0
        && bound.ss_family == AF_INET)
        localPort = ntohs(reinterpret_cast<const sockaddr_in *>(&bound)->sin_port);
    {
        QMutexLocker lock(&socketMutex);
        UdpPortSocket::reportArrival(int(descriptor));
        sockets.append(int(descriptor));
        localPortOf.insert(int(descriptor), localPort);
        ++socketGeneration;
    }
    // Until woken, the thread polls its old list and would not notice the new socket.
    wake();
}

void UdpReceiveThread::setAdapterFilter(const QSet<int> &indexes)
{
    // No wake is needed: drainSocket() reads the filter under this same mutex. Datagrams already
    // queued stay.
    QMutexLocker lock(&socketMutex);
    filtering = true;
    adapters = indexes;
}

void UdpReceiveThread::removeAllSockets()
{
    {
        // Taking the lock waits for a read in progress.
        QMutexLocker lock(&socketMutex);
        sockets.clear();
        localPortOf.clear();
        // With one socket added the generation is 2, so this makes it 3 and the loop below waits
        // until the thread has taken set 3 or a later one.
        const quint64 generation = ++socketGeneration;
        wake();
        // The kernel keeps a socket open while poll() waits on it, closed or not: if the caller closed
        // them before the thread took the new set, they would stay bound, and a port bound again at once
        // would find them on its port with no process holding them.
        while (polling && polledGeneration < generation)
            setTaken.wait(&socketMutex);
    }
    QMutexLocker lock(&queueMutex);
    queue.clear();
    queuedBytes = 0;
}

QVector<ReceivedDatagram> UdpReceiveThread::takeDatagrams()
{
    QMutexLocker lock(&queueMutex);
    QVector<ReceivedDatagram> taken;
    // Leaves the queue empty, so the next datagram counts as the first and is signalled again.
    taken.swap(queue);
    queuedBytes = 0;
    return taken;
}

bool UdpReceiveThread::hasDatagrams()
{
    QMutexLocker lock(&queueMutex);
    return !queue.isEmpty();
}

int UdpReceiveThread::takeDroppedCount()
{
    QMutexLocker lock(&queueMutex);
    const int count = dropped;
    dropped = 0;
    return count;
}

void UdpReceiveThread::wake()
{
    // A full counter already wakes the thread, so a failed write needs no handling.
    const quint64 one = 1;
    if (wakeFd >= 0) {
        const ssize_t written = ::write(wakeFd, &one, sizeof one);
        Q_UNUSED(written)
    }
}

void UdpReceiveThread::run()
{
    QVector<pollfd> polled;
    for (;;) {
        {
            QMutexLocker lock(&socketMutex);
            if (stopping)
                break;
            // The generations start at 1 and 0, so the first pass builds the list even with no
            // socket added.
            if (polledGeneration != socketGeneration) {
                polledGeneration = socketGeneration;
                polled.clear();
                // wakeFd takes slot 0; the sockets follow from slot 1, which the loops below rely
                // on.
                polled.append({ wakeFd, POLLIN, 0 });
                for (int descriptor : qAsConst(sockets))
                    polled.append({ descriptor, POLLIN, 0 });
                setTaken.wakeAll();
            }
        }
        // Runs without socketMutex, otherwise no other thread could change the set while this one
        // waits.
        if (::poll(polled.data(), nfds_t(polled.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            CDLOG_WARN("UdpReceiveThread") << "poll failed, no more datagrams read:" << strerror(errno);
            break;
        }
        if (polled.at(0).revents & POLLIN) {
            quint64 count = 0;
            // Resets the counter; left above zero, it would make every later poll() return at
            // once.
            while (::read(wakeFd, &count, sizeof count) > 0) { }
        }
        QMutexLocker lock(&socketMutex);
        // A set changed while polling may hold descriptors already closed; poll the new set first.
        if (stopping || polledGeneration != socketGeneration)
            continue;
        for (int i = 1; i < polled.size(); ++i) {
            if (polled.at(i).revents & POLLIN)
                drainSocket(polled.at(i).fd);
        }
    }
    // Reached by either break, each of which has already released its lock; clearing polling frees
    // a caller waiting in removeAllSockets().
    QMutexLocker lock(&socketMutex);
    polling = false;
    setTaken.wakeAll();
}

void UdpReceiveThread::drainSocket(int descriptor)
{
    if (buffer.isEmpty())
        buffer = QByteArray(maxDatagramSize, Qt::Uninitialized);
    // Called with socketMutex held.
    const quint16 localPort = localPortOf.value(descriptor);
    for (;;) {
        UdpPortSocket::Arrival arrival;
        const ssize_t size = UdpPortSocket::receive(descriptor, buffer.data(), buffer.size(), &arrival);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Filtered before recording and queueing, so these datagrams do not count as dropped
        // either.
        if (filtering && !adapters.contains(arrival.adapterIndex))
            continue;
        ReceivedDatagram datagram;
        datagram.data = QByteArray(buffer.constData(), int(size));
        datagram.sender = arrival.sender;
        datagram.senderPort = arrival.senderPort;
        datagram.adapterIndex = arrival.adapterIndex;
        datagram.local = arrival.local;
        datagram.localPort = localPort;
        datagram.addressed = arrival.addressed;
        datagram.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
        TrafficTap::udpReceived(datagram);
        bool first = false;
        {
            QMutexLocker lock(&queueMutex);
            // With the default limit of 1048576, datagrams of 200 bytes cost 264 each: 3971 fit
            // and the next is dropped. Reading goes on, so the socket is still emptied.
            if (queuedBytes + size + queueEntryCost > queueLimit) {
                ++dropped;
                continue;
            }
            first = queue.isEmpty();
            queue.append(datagram);
            queuedBytes += size + queueEntryCost;
        }
        // Only the change from empty to filled is signalled. queueMutex is free by now but
        // socketMutex is still held, so a directly connected slot may take datagrams but must not
        // add or remove sockets.
        if (first)
            emit datagramsReady();
    }
}
