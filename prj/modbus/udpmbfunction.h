#ifndef UDPMBFUNCTION_H
#define UDPMBFUNCTION_H

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "prj/modbus/virmbfunction.h"

// The device functions over the Ethernet segment: every request is a broadcast frame naming its module by
// MCU id, and reading the device data is a device search. Nothing here waits for answers or times out.
class UdPMbFunction : public VirMbFunction
{
    Q_OBJECT
public:
    explicit UdPMbFunction(QObject *parent = nullptr);
    ~UdPMbFunction() override;

    int readUartConf(QString mcuUid) override;
    int readEthConf(QString mcuUid) override;
    int readMqttConf(QString mcuUid) override;
    int readCanConf(QString mcuUid) override;
    int readDevCommData(QString mcuUid) override;
    int writeUartConf(UART_CONF_V1 conf, QString mcuUid) override;
    int writeEthConf(ETH_CONF_V1 conf, QString mcuUid) override;
    int writeMqttConf(MQTT_CONF_V1 *conf, QString mcuUid) override;
    int writeCanConf(CAN_CONF_V1 conf, QString mcuUid) override;
    int saveDevConf(QString mcuUid) override;
    int resetDev(QString mcuUid) override;

    // Broadcasts a read of the device data block to the module mcuUid, or to every module for the
    // all-devices id; each module that answers is announced once per answer.
    void searchDevByEth(QString mcuUid);

    // Owned; the main window re-scans its interfaces and closes it.
    ModbusPortForUdpBroadcast *mbPort;
};

#endif // UDPMBFUNCTION_H
