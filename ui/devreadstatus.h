// SPDX-License-Identifier: Apache-2.0
#ifndef DEVREADSTATUS_H
#define DEVREADSTATUS_H

#include "prj/modbus/devinfo.h"
#include "prj/modbus/virmbfunction.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>

class QStandardItemModel;

// Which configuration blocks of a module the window still lacks, and how the table and the hint box
// tell the user: a module shown without a block must never look as if the block held zeros. A module
// is expected to give the blocks its interface mask names (serial, CAN, Ethernet with MQTT), except one
// it answered that it does not have (a module without an MQTT client refuses those blocks).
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

    // Marks row of the device table once the module's read has ended: a cell showing a block that is
    // missing reads "未读取", and every cell of the row names the missing blocks in its tooltip. A
    // complete row, or one still being read, is left as it is.
    static void markRow(QStandardItemModel *model, int row, const DEV_INFO &info, bool readEnded);

    // Records a failed read of the module mcuUid (nothing for other functions or unknown modules);
    // true when that leaves nothing of the module awaited.
    static bool noteFailedRead(QHash<QString, DEV_INFO> *devInfoMap, int err, VirMbFunction::EFUNC func,
                               const QString &mcuUid, bool overEth);

    // "n modules were read incompletely", or empty when every module is complete.
    static QString incompleteHint(const QHash<QString, DEV_INFO> &devInfoMap);
};

#endif // DEVREADSTATUS_H
