// SPDX-License-Identifier: Apache-2.0
#include "bench/flood/heapcounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <malloc.h>

// glibc's own allocator under its exported internal names; the functions below stand in front of it.
extern "C" {
void *__libc_malloc(size_t size);
void __libc_free(void *ptr);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *ptr, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<qint64> heldBytes { 0 };
std::atomic<qint64> peakBytes { 0 };

// The usable size is counted, not the requested one, because uncount() has only the pointer and
// must take off the very number added here. Null passes through uncounted.
void *counted(void *ptr)
{
    if (ptr) {
        const qint64 now = heldBytes.fetch_add(qint64(malloc_usable_size(ptr))) + qint64(malloc_usable_size(ptr));
        qint64 seen = peakBytes.load();
        // A failed exchange reloads seen, so the loop also ends once another thread has published
        // a higher peak.
        while (now > seen && !peakBytes.compare_exchange_weak(seen, now)) { }
    }
    return ptr;
}

void uncount(void *ptr)
{
    if (ptr)
        heldBytes.fetch_sub(qint64(malloc_usable_size(ptr)));
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    return counted(__libc_malloc(size));
}

void free(void *ptr)
{
    // Must come first: the size can only be read while the block is still allocated.
    uncount(ptr);
    __libc_free(ptr);
}

void *calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size));
}

void *realloc(void *ptr, size_t size)
{
    // Read now, since the old block may be gone after the call.
    const qint64 before = ptr ? qint64(malloc_usable_size(ptr)) : 0;
    void *moved = __libc_realloc(ptr, size);
    // A failed realloc keeps the old block; a realloc to size 0 may free it and return null.
    if (moved || size == 0) {
        // The old size comes off before the new one goes on, so growing a block does not put the
        // sum of both into the peak.
        heldBytes.fetch_sub(before);
        counted(moved);
    }
    return moved;
}

void *memalign(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *ptr = counted(__libc_memalign(alignment, size));
    if (!ptr)
        return ENOMEM;
    *out = ptr;
    return 0;
}

} // extern "C"

qint64 HeapCounter::current()
{
    return heldBytes.load();
}

qint64 HeapCounter::peak()
{
    return peakBytes.load();
}

void HeapCounter::resetPeak()
{
    // The peak restarts from what is held now, not from zero, so blocks still allocated stay in
    // it.
    peakBytes.store(heldBytes.load());
}
