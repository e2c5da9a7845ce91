#ifndef UDPMBFUNCTION_H
#define UDPMBFUNCTION_H

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "prj/modbus/portmbfunction.h"

// The device functions over the Ethernet segment: every request is a broadcast frame naming its module by
// MCU id, and reading the device data is a device search. The port times and repeats requests to single
// modules; one it gives up on reaches slotMbNoAnswerCb.
class UdPMbFunction : public PortMbFunction<ModbusPortForUdpBroadcast>
{
    Q_OBJECT
public:
    explicit UdPMbFunction(QObject *parent = nullptr);

    // Searches instead of reading, and returns 0 whether or not a frame went out.
    int readDevCommData(QString mcuUid) override;

    // Broadcasts a read of the device data block to the module mcuUid, or to every module for the
    // all-devices id; each module that answers is announced once per answer.
    void searchDevByEth(QString mcuUid);
};

#endif // UDPMBFUNCTION_H
