#include "tools/devsim/udpresponder.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "comm/lib/modbus/virmodbusport.h"

#include <QTimer>
#include <QVariant>

#include <cstdio>
#include <sys/socket.h>

namespace {

constexpr uchar fcReadHolding = VirModbusPort::fcReadHolding;
constexpr uchar fcWriteSingle = VirModbusPort::fcWriteSingle;
constexpr uchar fcWriteMultiple = VirModbusPort::fcWriteMultiple;
constexpr uchar exceptionFlag = VirModbusPort::exceptionFlag;
constexpr uchar illegalFunction = 0x01;
constexpr uchar illegalDataValue = 0x03;
// Enough for thousands of simulated modules' requests and answers, so that the simulator is never
// what loses a datagram: as root it takes this size whatever net.core.rmem_max / wmem_max say.
constexpr int socketBufferSize = 8 * 1024 * 1024;

quint16 wordAt(const QByteArray &bytes, int at)
{
    return quint16(uchar(bytes.at(at)) << 8 | uchar(bytes.at(at + 1)));
}

void appendWord(QByteArray *bytes, quint16 word)
{
    bytes->append(char(word >> 8));
    bytes->append(char(word & 0xFF));
}

// The id of module i: the configured id with i added to its last 32 bits, the MAC likewise on its last byte.
SimModuleConfig moduleNumber(SimModuleConfig config, int i)
{
    quint32 low = quint32(uchar(config.mcuUid.at(8))) << 24 | quint32(uchar(config.mcuUid.at(9))) << 16
        | quint32(uchar(config.mcuUid.at(10))) << 8 | uchar(config.mcuUid.at(11));
    low += quint32(i);
    for (int k = 0; k < 4; ++k)
        config.mcuUid[11 - k] = char(low >> (8 * k));
    config.mac[5] = char(uchar(config.mac.at(5)) + i);
    return config;
}

} // namespace

UdpResponder::UdpResponder(const SimModuleConfig &module, const UdpResponderConfig &config)
    : cfg(config)
    , lossGenerator(config.lossSeed)
{
    for (int i = 0; i < cfg.modules; ++i) {
        modules.push_back(std::make_unique<SimModule>(moduleNumber(module, i)));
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
        || VirModbusPort::frameCheck(frame, pduOffset + n) != wordAt(frame, pduOffset + n)) {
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
        if (drops(index, pdu))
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
    const int start = wordAt(pdu, 2);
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
    const QByteArray answer = response(module, pdu);
    QByteArray frame(cfg.wrongHeader ? QByteArray("JY\0", 3) : QByteArray("JX\0", 3));
    frame += module->config().mcuUid;
    frame.append(char(pdu.size()));
    frame += pdu;
    frame.append(char(answer.size()));
    frame += answer;
    const quint16 check = VirModbusPort::frameCheck(frame, frame.size()) ^ (cfg.badCheck ? 1 : 0);
    appendWord(&frame, check);
    return frame;
}

// The Modbus response PDU to one request PDU: unit address, function code, data.
QByteArray UdpResponder::response(SimModule *module, const QByteArray &pdu) const
{
    QByteArray answer;
    const uchar function = uchar(pdu.at(1));
    answer.append(pdu.at(0));
    const auto exception = [&answer, function](int code) {
        answer.append(char(function | exceptionFlag));
        answer.append(char(code));
        return answer;
    };
    const int forced = module->config().exceptionCode;
    if (forced != 0)
        return exception(forced);
    if (function == fcReadHolding && pdu.size() == 6) {
        QVector<quint16> values;
        const int code = module->readHolding(wordAt(pdu, 2), wordAt(pdu, 4), &values);
        if (code != 0)
            return exception(code);
        answer.append(char(function));
        answer.append(char(2 * values.size()));
        for (quint16 value : qAsConst(values))
            appendWord(&answer, value);
        return answer;
    }
    if (function == fcWriteSingle && pdu.size() == 6) {
        const int code = module->writeHolding(wordAt(pdu, 2), { wordAt(pdu, 4) });
        return code != 0 ? exception(code) : pdu;
    }
    if (function == fcWriteMultiple && pdu.size() >= 7) {
        const int count = wordAt(pdu, 4);
        if (uchar(pdu.at(6)) != 2 * count || pdu.size() != 7 + 2 * count)
            return exception(illegalDataValue);
        QVector<quint16> values;
        for (int j = 0; j < count; ++j)
            values.append(wordAt(pdu, 7 + 2 * j));
        const int code = module->writeHolding(wordAt(pdu, 2), values);
        if (code != 0)
            return exception(code);
        return pdu.left(6);
    }
    return exception(illegalFunction);
}
