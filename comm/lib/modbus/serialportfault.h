// SPDX-License-Identifier: Apache-2.0
#ifndef SERIALPORTFAULT_H
#define SERIALPORTFAULT_H

#include <QCoreApplication>
#include <QString>

// Why a serial port cannot be opened, found by opening it once more, and what to tell the user.
class SerialPortFault
{
    Q_DECLARE_TR_FUNCTIONS(SerialPortFault)

public:
    enum Cause {
        Unknown, // it opens now, or fails for a reason of its own (detail says which)
        NoSuchPort,
        NoPermission,
        Busy,
        NotAPort, // a file, a folder or a FIFO was named (detail says which)
    };

    // Opens and closes portName; safe on any thread.
    static SerialPortFault probe(const QString &portName);

    // The cause in plain words and the next step, naming the port.
    QString text() const;
    // What failed, in one line that fits the cause: "may be occupied" only when another program holds it.
    QString headline() const;

    Cause cause = Unknown;
    QString portName;
    QString detail;
};

#endif // SERIALPORTFAULT_H
