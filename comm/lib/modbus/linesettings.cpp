// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/linesettings.h"

// Converts line settings to text, codes and names and back, and holds the lists of rates. The
// parity names are reached through the codes 0, 1 and 2, so a new parity needs its code in both
// directions before its name can be found.
QString LineSettings::text() const
{
    const QChar parityLetter = parity == QSerialPort::OddParity ? QLatin1Char('O')
        : parity == QSerialPort::EvenParity                     ? QLatin1Char('E')
                                                                : QLatin1Char('N');
    return QStringLiteral("%1 8%2%3").arg(baud).arg(parityLetter).arg(stopBitCount(stopBits));
}

const QVector<int> &LineSettings::bauds()
{
    static const QVector<int> rates = { 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 };
    return rates;
}

const QVector<int> &LineSettings::moduleBauds()
{
    // Kept rising: LineScanPlan::defaultBauds walks it backwards to go from fast to slow.
    static const QVector<int> rates = { 2400, 4800, 9600, 19200, 38400, 57600, 115200 };
    return rates;
}

int LineSettings::parityCode(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::OddParity:
        return 1;
    case QSerialPort::EvenParity:
        return 2;
    // Space and mark parity have no code of their own and come back from parityOfCode as no
    // parity.
    default:
        return 0;
    }
}

QSerialPort::Parity LineSettings::parityOfCode(int code)
{
    return code == 1 ? QSerialPort::OddParity : code == 2 ? QSerialPort::EvenParity : QSerialPort::NoParity;
}

QString LineSettings::parityName(QSerialPort::Parity parity)
{
    switch (parityCode(parity)) {
    case 1:
        return QStringLiteral("odd");
    case 2:
        return QStringLiteral("even");
    default:
        return QStringLiteral("none");
    }
}

bool LineSettings::parityFromName(const QString &name, QSerialPort::Parity *parity)
{
    for (int code = 0; code <= 2; ++code) {
        // The comparison is case-sensitive: "Even" is not found, and *parity then stays as it was.
        if (name == parityName(parityOfCode(code))) {
            *parity = parityOfCode(code);
            return true;
        }
    }
    return false;
}

QSerialPort::StopBits LineSettings::stopBitsOfCount(int count)
{
    return count == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

int LineSettings::stopBitCount(QSerialPort::StopBits stopBits)
{
    // One and a half stop bits count as 1.
    return stopBits == QSerialPort::TwoStop ? 2 : 1;
}
