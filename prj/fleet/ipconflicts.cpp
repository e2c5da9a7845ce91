// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/ipconflicts.h"

QSet<QString> IpConflicts::sharingAddress(const QHash<QString, quint32> &addrById)
{
    const QHash<QString, int> others = othersSharing(addrById);
    return QSet<QString>(others.keyBegin(), others.keyEnd());
}

QHash<QString, int> IpConflicts::othersSharing(const QHash<QString, quint32> &addrById)
{
    QHash<quint32, int> users;
    for (auto it = addrById.cbegin(); it != addrById.cend(); ++it)
        ++users[it.value()];
    QHash<QString, int> others;
    for (auto it = addrById.cbegin(); it != addrById.cend(); ++it) {
        const int n = users.value(it.value());
        if (n > 1)
            others.insert(it.key(), n - 1);
    }
    return others;
}
