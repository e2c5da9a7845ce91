// SPDX-License-Identifier: Apache-2.0
#ifndef IPCONFLICTS_H
#define IPCONFLICTS_H

#include <QHash>
#include <QSet>
#include <QString>

// Modules leave the factory with one and the same address, so a new segment is full of modules
// that answer on the same IP; these are the ones to tell the user about.
class IpConflicts
{
public:
    // The ids whose address equals that of at least one other id.
    static QSet<QString> sharingAddress(const QHash<QString, quint32> &addrById);
};

#endif // IPCONFLICTS_H
