// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file larger than this is no profile; reading stops there instead of filling memory.
constexpr qint64 MAX_PROFILE_SIZE = 1024 * 1024;

QString tr(const char *text)
{
    return QCoreApplication::translate("ProfileFile", text);
}

} // namespace

namespace ProfileFile {

namespace {

    QString systemError(const QString &path, int error)
    {
        return tr("%1: %2").arg(path, QString::fromLocal8Bit(strerror(error)));
    }

    // Why a thing that is there is not a file a profile may be read from or written over; empty for a
    // regular file.
    QString notRegular(const QString &path, mode_t mode)
    {
        if (S_ISREG(mode))
            return QString();
        if (S_ISLNK(mode))
            return tr("%1: is a symbolic link; name the file itself").arg(path);
        if (S_ISDIR(mode))
            return tr("%1: is a directory").arg(path);
        if (S_ISFIFO(mode))
            return tr("%1: is a FIFO, not a regular file").arg(path);
        if (S_ISCHR(mode) || S_ISBLK(mode))
            return tr("%1: is a device, not a regular file").arg(path);
        return tr("%1: is not a regular file").arg(path);
    }

    // The mode a new file gets from open(): 0666 less the umask, read without changing it (the process may
    // have other threads).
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

    bool writeAll(int fd, const QByteArray &text)
    {
        qint64 done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // The whole text of fd, at most MAX_PROFILE_SIZE bytes; errors name the file path.
    bool readAll(int fd, const QString &path, QByteArray *text, QString *error)
    {
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                *error = systemError(path, errno);
                return false;
            }
            if (n == 0)
                break;
            bytes.append(buffer, int(n));
            if (bytes.size() > MAX_PROFILE_SIZE) {
                *error = tr("%1: larger than %2 bytes, not a profile").arg(path).arg(MAX_PROFILE_SIZE);
                return false;
            }
        }
        *text = bytes;
        return true;
    }

    // What the target is now: false with *error when it may not be replaced. *exists and *mode tell of a
    // regular file there.
    bool inspectTarget(const QString &path, bool *exists, mode_t *mode, QString *error)
    {
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            if (errno != ENOENT) {
                *error = systemError(path, errno);
                return false;
            }
            *exists = false;
            return true;
        }
        *error = notRegular(path, st.st_mode);
        if (!error->isEmpty())
            return false;
        // The new file replaces the old one by name; one the user may not write stays as it is all the same.
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
            *error = systemError(path, errno);
            return false;
        }
        *exists = true;
        *mode = st.st_mode & 0777;
        return true;
    }

} // namespace

bool read(const QString &path, QByteArray *text, QString *error)
{
    // Not blocking on a FIFO nobody writes to, not following a link planted at the name.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ELOOP ? notRegular(path, S_IFLNK) : systemError(path, errno);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        *error = systemError(path, errno);
        ::close(fd);
        return false;
    }
    *error = notRegular(path, st.st_mode);
    if (!error->isEmpty()) {
        ::close(fd);
        return false;
    }
    const bool read = readAll(fd, path, text, error);
    ::close(fd);
    return read;
}

bool readStandardInput(const QString &name, QByteArray *text, QString *error)
{
    return readAll(STDIN_FILENO, name, text, error);
}

bool canWrite(const QString &path, QString *error)
{
    bool exists = false;
    mode_t mode = 0;
    if (!inspectTarget(path, &exists, &mode, error))
        return false;
    // The new file is made in the target's folder and renamed there.
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        *error = tr("%1: cannot be written: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

bool write(const QString &path, const QByteArray &text, bool holdsSecret, QString *error)
{
    bool exists = false;
    mode_t oldMode = 0;
    if (!inspectTarget(path, &exists, &oldMode, error))
        return false;
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    // mkostemp makes the file with O_EXCL and mode 0600: nobody else's file, private before its first byte.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = tr("%1: cannot be written: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temporary.constData());
        *error = systemError(path, code);
        return false;
    };
    // Without a secret the file gets the mode a replaced file had, or that of a new file.
    const mode_t mode = holdsSecret ? mode_t(0600) : (exists ? oldMode : createMode());
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    if (!writeAll(fd, text) || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        *error = systemError(path, code);
        return false;
    }
    // rename replaces the name itself: a link put there after the check is replaced, never followed.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        *error = systemError(path, code);
        return false;
    }
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool update(const QString &path, const QByteArray &text, bool holdsSecret, bool dryRun, bool *changed, QString *error)
{
    QByteArray held;
    QString unread;
    *changed = !read(path, &held, &unread) || held != text;
    return !*changed || dryRun || write(path, text, holdsSecret, error);
}

} // namespace ProfileFile
