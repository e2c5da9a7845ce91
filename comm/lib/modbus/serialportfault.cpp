// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/serialportfault.h"

#include "platform/serialline.h"

#include <QFile>
#include <QSerialPort>

#include <cerrno>
#include <unistd.h>

namespace {
// access() needs a path, so a bare name such as ttyUSB0 becomes /dev/ttyUSB0; a name that starts
// with a slash is taken as it is.
QString systemLocation(const QString &portName)
{
    return portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
}
} // namespace

// Finds the cause by really opening the port for reading and writing, so it must not run while the
// caller itself holds that port open. When the open succeeds, the port is closed again at once and
// detail stays empty, which text() relies on.
SerialPortFault SerialPortFault::probe(const QString &portName)
{
    SerialPortFault fault;
    fault.portName = portName;
    if (portName.isEmpty()) {
        fault.cause = NoSuchPort;
        return fault;
    }
    QSerialPort port;
    port.setPortName(portName);
    if (port.open(QIODevice::ReadWrite)) {
        port.close();
        return fault;
    }
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        fault.cause = NoSuchPort;
        break;
    case QSerialPort::PermissionError: {
        // The framework reports a port another program holds as a permission error too; only the
        // device node's own access rights tell the two apart.
        const QByteArray path = QFile::encodeName(systemLocation(portName));
        // errno means something only after access() has failed, hence the order of the two tests.
        // A node that grants both rights yet refused the open is reported as Busy.
        const bool denied = ::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES;
        fault.cause = denied ? NoPermission : Busy;
        break;
    }
    default:
        // A file or a folder is what the framework would only call an inappropriate ioctl.
        fault.detail = SerialLine::notAPort(portName);
        // The text from notAPort() is both verdict and detail: when it is empty, cause keeps its
        // initial value and the port's own error string explains the failure.
        if (!fault.detail.isEmpty())
            fault.cause = NotAPort;
        else
            fault.detail = port.errorString();
        break;
    }
    return fault;
}

// Every known cause returns from inside the switch; Unknown alone leaves it and is worded from
// detail.
QString SerialPortFault::text() const
{
    switch (cause) {
    case NoSuchPort:
        if (portName.isEmpty())
            return tr("原因：没有选择串口。请在“选择连接接口”中选择或输入串口。");
        return tr("原因：没有名为%1的串口。请检查USB转串口线是否插好，再在“选择连接接口”中重新选择串口。")
            .arg(portName);
    case NoPermission:
        return tr("原因：没有使用%1的权限。请把当前用户加入dialout组（sudo usermod -aG dialout 用户名），"
                  "重新登录后再连接。")
            .arg(portName);
    case Busy:
        return tr("原因：%1正被另一个程序使用。请关闭占用该串口的程序后再连接。").arg(portName);
    case NotAPort:
        return tr("原因：%1不是串口，而是文件、文件夹或管道。请在“选择连接接口”中选择串口。").arg(portName);
    case Unknown:
        break;
    }
    // probe() fills detail when an open fails for some other reason, so an empty one here means
    // the port opened during the probe and trying again is sound advice.
    if (detail.isEmpty())
        return tr("原因不明：%1现在可以打开。请再连接一次。").arg(portName);
    return tr("原因：%1。请检查串口后再连接。").arg(detail);
}

// The short counterpart of text(): it never shows detail, so an Unknown cause gets just the
// general failure line.
QString SerialPortFault::headline() const
{
    switch (cause) {
    case Busy:
        return tr("打开%1串口失败，串口可能已被占用！").arg(portName);
    case NoSuchPort:
        // Without a name, the message below would have a gap where the port belongs.
        if (portName.isEmpty())
            return tr("打开串口失败，没有选择串口！");
        return tr("打开%1串口失败，没有这个串口！").arg(portName);
    case NoPermission:
        return tr("打开%1串口失败，没有使用这个串口的权限！").arg(portName);
    case NotAPort:
        return tr("打开%1失败，这不是串口！").arg(portName);
    case Unknown:
        break;
    }
    return tr("打开%1串口失败！").arg(portName);
}
