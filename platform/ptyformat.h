// SPDX-License-Identifier: Apache-2.0
#ifndef PTYFORMAT_H
#define PTYFORMAT_H

#include <termios.h>

// The character format a program asked of a pseudo-terminal, kept where the other end of it can read it.
// Linux keeps the rate, the stop bits and the odd, mark and space parity flags a program sets on a
// pseudo-terminal, but drops the parity-enable flag and forces 8 data bits: even parity looks like none. The
// format asked for is kept in the pseudo-terminal's window size, in the pixel fields that no serial program
// uses (ws_xpixel = marker, ws_ypixel = the format's c_cflag bits packed into 16). The tests' settings shim
// (platform/ptylinesettings.cpp) stores it on every tcsetattr; the simulated bus reads it back.
class PtyFormat
{
public:
    static constexpr unsigned short marker = 0x4346;
    // The character-format flags of c_cflag in 16 bits: size, stop bits, parity enable and odd as they are,
    // mark or space parity in the top bit.
    static constexpr tcflag_t packedFlags = CSIZE | CSTOPB | PARENB | PARODD;
    static constexpr unsigned short markSpaceBit = 0x8000;
    static constexpr unsigned short pack(tcflag_t cflag)
    {
        return (unsigned short)((cflag & packedFlags) | ((cflag & CMSPAR) ? markSpaceBit : 0));
    }
    static constexpr tcflag_t unpack(tcflag_t cflag, unsigned short packed)
    {
        return (cflag & ~(packedFlags | CMSPAR)) | (packed & packedFlags) | ((packed & markSpaceBit) ? CMSPAR : 0);
    }

    // Whether fd is the program's end of a pseudo-terminal (a slave).
    static bool isPtySlave(int fd);
    // Keeps cflag's format in the window size of the pseudo-terminal fd.
    static void store(int fd, tcflag_t cflag);
    // c_cflag of *t with the format kept on fd, when one is; false when none is kept.
    static bool restore(int fd, termios *t);
};

#endif // PTYFORMAT_H
