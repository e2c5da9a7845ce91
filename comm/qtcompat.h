// SPDX-License-Identifier: Apache-2.0
#ifndef QTCOMPAT_H
#define QTCOMPAT_H

// Everything Qt 5.15 and Qt 6 spell or do differently that this tree meets, in one place: the rest of
// the code builds against both and loses nothing but this file when Qt 5 goes. Names take their Qt 6
// spelling.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QModbusRtuSerialClient>
#else
#include <QModbusRtuSerialMaster>
// Qt 6 renamed the Modbus RTU master to client.
using QModbusRtuSerialClient = QModbusRtuSerialMaster;
#endif

namespace QtCompat {

// Qt 6 always scales for high-DPI screens; Qt 5 only when asked before the application object exists.
inline void enableHighDpiScaling()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
#endif
}

inline bool highDpiScalingEnabled()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling);
#else
    return true;
#endif
}

// Qt 5.15 keeps the deprecated activated(int) beside activated(QSocketDescriptor, Type), so a plain
// &QSocketNotifier::activated is ambiguous there; this picks the one both versions have, its private tag
// type deduced rather than named.
template <typename PrivateSignal>
constexpr auto socketActivated(void (QSocketNotifier::*signal)(QSocketDescriptor, QSocketNotifier::Type, PrivateSignal))
{
    return signal;
}

} // namespace QtCompat

#endif // QTCOMPAT_H
