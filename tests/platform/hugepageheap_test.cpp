// The heap asked into 2 MB pages: the span small blocks go on to fill is resident and marked for
// large pages, and the allocator keeps glibc's own settings.
#include "platform/util/HugePageHeap.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Area {
    bool found = false;
    std::string name;   // "[heap]", a file, or empty for an anonymous mapping
    std::string flags;  // VmFlags, two letters each
};

// The kernel's own account of the mapping that holds p.
Area areaOf(const void* p)
{
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    Area area;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            if (area.found)
                break;
            inside = at >= from && at < to;
            if (inside) {
                area.found = true;
                std::string perms, offset, device, inode;
                head >> perms >> offset >> device >> inode;
                std::getline(head >> std::ws, area.name);
            }
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            area.flags = line.substr(8);
        }
    }
    return area;
}

// The running kernel's version as major * 100 + minor.
int utsMajorMinor()
{
    utsname u{};
    int major = 0, minor = 0;
    if (uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2)
        return 0;
    return major * 100 + minor;
}

bool marked(const Area& a) { return a.flags.find(" hg") != std::string::npos; }

} // namespace

TEST(HugePageHeap, SmallBlocksFillAResidentSpanMarkedForLargePagesAndBigBlocksGoBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps no heap of its own";
#endif
    fw::preferHugePagesForHeap();

    // The span's top, which no block has touched yet, is resident already (where the kernel can
    // populate a range: Linux 5.14 on).
    const auto brk = reinterpret_cast<uintptr_t>(sbrk(0));
    std::vector<unsigned char> top(64);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(brk - top.size() * 4096), top.size() * 4096, top.data()), 0);
    const int resident = int(std::count_if(top.begin(), top.end(), [](unsigned char c) { return c & 1; }));
    if (utsMajorMinor() >= 514) {
        EXPECT_EQ(resident, int(top.size()));
    }

    // Three megabytes of small blocks, as a start makes: past the first 2 MB boundary they lie in
    // the marked span.
    std::vector<void*> blocks;
    for (int i = 0; i < 3 * 1024; ++i)
        blocks.push_back(std::malloc(1000));
    const Area last = areaOf(blocks.back());
    ASSERT_TRUE(last.found);
    EXPECT_EQ(last.name, "[heap]");
    EXPECT_TRUE(marked(last)) << last.flags;

    // An 8 MB frame's block is mapped on its own and goes back to the system when freed; glibc's
    // threshold then slides up to it, so the next such block comes from the heap. A threshold or
    // pad set through mallopt would have stopped the sliding.
    const size_t frame = size_t(8) << 20;
    const size_t mappedBefore = mallinfo2().hblkhd;
    void* volatile first = std::malloc(frame);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + frame);
    std::free(first);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    void* volatile next = std::malloc(frame);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    EXPECT_EQ(areaOf(next).name, "[heap]");
    std::free(next);
    for (void* b : blocks)
        std::free(b);
}
