// SPDX-License-Identifier: Apache-2.0
#ifndef MODULENAME_H
#define MODULENAME_H

#include "prj/modbus/devinfo.h"

#include <QCoreApplication>
#include <QString>

class DeviceSession;

// How the window's messages name a module: its model and its id shortened to the digits that tell modules of
// one segment apart ("QV-IOM-100 3a0c…b5"), and, above the form, with its whole id and address.
class ModuleName
{
    Q_DECLARE_TR_FUNCTIONS(ModuleName)

public:
    static QString of(const DEV_INFO &info);
    // Model, whole id and the address the window reaches it at (the line's address on a serial line).
    static QString full(const DEV_INFO &info, bool serial, int lineAddress);
    // Above the form: the full name of the session's module mcuUid, or that no module is selected.
    static QString shown(const DeviceSession &session, const QString &mcuUid);
    static QString shortId(const QString &mcuUid);
};

#endif // MODULENAME_H
