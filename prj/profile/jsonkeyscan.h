// SPDX-License-Identifier: Apache-2.0
#ifndef JSONKEYSCAN_H
#define JSONKEYSCAN_H

#include <QByteArray>
#include <QList>
#include <QStringList>

// A scan of JSON text for its keys: those given twice in one object, which a JSON parser takes silently (Qt's
// keeps the last), so that "baud": 9600, "baud": 115200 is refused instead of written as 115200, and where
// each key stands. Pure, linear in the text.
namespace JsonKeyScan {

// Objects nested deeper than this are not looked into (a profile nests two deep).
constexpr int maxDepth = 64;

// The path of every key that appears again in its object ("uart.baud", "mqtt", "list[2].key"), once each,
// in the order of the repeats. Keys compare as decoded ("b\u0061ud" is "baud"). Text that is not JSON is
// scanned as far as it makes sense; saying what is wrong with it is the parser's business.
QStringList duplicateKeys(const QByteArray &text);

// A key as it stands in the text: its path as duplicateKeys names it, and where its quoted text begins and
// ends (the quotes included), so that a key can be renamed in place with everything around it untouched.
struct Key
{
    QString path;
    int begin = 0;
    int end = 0;
};

// Every key of the text, in the order they stand.
QList<Key> keys(const QByteArray &text);

} // namespace JsonKeyScan

#endif // JSONKEYSCAN_H
