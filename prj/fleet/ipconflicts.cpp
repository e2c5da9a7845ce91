// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/ipconflicts.h"

// Counts the ids that hold each address in a first pass, then collects in a second those whose
// address was counted more than once.
QSet<QString> IpConflicts::sharingAddress(const QHash<QString, quint32> &addrById)
{
    QHash<quint32, int> users;
    for (auto it = addrById.cbegin(); it != addrById.cend(); ++it)
        ++users[it.value()];
    QSet<QString> shared;
    for (auto it = addrById.cbegin(); it != addrById.cend(); ++it) {
        if (users.value(it.value()) > 1)
            shared.insert(it.key());
    }
    return shared;
}
