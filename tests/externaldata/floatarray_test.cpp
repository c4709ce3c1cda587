/*
 * Checks that FloatArray's dimensions stop at the first size below one, that building one from a
 * pointer copies the data, and that an attached view writes through to its owner.
 */
#include "externaldata/acquisition/FloatArray.h"

#include <gtest/gtest.h>

TEST(FloatArray, DimensionsEndAtTheFirstSizeBelowOne)
{
    std::vector<float> buf(300);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = float(i);
    // Sizes 100, 3 and 0: the 0 ends the list, giving two dimensions and 300 elements.
    FloatArray a(buf.data(), 100, 3, 0);
    EXPECT_EQ(a.GetDimensionCount(), 2);
    EXPECT_EQ(a.GetDimensionSize(1), 100);
    EXPECT_EQ(a.GetDimensionSize(2), 3);
    EXPECT_EQ(a.GetElementCount(), 300);
    EXPECT_EQ(a.AccessData()[299], 299.0f);
    buf[0] = -1;  // owned: a copy
    EXPECT_EQ(a.AccessData()[0], 0.0f);

    // A first size of 0 gives no dimensions and no data, yet an element count of 1.
    FloatArray none(buf.data(), 0, 5, 5);
    EXPECT_EQ(none.GetDimensionCount(), 0);
    EXPECT_EQ(none.GetElementCount(), 1);
    EXPECT_TRUE(none.AccessData().empty());
}

TEST(FloatArray, ClearingAViewLeavesTheOwnersData)
{
    std::vector<float> owner{1, 2, 3};
    FloatArray view = FloatArray::Attach(owner);
    EXPECT_FALSE(view.owns());
    view.AccessData()[1] = 5;
    view.Clear();
    EXPECT_EQ(owner, (std::vector<float>{1, 5, 3}));
    EXPECT_EQ(view.GetDimensionCount(), 0);
}
