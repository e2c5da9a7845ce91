// SPDX-License-Identifier: Apache-2.0
#ifndef COMMERRORTEXT_H
#define COMMERRORTEXT_H

#include "comm/lib/modbus/linesettings.h"
#include "prj/modbus/virmbfunction.h"

#include <QCoreApplication>
#include <QString>

// Plain words for the status of a failed device function: what happened and what to do next.
class CommErrorText
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    // err as the function layer reports it: a Modbus device error number on the serial line,
    // 1 / 2 for a read / write exception over Ethernet, -1 for a device data block of another kind.
    // refused: on the serial line, whether a protocol error was the module's exception answer rather
    // than an answer that did not fit the request (a wrong write echo, say).
    static QString explain(bool overEth, int err, VirMbFunction::EFUNC func, bool refused = true);
    // The line a serial request went out on and how long the port waited for each answer to func's request,
    // so that a wrong rate or address can be seen at once.
    static QString lineUsed(const LineSettings &line, VirMbFunction::EFUNC func);
    // The open line's adapter went away: the link is closed.
    static QString lineLost(const LineSettings &line);
    // The whole text of the box of a failed step: over Ethernet, or over the serial line the module that did not
    // name itself, or another step (line: the line it went out on).
    static QString failure(bool overEth, bool identify, int err, VirMbFunction::EFUNC func, bool refused,
                           const LineSettings &line);
    // An Ethernet search that found no module: what to look at.
    static QString noneFound();

private:
    static QString blockName(VirMbFunction::EFUNC func);
    static bool isRead(VirMbFunction::EFUNC func);
};

#endif // COMMERRORTEXT_H
