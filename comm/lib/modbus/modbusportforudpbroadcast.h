// SPDX-License-Identifier: Apache-2.0
#ifndef MODBUSPORTFORUDPBROADCAST_H
#define MODBUSPORTFORUDPBROADCAST_H

#include "comm/lib/modbus/broadcastadapter.h"
#include "comm/lib/modbus/udpreceivethread.h"
#include "comm/lib/modbus/udprequestpacer.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "platform/udpportsocket.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QVector>

#include <memory>

class QTimer;

// Reaches the modules of the local segment without knowing their IP addresses: every request frame is
// broadcast out of every adapter in use (BroadcastAdapter: all that can broadcast, or those chosen), and every
// valid reply block that arrives on one of them becomes one mbRwFinish_sig. One socket serves them all
// (UdpPortSocket): bound to the any-address without any reuse option, it keeps the local port this program's
// alone while it is open, so that no other program, started before or after, can take the modules' answers
// (their MQTT passwords among them). A thread of its own takes the datagrams off the socket as they arrive; the blocks
// are decoded and reported on the thread that owns the port, in arrival order. Requests to one module
// are paced, timed and asked again (UdpRequestPacer); one that stays unanswered ends in
// mbNoAnswer_sig instead of a completion.
//
// The frames carry no proof of origin, and anyone on the segment can send them. Within that, answers
// that cannot be the module's are kept out: a module's answers must come from the address its first
// answer of the current search came from, a datagram may carry no more blocks than its module has
// questions open, and two different answers to one question are not both taken (mbConflict_sig).
// While another program holds the local port, nothing is bound and localPortRefused() says who.
class ModbusPortForUdpBroadcast : public VirModbusPort
{
    Q_OBJECT
public:
    static constexpr quint16 localPort = 52445;
    static constexpr quint16 devicePort = 52685;
    static constexpr uchar defaultDevId = 1;
    // Asked for, not needed: the receive thread keeps up with the kernel's default buffer as well.
    static constexpr int receiveBufferSize = 2 * 1024 * 1024;
    // A module on the local segment answers within milliseconds, a save to its flash takes longer;
    // three sends cover a lost datagram twice and settle inside the 1400 ms search window.
    static constexpr int requestTimeoutMs = 300;
    static constexpr int defaultRequestTries = 3;
    // Receive buffer a waiting answer may take in the kernel, bookkeeping included (the largest answer
    // is 271 bytes); the in-flight bound is the buffer obtained divided by it.
    static constexpr int answerBufferCost = 2048;
    // Enough answers on their way to keep the analysis busy; a larger buffer only lengthens the queue
    // in front of it, and with it the time an answer waits against its time-out.
    static constexpr int maxInFlightCap = 256;
    // Received datagrams are analysed in slices of about this long, so that the event loop keeps its
    // turn however many wait (a flood of large datagrams included).
    static constexpr int analysisSliceMs = 10;
    // Requests to every module further apart than this start a new search, whose answers set the
    // modules' source addresses afresh (a module may have restarted on a new address); longer than the
    // window's search and than the gaps between the repeated requests of one search.
    static constexpr int searchGapMs = 1500;

    explicit ModbusPortForUdpBroadcast(QObject *parent = nullptr);
    ~ModbusPortForUdpBroadcast() override;

    void closePort() override;
    int writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid) override;
    int writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid) override;
    int readHoldingReg(int startAddress, ushort cnt, QString mcuUid) override;
    int readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid) override;

    // Binds the local port when it is not yet this program's, and takes every adapter in use that is not
    // taken yet (one come up since, say); adapters gone stay until closePort.
    void bindInterfaces();
    // The adapters to send and listen on, by interface name; empty: every adapter that can broadcast. Takes
    // effect from the next bindInterfaces after closePort.
    void setAdapters(const QStringList &names);
    QStringList adapters() const;
    // The adapters taken now, in the order they were taken.
    QVector<BroadcastAdapter> boundAdapters() const;
    // Whether the local port is bound.
    bool isBound() const;
    // True when the last bindInterfaces found the local port held by another program: nothing is bound,
    // sent or received until a later one finds it free.
    bool localPortRefused() const;
    // Who holds it then ("confdev-cli (pid 4242)"); empty when that cannot be told or the port was not refused.
    QString localPortHolder() const;
    // Sends the datagram out of every adapter taken to 255.255.255.255 on port.
    void sendFrame(const char *data, int length, quint16 port);
    // Requests to single modules allowed to wait for their answer at once.
    int maxRequestsInFlight() const;
    // How often a request to one module is sent before it is given up (defaultRequestTries); a caller
    // that repeats requests itself sets 1, so that the two do not overlap.
    void setRequestTries(int tries);
    int requestTries() const;
    // How long one send of a request waits for its answer (requestTimeoutMs); set it while no request is
    // outstanding, since the time-outs are kept in the order they run out.
    void setRequestTimeout(int ms);
    int requestTimeout() const;

signals:
    // A request to mcuUid got no answer after requestTries() sends: curMbData names it (rw, start,
    // count) with err QModbusDevice::TimeoutError. Nothing else completes it.
    void mbNoAnswer_sig(MB_DATA curMbData, QString mcuUid);

private slots:
    void readFromudpSocket();
    void expireRequests();

private:
    int sendRequest(const QByteArray &mcuUidBytes, const QByteArray &pdu, int rw, int startAddress, ushort cnt);
    void writeToSockets(const QByteArray &frame, quint16 port);
    void pumpRequests();
    void report(const QVector<UdpRequestPacer::Outcome> &outcomes, quint64 session);
    // Analyses the waiting datagrams for one slice; true when none is left waiting, here or in the thread.
    bool analyseReceived();
    // Whether the blocks of a datagram from sender may be the answers of their module (all blocks of a
    // datagram name one module); tells of a conflict.
    bool admit(const QVector<ReplyBlock> &blocks, const QHostAddress &sender);

    UdpPortSocket socket;
    QStringList chosenAdapters;
    QVector<BroadcastAdapter> taken;
    std::unique_ptr<UdpReceiveThread> receiver;
    UdpRequestPacer pacer;
    QElapsedTimer clock;
    QTimer *expiryTimer = nullptr;
    // Datagrams taken from the receive thread and not analysed yet; more are taken only once it is
    // empty, so the thread's bound holds for both together.
    QVector<ReceivedDatagram> backlog;
    int backlogNext = 0;
    bool slicePosted = false;
    // Counts closePort calls, so that nothing read before a close is reported after it.
    quint64 session = 0;
    bool portRefused = false;
    QString portHolder;
    // The address each module's answers come from in this search, learnt from its first one.
    QHash<QString, QHostAddress> sourceOf;
    qint64 lastSearchMs = -1;
};

#endif // MODBUSPORTFORUDPBROADCAST_H
