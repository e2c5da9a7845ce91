// SPDX-License-Identifier: Apache-2.0
#ifndef RTUSLAVE_H
#define RTUSLAVE_H

#include <QString>

#include <modbus.h>

class SimModule;

// Line settings of the simulator's serial side.
struct RtuSlaveConfig
{
    QString portName;
    int unit = 1;
    int baud = 9600;
    char parity = 'N'; // 'N', 'E' or 'O'
    int stopBits = 1;
    // Answer only after the request's and the reply's transmission time at baud (11 bits a character)
    // have passed, so a pseudo-terminal behaves like a real line.
    bool lineRate = false;
};

// Modbus RTU slave for one SimModule on a serial port: libmodbus receives the frames, the module answers
// them (holding registers only, functions 3 and 16), its fault switches applied to every request.
class RtuSlave
{
public:
    RtuSlave(SimModule *simModule, const RtuSlaveConfig &config);

    // Serves requests until the line goes away; returns the process exit code.
    int run();

private:
    // The reply to one request, or nothing for a broadcast or a silent module.
    void answer(modbus_t *ctx, const uint8_t *req, int len);
    void waitLineTime(int requestLen, int replyLen) const;

    SimModule *module;
    RtuSlaveConfig cfg;
    int delayedRequests = 0;
};

#endif // RTUSLAVE_H
