// SPDX-License-Identifier: Apache-2.0
#include "ui/devreadstatus.h"

#include "prj/device/deviceblocks.h"

// Derives a module's read state from bit masks in DEV_INFO: expected less read gives missing,
// which failedBlocks splits into failed and still pending.
quint32 DevReadStatus::expectedBlocks(const DEV_INFO &info)
{
    if (!info.hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1))
        return 0;
    return DeviceBlocks::configBits(info.commData.commIfMask) & ~info.absentBlocks;
}

quint32 DevReadStatus::missingBlocks(const DEV_INFO &info)
{
    return expectedBlocks(info) & ~info.readBlocks;
}

bool DevReadStatus::isSettled(const DEV_INFO &info)
{
    // With expected 0b0110, read 0b0010 and failed 0b0100 nothing is pending. Also true before the
    // device data block is read, as expected is 0 then.
    return (missingBlocks(info) & ~info.failedBlocks) == 0;
}

QString DevReadStatus::missingText(const DEV_INFO &info)
{
    const quint32 failed = missingBlocks(info) & info.failedBlocks;
    if (failed == 0)
        return QString();
    return tr("未读取到%1，相应的配置区已清空并禁用。").arg(DeviceBlocks::names(failed));
}

QString DevReadStatus::incompleteHint(int incomplete)
{
    if (incomplete == 0)
        return QString();
    return tr("%1台设备的配置未读取完整,缺少的配置在列表中标为\"未读取\"").arg(incomplete);
}
