// SPDX-License-Identifier: Apache-2.0
#ifndef UARTMBFUNCTION_H
#define UARTMBFUNCTION_H

#include "comm/lib/modbus/modbusport.h"
#include "prj/modbus/portmbfunction.h"

// The device functions over a serial line: every request joins the queue of the own Modbus RTU port and
// goes to the module at the address the port was connected with.
class UartMbFunction : public PortMbFunction<ModbusPort>
{
    Q_OBJECT
public:
    explicit UartMbFunction(QObject *parent = nullptr);
};

#endif // UARTMBFUNCTION_H
