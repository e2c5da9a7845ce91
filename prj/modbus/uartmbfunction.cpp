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
