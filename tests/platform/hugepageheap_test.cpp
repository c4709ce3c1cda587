// The heap asked into 2 MB pages: the span small blocks go on to fill is marked for large pages,
// and big blocks are taken from the heap rather than mapped one by one.
#include "platform/util/HugePageHeap.h"

#include <gtest/gtest.h>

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

bool marked(const Area& a) { return a.flags.find(" hg") != std::string::npos; }

} // namespace

TEST(HugePageHeap, SmallBlocksFillASpanMarkedForLargePagesAndBigOnesComeFromTheHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps no heap of its own";
#endif
    void* before = std::malloc(5 << 20);
    const Area beforeArea = areaOf(before);
    std::free(before);
    ASSERT_TRUE(beforeArea.found);
    EXPECT_NE(beforeArea.name, "[heap]") << "a big block is mapped on its own by default";

    fw::preferHugePagesForHeap();

    // Three megabytes of small blocks, as a start makes: past the first 2 MB boundary they lie in
    // the marked span.
    std::vector<void*> blocks;
    for (int i = 0; i < 3 * 1024; ++i)
        blocks.push_back(std::malloc(1000));
    const Area last = areaOf(blocks.back());
    ASSERT_TRUE(last.found);
    EXPECT_EQ(last.name, "[heap]");
    EXPECT_TRUE(marked(last)) << last.flags;

    // More than the span reserved, in blocks bigger than the one freed above (glibc's sliding
    // threshold would have followed that one): the heap grows for them rather than mapping each.
    std::vector<void*> big;
    for (int i = 0; i < 4; ++i) {
        big.push_back(std::malloc(12 << 20));
        EXPECT_EQ(areaOf(big.back()).name, "[heap]") << i;
    }
    for (void* b : big)
        std::free(b);
    for (void* b : blocks)
        std::free(b);
}
