// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/modbusword.h"

namespace ModbusWord {

// Packs and unpacks big-endian words; the quint8 casts stop sign extension, so 0x12 0xF4 gives
// 0x12F4.
quint16 at(const QByteArray &bytes, int at)
{
    return quint16(quint8(bytes.at(at)) << 8 | quint8(bytes.at(at + 1)));
}

void append(QByteArray *bytes, quint16 word)
{
    bytes->append(char(word >> 8));
    bytes->append(char(word & 0xFF));
}

} // namespace ModbusWord
