// SPDX-License-Identifier: Apache-2.0
#ifndef IPCONFLICTS_H
#define IPCONFLICTS_H

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Modules leave the factory with one and the same address, so a new segment is full of modules
// that answer on the same IP; these are the ones to tell the user about.
class IpConflicts
{
public:
    // A module's Ethernet addresses as read from it: the configured one (taken at its next restart) and
    // the one it uses now.
    struct Addresses
    {
        quint32 configured = 0;
        quint32 inUse = 0;
    };

    // A new address that another module of the segment holds, or is to get as well. Ids ascending.
    struct Collision
    {
        quint32 address = 0;
        QString id; // the module to get it
        QStringList configuredBy; // configured with it and not given another
        QStringList inUseBy; // using it now
        QStringList alsoGiven; // to get it too
    };

    // The ids whose address equals that of at least one other id.
    static QSet<QString> sharingAddress(const QHash<QString, quint32> &addrById);

    // Checks the new addresses (id to address) against every module of the segment (id to its addresses;
    // modules whose addresses are unknown are left out), ticked for the change or not: a new address
    // collides with another module's configured address unless that module gets a new one itself, with
    // any other module's address in use (it keeps that until its restart) and with the same new address
    // for another module. A module's own addresses never collide with its new one. One entry per module
    // given an address that collides, ordered by the module's id.
    static QList<Collision> newAddressCollisions(const QHash<QString, quint32> &newById,
                                                 const QHash<QString, Addresses> &segment);
};

#endif // IPCONFLICTS_H
