// SPDX-License-Identifier: Apache-2.0
#include "tests/support/secrettraces.h"

#include <QByteArray>

QStringList SecretTraces::of(const QString &secret)
{
    const QByteArray bytes = secret.toLatin1();
    QStringList words;
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        words << QString::fromLatin1(bytes.mid(i, 2).toHex().toUpper());
    return { secret, QString::fromLatin1(bytes.toHex()), words.join(QLatin1Char(' ')),
             QString::fromLatin1(bytes.toHex(' ')), QString::fromLatin1(bytes.toBase64()) };
}

QString SecretTraces::foundIn(const QString &text, const QString &secret)
{
    for (const QString &trace : of(secret)) {
        if (text.contains(trace, Qt::CaseInsensitive))
            return trace;
    }
    return {};
}
