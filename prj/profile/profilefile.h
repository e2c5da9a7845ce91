// SPDX-License-Identifier: Apache-2.0
#ifndef PROFILEFILE_H
#define PROFILEFILE_H

#include <QByteArray>
#include <QString>

// Profile files on disk, through the one file writer (SafeFile): written into a new file renamed over the
// target once whole (0600 from its first byte when it holds a secret), never through a link or onto anything
// but a regular file; read without following a link or blocking, and at most 1 MiB of it.
namespace ProfileFile {

// False with the reason in *error.
bool read(const QString &path, QByteArray *text, QString *error);
// Standard input to its end, as read takes a file (a text handed over by a pipe, never put into a file);
// errors call it name.
bool readStandardInput(const QString &name, QByteArray *text, QString *error);
bool write(const QString &path, const QByteArray &text, bool holdsSecret, QString *error);
// write, unless path holds text already: *changed tells whether it did not (a missing or unreadable file did
// not); with dryRun nothing is written, only told. False with the reason of a failed write.
bool update(const QString &path, const QByteArray &text, bool holdsSecret, bool dryRun, bool *changed, QString *error);
// Whether write(path, ...) can succeed as far as can be told before there is anything to write.
bool canWrite(const QString &path, QString *error);

} // namespace ProfileFile

#endif // PROFILEFILE_H
