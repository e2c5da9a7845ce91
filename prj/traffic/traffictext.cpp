// SPDX-License-Identifier: Apache-2.0
#include "prj/traffic/traffictext.h"

#include "prj/traffic/trafficdecoder.h"

#include <QDateTime>
#include <QHostAddress>
#include <QStringList>

#include <functional>
#include <limits>

namespace {

// Builds one trace line from a frame and its decoded row: ten fields in a fixed order, joined by
// tabs. The one-argument line() decodes the frame first and hands on to the overload that collects
// the fields. Function, start, count and result go through joined(), which walks the blocks in row
// order, so the n-th entries of these four fields belong to the same block. A missing value
// becomes "-", which keeps the columns in place. Only time() keeps state between calls, a cache
// for each thread.
const QString none = QStringLiteral("-");

QString endpoint(quint32 ip, quint16 port)
{
    return QHostAddress(ip).toString() + QLatin1Char(':') + QString::number(port);
}

QString functionWord(TrafficRow::Function function)
{
    switch (function) {
    case TrafficRow::Function::None:
        return none;
    case TrafficRow::Function::Read:
        return QStringLiteral("read");
    case TrafficRow::Function::Write:
        return QStringLiteral("write");
    case TrafficRow::Function::Save:
        return QStringLiteral("save");
    case TrafficRow::Function::Restart:
        return QStringLiteral("restart");
    case TrafficRow::Function::AsciiToRtu:
        return QStringLiteral("ascii-to-rtu");
    case TrafficRow::Function::Unknown:
        // Leaves the switch for the return below, which also catches a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("unknown");
}

QString resultWord(const TrafficRow::Block &block)
{
    switch (block.result) {
    case TrafficRow::Result::None:
        return none;
    case TrafficRow::Result::Ok:
        return QStringLiteral("ok");
    case TrafficRow::Result::Exception:
        return QStringLiteral("exception %1").arg(block.exceptionCode);
    case TrafficRow::Result::TimeOut:
        return QStringLiteral("time-out");
    case TrafficRow::Result::LateAnswerDropped:
        return QStringLiteral("late-answer-dropped");
    case TrafficRow::Result::Invalid:
        break;
    }
    return QStringLiteral("invalid");
}

// A block without a value still adds its "-", as in "0xA000,-", so no entry shifts to another
// block's place. A row without blocks gives a single "-".
QString joined(const TrafficRow &row, const std::function<QString(const TrafficRow::Block &)> &field)
{
    QStringList parts;
    for (const TrafficRow::Block &block : row.blocks)
        parts << field(block);
    return parts.isEmpty() ? none : parts.join(QLatin1Char(','));
}

} // namespace

QString TrafficText::time(qint64 msecsSinceEpoch)
{
    // The local time of a moment costs microseconds to work out, and frames come by the thousand a
    // second: the text up to the second serves all frames of that second.
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local QString cachedText;
    // Rounds down before 1970 too, where plain division would round towards zero: -1 ms gives
    // second -1 and 999 ms, not second 0 and -1 ms.
    const qint64 second = msecsSinceEpoch >= 0 ? msecsSinceEpoch / 1000 : (msecsSinceEpoch - 999) / 1000;
    // No time divided by 1000 reaches the initial minimum, so a thread's first call fills the
    // cache.
    if (second != cachedSecond) {
        cachedText = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        cachedSecond = second;
    }
    const int millis = int(msecsSinceEpoch - second * 1000);
    return cachedText + QLatin1Char('.') + QString::number(millis).rightJustified(3, QLatin1Char('0'));
}

QString TrafficText::where(const TrafficFrame &frame, const QString &arrow)
{
    if (frame.transport == TrafficFrame::Transport::Serial)
        return frame.portName.isEmpty() ? none : frame.portName;
    // Only both addresses being 0 counts as unknown; a single 0 is printed as 0.0.0.0.
    if (frame.localIp == 0 && frame.peerIp == 0)
        return none;
    const QString local = endpoint(frame.localIp, frame.localPort);
    const QString peer = endpoint(frame.peerIp, frame.peerPort);
    const QString between = QLatin1Char(' ') + arrow + QLatin1Char(' ');
    // The sender stands on the left, so the arrow follows the datagram in both directions.
    return frame.direction == TrafficFrame::Direction::Sent ? local + between + peer : peer + between + local;
}

QString TrafficText::start(const TrafficRow &row)
{
    return joined(row, [](const TrafficRow::Block &block) { return block.start < 0 ? none : address(block.start); });
}

QString TrafficText::address(int registerAddress)
{
    // Pads to four digits without cutting longer ones, 0x515 giving "0x0515"; toUpper() applies to
    // the digits alone, so the "x" stays small.
    return QStringLiteral("0x") + QString::number(registerAddress, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

QString TrafficText::count(const TrafficRow &row)
{
    return joined(row,
                  [](const TrafficRow::Block &block) { return block.count < 0 ? none : QString::number(block.count); });
}

QString TrafficText::hex(const TrafficRow &row, int maxBytes)
{
    const int size = row.bytes.size();
    return hex(row, 0, maxBytes < 0 ? size : qMin(size, maxBytes));
}

QString TrafficText::hex(const TrafficRow &row, int first, int count)
{
    const int begin = qMax(0, first);
    // The range is cut to the bytes there are: of 10 bytes, first 8 and count 5 give bytes 8 and
    // 9. A negative first uses up part of count: -2 and 5 give bytes 0 to 2.
    const int end = qMin(row.bytes.size(), first + qMax(0, count));
    if (begin >= end)
        return none;
    static const char digits[] = "0123456789abcdef";
    QString text;
    text.reserve((end - begin) * 3 + 16);
    for (int i = begin; i < end; ++i) {
        if (i > begin)
            text += QLatin1Char(' ');
        // Needs a bit in masked for every byte of the row.
        if (row.masked.testBit(i)) {
            text += QLatin1String("**");
            continue;
        }
        // Without the cast a signed char from 0x80 up would be negative and index before the
        // digits.
        const quint8 byte = quint8(row.bytes.at(i));
        text += QLatin1Char(digits[byte >> 4]);
        text += QLatin1Char(digits[byte & 0x0F]);
    }
    return text;
}

QString TrafficText::line(const TrafficFrame &frame)
{
    // Passes no MQTT server type to the decoder; a caller that knows one from earlier frames
    // decodes itself and uses the other overload.
    return line(frame, TrafficDecoder::decode(frame));
}

QString TrafficText::line(const TrafficFrame &frame, const TrafficRow &row)
{
    const QStringList fields {
        time(frame.msecsSinceEpoch),
        frame.direction == TrafficFrame::Direction::Sent ? QStringLiteral("send") : QStringLiteral("receive"),
        frame.transport == TrafficFrame::Transport::Serial ? QStringLiteral("serial") : QStringLiteral("udp"),
        where(frame),
        row.module.isEmpty() ? none : row.module,
        joined(row, [](const TrafficRow::Block &block) { return functionWord(block.function); }),
        start(row),
        count(row),
        joined(row, resultWord),
        hex(row),
    };
    return fields.join(QLatin1Char('\t'));
}
