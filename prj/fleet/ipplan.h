// SPDX-License-Identifier: Apache-2.0
#ifndef IPPLAN_H
#define IPPLAN_H

#include <QHash>
#include <QString>
#include <QStringList>

// Consecutive addresses for a list of modules, checked against the subnet before anything is sent.
// Addresses are as the modules hold them: first octet in the least significant byte.
class IpPlan
{
public:
    enum Fault {
        NoFault,
        NetworkAddress, // the start address is the subnet's network address
        BeyondSubnet, // the last address would be the broadcast address or outside the subnet
    };

    // Module k of ids in ascending order gets from + k; *planned is filled only when NoFault.
    static Fault assign(QStringList ids, quint32 from, quint32 mask, QHash<QString, quint32> *planned);
    // The last address a module may get in the subnet of from.
    static quint32 lastHostAddress(quint32 from, quint32 mask);
};

#endif // IPPLAN_H
