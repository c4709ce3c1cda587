/*
 * Prefaults a range in one madvise call, rounding its start down and its end up to whole pages.
 */
#include "platform/util/Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
// Defined here when the system headers lack the name.
#define MADV_POPULATE_WRITE 23
#endif

namespace fw {

bool prefaultWritable(void* data, size_t bytes)
{
    if (!data || bytes == 0)
        return false;
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    return ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

} // namespace fw
