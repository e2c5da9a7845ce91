// SPDX-License-Identifier: Apache-2.0
#include "bench/flood/heapcounter.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "comm/traffic/trafficrecorder.h"
#include "comm/traffic/traffictap.h"
#include "prj/modbus/mbconvert.h"
#include "prj/traffic/mqtttypememory.h"
#include "prj/traffic/trafficdecoder.h"
#include "prj/traffic/trafficdetail.h"
#include "prj/traffic/traffictext.h"
#include "ui/trafficdetailpane.h"
#include "ui/trafficmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Measures the traffic code in three parts: a tap call with and without recording, the decoding
// and display of a frame, and the heap held by a full recorder and the table that follows it.
// searchTraffic builds frames that each part draws on, nsPerCall does the timing, and HeapCounter
// readings taken around the life of the objects give the memory figures. The tap part uses the
// global recorder and clears it after each pass, while memoryAtBound fills recorders of its own.
double mib(qint64 bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// A line of /proc/self/status in bytes, e.g. "VmHWM".
qint64 statusBytes(const QByteArray &name)
{
    // Gives -1 when the file cannot be opened or has no such line. The kernel counts in kB, so
    // "VmHWM: 2048 kB" comes back as 2048 * 1024 = 2097152.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon belongs to the match, so a name that merely begins a longer one is passed
        // over.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

QByteArray idBytes()
{
    return QByteArray::fromHex("5a0000000000000000000001");
}

// The datagrams of a search of one module: the request of each block, and its answer.
QVector<TrafficFrame> searchTraffic()
{
    // First register and register count of each block. Eight blocks give 16 frames, a number that
    // the heading printed by decodeCosts repeats as text, so the two have to change together.
    const QVector<QPair<int, int>> blocks { { 0xA000, 35 }, { 0x0515, 10 },  { 0xA200, 4 },   { 0xA100, 27 },
                                            { 0xA300, 15 }, { 0xA400, 120 }, { 0xA500, 120 }, { 0xA600, 120 } };
    QVector<TrafficFrame> frames;
    for (const auto &block : blocks) {
        const QByteArray pdu = VirModbusPort::getMbOriCommDataReadHoldingReg(1, block.first, quint16(block.second));
        TrafficFrame request;
        request.transport = TrafficFrame::Transport::Udp;
        request.localIp = 0x0A090001;
        request.localPort = 52445;
        request.peerIp = 0xFFFFFFFF;
        request.peerPort = 52685;
        request.bytes = VirModbusPort::buildRequestFrame(idBytes(), pdu);
        frames << request;
        // Starts as a copy, so transport, local endpoint and peer port stay those of the request;
        // direction, peer address and bytes are replaced.
        TrafficFrame answer = request;
        answer.direction = TrafficFrame::Direction::Received;
        answer.peerIp = 0x0A090002;
        // The request and then the response follow, each behind its length in one byte. For 120
        // registers the response is 2 + 1 + 240 = 243 bytes, which one byte can still express.
        QByteArray blockBytes = char(pdu.size()) + pdu;
        QByteArray response = QByteArray::fromHex("0103") + char(2 * block.second) + QByteArray(2 * block.second, 'v');
        blockBytes += char(response.size()) + response;
        // The explicit length 3 keeps the zero byte, which would otherwise end the string.
        answer.bytes = QByteArray("JX\0", 3) + idBytes() + blockBytes;
        // The check covers everything before it, so it is computed once the rest is in place and
        // then appended, high byte first.
        const quint16 check = VirModbusPort::frameCheck(answer.bytes, answer.bytes.size());
        answer.bytes += char(check >> 8);
        answer.bytes += char(check & 0xFF);
        frames << answer;
    }
    return frames;
}

// Nanoseconds per call of what, over calls calls.
template <typename F> double nsPerCall(int calls, F what)
{
    // The index goes to the callable so that it can step through its inputs. The cost of the loop
    // itself is part of the mean.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        what(i);
    return double(timer.nsecsElapsed()) / calls;
}

// Both passes time the same two calls, first unwatched and then watched, so the difference between
// the two printed lines is what recording adds.
void tapCosts()
{
    const QHostAddress adapter(QStringLiteral("10.1.0.1"));
    const QByteArray datagram = searchTraffic().first().bytes;
    const QHostAddress broadcast(QStringLiteral("255.255.255.255"));
    MB_DATA request;
    request.rw = 1;
    request.devId = 1;
    request.unit = QModbusDataUnit(QModbusDataUnit::HoldingRegisters, 0xA400, 120);
    const QString port = QStringLiteral("/dev/ttyUSB0");
    const int calls = 1000000;
    std::printf("A tap, per call (%d calls):\n", calls);
    for (bool watching : { false, true }) {
        if (watching)
            TrafficRecorder::startWatching();
        const double udp = nsPerCall(
            calls, [&](int) { TrafficTap::udpSent(adapter, 52445, datagram, broadcast, 52685, datagram.size()); });
        const double rtu = nsPerCall(calls, [&](int) { TrafficTap::rtuRequestSent(port, request); });
        std::printf("  %-22s udpSent %8.1f ns   rtuRequestSent %8.1f ns\n", watching ? "recording" : "nobody watching",
                    udp, rtu);
        if (watching)
            TrafficRecorder::stopWatching();
        // Drops the frames recorded in the pass, so that they do not stay on the heap during the
        // later parts.
        TrafficRecorder::global().clear();
    }
}

void decodeCosts()
{
    const QVector<TrafficFrame> frames = searchTraffic();
    const int rounds = 20000;
    // The index walks the frames in turn: 20000 rounds over 16 frames give each one 1250 calls, so
    // small and large frames weigh alike in the mean.
    const double decode = nsPerCall(rounds, [&](int i) { TrafficDecoder::decode(frames.at(i % frames.size())); });
    const double line = nsPerCall(rounds, [&](int i) { TrafficText::line(frames.at(i % frames.size())); });
    // What the view's table and the trace pay per frame to follow the modules' MQTT server types.
    MqttTypeMemory types;
    // One memory serves all the rounds, so after the first 16 calls note meets only frames it was
    // given before.
    const double noted = nsPerCall(rounds, [&](int i) { types.note(frames.at(i % frames.size())); });
    std::printf("\nA frame of a module's search (mean over its 16 frames, %d rounds):\n", rounds);
    std::printf("  decode %.1f us, text line %.1f us, server type noted %.1f us\n", decode / 1000, line / 1000,
                noted / 1000);
    // What the detail pane asks for when a row is selected: the frame field by field. The largest frame of
    // the search is the answer of a 120-register MQTT block, listed register by register.
    const double detail = nsPerCall(rounds, [&](int i) { TrafficDetail::decode(frames.at(i % frames.size())); });
    int largest = 0;
    for (int i = 0; i < frames.size(); ++i) {
        // The strict comparison keeps the first of several equally long frames.
        if (frames.at(i).bytes.size() > frames.at(largest).bytes.size())
            largest = i;
    }
    const TrafficFrame &big = frames.at(largest);
    const double detailBig = nsPerCall(rounds, [&](int) { TrafficDetail::decode(big); });
    // And the pane itself, shown, filled with them as a selection fills it and painted.
    TrafficDetailPane pane;
    pane.resize(400, 600);
    pane.show();
    // Lets the events of showing the pane be handled now, so that the first timed fill does not
    // pay for them.
    QCoreApplication::processEvents();
    const int fills = 2000;
    // Decoding, filling and painting are timed together here; detailBig above is the decoding
    // alone. repaint() paints at once, whereas update() would only queue the painting and leave it
    // out of the figure.
    const double paneBig = nsPerCall(fills, [&](int) {
        pane.showFields(TrafficDetail::decode(big));
        pane.viewport()->repaint();
    });
    std::printf("  detail pane fields %.1f us; of the largest frame (%d bytes, %d fields) %.1f us, filled into the "
                "pane and painted %.1f us (goal < 1000 us)\n",
                detail / 1000, int(big.bytes.size()), int(TrafficDetail::decode(big).size()), detailBig / 1000,
                paneBig / 1000);
}

// Fills a recorder of the default bounds with frames from make, three times past its bound, with a view's
// table following it in batches, and tells what the two hold.
void memoryAtBound(const char *name, const std::function<TrafficFrame(int)> &make, int total)
{
    // The later readings are taken relative to this one, so the heap in use before the call does
    // not count.
    const qint64 heapBefore = HeapCounter::current();
    HeapCounter::resetPeak();
    auto recorder = std::make_unique<TrafficRecorder>();
    auto table = std::make_unique<TrafficModel>(recorder.get());
    for (int i = 0; i < total; ++i) {
        recorder->record(make(i));
        // The table follows after frames 1999, 3999 and so on; the update behind the loop brings
        // in a remainder.
        if (i % 2000 == 1999)
            table->update();
    }
    table->update();
    const qint64 both = HeapCounter::current() - heapBefore;
    const qint64 peak = HeapCounter::peak() - heapBefore;
    // Read before the table is destroyed on the next line.
    const int rows = table->rowCount();
    // Freeing the table first splits the total: what remains is the recorder, and the difference
    // is the table. The table was built on the recorder, so it also has to go before it.
    table.reset();
    const qint64 ring = HeapCounter::current() - heapBefore;
    std::printf("  %-34s %8d %8d %10.2f %10.2f %10.2f %10.2f\n", name, recorder->frameCount(), rows,
                mib(recorder->heldBytes()), mib(ring), mib(both - ring), mib(peak));
}

} // namespace

int main(int argc, char *argv[])
{
    // The detail pane is a widget: the benchmark runs on the offscreen platform (bench/traffic.sh).
    QApplication app(argc, argv);
    tapCosts();
    decodeCosts();

    std::printf("\nThe record at its bound (%d frames, %.0f MiB by its measure), filled three times over, and a "
                "view's table following it:\n",
                TrafficRecorder::defaultMaxFrames, mib(TrafficRecorder::defaultMaxBytes));
    std::printf("  %-34s %8s %8s %10s %10s %10s %10s\n", "frames", "held", "rows", "measure", "ring MiB", "table MiB",
                "peak MiB");
    const QVector<TrafficFrame> search = searchTraffic();
    // Each frame with bytes of its own, as the ports record them.
    memoryAtBound(
        "search traffic (24 to 271 bytes)",
        [&](int i) {
            TrafficFrame frame = search.at(i % search.size());
            // A QByteArray copy shares its buffer. Building a new one from pointer and length
            // forces a real copy; without it the recorder's frames would share 16 buffers and the
            // heap reading would come out too small.
            frame.bytes = QByteArray(frame.bytes.constData(), frame.bytes.size());
            return frame;
        },
        3 * TrafficRecorder::defaultMaxFrames);
    // The largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
    const int largest = 65507;
    TrafficFrame large;
    large.transport = TrafficFrame::Transport::Udp;
    large.direction = TrafficFrame::Direction::Received;
    large.bytes = QByteArray(largest, 'x');
    // The number of frames follows from the byte bound here: three times the bound, divided by the
    // recorder's own cost of one such frame. The search traffic above is counted by the frame
    // bound instead.
    memoryAtBound(
        "largest datagrams (65507 bytes)",
        [&](int) {
            TrafficFrame frame = large;
            frame.bytes = QByteArray(largest, 'x');
            return frame;
        },
        int(3 * TrafficRecorder::defaultMaxBytes / TrafficRecorder::costOf(large)));
    // This mark covers the whole process, the timing parts and the widget included, so it is not
    // the cost of the recorder alone.
    std::printf("\nProcess resident set at its highest (VmHWM): %.1f MiB\n", mib(statusBytes("VmHWM")));
    return 0;
}
