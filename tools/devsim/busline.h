// SPDX-License-Identifier: Apache-2.0
#ifndef BUSLINE_H
#define BUSLINE_H

#include <QByteArray>
#include <QString>

#include <termios.h>

// The simulator's end of a simulated RS-485 line: a pseudo-terminal it makes itself, whose other end is
// offered to the tool through a symlink. A pseudo-terminal pair has one set of line settings, those the tool
// sets on its end, so the simulator learns from them at what rate, parity and stop bits the tool sends.
// The simulator also holds the tool's end open, so the line survives the tool closing and reopening it.
//
// Linux keeps the rate, the stop bits and the odd, mark and space parity flags a program sets on a
// pseudo-terminal, but drops the parity-enable flag and forces 8 data bits: even parity looks like none.
// A program that keeps its requested character format in the pseudo-terminal's window size, in the pixel
// fields that no serial program uses (ws_xpixel = requestedFormatMarker, ws_ypixel = packCflag(c_cflag)),
// makes even parity visible too; the tests' fixture does so for every program it is linked into.
class BusLine
{
public:
    static constexpr unsigned short requestedFormatMarker = 0x4346;
    // The character-format flags of c_cflag in 16 bits: size, stop bits, parity enable and odd as they are,
    // mark or space parity in the top bit.
    static constexpr tcflag_t packedFlags = CSIZE | CSTOPB | PARENB | PARODD;
    static constexpr unsigned short markSpaceBit = 0x8000;
    static constexpr unsigned short packCflag(tcflag_t cflag)
    {
        return (unsigned short)((cflag & packedFlags) | ((cflag & CMSPAR) ? markSpaceBit : 0));
    }
    static constexpr tcflag_t unpackCflag(tcflag_t cflag, unsigned short packed)
    {
        return (cflag & ~(packedFlags | CMSPAR)) | (packed & packedFlags) | ((packed & markSpaceBit) ? CMSPAR : 0);
    }

    // Line settings of one end, as a UART applies them.
    struct Format
    {
        int baud = 9600; // 0 for a rate outside the standard ones
        char parity = 'N'; // 'N', 'E', 'O', or 'M' / 'S' for mark and space parity
        int stopBits = 1;
        int dataBits = 8;

        bool operator==(const Format &other) const;
        bool operator!=(const Format &other) const;
        // "19200 8E1"
        QByteArray text() const;
    };

    BusLine() = default;
    ~BusLine();
    BusLine(const BusLine &) = delete;
    BusLine &operator=(const BusLine &) = delete;

    // Makes the pseudo-terminal, raw at 9600 8N1 until the tool sets its own, and the symlink at linkPath to
    // its tool end. Refuses a linkPath that exists. False with the reason in *error.
    bool open(const QString &linkPath, QString *error);
    // The settings the tool's end has now.
    Format format() const;
    // The simulator's end, for poll(), read() and write().
    int fd() const;

    // Whether a pseudo-terminal can be set to baud: the standard rates from 50 to 921600 bit/s.
    static bool isStandardBaud(int baud);

private:
    int master = -1;
    int slave = -1;
    QByteArray link;
    QByteArray slaveName;
};

#endif // BUSLINE_H
