// SPDX-License-Identifier: Apache-2.0
#ifndef SERIALLINE_H
#define SERIALLINE_H

#include <QString>

// What the serial ports need of the operating system beside QSerialPort.
class SerialLine
{
public:
    // Bytes the driver holds for the open port with this descriptor that nobody has read yet. Reading them
    // outside the port's read notification would leave that notification nothing to read, which QSerialPort
    // takes for a line gone away; asking how many there are reads nothing.
    static int pendingBytes(qintptr descriptor);
    // Why the port named (as the user gives it: "/dev/ttyUSB0" or "ttyUSB0") cannot be a serial port: a
    // regular file, a folder or a FIFO is there. Empty when it may be one (a character device, or nothing,
    // which QSerialPort reports itself).
    static QString notAPort(const QString &portName);
};

#endif // SERIALLINE_H
