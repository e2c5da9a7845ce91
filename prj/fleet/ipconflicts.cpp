// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/ipconflicts.h"

#include <algorithm>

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
