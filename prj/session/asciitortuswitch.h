// SPDX-License-Identifier: Apache-2.0
#ifndef ASCIITORTUSWITCH_H
#define ASCIITORTUSWITCH_H

#include "comm/lib/modbus/linesettings.h"
#include "comm/lib/modbus/serialportfault.h"

#include <QObject>

class QThread;

// The first step of a serial connect without holding up its caller: the ASCII-to-RTU command is sent
// by UartFun on a thread of its own (its write and transmission wait block), then the module is
// given settleMs to switch, timed by the event loop. finished() follows on the caller's thread.
class AsciiToRtuSwitch : public QObject
{
    Q_OBJECT
public:
    explicit AsciiToRtuSwitch(int settleMs, QObject *parent = nullptr);
    // Waits for a command still being sent; the port is closed by then.
    ~AsciiToRtuSwitch() override;

    // False while a switch is under way.
    bool start(const LineSettings &line);
    bool isRunning() const
    {
        return worker != nullptr || settling;
    }

signals:
    // sent: the command went out and the settle time has passed; otherwise fault says why the port
    // did not open.
    void finished(bool sent, const SerialPortFault &fault);

private:
    void commandSent();

    const int settleMs;
    QThread *worker = nullptr;
    bool settling = false;
    // Written by the worker before it ends, read after.
    bool sentOk = false;
    SerialPortFault sendFault;
};

#endif // ASCIITORTUSWITCH_H
