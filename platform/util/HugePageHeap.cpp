#include "platform/util/HugePageHeap.h"

#include "platform/util/Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace fw {

void preferHugePagesForHeap()
{
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    // Room for the small blocks of a start: some 4 MB of it in whole large pages.
    constexpr size_t kSpan = size_t(6) << 20;
    // glibc maps a block this big on its own; once it is freed, glibc's sliding threshold follows
    // it, and a block just smaller comes from the heap. None of glibc's settings is touched: it
    // slides on by its own rule, and bigger blocks are still mapped and given back when freed.
    void* volatile probe = std::malloc(kSpan);
    std::free(probe);
    // Grow the heap by the span in one step and ask for large pages over it. Freed, the block joins
    // the heap's free top, below glibc's trim threshold (twice its mmap threshold): it stays for
    // the small blocks to fill.
    void* volatile block = std::malloc(kSpan - (64 << 10));
    if (!block)
        return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    // A block mapped on its own lies above the heap's end: then there is no span to mark or fill.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // The start fills the span, the ordinary pages before and after the large ones too: all of it
    // resident in one request rather than a fault per 4 KB page as the blocks reach it.
    const auto start = reinterpret_cast<uintptr_t>(block), end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (end > start)
        prefaultWritable(block, end - start);
    std::free(block);
}

} // namespace fw
