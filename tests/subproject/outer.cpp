// SPDX-License-Identifier: Apache-2.0
// A program of another project that uses the Ethernet frame codec of confdevcomm and its generated header.
#include "comm/lib/modbus/virmodbusport.h"
#include "confdevconfig.h"

#include <cstdio>

int main()
{
    const QString uid = VirModbusPort::mcuUidFromWords(0x01234567, 0x89abcdef, 0x01234567);
    bool ok = false;
    const QByteArray bytes = VirModbusPort::mcuUidToBytes(uid, &ok);
    if (uid != QLatin1String("0123456789abcdef01234567") || !ok || bytes.size() != VirModbusPort::mcuUidByteCount)
        return 1;
    std::printf("confdev %s, frame-check seed 0x%04x\n", CONFDEV_VERSION, unsigned(CONFDEV_FRAME_CHECK_SEED));
    return 0;
}
