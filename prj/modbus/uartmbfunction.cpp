#include "prj/modbus/uartmbfunction.h"

#include "confdevlog.h"

UartMbFunction::UartMbFunction(QObject *parent)
    : VirMbFunction(parent)
{
    CDLOG_INFO("UartMbFunction") << "create UartMbFunction.";
    mbPort = new ModbusPort;
    connect(mbPort, &VirModbusPort::mbRwFinish_sig, this, &VirMbFunction::slotMbOriRwFinishCb);
}

UartMbFunction::~UartMbFunction()
{
    mbPort->closePort();
    delete mbPort;
}

int UartMbFunction::readUartConf(QString mcuUid)
{
    return readUartConfOn(mbPort, mcuUid);
}

int UartMbFunction::readEthConf(QString mcuUid)
{
    return readEthConfOn(mbPort, mcuUid);
}

int UartMbFunction::readMqttConf(QString mcuUid)
{
    return readMqttConfOn(mbPort, mcuUid);
}

int UartMbFunction::readCanConf(QString mcuUid)
{
    return readCanConfOn(mbPort, mcuUid);
}

int UartMbFunction::readDevCommData(QString mcuUid)
{
    return readDevCommDataOn(mbPort, mcuUid);
}

int UartMbFunction::writeUartConf(UART_CONF_V1 conf, QString mcuUid)
{
    return writeUartConfOn(mbPort, conf, mcuUid);
}

int UartMbFunction::writeEthConf(ETH_CONF_V1 conf, QString mcuUid)
{
    return writeEthConfOn(mbPort, conf, mcuUid);
}

int UartMbFunction::writeMqttConf(MQTT_CONF_V1 *conf, QString mcuUid)
{
    return writeMqttConfOn(mbPort, conf, mcuUid);
}

int UartMbFunction::writeCanConf(CAN_CONF_V1 conf, QString mcuUid)
{
    return writeCanConfOn(mbPort, conf, mcuUid);
}

int UartMbFunction::saveDevConf(QString mcuUid)
{
    return saveDevConfOn(mbPort, mcuUid);
}

int UartMbFunction::resetDev(QString mcuUid)
{
    return resetDevOn(mbPort, mcuUid);
}
