// SPDX-License-Identifier: Apache-2.0
#include "prj/device/functionresults.h"

// Turns a function object's raw announcements into typed results: each goes through translate,
// which tells the command register from the blocks of the table and copies out a successful read's
// record while pData is still valid. The ends of requests are relayed from signal to signal
// unchanged.
FunctionResults::FunctionResults(VirMbFunction *func, QObject *parent)
    : QObject(parent)
{
    connect(func, &VirMbFunction::sigMbRwAnalysisFinish, this, &FunctionResults::announce);
    connect(func, &VirMbFunction::sigMbRequestEnded, this, &FunctionResults::requestEnded);
}

void FunctionResults::announce(int err, VirMbFunction::EFUNC function, void *pData, const QString &mcuUid)
{
    BlockResult r;
    if (translate(err, function, pData, mcuUid, &r))
        emit result(r);
}

bool FunctionResults::translate(int err, VirMbFunction::EFUNC function, const void *pData, const QString &mcuUid,
                                BlockResult *result)
{
    BlockResult r;
    r.mcuUid = mcuUid;
    r.err = err;
    r.records.mcuUid = mcuUid;
    if (function == VirMbFunction::W_DEV_CMD_V1) {
        r.command = true;
        r.write = true;
        // The command's completion carries the word written.
        const QVector<quint16> values = pData ? static_cast<const MB_DATA *>(pData)->unit.values() : QVector<quint16>();
        r.commandWord = values.isEmpty() ? 0 : values.first();
        *result = r;
        return true;
    }
    const DeviceBlocks::Block *block = DeviceBlocks::ofFunction(function);
    if (!block)
        return false;
    r.block = block->id;
    // The read-only device data has the same readFunc and writeFunc, so writable has to decide
    // that its announcement is a read.
    r.write = block->writable && function == block->writeFunc;
    if (!r.write && err == 0 && pData)
        block->take(pData, &r.records);
    *result = r;
    return true;
}
