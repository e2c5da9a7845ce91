// SPDX-License-Identifier: Apache-2.0
#ifndef ADDRTEXT_H
#define ADDRTEXT_H

#include <QString>
#include <QtGlobal>

// Addresses of the configuration blocks as the user reads and types them.
namespace AddrText {

// Address as the modules hold it: first octet in the least significant byte; the form's text, each group
// of three digits.
QString ipToText(quint32 v);
// The same as files, the command line and messages write it: plain dotted, without leading zeros.
QString ipText(quint32 v);
// The low 48 bits, first octet in bits 40-47.
QString macToText(quint64 v);
// Reverse of ipToText; ok is false unless the text has four groups of 0-255.
quint32 textToIp(const QString &text, bool *ok);

} // namespace AddrText

#endif // ADDRTEXT_H
