// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/udprequestpacer.h"

// Decides which request frames go out and when, and hands back each module's results in the order
// they were asked. Requests wait in unsent until takeFramesToSend() finds room under the in-flight
// limit; complete() settles them by answer, expire() repeats them or gives them up, and both pass
// through release(), which holds a result back while an earlier one of that module is open.
// Settled answers are remembered for a while to tell repeats from contradictions. It sends nothing
// and reads no clock: the caller passes nowMs, which must not run backwards, since the time queues
// are worked from the front.
UdpRequestPacer::UdpRequestPacer(int requestTimeoutMs, int triesPerRequest)
    : timeoutMs(requestTimeoutMs)
    , maxTries(triesPerRequest)
{
}

void UdpRequestPacer::setMaxInFlight(int count)
{
    // At 0 takeFramesToSend() would never start a request. Lowering the limit recalls nothing; new
    // requests wait until enough have settled.
    inFlightLimit = qMax(1, count);
}

int UdpRequestPacer::maxInFlight() const
{
    return inFlightLimit;
}

void UdpRequestPacer::setTriesPerRequest(int tries)
{
    // Also counts for requests already sent, as expire() compares with the current value.
    maxTries = qMax(1, tries);
}

int UdpRequestPacer::triesPerRequest() const
{
    return maxTries;
}

void UdpRequestPacer::setTimeoutMs(int ms)
{
    // Applies to tries started from now on; deadlines already set stay as they are.
    timeoutMs = qMax(1, ms);
}

int UdpRequestPacer::timeoutMsPerTry() const
{
    return timeoutMs;
}

quint64 UdpRequestPacer::keyOf(int rw, quint16 startAddress, quint16 count)
{
    // Bit 32 holds rw, bits 16 to 31 the start address and the low 16 the count: rw 1, address
    // 0x0010 and count 2 give 0x100100002.
    return quint64(rw & 1) << 32 | quint64(startAddress) << 16 | count;
}

void UdpRequestPacer::enqueue(const Request &request)
{
    // Names the entry in order, unsent and deadlines alike; clear() does not reset it, so a number
    // is not used again.
    const quint64 serial = nextSerial++;
    Entry entry;
    entry.request = request;
    entries.emplace(serial, entry);
    Module &module = modules[request.mcuUid];
    module.order.push_back(serial);
    const quint64 key = keyOf(request.rw, request.startAddress, request.count);
    // Kept after the request settles, until the module has nothing outstanding, so that complete()
    // can recognise late answers.
    module.asked.insert(key);
    // Asked again: the new answer may rightly differ from the last one (a write came between).
    const auto known = remembered.find(request.mcuUid);
    if (known != remembered.end())
        known->remove(key);
    unsent.push_back(serial);
}

QVector<QByteArray> UdpRequestPacer::takeFramesToSend(qint64 nowMs)
{
    QVector<QByteArray> frames;
    // Repeats go first and outside the limit, because their requests are still counted in
    // inFlight.
    frames.swap(askAgain);
    while (inFlight < inFlightLimit && !unsent.empty()) {
        const quint64 serial = unsent.front();
        unsent.pop_front();
        Entry &entry = entries.at(serial);
        entry.state = State::Sent;
        entry.tries = 1;
        entry.deadline = nowMs + timeoutMs;
        // The try number marks which try this deadline belongs to; after a repeat the older pair
        // no longer matches and is skipped.
        deadlines.emplace_back(serial, entry.tries);
        ++inFlight;
        frames.append(entry.request.frame);
    }
    return frames;
}

QVector<UdpRequestPacer::Outcome> UdpRequestPacer::complete(const VirModbusPort::ReplyBlock &reply, qint64 nowMs,
                                                            bool *dropped)
{
    // Expired memories must go first, or an old answer would be taken for a repeat or a conflict.
    forgetBefore(nowMs);
    const MB_DATA &data = reply.first;
    const quint64 key = keyOf(data.rw, quint16(data.unit.startAddress()), quint16(data.unit.valueCount()));
    const auto module = modules.find(reply.second);
    if (module != modules.end()) {
        // Of several identical requests in flight, the one asked first gets the answer.
        for (quint64 serial : module->order) {
            Entry &entry = entries.at(serial);
            if (entry.state != State::Sent
                || keyOf(entry.request.rw, entry.request.startAddress, entry.request.count) != key)
                continue;
            entry.state = State::Answered;
            entry.reply = reply;
            --inFlight;
            remember(reply, key, nowMs);
            // May be empty although the answer was accepted: it then waits for an earlier request
            // of the module.
            return release(reply.second);
        }
    }
    const auto known = remembered.constFind(reply.second);
    if (known != remembered.constEnd() && known->contains(key)) {
        if (sameAnswer(known->value(key).answer, data)) {
            // Only ever set to true, so the caller has to initialise it.
            if (dropped)
                *dropped = true;
            return {};
        }
        // Reported at once, outside the module's order; the first answer stays the remembered one.
        Outcome conflict;
        conflict.answered = false;
        conflict.reply = reply;
        conflict.conflict = QStringLiteral("two different answers to the %1 of %2 registers at 0x%3")
                                .arg(data.rw == 1 ? QStringLiteral("read") : QStringLiteral("write"))
                                .arg(data.unit.valueCount())
                                .arg(data.unit.startAddress(), 4, 16, QLatin1Char('0'));
        return { conflict };
    }
    // An answer to an earlier try of a request already settled could upset the order of this module's
    // blocks; one to something never asked of it here (a search) cannot.
    if (module != modules.end() && module->asked.contains(key)) {
        if (dropped)
            *dropped = true;
        return {};
    }
    return { Outcome { true, reply, {}, {} } };
}

int UdpRequestPacer::answersExpected(const QString &mcuUid, qint64 nowMs)
{
    forgetBefore(nowMs);
    int expected = 0;
    const auto module = modules.constFind(mcuUid);
    if (module != modules.constEnd()) {
        // Counts requests in flight; the remembered answers added below are counted because they
        // may arrive a second time.
        for (quint64 serial : module->order)
            expected += entries.at(serial).state == State::Sent ? 1 : 0;
    }
    const auto known = remembered.constFind(mcuUid);
    if (known != remembered.constEnd())
        expected += known->size();
    return expected;
}

bool UdpRequestPacer::sameAnswer(const MB_DATA &a, const MB_DATA &b)
{
    return a.rw == b.rw && a.err == b.err && a.readValues == b.readValues
        && a.unit.startAddress() == b.unit.startAddress() && a.unit.values() == b.unit.values();
}

void UdpRequestPacer::remember(const VirModbusPort::ReplyBlock &reply, quint64 key, qint64 nowMs)
{
    // Replaces an older memory of the same key, while that one's entry in rememberedOrder stays
    // until forgetBefore() finds that its time no longer matches.
    remembered[reply.second].insert(key, Remembered { reply.first, nowMs });
    rememberedOrder.emplace_back(nowMs, std::make_pair(reply.second, key));
}

void UdpRequestPacer::forgetBefore(qint64 nowMs)
{
    while (!rememberedOrder.empty() && rememberedOrder.front().first + answerMemoryMs <= nowMs) {
        // These names refer into the front element, so it may be popped only at the end of the
        // pass.
        const auto &[atMs, which] = rememberedOrder.front();
        const auto known = remembered.find(which.first);
        // The same request answered again later is remembered from then on.
        if (known != remembered.end() && known->contains(which.second) && known->value(which.second).atMs == atMs) {
            known->remove(which.second);
            if (known->isEmpty())
                remembered.erase(known);
        }
        rememberedOrder.pop_front();
    }
}

QVector<UdpRequestPacer::Outcome> UdpRequestPacer::expire(qint64 nowMs)
{
    QVector<Outcome> outcomes;
    while (!deadlines.empty()) {
        const auto [serial, tryNumber] = deadlines.front();
        const auto found = entries.find(serial);
        // Settled requests and earlier tries leave their deadlines behind; they are discarded here
        // instead of being searched for when a request settles.
        if (found == entries.end() || found->second.state != State::Sent || found->second.tries != tryNumber) {
            deadlines.pop_front();
            continue;
        }
        Entry &entry = found->second;
        if (entry.deadline > nowMs)
            break;
        deadlines.pop_front();
        // With a timeout of 100 ms and two tries, a request sent at 0 is repeated at 100 and given
        // up at 200. Between tries it keeps its place in flight.
        if (entry.tries < maxTries) {
            ++entry.tries;
            entry.deadline = nowMs + timeoutMs;
            deadlines.emplace_back(serial, entry.tries);
            // Goes out with the next takeFramesToSend(), though its new deadline already runs.
            askAgain.append(entry.request.frame);
            continue;
        }
        entry.state = State::GivenUp;
        --inFlight;
        outcomes += release(entry.request.mcuUid);
    }
    return outcomes;
}

qint64 UdpRequestPacer::nextDeadline()
{
    // Drops outdated deadlines like expire(), so the caller is not woken for a settled request; -1
    // means nothing is in flight.
    while (!deadlines.empty()) {
        const auto [serial, tryNumber] = deadlines.front();
        const auto found = entries.find(serial);
        if (found != entries.end() && found->second.state == State::Sent && found->second.tries == tryNumber)
            return found->second.deadline;
        deadlines.pop_front();
    }
    return -1;
}

bool UdpRequestPacer::isIdle() const
{
    // Answered requests held back behind an open one still count as work.
    return entries.empty();
}

void UdpRequestPacer::clear()
{
    inFlight = 0;
    entries.clear();
    modules.clear();
    unsent.clear();
    deadlines.clear();
    askAgain.clear();
    remembered.clear();
    rememberedOrder.clear();
}

QVector<UdpRequestPacer::Outcome> UdpRequestPacer::release(const QString &mcuUid)
{
    QVector<Outcome> outcomes;
    // mcuUid is used only here: expire() passes a reference into an entry that the loop below may
    // erase.
    const auto module = modules.find(mcuUid);
    if (module == modules.end())
        return outcomes;
    std::deque<quint64> &order = module->order;
    // Asked A, B, C and answered B first, nothing comes out; the answer to A then releases A and
    // B, and C stays.
    while (!order.empty()) {
        const auto found = entries.find(order.front());
        const Entry &entry = found->second;
        if (entry.state == State::Answered)
            outcomes.append(Outcome { true, entry.reply, {}, {} });
        else if (entry.state == State::GivenUp)
            outcomes.append(Outcome { false, {}, entry.request, {} });
        else
            break;
        entries.erase(found);
        order.pop_front();
    }
    // Once nothing is outstanding, a late answer can no longer overtake anything.
    if (order.empty())
        modules.erase(module);
    return outcomes;
}
