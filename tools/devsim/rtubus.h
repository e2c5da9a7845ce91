// SPDX-License-Identifier: Apache-2.0
#ifndef RTUBUS_H
#define RTUBUS_H

#include "tools/devsim/busline.h"
#include "tools/devsim/busmodule.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class RtuLineTiming;

// How the simulated bus behaves.
struct RtuBusConfig
{
    QString linkPath; // where the tool's end of the line is offered
    // Frames take their time on the line: a request ends only once its bytes would have been sent at the
    // line's rate, and replies leave byte by byte at that rate, so an answer starts after the request and the
    // silence that ends it, and takes its own length to arrive.
    bool lineRate = false;
    // A frame that no module answers is followed by a short burst of noise, never a valid frame, as on a
    // noisy line or from a module answering at another rate.
    bool noise = false;
    // Single bytes of noise towards the tool, this many a second on average, while no module answers.
    int noiseBytesPerSecond = 0;
    bool quiet = false; // no diagnostic line for each frame
};

// A simulated RS-485 bus: one pseudo-terminal, several modules with distinct addresses on it. The tool's
// frames end by silence (3.5 characters at the line's rate). Each frame is read with the line settings the
// tool has set at that moment; a module whose own settings differ receives garbage with framing and parity
// errors, as a UART at another rate does, and drops it, so it never sees a valid frame and never answers.
// The modules that receive a frame cleanly each decide whether it is theirs.
class RtuBus
{
public:
    RtuBus(const RtuBusConfig &config, std::vector<std::unique_ptr<BusModule>> modules);

    // Makes the line and serves it until SIGTERM, SIGINT or SIGHUP; removes the link on the way out.
    // Returns the process exit code.
    int run();

private:
    // The next frame, ended by silence, with the line's settings while it arrived; empty when told to stop.
    QByteArray readFrame(BusLine::Format *format, bool *formatChanged);
    void dispatch(const QByteArray &frame, const BusLine::Format &format, bool formatChanged);
    // Puts bytes on the line, paced at its rate when lineRate is set.
    void transmit(const QByteArray &bytes, const RtuLineTiming &timing);
    // A few bytes of noise in which no run of bytes is a frame with a good CRC.
    QByteArray noiseBurst();
    // The steady noise of noiseBytesPerSecond: the byte due now, if any, and when the next one is.
    void noiseDue(qint64 now);
    quint32 nextNoise();

    RtuBusConfig cfg;
    std::vector<std::unique_ptr<BusModule>> modules;
    BusLine line;
    quint32 noiseState = 0x2545F491;
    qint64 nextNoiseUs = 0;
    qint64 noiseWritten = 0;
};

#endif // RTUBUS_H
