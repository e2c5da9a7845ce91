// SPDX-License-Identifier: Apache-2.0
#ifndef LINESETTINGS_H
#define LINESETTINGS_H

#include <QSerialPort>
#include <QString>
#include <QVector>

// How a serial line to one module is opened: port, rate, parity, stop bits (always 8 data bits) and the
// module's Modbus address. Also the one home of the serial constants and of the parity's three forms: the
// framework's enumeration, the code of the module's serial block (0 none, 1 odd, 2 even) and the name a
// command line uses ("none", "odd", "even").
struct LineSettings
{
    // A module that talks ASCII needs this long after the switch command before it answers Modbus.
    static constexpr int asciiSwitchSettleMs = 300;
    // Added to each request's transmission time for the module's turnaround.
    static constexpr int responseMarginMs = 500;

    QString portName;
    int baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    uchar devAddr = 1;

    // "9600 8N1", "19200 8E2".
    QString text() const;

    // The rates a line runs at, as the connection dialog offers them.
    static const QVector<int> &bauds();
    // The rates a module's serial block can be set to.
    static const QVector<int> &moduleBauds();

    // 0 none, 1 odd, 2 even; a parity the module does not know gives 0.
    static int parityCode(QSerialPort::Parity parity);
    static QSerialPort::Parity parityOfCode(int code);
    static QString parityName(QSerialPort::Parity parity);
    // False for a name other than "none", "odd" or "even".
    static bool parityFromName(const QString &name, QSerialPort::Parity *parity);
    // A block's stop-bit count (1 or 2, as a module reports it).
    static QSerialPort::StopBits stopBitsOfCount(int count);
    static int stopBitCount(QSerialPort::StopBits stopBits);
};

#endif // LINESETTINGS_H
