// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusportforudpbroadcast.h"

#include "comm/traffic/traffictap.h"
#include "confdevlog.h"

#include <QModbusDevice>
#include <QSet>
#include <QTimer>

namespace {

// Turns register reads and writes into broadcast datagrams, and the datagrams that come back into
// signals. A request to one module goes through the pacer, which decides when its frame leaves; a
// request to every module is broadcast at once and not tracked. Answers pass from the receive
// thread into the backlog, are checked against the source learnt for their module, matched by the
// pacer and reported. One timer follows the pacer's next deadline. Receivers of the signals may
// close the port, so the loops compare the session counter before they go on.
const char *const TAG = "ModbusPortForUdpBroadcast";

// Only the full length of 0xFF bytes means all modules; QByteArray compares sizes too, so a
// shorter run does not match.
bool addressesEveryModule(const QByteArray &mcuUidBytes)
{
    return mcuUidBytes == QByteArray(VirModbusPort::mcuUidByteCount, char(0xFF));
}

} // namespace

ModbusPortForUdpBroadcast::ModbusPortForUdpBroadcast(QObject *parent)
    : VirModbusPort(parent)
    , receiver(std::make_unique<UdpReceiveThread>())
    , pacer(requestTimeoutMs, defaultRequestTries)
    , expiryTimer(new QTimer(this))
{
    // Must run before the first request, as search gaps and the pacer's deadlines are read from
    // it.
    clock.start();
    expiryTimer->setSingleShot(true);
    connect(expiryTimer, &QTimer::timeout, this, &ModbusPortForUdpBroadcast::expireRequests);
    // Queued, so that the slot runs from the event loop of the thread that owns the port, not in
    // the receive thread.
    connect(receiver.get(), &UdpReceiveThread::datagramsReady, this, &ModbusPortForUdpBroadcast::readFromudpSocket,
            Qt::QueuedConnection);
    bindInterfaces();
}

ModbusPortForUdpBroadcast::~ModbusPortForUdpBroadcast()
{
    closePort();
}

void ModbusPortForUdpBroadcast::closePort()
{
    // Raised before anything is cleared: when a signal's receiver calls this, the loop that
    // emitted it sees the change and stops. slicePosted is left alone, since a slice already
    // queued still arrives and resets it.
    ++session;
    // The thread lets go of the descriptor before it is closed, so that the port is free at once.
    receiver->removeAllSockets();
    backlog.clear();
    backlogNext = 0;
    pacer.clear();
    expiryTimer->stop();
    socket.close();
    taken.clear();
    sourceOf.clear();
    lastSearchMs = -1;
    portRefused = false;
    portHolder.clear();
    CDLOG_INFO(TAG) << "closePort";
}

int ModbusPortForUdpBroadcast::writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid)
{
    return writeHoldingReg(defaultDevId, startAddress, cnt, data, mcuUid);
}

int ModbusPortForUdpBroadcast::writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                                               QString mcuUid)
{
    bool ok = false;
    const QByteArray id = mcuUidToBytes(mcuUid, &ok);
    // An mcuUid that cannot be converted ends here, with nothing queued and no signal to follow.
    if (!ok)
        return -1;
    return sendRequest(id, getMbOriCommDataWriteHoldingReg(devId, startAddress, cnt, data), 0, startAddress, cnt);
}

int ModbusPortForUdpBroadcast::readHoldingReg(int startAddress, ushort cnt, QString mcuUid)
{
    return readHoldingReg(defaultDevId, startAddress, cnt, mcuUid);
}

int ModbusPortForUdpBroadcast::readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid)
{
    bool ok = false;
    const QByteArray id = mcuUidToBytes(mcuUid, &ok);
    if (!ok)
        return -1;
    return sendRequest(id, getMbOriCommDataReadHoldingReg(devId, startAddress, cnt), 1, startAddress, cnt);
}

// Returns 0 once the request is broadcast or queued, which says nothing about an answer; -1 means
// no frame could be built. rw is 1 for a read and 0 for a write.
int ModbusPortForUdpBroadcast::sendRequest(const QByteArray &mcuUidBytes, const QByteArray &pdu, int rw,
                                           int startAddress, ushort cnt)
{
    const QByteArray frame = buildRequestFrame(mcuUidBytes, pdu);
    if (frame.isEmpty())
        return -1;
    // Every module answers a request to all of them; there is no one answer to wait for.
    if (addressesEveryModule(mcuUidBytes)) {
        const qint64 now = clock.elapsed();
        // Searches at 0, 700 and 1400 ms count as one, each gap being 700 ms; the next at 3000 ms
        // comes 1600 ms later, over searchGapMs, and forgets the learnt sources. The gap runs from
        // the latest request, not the first.
        if (lastSearchMs < 0 || now - lastSearchMs > searchGapMs)
            sourceOf.clear();
        lastSearchMs = now;
        sendFrame(frame.constData(), frame.size(), devicePort);
        return 0;
    }
    bindInterfaces();
    UdpRequestPacer::Request request;
    request.mcuUid = QString::fromLatin1(mcuUidBytes.toHex());
    request.rw = rw;
    request.startAddress = quint16(startAddress);
    request.count = cnt;
    request.frame = frame;
    pacer.enqueue(request);
    // Sends at once if the pacer has room; otherwise the request waits for a later pump, after an
    // answer or a time-out.
    pumpRequests();
    return 0;
}

// Linux delivers a datagram sent to 255.255.255.255 or to a subnet broadcast only to a socket bound to the
// any-address, and a module on another subnet than the PC (the factory address 192.168.1.30) can answer only
// by broadcast; the one socket on the any-address hears those and the unicast answers alike, each once.
void ModbusPortForUdpBroadcast::bindInterfaces()
{
    // Reached before each send, so a port refused earlier is tried again with the next request.
    if (!socket.isBound()) {
        QString holder;
        if (!socket.bind(localPort, &holder)) {
            // Logged only on the first refusal or when the holder changes, as the retries would
            // otherwise repeat it.
            if (!portRefused || portHolder != holder)
                CDLOG_WARN(TAG) << "local port" << localPort << "held by another program, nothing bound:" << holder;
            portRefused = true;
            portHolder = holder;
            return;
        }
        portRefused = false;
        portHolder.clear();
        // The kernel caps the receive buffer at net.core.rmem_max.
        const int obtained = socket.setReceiveBuffer(receiveBufferSize);
        // A buffer of 212992 bytes allows 104 requests; the full 2 MiB would give 1024 and is cut
        // to 256. The lower bound of 1 keeps requests moving with a tiny buffer.
        pacer.setMaxInFlight(qBound(1, obtained / answerBufferCost, maxInFlightCap));
        receiver->setAdapterFilter({});
        receiver->addSocket(socket.descriptor());
        CDLOG_INFO(TAG) << "local port" << localPort << "bound, receive buffer" << obtained << "requests in flight"
                        << pacer.maxInFlight();
    }
    bool added = false;
    for (const BroadcastAdapter &adapter : BroadcastAdapter::all(chosenAdapters)) {
        if (taken.contains(adapter))
            continue;
        taken.append(adapter);
        added = true;
        CDLOG_INFO(TAG) << "SearchDev eth bind ok" << adapter.ip.toString() << adapter.name;
    }
    if (added) {
        // Built from all adapters taken so far, not just the new ones; entries sharing an
        // interface index fold into one.
        QSet<int> indexes;
        for (const BroadcastAdapter &adapter : qAsConst(taken))
            indexes.insert(adapter.index);
        receiver->setAdapterFilter(indexes);
    }
}

void ModbusPortForUdpBroadcast::setAdapters(const QStringList &names)
{
    chosenAdapters = names;
}

QStringList ModbusPortForUdpBroadcast::adapters() const
{
    return chosenAdapters;
}

QVector<BroadcastAdapter> ModbusPortForUdpBroadcast::boundAdapters() const
{
    return taken;
}

bool ModbusPortForUdpBroadcast::isBound() const
{
    return socket.isBound();
}

bool ModbusPortForUdpBroadcast::localPortRefused() const
{
    return portRefused;
}

QString ModbusPortForUdpBroadcast::localPortHolder() const
{
    return portRefused ? portHolder : QString();
}

int ModbusPortForUdpBroadcast::maxRequestsInFlight() const
{
    return pacer.maxInFlight();
}

void ModbusPortForUdpBroadcast::setRequestTries(int tries)
{
    pacer.setTriesPerRequest(tries);
}

int ModbusPortForUdpBroadcast::requestTries() const
{
    return pacer.triesPerRequest();
}

void ModbusPortForUdpBroadcast::setRequestTimeout(int ms)
{
    pacer.setTimeoutMs(ms);
}

int ModbusPortForUdpBroadcast::requestTimeout() const
{
    return pacer.timeoutMsPerTry();
}

void ModbusPortForUdpBroadcast::sendFrame(const char *data, int length, quint16 port)
{
    bindInterfaces();
    // fromRawData does not copy, so the caller's bytes must stay valid until this returns.
    writeToSockets(QByteArray::fromRawData(data, length), port);
}

// Sends nothing while no adapter is taken, as when the local port was refused. A failed send on
// one adapter does not stop the others; its result goes to the tap.
void ModbusPortForUdpBroadcast::writeToSockets(const QByteArray &frame, quint16 port)
{
    const QHostAddress broadcast(QHostAddress::Broadcast);
    for (const BroadcastAdapter &adapter : qAsConst(taken)) {
        const qint64 written = socket.send(adapter.index, adapter.ip, frame, broadcast, port);
        TrafficTap::udpSent(adapter.ip, localPort, frame, broadcast, port, written);
    }
}

// Has to follow every change to the pacer, since it both sends what may leave now and sets the
// timer anew.
void ModbusPortForUdpBroadcast::pumpRequests()
{
    const QVector<QByteArray> frames = pacer.takeFramesToSend(clock.elapsed());
    for (const QByteArray &frame : frames)
        writeToSockets(frame, devicePort);
    const qint64 deadline = pacer.nextDeadline();
    // With a deadline of 5300 and the clock at 5010 the timer gets 290 ms; a deadline already past
    // gives 0 and fires on the next turn of the event loop. A negative one means nothing is
    // awaited.
    if (deadline >= 0)
        expiryTimer->start(int(qMax<qint64>(0, deadline - clock.elapsed())));
    else
        expiryTimer->stop();
}

void ModbusPortForUdpBroadcast::readFromudpSocket()
{
    // Cleared before the analysis, which may post the next slice and set it again.
    slicePosted = false;
    analyseReceived();
}

bool ModbusPortForUdpBroadcast::analyseReceived()
{
    if (backlogNext >= backlog.size()) {
        backlog = receiver->takeDatagrams();
        backlogNext = 0;
    }
    if (const int dropped = receiver->takeDroppedCount())
        CDLOG_WARN(TAG) << "receive queue full, datagrams dropped:" << dropped;
    if (backlog.isEmpty())
        return true;
    CDLOG_INFO(TAG) << "readFromudpSocket rev ";
    const quint64 current = session;
    QElapsedTimer slice;
    slice.start();
    while (backlogNext < backlog.size()) {
        // Copied and counted before any signal goes out, because a receiver that closes the port
        // empties the backlog.
        const ReceivedDatagram datagram = backlog.at(backlogNext++);
        // Only the size: reply blocks carry MQTT user names, passwords and device secrets.
        CDLOG_INFO(TAG) << "readFromudpSocket data：" << datagram.data.size();
        const QVector<ReplyBlock> blocks = decodeReplyFrame(datagram.data);
        if (blocks.isEmpty() || !admit(blocks, datagram.sender)) {
            // admit may have emitted mbConflict_sig, whose receiver can close the port as well.
            if (session != current)
                return true;
            continue;
        }
        for (ReplyBlock block : blocks) {
            block.first.source = datagram.sender.toString();
            bool dropped = false;
            report(pacer.complete(block, clock.elapsed(), &dropped), current);
            if (dropped)
                TrafficTap::udpLateAnswer(datagram);
            // A receiver of mbRwFinish_sig may have closed the port.
            if (session != current)
                return true;
        }
        // Tested after the work, so that a slice gets through at least one datagram however slow
        // the receivers are.
        if (slice.elapsed() >= analysisSliceMs)
            break;
    }
    const bool done = backlogNext >= backlog.size();
    if (done) {
        backlog.clear();
        backlogNext = 0;
    }
    const bool more = !done || receiver->hasDatagrams();
    // The flag keeps at most one slice queued, although both the slot and the expiry timer lead
    // here.
    if (more && !slicePosted) {
        slicePosted = true;
        QMetaObject::invokeMethod(this, &ModbusPortForUdpBroadcast::readFromudpSocket, Qt::QueuedConnection);
    }
    // Answers may have freed places in flight, so waiting requests can leave now.
    pumpRequests();
    return !more;
}

// The caller must pass at least one block, as the first one names the module.
bool ModbusPortForUdpBroadcast::admit(const QVector<ReplyBlock> &blocks, const QHostAddress &sender)
{
    const QString &mcuUid = blocks.first().second;
    // A module answers each request with a datagram of its own; one that answers more than was asked
    // (a blind flood of forged blocks) is none of its.
    const int expected = qMax(1, pacer.answersExpected(mcuUid, clock.elapsed()));
    // With two questions open, up to two blocks pass. With none open one still does, which lets in
    // the answers to a search, as the pacer never hears of it.
    if (blocks.size() > expected) {
        CDLOG_WARN(TAG) << QStringLiteral("datagram of %1 blocks dropped, %2 expected").arg(blocks.size()).arg(expected)
                        << mcuUid << sender.toString();
        return false;
    }
    const auto known = sourceOf.constFind(mcuUid);
    // The first datagram to get this far fixes the module's address until a new search or
    // closePort clears the table.
    if (known == sourceOf.constEnd()) {
        sourceOf.insert(mcuUid, sender);
        return true;
    }
    if (*known == sender)
        return true;
    const QString detail = tr("answers come from %1 and from %2").arg(known->toString(), sender.toString());
    CDLOG_WARN(TAG) << "answer from another source dropped:" << mcuUid << detail;
    emit mbConflict_sig(mcuUid, detail);
    return false;
}

void ModbusPortForUdpBroadcast::expireRequests()
{
    // Answers already taken off the sockets count before any request is taken for lost: while the
    // analysis is behind (a search of a large segment brings hundreds at once), the time-out waits.
    const quint64 current = session;
    if (!analyseReceived()) {
        // Replaces the deadline the analysis may have just set, to look again after one slice;
        // after a close the timer stays stopped.
        if (session == current)
            expiryTimer->start(analysisSliceMs);
        return;
    }
    if (session != current)
        return;
    report(pacer.expire(clock.elapsed()), current);
    // Sends the repeats that are now due and sets the timer for what is still open.
    if (session == current)
        pumpRequests();
}

// current is the session the caller noted before its first signal; the test in the loop drops the
// remaining outcomes once a receiver closes the port.
void ModbusPortForUdpBroadcast::report(const QVector<UdpRequestPacer::Outcome> &outcomes, quint64 current)
{
    for (const UdpRequestPacer::Outcome &outcome : outcomes) {
        if (session != current)
            return;
        // Tested before answered, so that a conflicting reply is never reported as a completion.
        if (!outcome.conflict.isEmpty()) {
            CDLOG_WARN(TAG) << "conflicting answer dropped:" << outcome.reply.second << outcome.conflict;
            emit mbConflict_sig(outcome.reply.second, outcome.conflict);
            continue;
        }
        if (outcome.answered) {
            emit mbRwFinish_sig(outcome.reply.first, outcome.reply.second);
            continue;
        }
        const UdpRequestPacer::Request &request = outcome.request;
        TrafficTap::udpTimeOut(request.frame);
        CDLOG_WARN(TAG) << QStringLiteral("no answer rw%1 startAddr%2 regcnt%3 after %4 sends")
                               .arg(request.rw)
                               .arg(request.startAddress)
                               .arg(request.count)
                               .arg(pacer.triesPerRequest())
                        << request.mcuUid;
        // Carries the range that was asked for, so the receiver can tell which request failed.
        MB_DATA unanswered;
        unanswered.rw = request.rw;
        unanswered.err = QModbusDevice::TimeoutError;
        unanswered.devId = defaultDevId;
        unanswered.unit.setStartAddress(request.startAddress);
        unanswered.unit.setValueCount(request.count);
        emit mbNoAnswer_sig(unanswered, request.mcuUid);
    }
}
