// SPDX-License-Identifier: Apache-2.0
#ifndef PROFILEFILE_H
#define PROFILEFILE_H

#include <QByteArray>
#include <QString>

// Profile files on disk, written and read so that nobody else's file can be put in their place:
// - write goes into a new file beside the target, made with O_EXCL (mode 0600 from its first byte when it
//   holds a secret), synced, and renamed over the target, so an interrupted or failed write leaves the old
//   file whole and a reader sees either the old file or the new one, never a mix; the folder is synced
//   after the rename. A target that is a symbolic link (one planted in a shared folder, say) or anything
//   but a regular file is refused, so nothing is ever written through a link;
// - read opens without following a symbolic link and without blocking, and refuses whatever is not a
//   regular file (a FIFO, a device, a directory) at once.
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
