// SPDX-License-Identifier: Apache-2.0
#ifndef MBCONVERT_H
#define MBCONVERT_H

#include "prj/modbus/confrecords.h"

#include <QString>
#include <QVector>

// Register layouts of the configuration blocks: one encoder and one decoder per block, pure functions
// over register vectors. Encoders start from regCnt zero registers; decoders read a successful block read.
namespace MbConvert {

// Register counts of the blocks as the module lays them out.
constexpr quint16 UART_CONF_REG_CNT = 10;
constexpr quint16 ETH_CONF_REG_CNT = 27;
constexpr quint16 CAN_CONF_REG_CNT = 4;
constexpr quint16 DEV_COMM_DATA_REG_CNT = 35;
constexpr quint16 MQTT_CONF1_REG_CNT = 15;
constexpr quint16 MQTT_STRINGS_REG_CNT = 120;

// Registers of one string field: 120 bytes, two per register, first byte high.
constexpr int STRING_REG_CNT = 60;

enum class Decode {
    Ok,
    ShortBlock, // fewer registers than the block holds: nothing decoded
    BadVersion, // layout version register is not 1: nothing decoded
    BadIdent, // device data block without "JX": nothing decoded
};

QVector<quint16> encodeUartConf(const UART_CONF_V1 &conf, quint16 regCnt);
// Writes only the fields the block carries, so other bits of conf keep their values.
Decode decodeUartConf(const QVector<quint16> &regs, UART_CONF_V1 *conf);

QVector<quint16> encodeEthConf(const ETH_CONF_V1 &conf, quint16 regCnt);
Decode decodeEthConf(const QVector<quint16> &regs, ETH_CONF_V1 *conf);

QVector<quint16> encodeCanConf(const CAN_CONF_V1 &conf, quint16 regCnt);
Decode decodeCanConf(const QVector<quint16> &regs, CAN_CONF_V1 *conf);

Decode decodeDevCommData(const QVector<quint16> &regs, DEV_COMM_DATA_A000_V1 *data);
// The model name: 16 raw bytes, a shorter name ends at its first zero byte.
QString modelText(const DEV_COMM_DATA_A000_V1 &data);

// Block 1 holds the switches and numbers, blocks 2 and 3 the credentials and server address by type,
// block 4 the topics.
QVector<quint16> encodeMqttConf1(const MQTT_CONF_V1 &conf, quint16 regCnt);
QVector<quint16> encodeMqttConf2(const MQTT_CONF_V1 &conf, quint16 regCnt);
QVector<quint16> encodeMqttConf3(const MQTT_CONF_V1 &conf, quint16 regCnt);
QVector<quint16> encodeMqttConf4(const MQTT_CONF_V1 &conf, quint16 regCnt);
// Decodes into conf as it stands; block 1 is meant for a default record.
Decode decodeMqttConf1(const QVector<quint16> &regs, MQTT_CONF_V1 *conf);
Decode decodeMqttConf2(const QVector<quint16> &regs, MQTT_CONF_V1 *conf);
Decode decodeMqttConf3(const QVector<quint16> &regs, MQTT_CONF_V1 *conf);
Decode decodeMqttConf4(const QVector<quint16> &regs, MQTT_CONF_V1 *conf);

// A string field written as Latin-1 ("?" for what Latin-1 lacks), cut to 120 bytes, at firstReg of regs.
void encodeString(const QString &text, QVector<quint16> *regs, int firstReg);
// The field at firstReg read as UTF-8 up to its first zero byte; regs must hold the whole field.
QString decodeString(const QVector<quint16> &regs, int firstReg);

} // namespace MbConvert

#endif // MBCONVERT_H
