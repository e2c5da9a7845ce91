// SPDX-License-Identifier: Apache-2.0
#ifndef IPRANGE_H
#define IPRANGE_H

#include <QString>
#include <QtGlobal>

// Consecutive addresses for a row of modules, in the records' form (first octet in the least significant
// byte). Pure functions, checked before anything is sent.
namespace IpRange {

// True when count addresses from first are all host addresses of first's subnet under mask: no network
// or broadcast address, none outside. Otherwise false with a message naming the option.
bool check(quint32 first, int count, quint32 mask, QString *error);
// The address k places after first.
quint32 nth(quint32 first, int k);

} // namespace IpRange

#endif // IPRANGE_H
