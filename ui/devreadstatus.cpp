// SPDX-License-Identifier: Apache-2.0
#include "ui/devreadstatus.h"

#include "prj/device/deviceblocks.h"

#include <QModbusDevice>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <utility>

namespace {

using EFUNC = VirMbFunction::EFUNC;

constexpr quint32 bit(EFUNC func)
{
    return 1u << func;
}

constexpr int uartAddrColumn = 3;
constexpr int ethAddrColumn = 5;
constexpr int tableColumns = 6;

// Over Ethernet an exception answer completes with 1; the serial client reports it as a protocol error.
bool isRefusal(int err, bool overEth)
{
    return overEth ? err == 1 : err == QModbusDevice::ProtocolError;
}

} // namespace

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
    return (missingBlocks(info) & ~info.failedBlocks) == 0;
}

void DevReadStatus::markRow(QStandardItemModel *model, int row, const DEV_INFO &info, bool readEnded)
{
    const quint32 missing = missingBlocks(info);
    if (missing == 0 || !readEnded)
        return;
    const QString notRead = tr("未读取");
    for (const auto &[column, func] : { std::pair { uartAddrColumn, VirMbFunction::R_UART_CONF_V1 },
                                        std::pair { ethAddrColumn, VirMbFunction::R_ETH_CONF_V1 } }) {
        QStandardItem *item = model->item(row, column);
        if (item && (missing & bit(func)))
            item->setText(notRead);
    }
    const QString tip = tr("未读取: %1").arg(DeviceBlocks::names(missing));
    for (int column = 0; column < tableColumns; ++column) {
        if (QStandardItem *item = model->item(row, column))
            item->setToolTip(tip);
    }
}

bool DevReadStatus::noteFailedRead(QHash<QString, DEV_INFO> *devInfoMap, int err, VirMbFunction::EFUNC func,
                                   const QString &mcuUid, bool overEth)
{
    const auto entry = devInfoMap->find(mcuUid);
    if (entry == devInfoMap->end() || !(expectedBlocks(*entry) & bit(func)))
        return false;
    // A module without an MQTT client refuses its blocks: nothing is missing then.
    if (func == VirMbFunction::R_MQTT_CONF_V1 && isRefusal(err, overEth))
        entry->absentBlocks |= bit(func);
    else
        entry->failedBlocks |= bit(func);
    return isSettled(*entry);
}

QString DevReadStatus::incompleteHint(const QHash<QString, DEV_INFO> &devInfoMap)
{
    const auto incomplete = std::count_if(devInfoMap.cbegin(), devInfoMap.cend(),
                                          [](const DEV_INFO &info) { return missingBlocks(info) != 0; });
    if (incomplete == 0)
        return QString();
    return tr("%1台设备的配置未读取完整,缺少的配置在列表中标为\"未读取\"").arg(incomplete);
}
