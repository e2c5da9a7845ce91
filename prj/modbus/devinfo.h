// SPDX-License-Identifier: Apache-2.0
#ifndef DEVINFO_H
#define DEVINFO_H

#include "comm/lib/modbus/linesettings.h"
#include "prj/modbus/confrecords.h"

#include <QString>

// Everything the tool knows about one module; blocks not read yet stay zero and their bit in
// readBlocks stays clear, so zeros are never taken for values the module gave.
struct DEV_INFO
{
    QString mcuUid;
    DEV_COMM_DATA_A000_V1 commData {};
    UART_CONF_V1 uartConf {};
    ETH_CONF_V1 ethConf {};
    MQTT_CONF_V1 mqttConf;
    CAN_CONF_V1 canConf {};
    // One bit per read function (1u << VirMbFunction::EFUNC) whose block the entry holds from the module.
    quint32 readBlocks = 0;
    // Blocks the module answered it does not have, and blocks whose read failed (same bits).
    quint32 absentBlocks = 0;
    quint32 failedBlocks = 0;
    // Its answers cannot all be the module's (another source, two different answers to one request): what
    // was read from it is not to be trusted, nor a write to it taken as verified. detail says why.
    bool inconsistent = false;
    QString inconsistency;
    // The restart command was acknowledged: the module is gone until it has started again.
    bool restarting = false;
    // On a serial line: where and how it answers, its address included; no port name over Ethernet.
    LineSettings line;

    // readFunc: a VirMbFunction::EFUNC, which this header does not see (the function layer hands entries on).
    bool hasBlock(int readFunc) const
    {
        return readBlocks & (1u << readFunc);
    }
    void markBlock(int readFunc)
    {
        readBlocks |= 1u << readFunc;
    }
};

#endif // DEVINFO_H
