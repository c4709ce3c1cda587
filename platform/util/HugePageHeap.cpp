#include "platform/util/HugePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace fw {

void preferHugePagesForHeap()
{
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    constexpr int kReserve = 32 << 20;
    // Setting the pad below fixes glibc's sliding threshold for blocks of their own mapping at its
    // start, 128 KB; as the program would leave it once it had freed a big block, blocks up to
    // 32 MB come from the heap instead, reused rather than mapped and faulted in afresh each time.
    mallopt(M_MMAP_THRESHOLD, kReserve);
    // Every growth of the heap reserves this much beyond what it needs (address space: nothing is
    // touched), and it is kept when blocks are freed: one span the large pages can cover.
    mallopt(M_TOP_PAD, kReserve);
    // Grow the heap now, just past its free top, and ask for large pages over the new span.
    const size_t top = mallinfo2().keepcost;
    void* block = std::malloc(top + (64 << 10));
    if (!block)
        return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    // A block mapped on its own lies above the heap's end: then there is no span to mark.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(block);
}

} // namespace fw
