// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/busline.h"

#include "platform/ptyformat.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
// One rate in both its forms: the termios constant a terminal's settings hold and the plain number
// of bits a second. The table is searched from either side, by baudOf for the constant and by
// isStandardBaud for the number, so a rate added to it counts for both.
struct Speed
{
    speed_t code;
    int baud;
};

const Speed speeds[] = { { B50, 50 },         { B75, 75 },         { B110, 110 },       { B134, 134 },
                         { B150, 150 },       { B200, 200 },       { B300, 300 },       { B600, 600 },
                         { B1200, 1200 },     { B1800, 1800 },     { B2400, 2400 },     { B4800, 4800 },
                         { B9600, 9600 },     { B19200, 19200 },   { B38400, 38400 },   { B57600, 57600 },
                         { B115200, 115200 }, { B230400, 230400 }, { B460800, 460800 }, { B921600, 921600 } };

int baudOf(speed_t code)
{
    for (const Speed &s : speeds) {
        if (s.code == code)
            return s.baud;
    }
    // 0 is no rate of the table, so it never equals a rate that isStandardBaud accepted.
    return 0;
}

int dataBitsOf(tcflag_t cflag)
{
    // CSIZE covers a field of bits, and CS5 is zero within it on Linux, so the masked value is
    // compared as a whole; testing single bits would miss CS5. CS8 takes the default branch.
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}
} // namespace

bool BusLine::Format::operator==(const Format &other) const
{
    return baud == other.baud && parity == other.parity && stopBits == other.stopBits && dataBits == other.dataBits;
}

bool BusLine::Format::operator!=(const Format &other) const
{
    return !(*this == other);
}

QByteArray BusLine::Format::text() const
{
    return QByteArray::number(baud) + ' ' + QByteArray::number(dataBits) + parity + QByteArray::number(stopBits);
}

BusLine::~BusLine()
{
    // Only the link this line made goes, not a file someone put in its place.
    char target[256] = {};
    // link is filled only after open() has made the symlink, so a path it refused is left alone.
    // readlink writes no terminator; the zeroed buffer with one byte held back supplies it.
    if (!link.isEmpty() && readlink(link.constData(), target, sizeof target - 1) > 0 && slaveName == target)
        unlink(link.constData());
    if (slave >= 0)
        close(slave);
    if (master >= 0)
        close(master);
}

bool BusLine::open(const QString &linkPath, QString *error)
{
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        *error = QStringLiteral("cannot make a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A program this process starts must not inherit either descriptor, or it would keep the line
    // open after this object has closed it.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    // Raw, so that nothing the modules send is echoed or translated before the tool sets its own settings.
    termios t {};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(slave, TCSANOW, &t);
    slaveName = ptsname(master);
    const QByteArray path = linkPath.toLocal8Bit();
    if (symlink(slaveName.constData(), path.constData()) != 0) {
        *error =
            QStringLiteral("cannot make the link %1: %2").arg(linkPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    link = path;
    return true;
}

BusLine::Format BusLine::format() const
{
    termios t {};
    Format f;
    // Settings that cannot be read give the defaults of Format, 9600 8N1, and no error.
    if (tcgetattr(slave, &t) != 0)
        return f;
    PtyFormat::restore(slave, &t);
    f.baud = baudOf(cfgetospeed(&t));
    // PARENB decides first, then CMSPAR, because PARODD means something else under each: with
    // PARENB and PARODD set the parity is 'O', with CMSPAR added it is 'M'.
    if (!(t.c_cflag & PARENB))
        f.parity = 'N';
    else if (t.c_cflag & CMSPAR)
        f.parity = (t.c_cflag & PARODD) ? 'M' : 'S';
    else
        f.parity = (t.c_cflag & PARODD) ? 'O' : 'E';
    f.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    f.dataBits = dataBitsOf(t.c_cflag);
    return f;
}

int BusLine::fd() const
{
    return master;
}

bool BusLine::isStandardBaud(int baud)
{
    for (const Speed &s : speeds) {
        if (s.baud == baud)
            return true;
    }
    return false;
}
