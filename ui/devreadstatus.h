// SPDX-License-Identifier: Apache-2.0
#ifndef DEVREADSTATUS_H
#define DEVREADSTATUS_H

#include "prj/modbus/devinfo.h"

#include <QCoreApplication>
#include <QString>

// Which configuration blocks of a module the window still lacks, and what the hint box says of them: a
// module shown without a block must never look as if the block held zeros. A module is expected to give the
// blocks its interface mask names (serial, CAN, Ethernet with MQTT), except one it answered that it does not
// have (a module without an MQTT client refuses those blocks); a block it lacks is nothing to tell.
class DevReadStatus
{
    Q_DECLARE_TR_FUNCTIONS(DevReadStatus)
public:
    // Blocks (bits 1 << EFUNC) the module should give; none before its device data block is read.
    static quint32 expectedBlocks(const DEV_INFO &info);
    // Expected blocks not read from the module.
    static quint32 missingBlocks(const DEV_INFO &info);
    // True once every expected block is read or its read has failed.
    static bool isSettled(const DEV_INFO &info);

    // One line for the hint box naming the blocks that were asked for and failed; empty when none did.
    static QString missingText(const DEV_INFO &info);
    // "n modules were read incompletely", or empty for none.
    static QString incompleteHint(int incomplete);
};

#endif // DEVREADSTATUS_H
