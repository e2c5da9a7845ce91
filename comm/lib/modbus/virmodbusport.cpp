#include "comm/lib/modbus/virmodbusport.h"

VirModbusPort::VirModbusPort(QObject *parent)
    : QObject(parent)
{
}

void VirModbusPort::closePort() {}

int VirModbusPort::writeHoldingReg(int, ushort, QVector<quint16>, QString)
{
    return -1;
}

int VirModbusPort::writeHoldingReg(uchar, int, ushort, QVector<quint16>, QString)
{
    return -1;
}

int VirModbusPort::readHoldingReg(int, ushort, QString)
{
    return -1;
}

int VirModbusPort::readHoldingReg(uchar, int, ushort, QString)
{
    return -1;
}
