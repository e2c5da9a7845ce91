// SPDX-License-Identifier: Apache-2.0
#ifndef DEVICEBLOCKS_H
#define DEVICEBLOCKS_H

#include "prj/modbus/devinfo.h"
#include "prj/modbus/virmbfunction.h"
#include "prj/profile/profile.h"

#include <QCoreApplication>
#include <QString>
#include <QVector>

// The blocks of a module, described once: the device data block and the four configuration blocks, each
// with its device functions, its register blocks, the interface that brings it, its key in a profile and
// its caption. Whatever goes through every block (the reads after a module named itself, the blocks a
// module should have, progress weights, the steps of a fleet run, names in messages) walks this table, so
// a new block is one more row here, its record codec and its form page.
class DeviceBlocks
{
    Q_DECLARE_TR_FUNCTIONS(DeviceBlocks)

public:
    // In the order the blocks are read and written.
    enum Id { Device, Uart, Can, Eth, Mqtt };

    // A field whose value names one module among the others on its line, bus or network (its serial device
    // address, CAN node address, IP address, MQTT client id or device name): a plan never gives one new value
    // of it to two modules.
    struct Identity
    {
        // The field's name in the block's record and in a profile file.
        const char *field;
        // Untranslated; name() gives it in the user's language.
        const char *caption;
        // Its value in the profile's record of the block, as files write it; empty when it names nothing
        // there (an Ethernet block on DHCP, an empty text, the credential of the other MQTT server type).
        QString (*value)(const Profile &profile);
        // Sets it in *to's record to what from's holds.
        void (*copy)(const Profile &from, Profile *to);

        QString name() const;
    };

    struct Block
    {
        Id id;
        VirMbFunction::EFUNC readFunc;
        // The function announcing the block's write; readFunc for the read-only device data.
        VirMbFunction::EFUNC writeFunc;
        bool writable;
        QVector<MB_REG_BLOCK> registers;
        // A module has the block when its interface mask shares a bit with this one; 0: every module.
        quint32 interfaceMask;
        const char *profileKey;
        // English, for confdev-cli's messages ("uart write: no answer after 8 attempts").
        const char *stepName;
        // English, the interface that brings the block ("serial port"); null for the device data.
        const char *interfaceName;
        // Untranslated; name() gives the caption in the user's language.
        const char *caption;
        bool Profile::*inProfile;
        int (VirMbFunction::*read)(QString mcuUid);
        // Writes the profile's record of this block to mcuUid (and the save, if func saves after each
        // write); the function's result. Null for the device data.
        int (*write)(VirMbFunction *func, const Profile &profile, const QString &mcuUid);
        // Copies the record an announcement points at (valid while it is delivered) into records.
        void (*take)(const void *pData, DEV_INFO *records);
        void (*copy)(const DEV_INFO &from, DEV_INFO *to);
        // Puts the record into a profile and marks the block present there.
        void (*toProfile)(const DEV_INFO &from, Profile *to);
        // The block's fields that name one module.
        QVector<Identity> identities;
        // Untranslated hint lines naming the module (%1): the block read from a module on the serial line, and
        // written to a module (null for the device data).
        const char *readHint;
        const char *writtenHint;

        // The block's bit in DEV_INFO::readBlocks, absentBlocks and failedBlocks.
        quint32 bit() const
        {
            return 1u << readFunc;
        }
        bool isIn(quint32 commIfMask) const
        {
            return interfaceMask == 0 || (commIfMask & interfaceMask) != 0;
        }
        QString name() const;
        QString readText(const QString &module) const;
        QString writtenText(const QString &module) const;
    };

    static const QVector<Block> &all();
    // The configuration blocks in the order they are written and read back: the Ethernet block last, so
    // that a module that took a new address at once would already hold everything else.
    static const QVector<Id> &writeOrder();
    static const Block &of(Id id);
    // The block whose read or write func announces; null for the command register's.
    static const Block *ofFunction(VirMbFunction::EFUNC func);
    // The configuration blocks (all but the device data) a module with this interface mask has.
    static QVector<const Block *> configBlocks(quint32 commIfMask);
    // Their bits.
    static quint32 configBits(quint32 commIfMask);
    // The register blocks a read of these blocks (bits) completes.
    static int registerBlocks(quint32 bits);
    // A profile of every block the entry holds from its module.
    static Profile profileOf(const DEV_INFO &info);
    // The profile keys ("uart", "eth", "can", "mqtt") of the configuration blocks p holds, in table order.
    static QStringList keysOf(const Profile &p);
    // The captions of the blocks of bits, in table order, joined by the list separator.
    static QString names(quint32 bits);
    // The identity named "block.field" ("can.devAddr"), or null.
    static const Identity *identity(const QString &path);
};

#endif // DEVICEBLOCKS_H
