// SPDX-License-Identifier: Apache-2.0
#include "platform/serialline.h"

#include <QFile>

#include <sys/ioctl.h>
#include <sys/stat.h>

int SerialLine::pendingBytes(qintptr descriptor)
{
    int count = 0;
    return descriptor >= 0 && ::ioctl(int(descriptor), FIONREAD, &count) == 0 ? count : 0;
}

QString SerialLine::notAPort(const QString &portName)
{
    const QString path = portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
    struct stat st
    {
    };
    // A link to a device (as a test's pseudo-terminal, or a udev name) is followed.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISCHR(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a folder, not a serial port");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("is a FIFO, not a serial port");
    if (S_ISREG(st.st_mode))
        return QStringLiteral("is a file, not a serial port");
    return QStringLiteral("is not a serial port");
}
