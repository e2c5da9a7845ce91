// SPDX-License-Identifier: Apache-2.0
#ifndef SIMMODULE_H
#define SIMMODULE_H

#include "prj/modbus/confrecords.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// What one simulated module is and how it misbehaves. The defaults are a module fresh from the factory.
struct SimModuleConfig
{
    QByteArray mcuUid = QByteArray::fromHex("3a0c1b2d4e5f60718293a4b5"); // 12 id bytes, also r26..r31 of 0xA000
    QString model = QStringLiteral("QV-IOM-100"); // up to 16 Latin-1 characters, r2..r9 of 0xA000
    quint32 commIfMask = 0x0091; // serial (bit 0), CAN (bits 4-6), Ethernet (bit 7); cleared for dropped blocks
    QByteArray mac = QByteArray::fromHex("0012345678a9"); // 6 bytes, r32..r34 of 0xA000
    bool hasCan = true, hasEth = true, hasMqtt = true; // a module may lack these blocks

    // What the UART block reports: the module's own serial settings (parity 0 none, 1 odd, 2 even).
    quint16 uartAddr = 1;
    quint32 uartBaud = 9600;
    quint16 uartParity = 0;
    quint16 uartStopBits = 1;
    // The Ethernet block's address, configured and in use, a.b.c.d.
    quint8 ip[4] = { 192, 168, 1, 30 };
    // The address configured for its next start, when it is not the one in use (ip); all zero: the same.
    quint8 nextIp[4] = { 0, 0, 0, 0 };
    // The serial and Ethernet blocks at the values confdev's factory profile holds (an ASCII interval of 500 ms, a
    // second DNS server 114.114.114.114) rather than this firmware's own (1000 ms, none).
    bool factoryProfile = false;

    // Fault switches, applied by the transport sides.
    bool silent = false; // never answer
    int exceptionCode = 0; // answer every request with this Modbus exception when not 0
    int delayMs = 0; // answer this long after the request arrived
    int delayCount = -1; // serial side: delay only the first this many requests; -1 every request
    int failBlock = -1; // start address of a block whose every read and write fails with exception 4
    int failWriteBlock = -1; // start address of a block whose every write fails with exception 4
    bool ignoreWrites = false; // acknowledge configuration writes without storing them
    // After the restart command the module starts for this long (answering nothing on the Ethernet side),
    // then uses its configured address; 0: it answers on at once, with the address it had.
    int restartMs = 0;

    // Put in front of every line reported on stdout: on a bus each module names itself ("unit 17: ").
    QByteArray reportPrefix;

    // The MQTT block the module starts with, in place of the factory one (MQTT off), when mqttAtStart.
    bool mqttAtStart = false;
    MQTT_CONF_V1 mqttStart;
    // Called with the module's id and its MQTT block as the module starts its MQTT client: at its start when
    // the block enables the client, and at each restart command (the client then starts after restartMs, or
    // stops when the block disables it).
    std::function<void(const QByteArray &mcuUid, const MQTT_CONF_V1 &conf, int delayMs)> mqttStarting;
};

// One simulated module's holding registers, independent of the transport: the device data block 0xA000,
// the UART, Ethernet, CAN and MQTT blocks and the command register 0x051F. A request must lie inside one
// block that allows its direction. Accepted writes are reported on stdout, one flushed line each:
//   write 0x0515 10: 0001 0001 0005 ...     (start address, count, values, all hex in upper case)
//   command save | command restart          (0x5A51 | 0x5AA2 written to 0x051F)
class SimModule
{
public:
    explicit SimModule(const SimModuleConfig &config);

    const SimModuleConfig &config() const;

    // Modbus function 3: returns 0 and fills *values, or a Modbus exception code (2 illegal data address,
    // 3 illegal data value for a count outside 1..125, 4 server device failure for the failing block).
    int readHolding(int startAddress, int count, QVector<quint16> *values) const;
    // Modbus function 16: returns 0 or an exception code (3 also for an unknown command word).
    int writeHolding(int startAddress, const QVector<quint16> &values);

    // The answer to one request, both as unit address, function code and data (an RTU frame without its
    // CRC): the registers read, the write's echo, or an exception (the forced one of the configuration
    // first). Functions 3 and 16, and 6 where singleWrites allows it; the request has at least 2 bytes.
    QByteArray respond(const QByteArray &request, bool singleWrites);
    // "fc 3 addr 0xA000 count 35", for the diagnostics.
    static QByteArray requestText(const QByteArray &request);
    // Module i of several: the id with i added to its last 32 bits, the MAC likewise on its last byte.
    static SimModuleConfig numbered(SimModuleConfig config, int i);
    // Starting after a restart command (SimModuleConfig::restartMs).
    bool isStarting() const;
    // The MQTT block as its registers hold it, decoded the module's way.
    MQTT_CONF_V1 mqttBlock() const;

private:
    struct Block
    {
        int start;
        int count;
        bool readable;
        bool writable;
    };

    const Block *blockOf(int startAddress, int count) const;
    void put(int address, quint16 value);
    void putIp(int address, quint32 a, quint32 b, quint32 c, quint32 d);
    void putText(int address, const QByteArray &text);
    // One string half-block: 120 bytes, zero after the text.
    void putHalf(int address, const QString &text);
    QString textAt(int address) const;
    void putMqtt(const MQTT_CONF_V1 &conf);
    void printLine(const QByteArray &line) const;

    SimModuleConfig cfg;
    QVector<Block> blocks;
    QVector<quint16> regs;
    QElapsedTimer restarted;
};

#endif // SIMMODULE_H
