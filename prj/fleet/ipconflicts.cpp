// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/ipconflicts.h"

#include <algorithm>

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

QList<IpConflicts::Collision> IpConflicts::newAddressCollisions(const QHash<QString, quint32> &newById,
                                                                const QHash<QString, Addresses> &segment)
{
    QStringList ids = newById.keys();
    std::sort(ids.begin(), ids.end());
    QStringList others = segment.keys();
    std::sort(others.begin(), others.end());

    QList<Collision> collisions;
    for (const QString &id : qAsConst(ids)) {
        Collision c;
        c.id = id;
        c.address = newById.value(id);
        for (const QString &other : qAsConst(others)) {
            if (other == id)
                continue;
            const Addresses held = segment.value(other);
            if (held.configured == c.address && !newById.contains(other))
                c.configuredBy << other;
            if (held.inUse == c.address)
                c.inUseBy << other;
        }
        for (const QString &other : qAsConst(ids)) {
            if (other != id && newById.value(other) == c.address)
                c.alsoGiven << other;
        }
        if (!c.configuredBy.isEmpty() || !c.inUseBy.isEmpty() || !c.alsoGiven.isEmpty())
            collisions << c;
    }
    return collisions;
}
