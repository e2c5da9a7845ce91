// SPDX-License-Identifier: Apache-2.0
#ifndef HEAPCOUNTER_H
#define HEAPCOUNTER_H

#include <QtGlobal>

// The bytes the process holds from malloc, Qt's containers and operator new included, and the most
// it held since the last resetPeak(). Linking heapcounter.cpp puts the counting allocator in place of
// the C library's for the whole program.
namespace HeapCounter {

qint64 current();
qint64 peak();
void resetPeak();

} // namespace HeapCounter

#endif // HEAPCOUNTER_H
