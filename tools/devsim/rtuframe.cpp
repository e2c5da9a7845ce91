// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/rtuframe.h"

namespace {
const int crcBytes = 2;
const int shortestFrame = 4;
} // namespace

quint16 RtuFrame::crc(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (char byte : bytes) {
        // Through uchar, as a signed char above 0x7F would otherwise spread its sign into the high
        // byte of the sum.
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray RtuFrame::sealed(const QByteArray &bytes)
{
    const quint16 sum = crc(bytes);
    return bytes + char(sum & 0xFF) + char(sum >> 8);
}

bool RtuFrame::intact(const QByteArray &frame)
{
    // Checked first: the CRC of an empty body is 0xFFFF, so the two bytes FF FF alone would
    // otherwise pass.
    if (frame.size() < shortestFrame)
        return false;
    const QByteArray body = frame.left(frame.size() - crcBytes);
    return sealed(body) == frame;
}
