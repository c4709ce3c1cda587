// A frame's block: small frames in an ordinary block, big ones in large pages, each holding its rows.
#include "platform/avi/PackedDib.h"

#include <gtest/gtest.h>

#include <cstdint>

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

TEST(PackedDib, SmallAndBigFramesHoldTheirRows)
{
    PackedDib small, big, bigTurned, twoPages;
    small.setLayout(640, 480, 8, 256);  // not a big frame
    big.setLayout(1280, 1024, 8, 256);
    bigTurned.setLayout(1280, 1024, 8, 256, true);
    twoPages.setLayout(2048, 1536, 8, 256);  // more than a large page
    for (PackedDib* dib : {&small, &big, &bigTurned, &twoPages}) {
        ASSERT_FALSE(dib->empty());
        EXPECT_TRUE(holdsItsRows(*dib)) << dib->width();
    }
    EXPECT_TRUE(bigTurned.topDown());
}
