// SPDX-License-Identifier: Apache-2.0
#include "prj/device/deviceblocks.h"

#include "prj/modbus/addrtext.h"

#include <QStringList>

namespace {

using B = DeviceBlocks::Block;
using F = VirMbFunction;

int writeUart(VirMbFunction *func, const Profile &profile, const QString &mcuUid)
{
    // The profile holds the count of stop bits as the module reports it; a record for a write carries 0 for
    // one stop bit, anything else for two.
    UART_CONF_V1 conf = profile.uart;
    conf.stopBits = profile.uart.stopBits == 2 ? 1 : 0;
    return func->writeUartConf(conf, mcuUid);
}

int writeMqtt(VirMbFunction *func, const Profile &profile, const QString &mcuUid)
{
    MQTT_CONF_V1 conf = profile.mqtt;
    return func->writeMqttConf(&conf, mcuUid);
}

using I = DeviceBlocks::Identity;

QVector<B> makeTable()
{
    return {
        { DeviceBlocks::Device,
          F::R_DEV_COMM_DATA_A000_V1,
          F::R_DEV_COMM_DATA_A000_V1,
          false,
          { F::DEV_COMM_DATA_REG },
          0,
          "device",
          "device data",
          nullptr,
          QT_TRANSLATE_NOOP("DeviceBlocks", "设备信息"),
          &Profile::hasDevice,
          &F::readDevCommData,
          nullptr,
          [](const void *p, DEV_INFO *to) { to->commData = *static_cast<const DEV_COMM_DATA_A000_V1 *>(p); },
          [](const DEV_INFO &from, DEV_INFO *to) { to->commData = from.commData; },
          [](const DEV_INFO &from, Profile *to) {
              to->hasDevice = true;
              to->uid = from.mcuUid;
              to->device = from.commData;
          },
          {},
          QT_TRANSLATE_NOOP("DeviceBlocks", "\n已连接设备：%1"),
          nullptr },
        { DeviceBlocks::Uart,
          F::R_UART_CONF_V1,
          F::W_UART_CONF_V1,
          true,
          { F::UART_CONF_REG },
          DEV_COMM_DATA_A000_V1::IF_MASK_UART,
          "uart",
          "uart",
          "serial port",
          QT_TRANSLATE_NOOP("DeviceBlocks", "串口配置"),
          &Profile::hasUart,
          &F::readUartConf,
          writeUart,
          [](const void *p, DEV_INFO *to) { to->uartConf = *static_cast<const UART_CONF_V1 *>(p); },
          [](const DEV_INFO &from, DEV_INFO *to) { to->uartConf = from.uartConf; },
          [](const DEV_INFO &from, Profile *to) {
              to->hasUart = true;
              to->uart = from.uartConf;
          },
          { I { "devAddr", QT_TRANSLATE_NOOP("DeviceBlocks", "串口设备地址"),
                [](const Profile &p) { return QString::number(p.uart.devAddr); },
                [](const Profile &from, Profile *to) { to->uart.devAddr = from.uart.devAddr; } } },
          QT_TRANSLATE_NOOP("DeviceBlocks", "获取到设备串口配置信息：%1"),
          QT_TRANSLATE_NOOP("DeviceBlocks", "写入串口配置成功：%1,重启设备后新配置生效") },
        { DeviceBlocks::Can,
          F::R_CAN_CONF_V1,
          F::W_CAN_CONF_V1,
          true,
          { F::CAN_CONF_REG },
          DEV_COMM_DATA_A000_V1::IF_MASK_CAN,
          "can",
          "can",
          "CAN port",
          QT_TRANSLATE_NOOP("DeviceBlocks", "CAN口配置"),
          &Profile::hasCan,
          &F::readCanConf,
          [](VirMbFunction *func, const Profile &profile, const QString &mcuUid) {
              return func->writeCanConf(profile.can, mcuUid);
          },
          [](const void *p, DEV_INFO *to) { to->canConf = *static_cast<const CAN_CONF_V1 *>(p); },
          [](const DEV_INFO &from, DEV_INFO *to) { to->canConf = from.canConf; },
          [](const DEV_INFO &from, Profile *to) {
              to->hasCan = true;
              to->can = from.canConf;
          },
          { I { "devAddr", QT_TRANSLATE_NOOP("DeviceBlocks", "CAN节点地址"),
                [](const Profile &p) { return QString::number(p.can.devAddr); },
                [](const Profile &from, Profile *to) { to->can.devAddr = from.can.devAddr; } } },
          QT_TRANSLATE_NOOP("DeviceBlocks", "获取到设备CAN口配置信息：%1"),
          QT_TRANSLATE_NOOP("DeviceBlocks", "写入CAN口配置成功：%1,重启设备后新配置生效") },
        { DeviceBlocks::Eth,
          F::R_ETH_CONF_V1,
          F::W_ETH_CONF_V1,
          true,
          { F::ETH_CONF_REG },
          DEV_COMM_DATA_A000_V1::IF_MASK_ETH,
          "eth",
          "eth",
          "Ethernet port",
          QT_TRANSLATE_NOOP("DeviceBlocks", "网口配置"),
          &Profile::hasEth,
          &F::readEthConf,
          [](VirMbFunction *func, const Profile &profile, const QString &mcuUid) {
              return func->writeEthConf(profile.eth, mcuUid);
          },
          [](const void *p, DEV_INFO *to) { to->ethConf = *static_cast<const ETH_CONF_V1 *>(p); },
          [](const DEV_INFO &from, DEV_INFO *to) { to->ethConf = from.ethConf; },
          [](const DEV_INFO &from, Profile *to) {
              to->hasEth = true;
              to->eth = from.ethConf;
          },
          // A module on DHCP takes no address of its own.
          { I { "ip", QT_TRANSLATE_NOOP("DeviceBlocks", "IP地址"),
                [](const Profile &p) { return p.eth.dhcpEn ? QString() : AddrText::ipText(p.eth.ip); },
                [](const Profile &from, Profile *to) { to->eth.ip = from.eth.ip; } } },
          QT_TRANSLATE_NOOP("DeviceBlocks", "获取到设备网口配置信息：%1"),
          QT_TRANSLATE_NOOP("DeviceBlocks", "写入网口配置成功：%1,重启设备后新配置生效") },
        // The MQTT client runs over the Ethernet port.
        { DeviceBlocks::Mqtt,
          F::R_MQTT_CONF_V1,
          F::W_MQTT_CONF_V1,
          true,
          { F::MQTT_CONF_REG[0], F::MQTT_CONF_REG[1], F::MQTT_CONF_REG[2], F::MQTT_CONF_REG[3] },
          DEV_COMM_DATA_A000_V1::IF_MASK_ETH,
          "mqtt",
          "mqtt",
          "Ethernet port",
          QT_TRANSLATE_NOOP("DeviceBlocks", "MQTT配置"),
          &Profile::hasMqtt,
          &F::readMqttConf,
          writeMqtt,
          [](const void *p, DEV_INFO *to) { to->mqttConf = *static_cast<const MQTT_CONF_V1 *>(p); },
          [](const DEV_INFO &from, DEV_INFO *to) { to->mqttConf = from.mqttConf; },
          [](const DEV_INFO &from, Profile *to) {
              to->hasMqtt = true;
              to->mqtt = from.mqttConf;
          },
          // A general broker knows the client by its id, the Alibaba Cloud platform by its device name.
          { I { "clientId", QT_TRANSLATE_NOOP("DeviceBlocks", "MQTT客户端ID"),
                [](const Profile &p) { return p.mqtt.type == 0 ? p.mqtt.clientId : QString(); },
                [](const Profile &from, Profile *to) { to->mqtt.clientId = from.mqtt.clientId; } },
            I { "deviceName", QT_TRANSLATE_NOOP("DeviceBlocks", "MQTT设备名称"),
                [](const Profile &p) { return p.mqtt.type == 1 ? p.mqtt.deviceName : QString(); },
                [](const Profile &from, Profile *to) { to->mqtt.deviceName = from.mqtt.deviceName; } } },
          QT_TRANSLATE_NOOP("DeviceBlocks", "获取到设备MQTT配置信息：%1"),
          QT_TRANSLATE_NOOP("DeviceBlocks", "写入MQTT配置成功：%1,重启设备后新配置生效") },
    };
}

} // namespace

QString DeviceBlocks::Block::name() const
{
    return tr(caption);
}

QString DeviceBlocks::Block::readText(const QString &module) const
{
    return tr(readHint).arg(module);
}

QString DeviceBlocks::Block::writtenText(const QString &module) const
{
    return writtenHint ? tr(writtenHint).arg(module) : QString();
}

QString DeviceBlocks::Identity::name() const
{
    return tr(caption);
}

const QVector<DeviceBlocks::Block> &DeviceBlocks::all()
{
    static const QVector<Block> table = makeTable();
    return table;
}

const QVector<DeviceBlocks::Id> &DeviceBlocks::writeOrder()
{
    static const QVector<Id> order = { Uart, Can, Mqtt, Eth };
    return order;
}

const DeviceBlocks::Block &DeviceBlocks::of(Id id)
{
    return all().at(int(id));
}

const DeviceBlocks::Block *DeviceBlocks::ofFunction(VirMbFunction::EFUNC func)
{
    for (const Block &block : all()) {
        if (block.readFunc == func || (block.writable && block.writeFunc == func))
            return &block;
    }
    return nullptr;
}

QVector<const DeviceBlocks::Block *> DeviceBlocks::configBlocks(quint32 commIfMask)
{
    QVector<const Block *> blocks;
    for (const Block &block : all()) {
        if (block.id != Device && block.isIn(commIfMask))
            blocks << &block;
    }
    return blocks;
}

quint32 DeviceBlocks::configBits(quint32 commIfMask)
{
    quint32 bits = 0;
    for (const Block *block : configBlocks(commIfMask))
        bits |= block->bit();
    return bits;
}

int DeviceBlocks::registerBlocks(quint32 bits)
{
    int count = 0;
    for (const Block &block : all()) {
        if (bits & block.bit())
            count += block.registers.size();
    }
    return count;
}

Profile DeviceBlocks::profileOf(const DEV_INFO &info)
{
    Profile profile;
    profile.uid = info.mcuUid;
    for (const Block &block : all()) {
        if (info.hasBlock(block.readFunc))
            block.toProfile(info, &profile);
    }
    return profile;
}

QStringList DeviceBlocks::keysOf(const Profile &p)
{
    QStringList keys;
    for (const Block &block : all()) {
        if (block.writable && p.*block.inProfile)
            keys << QString::fromLatin1(block.profileKey);
    }
    return keys;
}

QString DeviceBlocks::names(quint32 bits)
{
    QStringList names;
    for (const Block &block : all()) {
        if (bits & block.bit())
            names << block.name();
    }
    return names.join(tr("、"));
}

const DeviceBlocks::Identity *DeviceBlocks::identity(const QString &path)
{
    for (const Block &block : all()) {
        for (const Identity &identity : block.identities) {
            if (path == QLatin1String(block.profileKey) + QLatin1Char('.') + QLatin1String(identity.field))
                return &identity;
        }
    }
    return nullptr;
}
