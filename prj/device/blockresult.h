// SPDX-License-Identifier: Apache-2.0
#ifndef BLOCKRESULT_H
#define BLOCKRESULT_H

#include "prj/device/deviceblocks.h"
#include "prj/modbus/devinfo.h"

#include <QString>

// What one device function reported, as a value: the block, read or written, its status and, for a
// successful read, the record in its member of records.
struct BlockResult
{
    QString mcuUid;
    DeviceBlocks::Id block = DeviceBlocks::Device;
    // A write of the command register (save or restart); block is then meaningless.
    bool command = false;
    bool write = false;
    // 0, or the status the function layer reported (the port's, or -1 for a device data block of another kind).
    int err = 0;
    DEV_INFO records;
    // command: the word written.
    quint16 commandWord = 0;
};

#endif // BLOCKRESULT_H
