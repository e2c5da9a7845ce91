// SPDX-License-Identifier: Apache-2.0
#ifndef FLEETFAILURETEXT_H
#define FLEETFAILURETEXT_H

#include "prj/fleet/fleetengine.h"

#include <QCoreApplication>
#include <QString>

// A module's failure in a fleet run in the window's language: the engine's own error text is English,
// for confdev-cli and the log.
class FleetFailureText
{
    Q_DECLARE_TR_FUNCTIONS(FleetFailureText)

public:
    // What failed and why, and for a write that stopped half-way what the module has stored.
    static QString text(const FleetEngine::Failure &failure);
    // What a serial line error (the framework's QModbusDevice::Error) means, in a few words.
    static QString lineCause(int err);

private:
    static QString step(const FleetEngine::Failure &failure);
    static QString cause(const FleetEngine::Failure &failure);
    static QString parts(const QList<FleetEngine::Failure::Part> &parts);
    static QString stored(const FleetEngine::Failure &failure);
};

#endif // FLEETFAILURETEXT_H
