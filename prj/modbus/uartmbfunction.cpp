// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/uartmbfunction.h"

#include "confdevlog.h"

namespace {
const char *const TAG = "UartMbFunction";
} // namespace

UartMbFunction::UartMbFunction(QObject *parent)
    : PortMbFunction(parent)
{
    CDLOG_INFO(TAG) << "create UartMbFunction.";
    attachPort(std::make_unique<ModbusPort>());
}

void UartMbFunction::setModuleAddress(const QString &mcuUid, uchar address)
{
    CDLOG_INFO(TAG) << "module" << mcuUid << "at address" << int(address);
    // Ids are lower-cased here and in moduleAddress, so the two calls may spell an id in different
    // case. Setting a module again replaces its address.
    addresses.insert(mcuUid.toLower(), address);
}

void UartMbFunction::forgetModuleAddresses()
{
    addresses.clear();
}

uchar UartMbFunction::moduleAddress(const QString &mcuUid) const
{
    // 0 stands for "no own address"; readBlock and writeBlock then use the port call that takes no
    // unit.
    return addresses.value(mcuUid.toLower(), 0);
}

uchar UartMbFunction::unitOf(const QString &mcuUid) const
{
    return moduleAddress(mcuUid);
}

int UartMbFunction::readDevCommDataAt(uchar address, const QString &mcuUid)
{
    // Bypasses unitOf, so the probe goes to address whatever the table holds for mcuUid.
    return mbPort->readHoldingReg(address, devCommDataReg.startAddr, devCommDataReg.regCnt, mcuUid);
}
