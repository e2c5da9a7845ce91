#ifndef MODBUSPORTFORUDPBROADCAST_H
#define MODBUSPORTFORUDPBROADCAST_H

#include "comm/lib/modbus/virmodbusport.h"

#include <QNetworkAddressEntry>
#include <QUdpSocket>
#include <QVector>

// Reaches the modules of the local segment without knowing their IP addresses: every request frame is
// broadcast through one socket per local IPv4 address, and every valid reply block becomes one
// mbRwFinish_sig. No request is remembered, timed or retried; matching is the caller's business.
class ModbusPortForUdpBroadcast : public VirModbusPort
{
    Q_OBJECT
public:
    static constexpr quint16 localPort = 52445;
    static constexpr quint16 devicePort = 52685;
    static constexpr uchar defaultDevId = 1;
    // Room for a few hundred modules answering one broadcast while the event loop is busy.
    static constexpr int receiveBufferSize = 2 * 1024 * 1024;

    explicit ModbusPortForUdpBroadcast(QObject *parent = nullptr);
    ~ModbusPortForUdpBroadcast() override;

    void closePort() override;
    int writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid) override;
    int writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid) override;
    int readHoldingReg(int startAddress, ushort cnt, QString mcuUid) override;
    int readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid) override;

    // Binds a socket for every broadcast-capable IPv4 address entry not bound yet.
    void bindInterfaces();
    // Sends the datagram through every bound socket to 255.255.255.255 on port.
    void sendFrame(const char *data, int length, quint16 port);

private slots:
    void readFromudpSocket();

private:
    QUdpSocket *bindSocket(const QHostAddress &address);
    int sendRequest(const QByteArray &mcuUidBytes, const QByteArray &pdu);

    QVector<QUdpSocket *> udpSockets;
    QVector<QNetworkAddressEntry> boundEntries;
    // Receives the answers that modules on other subnets broadcast; never sends.
    QUdpSocket *broadcastSocket = nullptr;
};

#endif // MODBUSPORTFORUDPBROADCAST_H
