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
//   already answered or given up is dropped while the module has requests outstanding;
// - consistency: an answer is remembered for answerMemoryMs after it completed its request; another
//   answer to that request within that time is dropped when it says the same (the request went out
//   through two adapters, or was sent again) and reported as a conflict when it does not: one module
//   does not answer one question two ways, so one of the two answers is not the module's.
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
    // What became of a request, or an answer to pass on: either the answer, or the request given up; or
    // an answer that contradicts an earlier one (conflict names both), which is not passed on.
    struct Outcome
    {
        bool answered = true;
        VirModbusPort::ReplyBlock reply;
        Request request;
        QString conflict;
    };

    // Long enough for the module's own answer to arrive after one that beat it, and for the requester
    // to hear of it before it takes the first for the module's.
    static constexpr int answerMemoryMs = 1000;

    UdpRequestPacer(int requestTimeoutMs, int triesPerRequest);

    void setMaxInFlight(int count);
    int maxInFlight() const;
    // Apply to requests sent from now on.
    void setTriesPerRequest(int tries);
    int triesPerRequest() const;
    void setTimeoutMs(int ms);
    int timeoutMsPerTry() const;
    void enqueue(const Request &request);
    // The frames to send now: requests asked again, then as many waiting ones as the bound allows.
    QVector<QByteArray> takeFramesToSend(qint64 nowMs);
    // Takes one decoded answer; returns what it releases, in order (often nothing or just itself).
    // *dropped tells an answer dropped as a late or second one from one held back for the module's order.
    QVector<Outcome> complete(const VirModbusPort::ReplyBlock &reply, qint64 nowMs, bool *dropped = nullptr);
    // How many answer blocks of mcuUid may arrive now: its requests sent and not answered, and those
    // answered within answerMemoryMs (their answers may come twice).
    int answersExpected(const QString &mcuUid, qint64 nowMs);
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
    struct Remembered
    {
        MB_DATA answer;
        qint64 atMs = 0;
    };

    static quint64 keyOf(int rw, quint16 startAddress, quint16 count);
    static bool sameAnswer(const MB_DATA &a, const MB_DATA &b);
    QVector<Outcome> release(const QString &mcuUid);
    void remember(const VirModbusPort::ReplyBlock &reply, quint64 key, qint64 nowMs);
    void forgetBefore(qint64 nowMs);

    int timeoutMs;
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
    // Answers recently completed, by module and request key, and the order they expire in.
    QHash<QString, QHash<quint64, Remembered>> remembered;
    std::deque<std::pair<qint64, std::pair<QString, quint64>>> rememberedOrder;
};

#endif // UDPREQUESTPACER_H
