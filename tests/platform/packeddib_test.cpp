// A frame's block: the large page faulted in ahead goes to the first big frame that fits in it.
#include "platform/avi/PackedDib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

using avi::PackedDib;

namespace {

// Fills the frame's rows with a pattern and reads it back.
bool holdsItsRows(PackedDib& dib)
{
    for (int y = 0; y < dib.height(); ++y)
        for (int64_t x = 0; x < dib.stride(); ++x)
            dib.row(y)[x] = uint8_t(x * 7 + y);
    for (int y = 0; y < dib.height(); ++y)
        for (int64_t x = 0; x < dib.stride(); ++x)
            if (dib.row(y)[x] != uint8_t(x * 7 + y))
                return false;
    return true;
}

} // namespace

TEST(PackedDib, TheFirstBigFrameThatFitsTakesTheLargePageFaultedInAhead)
{
    PackedDib::prepareBigBlock();
    // The thread that faults it in says so by handing it over.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!PackedDib::bigBlockPrepared() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    ASSERT_TRUE(PackedDib::bigBlockPrepared());

    PackedDib small, tooBig, fits, next;
    small.setLayout(640, 480, 8, 256);  // not a big frame
    tooBig.setLayout(2048, 1536, 8, 256);  // more than a large page
    EXPECT_TRUE(PackedDib::bigBlockPrepared());
    fits.setLayout(1280, 1024, 8, 256, true);
    EXPECT_FALSE(PackedDib::bigBlockPrepared());
    next.setLayout(1280, 1024, 8, 256);
    for (PackedDib* dib : {&small, &tooBig, &fits, &next}) {
        ASSERT_FALSE(dib->empty());
        EXPECT_TRUE(holdsItsRows(*dib)) << dib->width();
    }
    EXPECT_TRUE(fits.topDown());
}
