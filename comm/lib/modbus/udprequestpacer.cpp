// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/udprequestpacer.h"

UdpRequestPacer::UdpRequestPacer(int requestTimeoutMs, int triesPerRequest)
    : timeoutMs(requestTimeoutMs)
    , maxTries(triesPerRequest)
{
}

void UdpRequestPacer::setMaxInFlight(int count)
{
    inFlightLimit = qMax(1, count);
}

int UdpRequestPacer::maxInFlight() const
{
    return inFlightLimit;
}

void UdpRequestPacer::setTriesPerRequest(int tries)
{
    maxTries = qMax(1, tries);
}

int UdpRequestPacer::triesPerRequest() const
{
    return maxTries;
}

quint64 UdpRequestPacer::keyOf(int rw, quint16 startAddress, quint16 count)
{
    return quint64(rw & 1) << 32 | quint64(startAddress) << 16 | count;
}

void UdpRequestPacer::enqueue(const Request &request)
{
    const quint64 serial = nextSerial++;
    Entry entry;
    entry.request = request;
    entries.emplace(serial, entry);
    Module &module = modules[request.mcuUid];
    module.order.push_back(serial);
    module.asked.insert(keyOf(request.rw, request.startAddress, request.count));
    unsent.push_back(serial);
}

QVector<QByteArray> UdpRequestPacer::takeFramesToSend(qint64 nowMs)
{
    QVector<QByteArray> frames;
    frames.swap(askAgain);
    while (inFlight < inFlightLimit && !unsent.empty()) {
        const quint64 serial = unsent.front();
        unsent.pop_front();
        Entry &entry = entries.at(serial);
        entry.state = State::Sent;
        entry.tries = 1;
        entry.deadline = nowMs + timeoutMs;
        deadlines.emplace_back(serial, entry.tries);
        ++inFlight;
        frames.append(entry.request.frame);
    }
    return frames;
}

QVector<UdpRequestPacer::Outcome> UdpRequestPacer::complete(const VirModbusPort::ReplyBlock &reply, bool *dropped)
{
    const MB_DATA &data = reply.first;
    const quint64 key = keyOf(data.rw, quint16(data.unit.startAddress()), quint16(data.unit.valueCount()));
    const auto module = modules.find(reply.second);
    if (module == modules.end())
        return { Outcome { true, reply, {} } };
    for (quint64 serial : module->order) {
        Entry &entry = entries.at(serial);
        if (entry.state != State::Sent
            || keyOf(entry.request.rw, entry.request.startAddress, entry.request.count) != key)
            continue;
        entry.state = State::Answered;
        entry.reply = reply;
        --inFlight;
        return release(reply.second);
    }
    // An answer to an earlier try of a request already settled could upset the order of this module's
    // blocks; one to something never asked of it here (a search) cannot.
    if (module->asked.contains(key)) {
        if (dropped)
            *dropped = true;
        return {};
    }
    return { Outcome { true, reply, {} } };
}

QVector<UdpRequestPacer::Outcome> UdpRequestPacer::expire(qint64 nowMs)
{
    QVector<Outcome> outcomes;
    while (!deadlines.empty()) {
        const auto [serial, tryNumber] = deadlines.front();
        const auto found = entries.find(serial);
        if (found == entries.end() || found->second.state != State::Sent || found->second.tries != tryNumber) {
            deadlines.pop_front();
            continue;
        }
        Entry &entry = found->second;
        if (entry.deadline > nowMs)
            break;
        deadlines.pop_front();
        if (entry.tries < maxTries) {
            ++entry.tries;
            entry.deadline = nowMs + timeoutMs;
            deadlines.emplace_back(serial, entry.tries);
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
}

QVector<UdpRequestPacer::Outcome> UdpRequestPacer::release(const QString &mcuUid)
{
    QVector<Outcome> outcomes;
    const auto module = modules.find(mcuUid);
    if (module == modules.end())
        return outcomes;
    std::deque<quint64> &order = module->order;
    while (!order.empty()) {
        const auto found = entries.find(order.front());
        const Entry &entry = found->second;
        if (entry.state == State::Answered)
            outcomes.append(Outcome { true, entry.reply, {} });
        else if (entry.state == State::GivenUp)
            outcomes.append(Outcome { false, {}, entry.request });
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
