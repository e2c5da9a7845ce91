// SPDX-License-Identifier: Apache-2.0
#ifndef PROFILEFILE_H
#define PROFILEFILE_H

#include <QByteArray>
#include <QString>

// Profile files on disk. A file that holds a secret is readable by its owner alone, from before the
// first byte is written.
namespace ProfileFile {

// False with the reason in *error.
bool read(const QString &path, QByteArray *text, QString *error);
bool write(const QString &path, const QByteArray &text, bool holdsSecret, QString *error);

} // namespace ProfileFile

#endif // PROFILEFILE_H
