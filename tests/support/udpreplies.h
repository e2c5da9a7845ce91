// SPDX-License-Identifier: Apache-2.0
#ifndef UDPREPLIES_H
#define UDPREPLIES_H

#include <QByteArray>

namespace UdpReplies {

// A module's reply frame: header, the 12 id bytes, the blocks as given, and a valid check.
QByteArray frame(const QByteArray &idBytes, const QByteArray &blocks, const QByteArray &header = QByteArray("JX\0", 3));

} // namespace UdpReplies

#endif // UDPREPLIES_H
