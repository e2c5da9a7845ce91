// SPDX-License-Identifier: Apache-2.0
#include "ui/ipaddrvalidator.h"

#include <QStringList>

IpAddrValidator::IpAddrValidator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State IpAddrValidator::validate(QString &input, int &) const
{
    const QStringList groups = input.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (groups.size() != 4)
        return Invalid;
    State state = Acceptable;
    for (const QString &group : groups) {
        QString digits = group;
        digits.remove(QLatin1Char(' '));
        if (digits.isEmpty()) {
            state = Intermediate;
            continue;
        }
        if (digits.size() > 3)
            return Invalid;
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
        // Kept as typed, so that the write refuses the address instead of the field silently
        // dropping a digit and sending another address.
        if (digits.toUInt() > 255)
            state = Intermediate;
    }
    return state;
}
