// SPDX-License-Identifier: Apache-2.0
#ifndef PORTBUSYBOX_H
#define PORTBUSYBOX_H

#include <QCoreApplication>
#include <QString>

class QWidget;

// Tells the user that another program holds the PC's end of the Ethernet port, and so nothing was
// connected: two programs on one port would each get only part of the modules' answers.
class PortBusyBox
{
    Q_DECLARE_TR_FUNCTIONS(PortBusyBox)

public:
    // holder names the other program ("confdev-cli (pid 4242)"), or is empty when that cannot be told.
    static void show(QWidget *parent, quint16 port, const QString &holder);
    static QString text(quint16 port, const QString &holder);
};

#endif // PORTBUSYBOX_H
