// SPDX-License-Identifier: Apache-2.0
#include "prj/session/asciitortuswitch.h"

#include "comm/lib/modbus/uartfun.h"

#include <QThread>
#include <QTimer>

// Sends the switch command on a worker thread and reports back on the thread that owns this
// object. start() refuses a second switch while the first is sending or settling; commandSent()
// then ends at once on failure or waits out the settle time. The result fields pass between the
// threads without a lock, because they are read only after the worker has ended.
AsciiToRtuSwitch::AsciiToRtuSwitch(int settle, QObject *parent)
    : QObject(parent)
    , settleMs(settle)
{
}

AsciiToRtuSwitch::~AsciiToRtuSwitch()
{
    if (worker) {
        worker->wait();
        delete worker;
    }
}

bool AsciiToRtuSwitch::start(const LineSettings &line)
{
    if (isRunning())
        return false;
    sentOk = false;
    sendFault = SerialPortFault();
    worker = QThread::create([=] {
        // Created, used and destroyed on the worker: its serial port belongs to this thread alone.
        UartFun uartFun(nullptr);
        sentOk = uartFun.sendAsciiToRtu(line.portName, line.baud, line.devAddr, line.parity, line.stopBits) == 0;
        // Probed on the worker as well, so that looking for the reason does not hold up the caller
        // either.
        if (!sentOk)
            sendFault = SerialPortFault::probe(line.portName);
    });
    connect(worker, &QThread::finished, this, &AsciiToRtuSwitch::commandSent);
    worker->start();
    return true;
}

void AsciiToRtuSwitch::commandSent()
{
    // The thread's finished signal comes shortly before the thread is really gone, and a QThread
    // must not be deleted while it runs.
    worker->wait();
    delete worker;
    worker = nullptr;
    if (!sentOk) {
        emit finished(false, sendFault);
        return;
    }
    settling = true;
    QTimer::singleShot(settleMs, this, [this] {
        // Cleared before the signal, so that a receiver may call start() again at once.
        settling = false;
        emit finished(true, SerialPortFault());
    });
}
