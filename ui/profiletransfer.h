// SPDX-License-Identifier: Apache-2.0
#ifndef PROFILETRANSFER_H
#define PROFILETRANSFER_H

#include "prj/modbus/devinfo.h"
#include "prj/profile/profile.h"

#include <QObject>
#include <QString>

class QWidget;

// Moves a module's configuration between the window and profile files: export writes the blocks the
// window holds from the module, import reads a file for the form. Both ask the user for the file.
class ProfileTransfer : public QObject
{
    Q_OBJECT
public:
    explicit ProfileTransfer(QWidget *owner);

    // Asks for the file, and whether to include secrets when info holds any. False when the user
    // cancelled or the file could not be written (the user has been told).
    bool exportEntry(const DEV_INFO &info);
    // Asks for the file and reads it. False when the user cancelled or the file is bad: a box then
    // names the field, and *profile is untouched.
    bool importProfile(Profile *profile);

private:
    QWidget *window;
};

#endif // PROFILETRANSFER_H
