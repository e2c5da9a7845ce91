// SPDX-License-Identifier: Apache-2.0
#ifndef HOSTILEDATAGRAMS_H
#define HOSTILEDATAGRAMS_H

#include <QByteArray>
#include <QString>
#include <QVector>

// Reply datagrams with a valid header and check that any host on the segment can send to the tool,
// each built to exactly the size asked for and filled with the same block over and over: the worst
// cases of the reply decoder and of the analysis behind it.
namespace HostileDatagrams {

// The largest payload of one UDP datagram over IPv4.
constexpr int maxSize = 65507;

struct Kind
{
    QString name;
    QByteArray (*build)(int size, const QByteArray &idBytes);
};

// Write echoes claiming 65535 registers with a byte count that disagrees.
QByteArray writesClaimingMaxCount(int size, const QByteArray &idBytes);
// The shortest blocks the scan accepts, 10 bytes each, all of an unknown block.
QByteArray smallestBlocks(int size, const QByteArray &idBytes);
// Blocks whose fields would lie in the blocks after them.
QByteArray undersizedBlocks(int size, const QByteArray &idBytes);
// Write echoes that claim the bytes of the blocks after them as their values.
QByteArray overlappingWrites(int size, const QByteArray &idBytes);
// No block at all: the scan slides over every byte.
QByteArray slidingBytes(int size, const QByteArray &idBytes);
// Read answers of 126 registers each, the most one block can carry.
QByteArray fullReadBlocks(int size, const QByteArray &idBytes);
// Valid first MQTT blocks, each starting an assembly for the frame's module.
QByteArray mqttFirstBlocks(int size, const QByteArray &idBytes);
// Valid device data blocks, each naming a module of its own.
QByteArray deviceIdentities(int size, const QByteArray &idBytes);

QVector<Kind> allKinds();

// The 12 id bytes of module number n, distinct for every n.
QByteArray idBytesOf(quint32 n);

} // namespace HostileDatagrams

#endif // HOSTILEDATAGRAMS_H
