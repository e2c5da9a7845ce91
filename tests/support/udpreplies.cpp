// SPDX-License-Identifier: Apache-2.0
#include "tests/support/udpreplies.h"

#include "comm/lib/modbus/virmodbusport.h"

// Assembles a reply and appends its check, high byte first: 0x1234 goes out as 12 34. The check
// covers header, id and blocks.
QByteArray UdpReplies::frame(const QByteArray &idBytes, const QByteArray &blocks, const QByteArray &header)
{
    QByteArray frame = header + idBytes + blocks;
    const quint16 check = VirModbusPort::frameCheck(frame, frame.size());
    frame.append(char(check >> 8));
    frame.append(char(check & 0xFF));
    return frame;
}
