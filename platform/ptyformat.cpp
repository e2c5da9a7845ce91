// SPDX-License-Identifier: Apache-2.0
#include "platform/ptyformat.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// Keeps a character format in the pixel fields of a pseudo-terminal's window size: store writes
// the marker beside the packed flags, and restore changes *t only where it finds that marker.
bool PtyFormat::isPtySlave(int fd)
{
    // Pseudo-terminal slaves have the character-device majors 136 to 143.
    struct stat st
    {
    };
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

void PtyFormat::store(int fd, tcflag_t cflag)
{
    winsize size {};
    // Read first, so that the rows and columns are written back unchanged.
    ioctl(fd, TIOCGWINSZ, &size);
    size.ws_xpixel = marker;
    size.ws_ypixel = pack(cflag);
    ioctl(fd, TIOCSWINSZ, &size);
}

bool PtyFormat::restore(int fd, termios *t)
{
    winsize size {};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_xpixel != marker)
        return false;
    t->c_cflag = unpack(t->c_cflag, size.ws_ypixel);
    return true;
}
