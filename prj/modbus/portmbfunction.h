// SPDX-License-Identifier: Apache-2.0
#ifndef PORTMBFUNCTION_H
#define PORTMBFUNCTION_H

#include "prj/modbus/virmbfunction.h"

#include <memory>

// The device functions over one owned port of type Port. A variant creates its port in its constructor and
// hands it to attachPort; the port is closed and deleted with the function object.
template <typename Port> class PortMbFunction : public VirMbFunction
{
public:
    ~PortMbFunction() override
    {
        if (mbPort)
            mbPort->closePort();
    }

    int readUartConf(QString mcuUid) override
    {
        return readUartConfOn(mbPort.get(), mcuUid);
    }
    int readEthConf(QString mcuUid) override
    {
        return readEthConfOn(mbPort.get(), mcuUid);
    }
    int readMqttConf(QString mcuUid) override
    {
        return readMqttConfOn(mbPort.get(), mcuUid);
    }
    int readCanConf(QString mcuUid) override
    {
        return readCanConfOn(mbPort.get(), mcuUid);
    }
    int readDevCommData(QString mcuUid) override
    {
        return readDevCommDataOn(mbPort.get(), mcuUid);
    }
    int writeUartConf(UART_CONF_V1 conf, QString mcuUid) override
    {
        return writeUartConfOn(mbPort.get(), conf, mcuUid);
    }
    int writeEthConf(ETH_CONF_V1 conf, QString mcuUid) override
    {
        return writeEthConfOn(mbPort.get(), conf, mcuUid);
    }
    int writeMqttConf(MQTT_CONF_V1 *conf, QString mcuUid) override
    {
        return writeMqttConfOn(mbPort.get(), conf, mcuUid);
    }
    int writeCanConf(CAN_CONF_V1 conf, QString mcuUid) override
    {
        return writeCanConfOn(mbPort.get(), conf, mcuUid);
    }
    int saveDevConf(QString mcuUid) override
    {
        return saveDevConfOn(mbPort.get(), mcuUid);
    }
    int resetDev(QString mcuUid) override
    {
        return resetDevOn(mbPort.get(), mcuUid);
    }

    // The main window opens (serial) or re-scans (Ethernet) and closes it.
    std::unique_ptr<Port> mbPort;

protected:
    explicit PortMbFunction(QObject *parent)
        : VirMbFunction(parent)
    {
    }

    void attachPort(std::unique_ptr<Port> port)
    {
        mbPort = std::move(port);
        QObject::connect(mbPort.get(), &VirModbusPort::mbRwFinish_sig, this, &VirMbFunction::slotMbOriRwFinishCb);
    }
};

#endif // PORTMBFUNCTION_H
