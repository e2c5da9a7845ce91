// SPDX-License-Identifier: Apache-2.0
#include "tests/support/secrettraces.h"

#include <QByteArray>
#include <QtTest>

// Derives the spellings a secret can take in output and searches text for them. of() builds the
// list and foundIn() walks it, so a form added to of() is searched for at once. addFormRows()
// supplies secrets to type into the window for such a search.
QStringList SecretTraces::of(const QString &secret)
{
    const QByteArray bytes = secret.toLatin1();
    QStringList words;
    // Pairs of bytes become words: "abcd" gives "6162 6364". An odd last byte is left out, so
    // "abc" gives "6162".
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        words << QString::fromLatin1(bytes.mid(i, 2).toHex().toUpper());
    return { secret, QString::fromLatin1(bytes.toHex()), words.join(QLatin1Char(' ')),
             QString::fromLatin1(bytes.toHex(' ')), QString::fromLatin1(bytes.toBase64()) };
}

void SecretTraces::addFormRows()
{
    QTest::addColumn<QString>("serverType");
    QTest::addColumn<QString>("secretField");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("shownField");
    QTest::addColumn<QString>("shown");
    QTest::newRow("broker password") << QStringLiteral("通用") << "ltxMqttPassword"
                                     << "Pw-broker-7f3a9c"
                                     << "ltxMqttClient"
                                     << "client.shown-5e1d";
    QTest::newRow("cloud device secret") << QStringLiteral("阿里云") << "ltxMqttAliyunDeviceSecret"
                                         << "Sec-cloud-91c2e8d4b6a0"
                                         << "ltxMqttAliyunDeviceName"
                                         << "device.shown-5e1d";
}

// Tries the forms in the order of of(), the plain text first, and returns the one that matched so
// a failure can show it.
QString SecretTraces::foundIn(const QString &text, const QString &secret)
{
    for (const QString &trace : of(secret)) {
        if (text.contains(trace, Qt::CaseInsensitive))
            return trace;
    }
    return {};
}
