// SPDX-License-Identifier: Apache-2.0
#ifndef RTUFRAME_H
#define RTUFRAME_H

#include <QByteArray>
#include <QtGlobal>

// The CRC that closes every Modbus RTU frame: CRC-16 with the reflected polynomial 0xA001 from 0xFFFF,
// sent low byte first after the unit address, function code and data.
class RtuFrame
{
public:
    static quint16 crc(const QByteArray &bytes);
    // bytes with its CRC appended.
    static QByteArray sealed(const QByteArray &bytes);
    // Whether frame is at least unit address, function code and CRC and ends in the CRC of the rest.
    static bool intact(const QByteArray &frame);
};

#endif // RTUFRAME_H
