#include "comm/lib/modbus/modbusportforudpbroadcast.h"

#include "confdevlog.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QVariant>

namespace {
const char *const TAG = "ModbusPortForUdpBroadcast";
} // namespace

ModbusPortForUdpBroadcast::ModbusPortForUdpBroadcast(QObject *parent)
    : VirModbusPort(parent)
{
    bindInterfaces();
}

ModbusPortForUdpBroadcast::~ModbusPortForUdpBroadcast()
{
    closePort();
}

void ModbusPortForUdpBroadcast::closePort()
{
    QVector<QUdpSocket *> sockets = udpSockets;
    if (broadcastSocket)
        sockets.append(broadcastSocket);
    for (QUdpSocket *socket : sockets) {
        disconnect(socket, &QUdpSocket::readyRead, this, &ModbusPortForUdpBroadcast::readFromudpSocket);
        socket->disconnectFromHost();
        socket->abort();
        // A receiver of mbRwFinish_sig may close the port while readFromudpSocket still holds the socket.
        socket->deleteLater();
    }
    udpSockets.clear();
    boundEntries.clear();
    broadcastSocket = nullptr;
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
    if (!ok)
        return -1;
    return sendRequest(id, getMbOriCommDataWriteHoldingReg(devId, startAddress, cnt, data));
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
    return sendRequest(id, getMbOriCommDataReadHoldingReg(devId, startAddress, cnt));
}

int ModbusPortForUdpBroadcast::sendRequest(const QByteArray &mcuUidBytes, const QByteArray &pdu)
{
    const QByteArray frame = buildRequestFrame(mcuUidBytes, pdu);
    if (frame.isEmpty())
        return -1;
    sendFrame(frame.constData(), frame.size(), devicePort);
    return 0;
}

// Linux delivers a datagram sent to 255.255.255.255 or to a subnet broadcast only to sockets bound to
// the any-address, never to one bound to a unicast address; yet a module on another subnet than the PC
// (the factory address 192.168.1.30) can answer only by broadcast. So beside one socket per address,
// which sends each frame out of that address's adapter only, one socket bound to 0.0.0.0 receives the
// broadcast answers. All of them share the port: unicast answers still reach the socket of the
// address they were sent to and the broadcasts reach only the any-address socket, so each answer
// arrives exactly once.
void ModbusPortForUdpBroadcast::bindInterfaces()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.broadcast().isNull() || boundEntries.contains(entry))
                continue;
            QUdpSocket *socket = bindSocket(entry.ip());
            if (!socket)
                continue;
            udpSockets.append(socket);
            boundEntries.append(entry);
        }
    }
    if (!broadcastSocket)
        broadcastSocket = bindSocket(QHostAddress(QHostAddress::AnyIPv4));
}

QUdpSocket *ModbusPortForUdpBroadcast::bindSocket(const QHostAddress &address)
{
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(address, localPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        CDLOG_INFO(TAG) << "SearchDev eth bind err" << address.toString() << socket << socket->errorString();
        delete socket;
        return nullptr;
    }
    // The kernel ignores the receive buffer size set before bind, and caps it at net.core.rmem_max.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBufferSize);
    connect(socket, &QUdpSocket::readyRead, this, &ModbusPortForUdpBroadcast::readFromudpSocket);
    CDLOG_INFO(TAG) << "SearchDev eth bind ok" << address.toString() << "receive buffer"
                    << socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    return socket;
}

void ModbusPortForUdpBroadcast::sendFrame(const char *data, int length, quint16 port)
{
    bindInterfaces();
    const QHostAddress broadcast(QStringLiteral("255.255.255.255"));
    for (QUdpSocket *socket : qAsConst(udpSockets))
        socket->writeDatagram(data, length, broadcast, port);
}

void ModbusPortForUdpBroadcast::readFromudpSocket()
{
    CDLOG_INFO(TAG) << "readFromudpSocket rev ";
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (!socket)
        return;
    while (socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        // Only the size: reply blocks carry MQTT user names, passwords and device secrets.
        CDLOG_INFO(TAG) << "readFromudpSocket data：" << datagram.data().size();
        const QVector<ReplyBlock> blocks = decodeReplyFrame(datagram.data());
        for (const ReplyBlock &block : blocks)
            emit mbRwFinish_sig(block.first, block.second);
    }
}
