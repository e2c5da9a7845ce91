/*
 * Carries the device functions over Ethernet broadcasts through one owned port and takes the
 * outcomes back by signal. Finished requests and unanswered ones arrive at separate slots, both
 * wired up during construction. Reading the device data differs from the inherited reads: it
 * becomes a search frame built here and handed straight to the port.
 */
#include "prj/modbus/udpmbfunction.h"

#include "confdevlog.h"

namespace {
const char *const TAG = "UdPMbFunction";
} // namespace

UdPMbFunction::UdPMbFunction(QObject *parent)
    : PortMbFunction(parent)
{
    CDLOG_INFO(TAG) << "create UdPMbFunction.";
    attachPort(std::make_unique<ModbusPortForUdpBroadcast>());
    // Must follow attachPort, which fills mbPort.
    connect(mbPort.get(), &ModbusPortForUdpBroadcast::mbNoAnswer_sig, this, &VirMbFunction::slotMbNoAnswerCb);
}

int UdPMbFunction::readDevCommData(QString mcuUid)
{
    searchDevByEth(mcuUid);
    return 0;
}

void UdPMbFunction::searchDevByEth(QString mcuUid)
{
    CDLOG_INFO(TAG) << "searchDevByEth";
    bool ok = false;
    const QByteArray idBytes = VirModbusPort::mcuUidToBytes(mcuUid, &ok);
    if (!ok) {
        // An empty datagram would reach every module on the segment for nothing.
        CDLOG_WARN(TAG) << "searchDevByEth bad mcuUid, nothing sent";
        return;
    }
    const QByteArray frame = VirModbusPort::buildRequestFrame(
        idBytes,
        VirModbusPort::getMbOriCommDataReadHoldingReg(ModbusPortForUdpBroadcast::defaultDevId, devCommDataReg.startAddr,
                                                      devCommDataReg.regCnt));
    mbPort->sendFrame(frame.constData(), frame.size(), ModbusPortForUdpBroadcast::devicePort);
}
