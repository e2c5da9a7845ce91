#ifndef PORTMBFUNCTION_H
#define PORTMBFUNCTION_H

#include "prj/modbus/virmbfunction.h"

// The device functions over one owned port of type Port. A variant creates its port in its constructor and
// hands it to attachPort; the port is closed and deleted with the function object.
template <typename Port> class PortMbFunction : public VirMbFunction
{
public:
    ~PortMbFunction() override
    {
        if (mbPort) {
            mbPort->closePort();
            delete mbPort;
            mbPort = nullptr;
        }
    }

    int readUartConf(QString mcuUid) override
    {
        return readUartConfOn(mbPort, mcuUid);
    }
    int readEthConf(QString mcuUid) override
    {
        return readEthConfOn(mbPort, mcuUid);
    }
    int readMqttConf(QString mcuUid) override
    {
        return readMqttConfOn(mbPort, mcuUid);
    }
    int readCanConf(QString mcuUid) override
    {
        return readCanConfOn(mbPort, mcuUid);
    }
    int readDevCommData(QString mcuUid) override
    {
        return readDevCommDataOn(mbPort, mcuUid);
    }
    int writeUartConf(UART_CONF_V1 conf, QString mcuUid) override
    {
        return writeUartConfOn(mbPort, conf, mcuUid);
    }
    int writeEthConf(ETH_CONF_V1 conf, QString mcuUid) override
    {
        return writeEthConfOn(mbPort, conf, mcuUid);
    }
    int writeMqttConf(MQTT_CONF_V1 *conf, QString mcuUid) override
    {
        return writeMqttConfOn(mbPort, conf, mcuUid);
    }
    int writeCanConf(CAN_CONF_V1 conf, QString mcuUid) override
    {
        return writeCanConfOn(mbPort, conf, mcuUid);
    }
    int saveDevConf(QString mcuUid) override
    {
        return saveDevConfOn(mbPort, mcuUid);
    }
    int resetDev(QString mcuUid) override
    {
        return resetDevOn(mbPort, mcuUid);
    }

    // Owned; the main window opens (serial) or re-scans (Ethernet) and closes it.
    Port *mbPort = nullptr;

protected:
    explicit PortMbFunction(QObject *parent)
        : VirMbFunction(parent)
    {
    }

    void attachPort(Port *port)
    {
        mbPort = port;
        QObject::connect(mbPort, &VirModbusPort::mbRwFinish_sig, this, &VirMbFunction::slotMbOriRwFinishCb);
    }
};

#endif // PORTMBFUNCTION_H
