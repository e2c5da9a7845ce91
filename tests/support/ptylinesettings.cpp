// SPDX-License-Identifier: Apache-2.0
// Makes a pseudo-terminal keep the whole character format a program of the tests sets on it, as a UART
// would. Linux drops the parity-enable flag of a pseudo-terminal and forces 8 data bits, so even parity
// would read back as none, both to the program itself and to the simulated bus on the other end. Linked
// into every test and benchmark program (through confdevtestsupport), these two functions stand in front
// of the C library's: a successful tcsetattr on a pseudo-terminal also keeps the requested flags in its
// window size, where the bus reads them (tools/devsim/busline.h), and tcgetattr gives them back, so a
// read-modify-write of the settings (QSerialPort does several while it opens a port) keeps them too.
// Everything else is the C library's own.
#include "tools/devsim/busline.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace {
using TcGetAttr = int (*)(int, termios *);
using TcSetAttr = int (*)(int, int, const termios *);

// Pseudo-terminal slaves have the character-device majors 136 to 143.
bool isPtySlave(int fd)
{
    struct stat st
    {
    };
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

TcGetAttr realTcGetAttr()
{
    static const auto real = reinterpret_cast<TcGetAttr>(dlsym(RTLD_NEXT, "tcgetattr"));
    return real;
}

// Whether the kernel refused t only because the flags it drops were all that would change (a
// pseudo-terminal then reports "invalid argument"), which a UART would have taken.
bool refusedOnlyForDroppedFlags(int fd, const termios *t)
{
    termios now {};
    if (errno != EINVAL || realTcGetAttr()(fd, &now) != 0)
        return false;
    termios wanted = *t;
    const tcflag_t dropped = CSIZE | PARENB;
    wanted.c_cflag &= ~dropped;
    now.c_cflag &= ~dropped;
    return wanted.c_iflag == now.c_iflag && wanted.c_oflag == now.c_oflag && wanted.c_cflag == now.c_cflag
        && wanted.c_lflag == now.c_lflag && std::memcmp(wanted.c_cc, now.c_cc, sizeof now.c_cc) == 0
        && cfgetispeed(&wanted) == cfgetispeed(&now) && cfgetospeed(&wanted) == cfgetospeed(&now);
}
} // namespace

extern "C" int tcsetattr(int fd, int actions, const termios *t)
{
    static const auto real = reinterpret_cast<TcSetAttr>(dlsym(RTLD_NEXT, "tcsetattr"));
    int result = real(fd, actions, t);
    if (!isPtySlave(fd) || (result != 0 && !refusedOnlyForDroppedFlags(fd, t)))
        return result;
    winsize size {};
    ioctl(fd, TIOCGWINSZ, &size);
    size.ws_xpixel = BusLine::requestedFormatMarker;
    size.ws_ypixel = BusLine::packCflag(t->c_cflag);
    ioctl(fd, TIOCSWINSZ, &size);
    return 0;
}

extern "C" int tcgetattr(int fd, termios *t)
{
    const int result = realTcGetAttr()(fd, t);
    winsize size {};
    if (result == 0 && isPtySlave(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0
        && size.ws_xpixel == BusLine::requestedFormatMarker)
        t->c_cflag = BusLine::unpackCflag(t->c_cflag, size.ws_ypixel);
    return result;
}
