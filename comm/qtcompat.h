// SPDX-License-Identifier: Apache-2.0
#ifndef QTCOMPAT_H
#define QTCOMPAT_H

// The names Qt 5.15 and Qt 6 spell differently, under their Qt 6 spelling, so that the rest of the code
// builds against both and loses nothing but this file when Qt 5 goes.
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QModbusRtuSerialClient>
#else
#include <QModbusRtuSerialMaster>
// Qt 6 renamed the Modbus RTU master to client.
using QModbusRtuSerialClient = QModbusRtuSerialMaster;
#endif

#endif // QTCOMPAT_H
