// SPDX-License-Identifier: Apache-2.0
#include "ui/portbusybox.h"

#include <QMessageBox>

// Shows a modal warning that the UDP port is taken. text() builds the wording apart from the box
// and puts a general phrase for an empty holder.
void PortBusyBox::show(QWidget *parent, quint16 port, const QString &holder)
{
    QMessageBox::warning(parent, tr("以太网端口被占用"), text(port, holder));
}

QString PortBusyBox::text(quint16 port, const QString &holder)
{
    return tr("本机UDP端口%1正被%2使用，未连接设备。\n\n"
              "两个程序同时使用这个端口时，各自只能收到模块的一部分应答。请先关闭另一个程序，再连接设备。")
        .arg(port)
        .arg(holder.isEmpty() ? tr("另一个程序") : holder);
}
