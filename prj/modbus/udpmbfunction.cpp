#include "prj/modbus/udpmbfunction.h"

#include "confdevlog.h"

UdPMbFunction::UdPMbFunction(QObject *parent)
    : VirMbFunction(parent)
{
    CDLOG_INFO("UdPMbFunction") << "create UdPMbFunction.";
    mbPort = new ModbusPortForUdpBroadcast;
    connect(mbPort, &VirModbusPort::mbRwFinish_sig, this, &VirMbFunction::slotMbOriRwFinishCb);
}

UdPMbFunction::~UdPMbFunction()
{
    mbPort->closePort();
    delete mbPort;
    mbPort = nullptr;
}

int UdPMbFunction::readUartConf(QString mcuUid)
{
    return readUartConfOn(mbPort, mcuUid);
}

int UdPMbFunction::readEthConf(QString mcuUid)
{
    return readEthConfOn(mbPort, mcuUid);
}

int UdPMbFunction::readMqttConf(QString mcuUid)
{
    return readMqttConfOn(mbPort, mcuUid);
}

int UdPMbFunction::readCanConf(QString mcuUid)
{
    return readCanConfOn(mbPort, mcuUid);
}

int UdPMbFunction::readDevCommData(QString mcuUid)
{
    searchDevByEth(mcuUid);
    return 0;
}

int UdPMbFunction::writeUartConf(UART_CONF_V1 conf, QString mcuUid)
{
    return writeUartConfOn(mbPort, conf, mcuUid);
}

int UdPMbFunction::writeEthConf(ETH_CONF_V1 conf, QString mcuUid)
{
    return writeEthConfOn(mbPort, conf, mcuUid);
}

int UdPMbFunction::writeMqttConf(MQTT_CONF_V1 *conf, QString mcuUid)
{
    return writeMqttConfOn(mbPort, conf, mcuUid);
}

int UdPMbFunction::writeCanConf(CAN_CONF_V1 conf, QString mcuUid)
{
    return writeCanConfOn(mbPort, conf, mcuUid);
}

int UdPMbFunction::saveDevConf(QString mcuUid)
{
    return saveDevConfOn(mbPort, mcuUid);
}

int UdPMbFunction::resetDev(QString mcuUid)
{
    return resetDevOn(mbPort, mcuUid);
}

void UdPMbFunction::searchDevByEth(QString mcuUid)
{
    CDLOG_INFO("UdPMbFunction") << "searchDevByEth";
    bool ok = false;
    const QByteArray idBytes = VirModbusPort::mcuUidToBytes(mcuUid, &ok);
    if (!ok) {
        // An empty datagram would reach every module on the segment for nothing.
        CDLOG_WARN("UdPMbFunction") << "searchDevByEth bad mcuUid, nothing sent";
        return;
    }
    const QByteArray frame = VirModbusPort::buildRequestFrame(
        idBytes,
        VirModbusPort::getMbOriCommDataReadHoldingReg(ModbusPortForUdpBroadcast::defaultDevId, devCommDataReg.startAddr,
                                                      devCommDataReg.regCnt));
    mbPort->sendFrame(frame.constData(), frame.size(), ModbusPortForUdpBroadcast::devicePort);
}
