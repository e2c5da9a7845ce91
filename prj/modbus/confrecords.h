// SPDX-License-Identifier: Apache-2.0
#ifndef CONFRECORDS_H
#define CONFRECORDS_H

#include <QString>
#include <QtGlobal>

// The configuration blocks of a module as plain values. The register layouts are MbConvert's.

// Serial port settings, block 0x0515. A decoded record carries the stop-bit count the module reports
// (1 or 2); a record built for a write carries 0 for one stop bit and anything else for two.
struct UART_CONF_V1
{
    UART_CONF_V1()
        : devAddr(0)
        , stopBits(0)
        , parity(0)
        , protocol(0)
        , asciiAutoSend(0)
    {
    }

    quint32 baud = 0; // bit/s
    quint32 devAddr : 8; // Modbus address of the module on its serial port
    quint32 stopBits : 2;
    quint32 parity : 2; // 0 none, 1 odd, 2 even
    quint32 protocol : 3; // 0 QV-ASCII, 1 Modbus RTU
    quint32 asciiAutoSend : 2; // 0 off, 1 on
    quint32 : 15;
    quint32 asciiAutoSendMs = 0;
};

// Ethernet settings, block 0xA100. Addresses hold the first octet in their least significant byte.
struct ETH_CONF_V1
{
    ETH_CONF_V1()
        : dhcpEn(0)
        , protoB(0)
        , protoA(0)
    {
    }

    quint32 dhcpEn : 1;
    quint32 : 1;
    quint32 protoB : 1;
    quint32 protoA : 1;
    quint32 : 28;
    quint32 ip = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
    quint32 dns1 = 0;
    quint32 dns2 = 0;
    quint32 curIp = 0; // the address in use; read only
};

// CAN settings, block 0xA200.
struct CAN_CONF_V1
{
    quint16 protocol = 0; // 1 QV-CAN V1
    quint16 devAddr = 0;
    quint16 baudKbps = 0;
};

// Identity and interfaces of a module, block 0xA000 (read only).
struct DEV_COMM_DATA_A000_V1
{
    static constexpr quint32 IF_MASK_UART = 0x0F; // bits 0-3: serial ports
    static constexpr quint32 IF_MASK_CAN = 0x70; // bits 4-6: CAN ports
    static constexpr quint32 IF_MASK_ETH = 0x80; // bit 7: Ethernet port

    char model[16] = {}; // as the module sends it; not terminated when all 16 are used
    quint16 version = 0;
    quint32 value11 = 0;
    quint16 value13 = 0;
    quint32 value14 = 0;
    quint32 commIfMask = 0; // the interfaces of the module, by the bits below
    quint32 value18 = 0;
    quint16 value20 = 0;
    quint16 value21 = 0;
    quint32 value24 = 0;
    quint32 mcuUidWords[3] = {};
    quint64 mac = 0; // low 48 bits, first octet highest
};

// MQTT client settings, blocks 0xA300 to 0xA600. type 0 is a general broker (user name, password,
// client id), type 1 the Alibaba Cloud IoT platform (product key, device name, device secret).
struct MQTT_CONF_V1
{
    static constexpr int TYPE_GENERAL_BROKER = 0;
    static constexpr int TYPE_CLOUD = 1;
    static constexpr int PUB_ON_CHANGE = 0;
    static constexpr int PUB_PERIODIC = 1;
    static constexpr int PUB_WHEN_ASKED = 2;

    bool enable = false;
    int pubMode = 0; // 0 on change, 1 periodically, 2 when asked
    float pubIntervalSec = 60.0f;
    QString pubTopic = QStringLiteral("QV");
    QString subTopic = QStringLiteral("QV");
    int type = 0;
    QString serverAddr;
    quint16 serverPort = 1883;
    QString userName;
    QString password;
    QString clientId;
    QString productKey;
    QString deviceName;
    QString deviceSecret;
};

#endif // CONFRECORDS_H
