// SPDX-License-Identifier: Apache-2.0
#ifndef JSONKEYSCAN_H
#define JSONKEYSCAN_H

#include <QByteArray>
#include <QStringList>

// A scan of JSON text for keys given twice in one object, which a JSON parser takes silently (Qt's keeps
// the last), so that "baud": 9600, "baud": 115200 is refused instead of written as 115200. Pure, linear in
// the text, no allocation beyond the keys of the objects open at a time.
namespace JsonKeyScan {

// Objects nested deeper than this are not looked into (a profile nests two deep).
constexpr int maxDepth = 64;

// The path of every key that appears again in its object ("uart.baud", "mqtt", "list[2].key"), once each,
// in the order of the repeats. Keys compare as decoded ("b\u0061ud" is "baud"). Text that is not JSON is
// scanned as far as it makes sense; saying what is wrong with it is the parser's business.
QStringList duplicateKeys(const QByteArray &text);

} // namespace JsonKeyScan

#endif // JSONKEYSCAN_H
