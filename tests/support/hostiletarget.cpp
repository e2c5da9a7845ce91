// SPDX-License-Identifier: Apache-2.0
#include "tests/support/hostiletarget.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The small file system FullDisk fills, mounted by mountFullDisk(); empty when there is none.
QString &fullDisk()
{
    // Function-local, so the string is constructed on the first call, which the exit handler's
    // place in the order relies on.
    static QString path;
    return path;
}

// Runs at exit. MNT_DETACH takes the mount out of the tree even while a file on it is still open,
// so that rmdir() then finds a plain empty folder.
void unmountFullDisk()
{
    if (fullDisk().isEmpty())
        return;
    const QByteArray path = QFile::encodeName(fullDisk());
    umount2(path.constData(), MNT_DETACH);
    rmdir(path.constData());
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The uid of "nobody" on Debian.
constexpr uid_t nobody = 65534;

} // namespace

// Planted in victim.txt and in victims/keep.txt, so a write that follows a planted link shows up
// in the snapshot as changed content.
const QByteArray HostileTarget::victimText = "the victim's own bytes\n";
// One whole block of the file system, so that not even an append finds room in its last one.
const QByteArray HostileTarget::oldText = QByteArray("{\"format\": \"an old file\"}").leftJustified(4095, ' ') + '\n';

void HostileTarget::mountFullDisk()
{
    // The order counts: a namespace of its own first, then private propagation for the whole tree.
    // Without the second step a shared "/" would pass the tmpfs on to the host's mounts. On
    // failure fullDisk() stays empty and kindsFor() leaves FullDisk out.
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    // A writable array, because mkdtemp() replaces the XXXXXX in place.
    char path[] = "/tmp/cdfulldisk.XXXXXX";
    if (!mkdtemp(path))
        return;
    // 256k is 64 blocks of 4096 bytes, so plant() fills it quickly. Mode 1777 lets users other
    // than root create entries there.
    if (mount("tmpfs", path, "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=1777") != 0) {
        rmdir(path);
        return;
    }
    fullDisk() = QString::fromLocal8Bit(path);
    // Registered after the static string in fullDisk() was constructed, so the handler runs before
    // that string is destroyed.
    std::atexit(unmountFullDisk);
}

// As root with the small file system mounted, Folder yields the four common kinds, ForeignFolder
// and FullDisk. ForeignFolder needs root because plant() gives the folder away with chown().
QList<HostileTarget::Kind> HostileTarget::kindsFor(Use use)
{
    QList<Kind> kinds { Symlink, Fifo, Device, DevFull };
    if (use == Use::File)
        kinds << Directory;
    else if (geteuid() == 0)
        kinds << ForeignFolder;
    // Reading takes no free space, so ReadFolder gets LinkInside in place of FullDisk.
    if (use == Use::ReadFolder)
        kinds << LinkInside;
    else if (!fullDisk().isEmpty())
        kinds << FullDisk;
    return kinds;
}

QString HostileTarget::nameOf(Kind kind)
{
    switch (kind) {
    case Symlink:
        return QStringLiteral("symlink");
    case Fifo:
        return QStringLiteral("FIFO");
    case Device:
        return QStringLiteral("device");
    case DevFull:
        return QStringLiteral("/dev/full");
    case Directory:
        return QStringLiteral("directory");
    case ForeignFolder:
        return QStringLiteral("another user's folder");
    case LinkInside:
        return QStringLiteral("symlink inside");
    case FullDisk:
        return QStringLiteral("full disk");
    }
    return QString();
}

HostileTarget::HostileTarget(Kind k, Use u, const QString &fileName)
    : kind(k)
    , use(u)
    , name(fileName)
{
}

// The body runs before the member dir is destroyed, so the filler's blocks are given back before
// QTemporaryDir removes the rest.
HostileTarget::~HostileTarget()
{
    if (!filler.isEmpty())
        QFile::remove(filler);
}

QString HostileTarget::path() const
{
    return target;
}

QString HostileTarget::place() const
{
    return use == Use::File ? QFileInfo(target).absolutePath() : target;
}

bool HostileTarget::plant(QString *why)
{
    // FullDisk has to lie on the small file system, so it needs a successful mountFullDisk()
    // earlier in the process.
    const QString base = kind == FullDisk ? fullDisk() : QDir::tempPath();
    dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/hostile.XXXXXX"));
    if (!dir->isValid()) {
        *why = QStringLiteral("no folder in %1").arg(base);
        return false;
    }
    root = dir->path();
    const QString victim = root + QStringLiteral("/victim.txt");
    const QString victims = root + QStringLiteral("/victims");
    if (!put(victim, victimText) || !QDir().mkdir(victims) || !put(victims + QStringLiteral("/keep.txt"), victimText)) {
        *why = QStringLiteral("no victim in %1").arg(root);
        return false;
    }
    const QString here = root + (use == Use::File ? QLatin1Char('/') + name : QStringLiteral("/folder"));
    const QByteArray at = QFile::encodeName(here);
    target = here;
    bool done = false;
    switch (kind) {
    case Symlink:
        done = QFile::link(use == Use::File ? victim : victims, here);
        break;
    case Fifo:
        done = mkfifo(at.constData(), 0666) == 0;
        break;
    case Device:
        // Nothing is created at here: path() names the real device, and the snapshot covers just
        // the victims.
        target = QStringLiteral("/dev/null");
        done = true;
        break;
    case DevFull:
        target = QStringLiteral("/dev/full");
        done = true;
        break;
    case Directory:
        done = QDir().mkdir(here);
        break;
    case ForeignFolder:
        // The same number serves as uid and gid.
        done = QDir().mkdir(here) && chown(at.constData(), nobody, nobody) == 0;
        break;
    case LinkInside:
        done = QDir().mkdir(here) && QFile::link(victim, here + QLatin1Char('/') + name);
        break;
    case FullDisk:
        done =
            use == Use::File ? put(here, oldText) : QDir().mkdir(here) && put(here + QLatin1Char('/') + name, oldText);
        break;
    }
    if (!done) {
        *why = QStringLiteral("cannot plant %1 at %2").arg(nameOf(kind), here);
        return false;
    }
    // Filled only after the old file is in place, since that file needs a block of its own.
    if (kind == FullDisk) {
        // Every block taken: the next file's first byte finds the disk full.
        filler = root + QStringLiteral("/filler");
        QFile fill(filler);
        if (!fill.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot fill %1").arg(root);
            return false;
        }
        const QByteArray block(4096, 'f');
        // flush() hands each block to the kernel. Without it QFile would take the bytes into its
        // buffer and the loop would not notice at once that the disk is full.
        while (fill.write(block) == block.size() && fill.flush()) { }
    }
    // Taken last, so that everything planted, the filler included, counts as the state to keep.
    before = snapshot();
    return true;
}

// The same object reads differently by use: a FIFO is "a FIFO" where a file is to go, but "not a
// folder" where a folder is expected.
QString HostileTarget::expectedMessage() const
{
    const bool folder = use != Use::File;
    switch (kind) {
    case Symlink:
    case LinkInside:
        return QStringLiteral("is a symbolic link");
    case Fifo:
        return folder ? QStringLiteral("is not a folder") : QStringLiteral("is a FIFO");
    case Device:
    case DevFull:
        return folder ? QStringLiteral("is not a folder") : QStringLiteral("is a device");
    case Directory:
        return QStringLiteral("is a directory");
    case ForeignFolder:
        return QStringLiteral("belongs to another user");
    case FullDisk:
        return QString::fromLocal8Bit(strerror(ENOSPC));
    }
    return QString();
}

QMap<QString, QString> HostileTarget::snapshot() const
{
    QMap<QString, QString> entries;
    // System brings in FIFOs and dangling links, Hidden brings in dot files. Links to folders are
    // not followed, so victims is walked once, under its own name.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st
        {
        };
        // lstat() describes a link itself, not what it points to.
        if (lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // The octal mode includes the file type: a plain file with mode 0644 gives "100644". The
        // inode reveals a file replaced by another with the same bytes.
        QString what = QStringLiteral("mode %1 uid %2 ino %3").arg(st.st_mode, 0, 8).arg(st.st_uid).arg(st.st_ino);
        if (S_ISLNK(st.st_mode)) {
            what += QStringLiteral(" -> ") + QFileInfo(path).symLinkTarget();
        } else if (S_ISREG(st.st_mode) && path != filler) {
            // Only regular files are opened, so a FIFO cannot block here. The filler's content is
            // left out, but its mode, owner and inode still count.
            QFile file(path);
            what += QStringLiteral(" holds ")
                + QString::fromLatin1((file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?")).toHex());
        }
        entries.insert(QDir(root).relativeFilePath(path), what);
    }
    return entries;
}

// Timestamps are not part of the snapshot, so merely reading a planted file does not count as a
// change.
bool HostileTarget::untouched(QString *why) const
{
    const QMap<QString, QString> after = snapshot();
    if (after == before)
        return true;
    QStringList changes;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // A vanished entry gives an empty string here, which never equals a stored one because
        // those start with "mode"; it is reported as "gone".
        if (after.value(it.key()) != it.value())
            changes << QStringLiteral("%1: was %2, is %3").arg(it.key(), it.value(), after.value(it.key(), "gone"));
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            changes << QStringLiteral("%1: new, %2").arg(it.key(), it.value());
    }
    *why = changes.join(QStringLiteral("; "));
    return false;
}
