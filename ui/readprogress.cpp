// SPDX-License-Identifier: Apache-2.0
#include "ui/readprogress.h"

#include "prj/device/deviceblocks.h"

#include <QtGlobal>

// Merges two counts of one read: expect() and resolve() follow whole functions, each weighted by
// its register blocks, while blockDone() counts single blocks on the port. done() reconciles them.
// The totals outlive the last function and start again from zero at the next expect().
void ReadProgress::clear()
{
    pending.clear();
    weights.clear();
    expected = 0;
    resolvedBlocks = 0;
    completedBlocks = 0;
}

void ReadProgress::expect(const QString &mcuUid, VirMbFunction::EFUNC readFunc)
{
    const DeviceBlocks::Block *block = DeviceBlocks::ofFunction(readFunc);
    // A function that belongs to no block counts as one.
    const int blocks = block ? block->registers.size() : 1;
    if (!active()) {
        expected = 0;
        resolvedBlocks = 0;
        completedBlocks = 0;
    }
    const QPair<QString, int> key(mcuUid, readFunc);
    // Awaiting the same function of the same module twice must not raise the total twice.
    if (pending.contains(key))
        return;
    pending.insert(key);
    weights.insert(key, blocks);
    expected += blocks;
}

bool ReadProgress::resolve(const QString &mcuUid, VirMbFunction::EFUNC readFunc)
{
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        const bool match =
            it->second == readFunc && (readFunc == VirMbFunction::R_DEV_COMM_DATA_A000_V1 || it->first == mcuUid);
        if (!match)
            continue;
        // The weight is taken before the erase, which would invalidate the iterator that supplies
        // the key.
        resolvedBlocks += weights.take(*it);
        pending.erase(it);
        if (!active())
            completedBlocks = expected;
        return true;
    }
    return false;
}

void ReadProgress::blockDone()
{
    if (active())
        ++completedBlocks;
}

// With functions of 3 and 5 blocks the total is 8. Once the first has ended, a port count of 1
// shows as 3, and a port count of 9 shows as 7 until the second ends; then it is 8.
int ReadProgress::done() const
{
    // Port completions run ahead of or behind the functions' ends; neither may pass the other's bound.
    return qBound(resolvedBlocks, completedBlocks, active() ? expected - 1 : expected);
}
