// SPDX-License-Identifier: Apache-2.0
#ifndef READPROGRESS_H
#define READPROGRESS_H

#include "prj/modbus/virmbfunction.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

// Counts the register blocks of a module read as they complete, for "正在读取 3/8". The window says
// which device functions it started (each reads the register blocks of its block in DeviceBlocks) and
// which ones finished, well or not; the port says when any block completed. The count ends exactly when
// every started function has finished, whatever the port reported.
class ReadProgress
{
public:
    void clear();
    // A read function started for mcuUid.
    void expect(const QString &mcuUid, VirMbFunction::EFUNC readFunc);
    // The function finished; false when it was not awaited. The device-data read is matched by
    // function alone, since it may go to every module and be answered by one with its own id.
    bool resolve(const QString &mcuUid, VirMbFunction::EFUNC readFunc);
    // One register block completed on the port.
    void blockDone();

    bool active() const
    {
        return !pending.isEmpty();
    }
    int done() const;
    int total() const
    {
        return expected;
    }

private:
    QSet<QPair<QString, int>> pending;
    QHash<QPair<QString, int>, int> weights;
    int expected = 0;
    int resolvedBlocks = 0;
    int completedBlocks = 0;
};

#endif // READPROGRESS_H
