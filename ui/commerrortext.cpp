// SPDX-License-Identifier: Apache-2.0
#include "ui/commerrortext.h"

#include "comm/lib/modbus/rtulinetiming.h"
#include "prj/device/deviceblocks.h"
#include "ui/fleetfailuretext.h"

#include <QModbusDevice>

// Turns a failed function's error number into text in layers: blockName() and isRead() derive the
// action from the function, explain() picks the cause and advice, lineUsed() describes the serial
// settings, and failure() joins these into the message of a box. The same number means different
// things on the two links, so the link has to be known before a number is interpreted.
QString CommErrorText::blockName(VirMbFunction::EFUNC func)
{
    if (const DeviceBlocks::Block *block = DeviceBlocks::ofFunction(func))
        return block->name();
    return func == VirMbFunction::W_DEV_CMD_V1 ? tr("设备命令") : tr("数据");
}

bool CommErrorText::isRead(VirMbFunction::EFUNC func)
{
    const DeviceBlocks::Block *block = DeviceBlocks::ofFunction(func);
    // A function that belongs to no block, such as the device command, counts as a write.
    return block && block->readFunc == func;
}

QString CommErrorText::explain(bool overEth, int err, VirMbFunction::EFUNC func, bool refused)
{
    const QString block = blockName(func);
    const QString action = isRead(func) ? tr("读取%1").arg(block) : tr("写入%1").arg(block);
    // Built ahead of the branches because both links can end in it: Ethernet with error 1 or 2,
    // serial with a protocol error marked as refused.
    const QString refusal = tr("原因：设备已应答，但拒绝了%1（Modbus异常应答）：该设备没有这一配置，连接正常。"
                               "请确认设备型号是否支持此功能。")
                                .arg(action);
    // Tested before the link, as -1 has the same meaning on both and is no QModbusDevice error.
    if (err == -1)
        return tr("原因：设备信息的标识不对，应答的不是本工具支持的设备。请确认连接的设备型号。");
    // Has to return before the switch below: 1 and 2 are exception answers here, but equal
    // QModbusDevice::ReadError and WriteError there and would be told as a cable fault.
    if (overEth) {
        if (err == 1 || err == 2)
            return refusal;
        return tr("原因：%1失败（错误%2）。请检查网线后重新搜索设备。").arg(action).arg(err);
    }
    switch (err) {
    case QModbusDevice::ReadError:
    case QModbusDevice::WriteError:
        return tr("原因：%1。请检查串口线后重新连接设备。").arg(FleetFailureText::lineCause(err));
    case QModbusDevice::ConnectionError:
        return tr("原因：%1。请检查连接后重新连接设备。").arg(FleetFailureText::lineCause(err));
    case QModbusDevice::ConfigurationError:
        return tr("原因：%1。请在“选择连接接口”中检查波特率、校验位和停止位。").arg(FleetFailureText::lineCause(err));
    case QModbusDevice::TimeoutError:
        return tr("原因：%1时设备没有在规定时间内应答。请检查接线、波特率、校验位和设备地址。").arg(action);
    case QModbusDevice::ProtocolError:
        // Without a refusal the answer did not fit the request. For a write this leaves open
        // whether the module took the values, so the text says they may not have been written.
        if (refused)
            return refusal;
        if (isRead(func))
            return tr("原因：设备的应答与%1的请求不符（地址或数量不对）。请检查线路后重试。").arg(action);
        return tr("原因：设备的应答没有确认%1（回显的地址或数量与请求不符），配置可能没有写入。"
                  "请检查线路后重新写入。")
            .arg(action);
    case QModbusDevice::ReplyAbortedError:
        // Both texts go in with one arg() call, so a percent marker inside the first is not
        // replaced by the second.
        return tr("原因：%1：%2。请重新连接设备后再试。").arg(action, FleetFailureText::lineCause(err));
    default:
        return tr("原因：%1时发生未知错误（错误%2）。请断开后重新连接设备。").arg(action).arg(err);
    }
}

QString CommErrorText::lineUsed(const LineSettings &line, VirMbFunction::EFUNC func)
{
    const DeviceBlocks::Block *block = DeviceBlocks::ofFunction(func);
    // The wait is worked out for the block's first register range; functions without a block use
    // the command register.
    const MB_REG_BLOCK reg = block ? block->registers.first() : VirMbFunction::DEV_CMD_REG;
    const int rw = isRead(func) ? 1 : 0;
    const QModbusDataUnit unit(QModbusDataUnit::HoldingRegisters, reg.startAddr, quint16(reg.regCnt));
    // Computed from the line's own rate, parity and stop bits, so the figure shown changes with
    // the settings and with the size of the request.
    const int timeoutMs = RtuLineTiming(line.baud, line.parity, line.stopBits)
                              .responseTimeoutMs(rw, unit, LineSettings::responseMarginMs);
    QString parity;
    switch (LineSettings::parityCode(line.parity)) {
    case 1:
        parity = tr("奇校验");
        break;
    case 2:
        parity = tr("偶校验");
        break;
    default:
        parity = tr("无校验");
        break;
    }
    return tr("本次连接：串口%1，波特率%2，%3，停止位%4，设备地址%5，每次请求等待应答%6 ms。")
        .arg(line.portName)
        .arg(line.baud)
        .arg(parity)
        .arg(LineSettings::stopBitCount(line.stopBits))
        .arg(int(line.devAddr))
        .arg(timeoutMs);
}

QString CommErrorText::lineLost(const LineSettings &line)
{
    return tr("串口%1已断开（例如USB转串口线被拔出），连接已关闭。请检查连接后重新连接设备。").arg(line.portName);
}

QString CommErrorText::failure(bool overEth, bool identify, int err, VirMbFunction::EFUNC func, bool refused,
                               const LineSettings &line)
{
    // Ethernet is tested first, so identify matters on the serial line only. The refused argument
    // is left to its default because explain() does not look at it for Ethernet.
    if (overEth)
        return tr("网络通信数据错误%1_%2，连接可能已断开。").arg(err).arg(int(func)) + QStringLiteral("\n\n")
            + explain(true, err, func);
    // When the module never named itself the error number says little about the cause, so a
    // checklist and the line's settings replace explain().
    if (identify)
        return tr("串口通信错误,请检查以下项目。\n\n"
                  " 1: 确认串口号是否正确。\n\n"
                  " 2: 确认波特率、停止位、校验位、设备地址 是否正确。 \n\n"
                  " 3: 一个RS485线路上只能接1个相同地址的模块,接多个模块时地址必须不同。\n\n"
                  " 4: 确保设备供电电压符合设备要求。\n\n"
                  " ")
            + lineUsed(line, func);
    // The heading carries error and function numbers: error 5 on function 3 would read 5_3.
    return tr("串口通信错误%1_%2，连接可能已断开。").arg(err).arg(int(func)) + QStringLiteral("\n\n")
        + explain(false, err, func, refused) + QStringLiteral("\n\n") + lineUsed(line, func);
}

QString CommErrorText::noneFound()
{
    return tr("没有通过网络搜索到设备,请检查以下项目。\n\n"
              " 1: 设备上电后通常需3~8秒才能连接网络。\n\n"
              " 2: 检查网线是否连接好。设备连接到交换机，路由器等设备后网口灯会点亮。\n\n"
              " 3: 确保配置软件所在的计算机和设备处于同一网络。\n\n"
              " 4: 确保设备供电电压符合设备要求。\n\n"
              " 5: 使用计算机用网线直接设备时，计算机可能需要配置为静态IP地址。\n\n"
              " ");
}
