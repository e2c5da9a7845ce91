// SPDX-License-Identifier: Apache-2.0
#ifndef HOSTILETARGET_H
#define HOSTILETARGET_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// What a careless or hostile neighbour prepares where a program is to write a file, use a folder or read a
// folder's files, and the check that none of it changed afterwards: the link and what it points to, the FIFO
// (never opened, so nothing blocks), the device, the other user's folder, and the old file on a full disk.
//
//     HostileTarget target(HostileTarget::Symlink, HostileTarget::Use::File);
//     QVERIFY2(target.plant(&why), ...);
//     ... run the writer with target.path() ...
//     QVERIFY2(target.untouched(&why), ...);
class HostileTarget
{
public:
    enum Kind {
        Symlink, // a link to another file (File), or to another folder (Folder, ReadFolder: "symlinked folder")
        Fifo, // a FIFO nobody reads
        Device, // /dev/null
        DevFull, // /dev/full
        Directory, // a folder where a file is to go
        ForeignFolder, // a folder of another user (nobody)
        LinkInside, // a real folder whose file to read is a link to another file
        FullDisk, // an old file (File) or folder of old files (Folder) on a small file system filled up
    };
    enum class Use {
        File, // a file is written at path()
        Folder, // files are written into the folder path()
        ReadFolder, // the files of the folder path() are read
    };

    // The kinds that are hostile for use; FullDisk only when a full file system could be mounted.
    static QList<Kind> kindsFor(Use use);
    static QString nameOf(Kind kind);
    // A small file system for FullDisk, in a mount namespace of this process's own: root only, called in
    // main() before any thread exists (a process with threads cannot leave its mount namespace).
    static void mountFullDisk();

    // fileName: the name the writer uses at the place (File), or the name of the one file in the folder it
    // writes or reads.
    HostileTarget(Kind kind, Use use, const QString &fileName = QStringLiteral("target"));
    ~HostileTarget();

    // Prepares the place; false with *why.
    bool plant(QString *why);
    // What to give the program.
    QString path() const;
    // The folder the target lies in (path()'s for a file).
    QString place() const;
    // The text that the program's message must hold.
    QString expectedMessage() const;
    // True when what was planted, what it points to and the folders around it are as before: no file of the
    // program's left there, the old file whole.
    bool untouched(QString *why) const;

    static const QByteArray victimText;
    static const QByteArray oldText;

private:
    // Every entry below place(), the victim's folder included, with its type, mode and content.
    QMap<QString, QString> snapshot() const;

    Kind kind;
    Use use;
    QString name;
    std::unique_ptr<QTemporaryDir> dir;
    QString root;
    QString target;
    QString filler;
    QMap<QString, QString> before;
};

#endif // HOSTILETARGET_H
