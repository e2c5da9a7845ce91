// SPDX-License-Identifier: Apache-2.0
#ifndef UDPREQUESTPACER_H
#define UDPREQUESTPACER_H

#include "comm/lib/modbus/virmodbusport.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <deque>
#include <unordered_map>
#include <utility>

// The bookkeeping of the Ethernet requests to single modules, without sockets or timers (times are
// given in milliseconds of one monotonic clock):
// - pacing: no more than maxInFlight requests wait for their answer at once, so the answers of a
//   crowded segment never come in a burst larger than the PC's receive buffer holds; the others wait
//   their turn in the order they were made;
// - time-out: a request unanswered after timeoutMs is sent again, up to maxTries sends in all, and
//   then given up;
// - order: the answers of one module are released in the order its requests were made, so an answer
//   that overtakes an earlier request still being asked again waits for it; a late answer to a request
//   already answered or given up is dropped while the module has requests outstanding.
// Answers that match no request (those to a search of every module) are released at once.
class UdpRequestPacer
{
public:
    struct Request
    {
        QString mcuUid; // lower case, as the answers name their module
        int rw = 1; // 1 read, 0 write
        quint16 startAddress = 0;
        quint16 count = 0;
        QByteArray frame;
    };
    // What became of a request, or an answer to pass on: either the answer, or the request given up.
    struct Outcome
    {
        bool answered = true;
        VirModbusPort::ReplyBlock reply;
        Request request;
    };

    UdpRequestPacer(int requestTimeoutMs, int triesPerRequest);

    void setMaxInFlight(int count);
    int maxInFlight() const;
    // Applies to requests sent from now on.
    void setTriesPerRequest(int tries);
    int triesPerRequest() const;
    void enqueue(const Request &request);
    // The frames to send now: requests asked again, then as many waiting ones as the bound allows.
    QVector<QByteArray> takeFramesToSend(qint64 nowMs);
    // Takes one decoded answer; returns what it releases, in order (often nothing or just itself).
    // *dropped tells a late answer, dropped, from one held back for the module's order.
    QVector<Outcome> complete(const VirModbusPort::ReplyBlock &reply, bool *dropped = nullptr);
    // Handles the requests whose time ran out by nowMs; returns what giving some up releases.
    QVector<Outcome> expire(qint64 nowMs);
    // When expire() next has work, or -1.
    qint64 nextDeadline();
    // True when no request is waiting or outstanding.
    bool isIdle() const;
    void clear();

private:
    enum class State { Waiting, Sent, Answered, GivenUp };
    struct Entry
    {
        Request request;
        State state = State::Waiting;
        int tries = 0;
        qint64 deadline = 0;
        VirModbusPort::ReplyBlock reply;
    };
    struct Module
    {
        std::deque<quint64> order;
        QSet<quint64> asked;
    };

    static quint64 keyOf(int rw, quint16 startAddress, quint16 count);
    QVector<Outcome> release(const QString &mcuUid);

    const int timeoutMs;
    int maxTries;
    int inFlightLimit = 1;
    int inFlight = 0;
    quint64 nextSerial = 0;
    std::unordered_map<quint64, Entry> entries;
    QHash<QString, Module> modules;
    std::deque<quint64> unsent;
    // (serial, try) in the order sent; with one time-out for all, deadlines grow along it.
    std::deque<std::pair<quint64, int>> deadlines;
    QVector<QByteArray> askAgain;
};

#endif // UDPREQUESTPACER_H
