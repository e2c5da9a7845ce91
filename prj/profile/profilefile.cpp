// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilefile.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// A file larger than this is no profile; reading stops there instead of filling memory.
constexpr qint64 MAX_PROFILE_SIZE = 1024 * 1024;

QString tr(const char *text)
{
    return QCoreApplication::translate("ProfileFile", text);
}

} // namespace

namespace ProfileFile {

bool read(const QString &path, QByteArray *text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = tr("%1: %2").arg(path, file.errorString());
        return false;
    }
    *text = file.read(MAX_PROFILE_SIZE + 1);
    if (text->size() > MAX_PROFILE_SIZE) {
        *error = tr("%1: larger than %2 bytes, not a profile").arg(path).arg(MAX_PROFILE_SIZE);
        return false;
    }
    return true;
}

bool write(const QString &path, const QByteArray &text, bool holdsSecret, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = tr("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Also an existing file that was readable by others loses that before the secret goes in.
    if (holdsSecret && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = tr("%1: cannot make the file private: %2").arg(path, file.errorString());
        file.remove();
        return false;
    }
    if (file.write(text) != text.size() || !file.flush()) {
        *error = tr("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace ProfileFile
