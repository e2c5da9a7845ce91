// SPDX-License-Identifier: Apache-2.0
#ifndef UARTMBFUNCTION_H
#define UARTMBFUNCTION_H

#include "comm/lib/modbus/modbusport.h"
#include "prj/modbus/portmbfunction.h"

#include <QHash>

// The device functions over a serial line: every request joins the queue of the own Modbus RTU port. A
// request for a module given its own address (several modules on one line, found by a scan) carries that
// address; every other request, the all-devices id's included, goes to the address the port was connected
// with.
class UartMbFunction : public PortMbFunction<ModbusPort>
{
    Q_OBJECT
public:
    explicit UartMbFunction(QObject *parent = nullptr);

    // From now on the requests for module mcuUid go to address.
    void setModuleAddress(const QString &mcuUid, uchar address);
    void forgetModuleAddresses();
    // The address given to mcuUid, or 0.
    uchar moduleAddress(const QString &mcuUid) const;
    // Reads the device data block of whichever module answers at address: a scan's probe. The result names
    // the module by its own id; a failure carries mcuUid.
    int readDevCommDataAt(uchar address, const QString &mcuUid);

protected:
    uchar unitOf(const QString &mcuUid) const override;

private:
    // By lower-case module id.
    QHash<QString, uchar> addresses;
};

#endif // UARTMBFUNCTION_H
