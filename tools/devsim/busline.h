// SPDX-License-Identifier: Apache-2.0
#ifndef BUSLINE_H
#define BUSLINE_H

#include <QByteArray>
#include <QString>

// The simulator's end of a simulated RS-485 line: a pseudo-terminal it makes itself, whose other end is
// offered to the tool through a symlink. A pseudo-terminal pair has one set of line settings, those the tool
// sets on its end, so the simulator learns from them at what rate, parity and stop bits the tool sends.
// The simulator also holds the tool's end open, so the line survives the tool closing and reopening it.
//
// The tool's format reaches the simulator through PtyFormat: Linux drops the parity-enable flag of a
// pseudo-terminal, and a program that keeps its requested format there (the tests' settings shim) makes even
// parity visible too.
class BusLine
{
public:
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
