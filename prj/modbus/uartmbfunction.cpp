#include "prj/modbus/uartmbfunction.h"

#include "confdevlog.h"

UartMbFunction::UartMbFunction(QObject *parent)
    : PortMbFunction(parent)
{
    CDLOG_INFO("UartMbFunction") << "create UartMbFunction.";
    attachPort(new ModbusPort);
}
