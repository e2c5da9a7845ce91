// SPDX-License-Identifier: Apache-2.0
#include "ui/ipaddrvalidator.h"

#include <QStringList>

IpAddrValidator::IpAddrValidator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State IpAddrValidator::validate(QString &input, int &pos) const
{
    QString text;
    text.reserve(maxLength);
    int cursor = pos;
    int groups = 1;
    int digits = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == QLatin1Char(' ')) {
            if (i < pos)
                --cursor;
            continue;
        }
        if (c == QLatin1Char('.')) {
            if (++groups > 4)
                return Invalid;
            digits = 0;
            text += c;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
        if (digits == 3) {
            // The last group has no next one: a fourth digit there is refused.
            if (groups == 4)
                return Invalid;
            text += QLatin1Char('.');
            ++groups;
            digits = 0;
            if (i < pos)
                ++cursor;
        }
        text += c;
        ++digits;
    }
    input = text;
    pos = qBound(0, cursor, int(text.size()));
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return Intermediate;
    for (const QString &part : parts) {
        // A group above 255 stays as typed: the write refuses the address rather than the field dropping a
        // digit and sending another.
        if (part.isEmpty() || part.toUInt() > 255)
            return Intermediate;
    }
    return Acceptable;
}
