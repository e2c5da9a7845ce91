// SPDX-License-Identifier: Apache-2.0
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString systemError(const QString &path, int error)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(error)));
}

// Why a thing that is there is not a file that may be read or replaced; empty for a regular file.
QString notRegular(const QString &path, mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISLNK(mode))
        return QStringLiteral("%1: is a symbolic link; name the file itself").arg(path);
    if (S_ISDIR(mode))
        return QStringLiteral("%1: is a directory").arg(path);
    if (S_ISFIFO(mode))
        return QStringLiteral("%1: is a FIFO, not a regular file").arg(path);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("%1: is a device, not a regular file").arg(path);
    return QStringLiteral("%1: is not a regular file").arg(path);
}

// The mode a new file gets from open(): 0666 less the umask, read without changing it (the process may have
// other threads).
mode_t createMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint umask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0666 & ~umask);
            }
        }
    }
    return 0644;
}

bool writeAll(int fd, const QByteArray &bytes, int *error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// What the target is now: false with *error when it may not be replaced. *mode is that of a regular file
// there, 0 when there is none.
bool inspectTarget(const QString &path, mode_t *mode, QString *error)
{
    *mode = 0;
    struct stat st
    {
    };
    if (::lstat(encoded(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        *error = systemError(path, errno);
        return false;
    }
    *error = notRegular(path, st.st_mode);
    if (!error->isEmpty())
        return false;
    // The new file replaces the old one by name; one the user may not write stays as it is all the same.
    if (::access(encoded(path).constData(), W_OK) != 0) {
        *error = systemError(path, errno);
        return false;
    }
    *mode = st.st_mode & 0777;
    return true;
}

// What fd holds to its end, at most maxBytes; the messages call it name.
bool readAll(int fd, const QString &name, qint64 maxBytes, QByteArray *bytes, QString *error)
{
    QByteArray read;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = systemError(name, errno);
            return false;
        }
        if (n == 0)
            break;
        read.append(buffer, int(n));
        if (read.size() > maxBytes) {
            *error = QStringLiteral("%1: larger than %2 bytes").arg(name).arg(maxBytes);
            return false;
        }
    }
    *bytes = read;
    return true;
}

void syncFolder(const QString &folder)
{
    const int dir = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

SafeFile::~SafeFile()
{
    cancel();
}

bool SafeFile::isOpen() const
{
    return fd >= 0;
}

bool SafeFile::open(const QString &path, Access access, QString *error)
{
    cancel();
    mode_t oldMode = 0;
    if (!inspectTarget(path, &oldMode, error))
        return false;
    const QFileInfo info(path);
    temporary = encoded(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    // mkostemp makes the file with O_EXCL and mode 0600: nobody else's file, private before its first byte.
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("%1: cannot be written: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        temporary.clear();
        return false;
    }
    target = path;
    failure = 0;
    // A shared file gets the mode a replaced file had, or that of a new file.
    const mode_t mode = access == Access::Private ? mode_t(0600) : (oldMode ? oldMode : createMode());
    if (::fchmod(fd, mode) != 0)
        failure = errno;
    return true;
}

bool SafeFile::write(const QByteArray &bytes)
{
    if (fd < 0)
        return false;
    if (failure == 0)
        writeAll(fd, bytes, &failure);
    return failure == 0;
}

bool SafeFile::commit(QString *error)
{
    if (fd < 0) {
        *error = QStringLiteral("%1: not written").arg(target);
        return false;
    }
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    fd = -1;
    // rename replaces the name itself: a link put there after the check is replaced, never followed.
    if (failure == 0 && ::rename(temporary.constData(), encoded(target).constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        temporary.clear();
        *error = systemError(target, failure);
        return false;
    }
    temporary.clear();
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

void SafeFile::cancel()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.isEmpty())
        ::unlink(temporary.constData());
    temporary.clear();
}

bool SafeFile::write(const QString &path, const QByteArray &bytes, Access access, QString *error)
{
    SafeFile file;
    if (!file.open(path, access, error))
        return false;
    // A failed write makes the commit fail, with the reason.
    file.write(bytes);
    return file.commit(error);
}

bool SafeFile::checkTarget(const QString &path, QString *error)
{
    mode_t mode = 0;
    if (!inspectTarget(path, &mode, error))
        return false;
    // The new file is made in the target's folder and renamed there.
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(encoded(folder).constData(), W_OK | X_OK) != 0) {
        *error = QStringLiteral("%1: cannot be written: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

bool SafeFile::read(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error)
{
    // Not blocking on a FIFO nobody writes to, not following a link planted at the name.
    const int in = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (in < 0) {
        *error = errno == ELOOP ? notRegular(path, S_IFLNK) : systemError(path, errno);
        return false;
    }
    struct stat st
    {
    };
    *error = ::fstat(in, &st) != 0 ? systemError(path, errno) : notRegular(path, st.st_mode);
    if (!error->isEmpty()) {
        ::close(in);
        return false;
    }
    const bool read = readAll(in, path, maxBytes, bytes, error);
    ::close(in);
    return read;
}

bool SafeFile::readStandardInput(const QString &name, qint64 maxBytes, QByteArray *bytes, QString *error)
{
    return readAll(STDIN_FILENO, name, maxBytes, bytes, error);
}

bool SafeFile::checkFolder(const QString &path, bool create, QString *error)
{
    const QString shown = path.isEmpty() ? QStringLiteral("\"\"") : path;
    // Without a trailing slash lstat looks at the name itself, not at what a link there points to.
    QString name = QDir::cleanPath(path);
    struct stat st
    {
    };
    if (::lstat(encoded(name).constData(), &st) != 0) {
        if (errno != ENOENT || !create) {
            *error = systemError(shown, errno);
            return false;
        }
        const QString parent = QFileInfo(name).absolutePath();
        if (!QDir().mkpath(parent) || (::mkdir(encoded(name).constData(), 0700) != 0 && errno != EEXIST)) {
            *error = QStringLiteral("%1: cannot be made: %2").arg(shown, QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        if (::lstat(encoded(name).constData(), &st) != 0) {
            *error = systemError(shown, errno);
            return false;
        }
    }
    if (S_ISLNK(st.st_mode)) {
        *error = QStringLiteral("%1: is a symbolic link; name the folder itself").arg(shown);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("%1: is not a folder").arg(shown);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1: belongs to another user; name a folder of your own").arg(shown);
        return false;
    }
    return true;
}

bool SafeFile::append(const QString &path, const QByteArray &bytes, QString *error)
{
    const int out = ::open(encoded(path).constData(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (out < 0) {
        *error = errno == ELOOP ? notRegular(path, S_IFLNK) : systemError(path, errno);
        return false;
    }
    struct stat st
    {
    };
    *error = ::fstat(out, &st) != 0 ? systemError(path, errno) : notRegular(path, st.st_mode);
    if (error->isEmpty() && st.st_uid != ::geteuid())
        *error = QStringLiteral("%1: belongs to another user").arg(path);
    int failure = 0;
    if (error->isEmpty() && !writeAll(out, bytes, &failure))
        *error = systemError(path, failure);
    ::close(out);
    return error->isEmpty();
}
