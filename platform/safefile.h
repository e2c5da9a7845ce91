// SPDX-License-Identifier: Apache-2.0
#ifndef SAFEFILE_H
#define SAFEFILE_H

#include <QByteArray>
#include <QString>

// The one way this program writes a file, and reads a file or uses a folder that a user names, so that
// nobody else's file can be put in their place:
// - a file is written like QSaveFile does, into a new file beside the target (O_EXCL, mode 0600 from its first
//   byte when it is private), synced and renamed over the target once whole, so that a failed write or a
//   full disk leaves the old file whole; the folder is synced after the rename;
// - whatever is at the target must be a regular file: a symbolic link (one planted in a shared folder, say),
//   a FIFO, a device or a directory is refused with a message that says so, nothing is ever written through
//   a link, and nothing blocks on opening (what is not a regular file is never opened);
// - a folder that a user names (a backup's, say) is used only when it is a real folder, not a link, of the
//   user's own.
// The messages name the path and say what is wrong, in English (confdev-cli prints them; the window shows
// them in its box).
//
//     SafeFile file;                                       // streamed, committed at the end
//     if (!file.open(path, SafeFile::Access::Private, &error) || !file.write(bytes) || !file.commit(&error))
//         ...                                              // error says why; the old file is whole
//
//     SafeFile::write(path, bytes, SafeFile::Access::Shared, &error);   // all at once
//     SafeFile::checkTarget(path, &error);                 // before a library (SQLite, say) opens path itself
class SafeFile
{
public:
    enum class Access {
        Shared, // the mode a replaced file had, or that of a new file (0666 less the umask)
        Private, // 0600, for a file that holds a secret or frames that may carry one
    };

    SafeFile() = default;
    // An open file that was not committed is removed; the target stays as it was.
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    // Starts the new file beside path; false with *error when path may not be replaced or the folder takes
    // no new file.
    bool open(const QString &path, Access access, QString *error);
    // Appends bytes; false once a write failed (a full disk, say), after which commit fails too.
    bool write(const QByteArray &bytes);
    // Syncs the new file and renames it over the target; false with *error (the new file removed, the old
    // one whole) when anything failed since open.
    bool commit(QString *error);
    // Removes the new file; the target stays as it was.
    void cancel();
    bool isOpen() const;

    // open, write and commit at once.
    static bool write(const QString &path, const QByteArray &bytes, Access access, QString *error);
    // Whether a write to path can succeed as far as can be told before there is anything to write: nothing
    // or a regular file the user may replace is there, and its folder takes new files. Also what to ask
    // before a library that opens files itself is given path.
    static bool checkTarget(const QString &path, QString *error);
    // Reads the regular file at path, at most maxBytes of it, without following a link at path and without
    // blocking (a FIFO is refused, not opened).
    static bool read(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error);
    // Standard input to its end (a text a program pipes in, never put into a file), at most maxBytes of it;
    // the messages call it name.
    static bool readStandardInput(const QString &name, qint64 maxBytes, QByteArray *bytes, QString *error);
    // A folder the user names: true when path is a real folder (not a symbolic link) that the user owns;
    // with create, a missing one is made (0700; its parents as mkdir -p makes them).
    static bool checkFolder(const QString &path, bool create, QString *error);
    // Appends bytes to path, made (0600) when missing: only to a regular file of the user's own, never
    // through a link, never blocking. For a log, written a line at a time.
    static bool append(const QString &path, const QByteArray &bytes, QString *error);

private:
    QString target;
    QByteArray temporary;
    int fd = -1;
    int failure = 0;
};

#endif // SAFEFILE_H
