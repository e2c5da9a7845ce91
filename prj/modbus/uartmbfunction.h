#ifndef UARTMBFUNCTION_H
#define UARTMBFUNCTION_H

#include "comm/lib/modbus/modbusport.h"
#include "prj/modbus/virmbfunction.h"

// The device functions over a serial line: every request joins the queue of the own Modbus RTU port and
// goes to the module at the address the port was connected with.
class UartMbFunction : public VirMbFunction
{
    Q_OBJECT
public:
    explicit UartMbFunction(QObject *parent = nullptr);
    ~UartMbFunction() override;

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

    // Owned; the main window opens and closes it.
    ModbusPort *mbPort;
};

#endif // UARTMBFUNCTION_H
