// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilefile.h"

#include "platform/safefile.h"

namespace {

// A file larger than this is no profile; reading stops there instead of filling memory.
constexpr qint64 MAX_PROFILE_SIZE = 1024 * 1024;

} // namespace

namespace ProfileFile {

bool read(const QString &path, QByteArray *text, QString *error)
{
    return SafeFile::read(path, MAX_PROFILE_SIZE, text, error);
}

bool readStandardInput(const QString &name, QByteArray *text, QString *error)
{
    return SafeFile::readStandardInput(name, MAX_PROFILE_SIZE, text, error);
}

bool canWrite(const QString &path, QString *error)
{
    return SafeFile::checkTarget(path, error);
}

bool write(const QString &path, const QByteArray &text, bool holdsSecret, QString *error)
{
    // The access mode is set here from holdsSecret alone, so a caller must work it out from the
    // same text it passes.
    return SafeFile::write(path, text, holdsSecret ? SafeFile::Access::Private : SafeFile::Access::Shared, error);
}

bool update(const QString &path, const QByteArray &text, bool holdsSecret, bool dryRun, bool *changed, QString *error)
{
    QByteArray held;
    // The reason for a failed read is dropped on purpose: the file then counts as changed, and
    // write gives the reason if it fails too.
    QString unread;
    *changed = !read(path, &held, &unread) || held != text;
    // The order matters: equal content or a dry run ends in true before write is reached, and
    // *error stays untouched.
    return !*changed || dryRun || write(path, text, holdsSecret, error);
}

} // namespace ProfileFile
