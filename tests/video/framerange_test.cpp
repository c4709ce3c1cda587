/*
 * Checks how a first, last and skip FrameRange picks source frames, maps saved indices to source
 * frames and back, and decides whether it covers a whole clip.
 */
#include "video/FrameRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(FrameRange, KeptFramesAndTheirPositions)
{
    struct Case {
        FrameRange range;
        std::vector<int> kept;  // source frames, in order
    };
    // A skip of n keeps every (n+1)th frame from first. So 0..9 with skip 2 steps by 3 to give 0,
    // 3, 6, 9, and 3..7 with skip 10 keeps only 3. A last below first keeps nothing, so count is 0
    // and the inner loop never runs.
    const Case cases[] = {
        {{10, 20, 0}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {{0, 9, 2}, {0, 3, 6, 9}},
        {{10, 20, 4}, {10, 15, 20}},
        {{10, 29, 0}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {{3, 7, 10}, {3}},
        {{0, 0, 0}, {0}},
        {{5, 4, 0}, {}},
        {{0, -1, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range.first << ".." << c.range.last << " skip " << c.range.skip);
        ASSERT_EQ(c.range.count(), int(c.kept.size()));
        for (int k = 0; k < c.range.count(); ++k) {
            EXPECT_EQ(c.range.sourceFrame(k), c.kept[size_t(k)]);
            EXPECT_EQ(c.range.savedIndex(c.kept[size_t(k)]), k);
        }
        // Every frame within three of either end that is not kept must map to -1. This covers
        // frames in the gaps between kept frames as well as frames outside first..last.
        for (int f = c.range.first - 3; f <= c.range.last + 3; ++f) {
            if (std::find(c.kept.begin(), c.kept.end(), f) == c.kept.end()) {
                EXPECT_EQ(c.range.savedIndex(f), -1) << f;
            }
        }
    }
    // Whole means frames 0 to length-1 with no skip. A skip of 1 or a start at frame 1 each break
    // it.
    EXPECT_TRUE(FrameRange::whole(30).isWhole(30));
    EXPECT_FALSE((FrameRange{0, 29, 1}).isWhole(30));
    EXPECT_FALSE((FrameRange{1, 29, 0}).isWhole(30));
}
