// SPDX-License-Identifier: Apache-2.0
// Makes a pseudo-terminal keep the whole character format a program of the tests sets on it, as a UART
// would. Linux drops the parity-enable flag of a pseudo-terminal and forces 8 data bits, so even parity
// would read back as none, both to the program itself and to the simulated bus on the other end. Linked
// into every test and benchmark program (through confdevtestsupport), these two functions stand in front
// of the C library's: a successful tcsetattr on a pseudo-terminal also keeps the requested flags where the
// bus reads them (PtyFormat), and tcgetattr gives them back, so a read-modify-write of the settings
// (QSerialPort does several while it opens a port) keeps them too. Everything else is the C library's own.
#include "platform/ptyformat.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <termios.h>

namespace {
using TcGetAttr = int (*)(int, termios *);
using TcSetAttr = int (*)(int, int, const termios *);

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
    if (!PtyFormat::isPtySlave(fd) || (result != 0 && !refusedOnlyForDroppedFlags(fd, t)))
        return result;
    PtyFormat::store(fd, t->c_cflag);
    return 0;
}

extern "C" int tcgetattr(int fd, termios *t)
{
    const int result = realTcGetAttr()(fd, t);
    if (result == 0 && PtyFormat::isPtySlave(fd))
        PtyFormat::restore(fd, t);
    return result;
}
