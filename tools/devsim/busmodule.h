// SPDX-License-Identifier: Apache-2.0
#ifndef BUSMODULE_H
#define BUSMODULE_H

#include "tools/devsim/busline.h"
#include "tools/devsim/simmodule.h"

#include <QByteArray>

// Where one module sits on a simulated bus and how it listens.
struct BusModuleConfig
{
    int address = 1; // its Modbus unit address, 1 to 247
    BusLine::Format format; // the line settings its UART runs at
    // The module starts in the maker's ASCII protocol and takes Modbus frames only after the ASCII-to-RTU
    // switch command for its address.
    bool asciiProtocol = false;
};

// One module on a simulated RS-485 bus: its register map, its address and its UART's settings. It is handed
// only what its UART received cleanly, that is frames sent at its own settings; it answers Modbus frames
// with a good CRC addressed to it, carries out writes to every unit (address 0) without answering, and takes
// the ASCII-to-RTU switch command for its address. Its lines on stdout begin with "unit N: ".
class BusModule
{
public:
    BusModule(const SimModuleConfig &module, const BusModuleConfig &config);

    int address() const;
    const BusLine::Format &format() const;

    // The frame (RTU with CRC, or the ASCII command line) as the module's UART received it: the reply to
    // send, or nothing. quiet leaves out the diagnostic line of each request.
    QByteArray hear(const QByteArray &frame, bool quiet);
    // How long the module takes before this reply, by the --delay and --delay-count switches.
    int takeDelayMs();

    // Whether bytes are the ASCII-to-RTU command; *address is the address it names.
    static bool isAsciiSwitch(const QByteArray &bytes, int *address);
    // Whether bytes are at least unit address, function code and CRC and end in the CRC of the rest.
    static bool isRtuFrame(const QByteArray &bytes);

private:
    SimModule sim;
    BusModuleConfig cfg;
    int delayedReplies = 0;
};

#endif // BUSMODULE_H
