// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/udpresponder.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/modbusword.h"
#include "comm/lib/modbus/virmodbusport.h"

#include <QTimer>
#include <QVariant>

#include <cstdio>
#include <sys/socket.h>

namespace {

// Enough for thousands of simulated modules' requests and answers, so that the simulator is never
// what loses a datagram: as root it takes this size whatever net.core.rmem_max / wmem_max say.
constexpr int socketBufferSize = 8 * 1024 * 1024;

} // namespace

UdpResponder::UdpResponder(const SimModuleConfig &module, const UdpResponderConfig &config)
    : cfg(config)
    , lossGenerator(config.lossSeed)
{
    for (int i = 0; i < cfg.modules; ++i) {
        modules.push_back(std::make_unique<SimModule>(SimModule::numbered(module, i)));
        moduleById.insert(modules.back()->config().mcuUid, i);
    }
    droppedFirst.assign(modules.size(), false);
    connect(&socket, &QUdpSocket::readyRead, this, &UdpResponder::readRequests);
}

bool UdpResponder::start(QString *error)
{
    // Shared, so that several simulator processes in one namespace all hear the broadcasts.
    if (!socket.bind(QHostAddress::AnyIPv4, ModbusPortForUdpBroadcast::devicePort,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        *error = socket.errorString();
        return false;
    }
    const int descriptor = int(socket.socketDescriptor());
    for (const auto &[forced, plain] :
         { std::pair { SO_RCVBUFFORCE, SO_RCVBUF }, std::pair { SO_SNDBUFFORCE, SO_SNDBUF } }) {
        if (setsockopt(descriptor, SOL_SOCKET, forced, &socketBufferSize, sizeof socketBufferSize) != 0)
            setsockopt(descriptor, SOL_SOCKET, plain, &socketBufferSize, sizeof socketBufferSize);
    }
    return true;
}

void UdpResponder::readRequests()
{
    while (socket.hasPendingDatagrams())
        handle(socket.receiveDatagram());
}

bool UdpResponder::lost()
{
    return cfg.lossPercent > 0 && int(lossGenerator.bounded(100)) < cfg.lossPercent;
}

void UdpResponder::handle(const QNetworkDatagram &request)
{
    if (lost()) {
        std::fprintf(stderr, "lost: request of %d bytes\n", int(request.data().size()));
        return;
    }
    const QByteArray frame = request.data();
    const int pduOffset = VirModbusPort::framePduOffset;
    if (frame.size() < pduOffset + 2 || !frame.startsWith(QByteArray("QV\0", 3))) {
        std::fprintf(stderr, "drop: %d bytes without request header\n", int(frame.size()));
        return;
    }
    const int n = uchar(frame.at(pduOffset - 1));
    if (frame.size() != pduOffset + n + VirModbusPort::frameCheckSize
        || VirModbusPort::frameCheck(frame, pduOffset + n) != ModbusWord::at(frame, pduOffset + n)) {
        std::fprintf(stderr, "drop: %d bytes with bad length or check\n", int(frame.size()));
        return;
    }
    const SimModuleConfig &first = modules.front()->config();
    if (first.silent)
        return;
    const QByteArray id = frame.mid(VirModbusPort::frameHeaderSize, VirModbusPort::mcuUidByteCount);
    const bool everyModule = id == QByteArray(VirModbusPort::mcuUidByteCount, char(0xFF));
    const QByteArray pdu = frame.mid(pduOffset, n);
    if (pdu.size() < 2)
        return;
    const auto answer = [&](int index) {
        if (modules.at(size_t(index))->isStarting() || drops(index, pdu))
            return;
        const QByteArray answerFrame = replyFrame(modules.at(size_t(index)).get(), pdu);
        if (first.delayMs > 0)
            QTimer::singleShot(first.delayMs, this, [this, request, answerFrame] { reply(request, answerFrame); });
        else
            reply(request, answerFrame);
    };
    if (everyModule) {
        for (int i = 0; i < int(modules.size()); ++i)
            answer(i);
    } else if (moduleById.contains(id)) {
        answer(moduleById.value(id));
    }
}

bool UdpResponder::drops(int moduleIndex, const QByteArray &pdu)
{
    if (pdu.size() < 4)
        return false;
    const int start = ModbusWord::at(pdu, 2);
    if (start == cfg.neverAnswerBlock) {
        std::fprintf(stderr, "drop: request to 0x%04X left unanswered\n", start);
        return true;
    }
    if (start == cfg.dropFirstBlock && !droppedFirst.at(size_t(moduleIndex))) {
        droppedFirst[size_t(moduleIndex)] = true;
        std::fprintf(stderr, "drop: first request to 0x%04X left unanswered\n", start);
        return true;
    }
    return false;
}

void UdpResponder::reply(const QNetworkDatagram &request, const QByteArray &frame)
{
    if (lost()) {
        std::fprintf(stderr, "lost: reply of %d bytes\n", int(frame.size()));
        return;
    }
    QNetworkDatagram datagram = request.makeReply(frame);
    if (cfg.broadcastReply) {
        // No route is needed for the limited broadcast when it names the adapter the request came in by.
        datagram = QNetworkDatagram(frame, QHostAddress::Broadcast, ModbusPortForUdpBroadcast::localPort);
        datagram.setInterfaceIndex(request.interfaceIndex());
    }
    const qint64 sent = socket.writeDatagram(datagram);
    if (cfg.quiet && sent >= 0)
        return;
    std::fprintf(stderr, "reply: %lld of %d bytes to %s:%d\n", sent, int(frame.size()),
                 qPrintable(datagram.destinationAddress().toString()), datagram.destinationPort());
}

QByteArray UdpResponder::replyFrame(SimModule *module, const QByteArray &pdu) const
{
    const QByteArray answer = module->respond(pdu, true);
    QByteArray frame(cfg.wrongHeader ? QByteArray("JY\0", 3) : QByteArray("JX\0", 3));
    frame += module->config().mcuUid;
    frame.append(char(pdu.size()));
    frame += pdu;
    frame.append(char(answer.size()));
    frame += answer;
    const quint16 check = VirModbusPort::frameCheck(frame, frame.size()) ^ (cfg.badCheck ? 1 : 0);
    ModbusWord::append(&frame, check);
    return frame;
}
