// SPDX-License-Identifier: Apache-2.0
#ifndef MODBUSWORD_H
#define MODBUSWORD_H

#include <QByteArray>
#include <QtGlobal>

// A 16-bit register value or field as Modbus carries it on the wire: high byte first.
namespace ModbusWord {

// The word at offset at of bytes; the caller has checked that two bytes are there.
quint16 at(const QByteArray &bytes, int at);
void append(QByteArray *bytes, quint16 word);

} // namespace ModbusWord

#endif // MODBUSWORD_H
