// SPDX-License-Identifier: Apache-2.0
#ifndef SECRETTRACES_H
#define SECRETTRACES_H

#include <QString>
#include <QStringList>

namespace SecretTraces {

// The forms in which a secret could slip into a line or a file: as text, as the bytes a dump of a frame
// shows (packed or one by one, either case), as the register words of a block, and as base64.
QStringList of(const QString &secret);

// The window's two secrets as the rows of a Qt Test _data function: the server type that selects the
// field (column "serverType"), the field's object name ("secretField") and a secret to type ("secret");
// beside them a field of that type that is no secret and sits where the other type keeps its secret
// ("shownField", "shown": the client id, the device name).
void addFormRows();

// The first form of secret found in text, case-insensitively, or an empty string.
QString foundIn(const QString &text, const QString &secret);

} // namespace SecretTraces

#endif // SECRETTRACES_H
