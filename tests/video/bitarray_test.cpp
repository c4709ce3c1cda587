/*
 * Checks CBitArray, a bit set stored in 32-bit words, against its growth rules and its queries.
 * The tests trace how SetSize changes the word count and a capacity that never shrinks until size
 * zero frees it. They show that bits cut off by shrinking read clear when the size comes back, and
 * that indices outside 0..size-1 are ignored on write and read false. They also show how
 * NextSetBit, PrevSetBit and CountSetBitsTo answer across word borders. A last test replays random
 * writes against std::vector<bool> and compares every query at every index, two past each end
 * included.
 */
#include "video/BitArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

TEST(BitArray, WordsCapacityAndFreeing)
{
    // A fresh array has no words, yet index 0 already reads false.
    CBitArray a;
    EXPECT_FALSE(a.GetBit(0));
    a.SetSize(33);
    // 33 bits need ceil(33 / 32) = 2 words.
    EXPECT_EQ(a.wordCount(), 2);
    EXPECT_EQ(a.GetSize(), 33);
    // One word is now enough, but the capacity of 2 is kept.
    a.SetSize(32);
    EXPECT_EQ(a.wordCount(), 1);
    EXPECT_EQ(a.capacityWords(), 2);  // shrinking keeps the storage

    // Growing past the capacity with the default step: max(new, capacity + clamp(words / 8, 4, 1024)).
    a.SetSize(3 * 32 + 1);
    // 97 bits need 4 words; the step clamps up to 4, so capacity becomes max(4, 2 + 4) = 6.
    EXPECT_EQ(a.wordCount(), 4);
    EXPECT_EQ(a.capacityWords(), 6);
    a.SetSize(100 * 32);
    // 100 words exceed 6 + 4, so the requested count itself becomes the capacity.
    EXPECT_EQ(a.capacityWords(), 100);
    a.SetSize(101 * 32);
    EXPECT_EQ(a.capacityWords(), 112);  // 100 + 100 / 8
    a.SetSize(20000 * 32);
    a.SetSize(20001 * 32);
    // At 20000 words, 20000 / 8 = 2500 is clamped to 1024, so capacity is max(20001, 20000 + 1024)
    // = 21024.
    EXPECT_EQ(a.capacityWords(), 21024);  // step bounded to 1024

    a.SetBit(5, true);
    // Size zero releases the storage too, so the bit set at 5 is gone.
    a.SetSize(0);
    EXPECT_EQ(a.wordCount(), 0);
    EXPECT_EQ(a.capacityWords(), 0);
    EXPECT_FALSE(a.GetBit(5));

    CBitArray stepped;
    // A fixed step of 50 words replaces the computed one: one word is needed but 50 are reserved.
    stepped.SetGrowthStep(50);
    stepped.SetSize(10);
    EXPECT_EQ(stepped.capacityWords(), 50);
    stepped.SetSize(51 * 32);
    // 51 words exceed 50, so capacity grows by the fixed step to 100.
    EXPECT_EQ(stepped.capacityWords(), 100);
}

TEST(BitArray, GrownBitsReadClear)
{
    CBitArray a;
    a.SetSize(64);
    for (int n = 0; n < 64; ++n)
        a.SetBit(n, true);
    a.SetSize(35);  // same two words, shorter
    a.SetSize(64);
    // Bits 35..63 stayed in the kept words while the size was 35; growing back must read them as
    // clear.
    EXPECT_TRUE(a.GetBit(34));
    EXPECT_FALSE(a.GetBit(35));
    EXPECT_FALSE(a.GetBit(63));
    // NextSetBit from the last set bit returns that index itself.
    EXPECT_EQ(a.NextSetBit(34), 34);

    a.SetSize(40 * 32);  // reallocated: old words copied, the rest zero
    EXPECT_TRUE(a.GetBit(0));
    EXPECT_FALSE(a.GetBit(64));
    EXPECT_EQ(a.NextSetBit(34), 34);

    a.ClearAll();
    // With nothing set, NextSetBit returns its own argument, here -1.
    EXPECT_EQ(a.NextSetBit(-1), -1);
    EXPECT_FALSE(a.GetBit(0));
}

TEST(BitArray, OutOfRangeIndicesAreHarmless)
{
    CBitArray a;
    // Writes without storage are dropped and do not allocate.
    a.SetBit(3, true);  // no storage yet
    EXPECT_FALSE(a.GetBit(3));
    a.SetSize(40);
    // Every write here lies outside 0..39, the int extremes included, and must leave all 40 bits
    // clear.
    for (int n : {-1, 40, 41, 64, INT_MAX, INT_MIN})
        a.SetBit(n, true);
    for (int n = 0; n < 40; ++n)
        ASSERT_FALSE(a.GetBit(n));
    for (int n : {-1, 40, INT_MAX, INT_MIN}) {
        EXPECT_FALSE(a.GetBit(n));
        // CountSetBitsTo answers 0 for an index that is not a set bit.
        EXPECT_EQ(a.CountSetBitsTo(n), 0);
    }
    a.SetBit(39, true);
    a.SetBit(0, true);
    // From INT_MIN the search starts at bit 0; past 39 nothing is set, so INT_MAX answers itself.
    EXPECT_EQ(a.NextSetBit(INT_MIN), 0);
    EXPECT_EQ(a.NextSetBit(INT_MAX), INT_MAX);
    // A start beyond the size is brought down to the last set bit, 39.
    EXPECT_EQ(a.PrevSetBit(INT_MAX), 39);
    EXPECT_EQ(a.PrevSetBit(1000), 39);
    // Nothing lies below INT_MIN, so it comes back unchanged.
    EXPECT_EQ(a.PrevSetBit(INT_MIN), INT_MIN);
}

TEST(BitArray, NextPrevAndOrdinalAcrossWords)
{
    CBitArray a;
    a.SetSize(200);
    // Both ends of word 0 (0, 31), the start of word 1 (32), the end of word 2 (95) and the last
    // bit of a partial final word (199).
    for (int n : {0, 31, 32, 95, 199})
        a.SetBit(n, true);

    EXPECT_EQ(a.NextSetBit(-1), 0);
    EXPECT_EQ(a.NextSetBit(0), 31);
    EXPECT_EQ(a.NextSetBit(31), 32);
    EXPECT_EQ(a.NextSetBit(32), 95);
    EXPECT_EQ(a.NextSetBit(95), 199);
    EXPECT_EQ(a.NextSetBit(199), 199);  // the last set bit answers itself

    EXPECT_EQ(a.PrevSetBit(199), 95);
    EXPECT_EQ(a.PrevSetBit(95), 32);
    EXPECT_EQ(a.PrevSetBit(32), 31);
    EXPECT_EQ(a.PrevSetBit(31), 0);
    // Like NextSetBit at the top, PrevSetBit at the lowest set bit returns its own index.
    EXPECT_EQ(a.PrevSetBit(0), 0);
    EXPECT_EQ(a.PrevSetBit(150), 95);

    // CountSetBitsTo gives the 1-based rank of bit n among set bits: 32 is the third of 0, 31, 32.
    EXPECT_EQ(a.CountSetBitsTo(0), 1);
    EXPECT_EQ(a.CountSetBitsTo(32), 3);
    EXPECT_EQ(a.CountSetBitsTo(199), 5);
    EXPECT_EQ(a.CountSetBitsTo(96), 0);  // clear, though earlier bits are set

    a.SetBit(31, false);
    EXPECT_EQ(a.NextSetBit(0), 32);
    // With 31 cleared, bit 95 drops from fourth to third.
    EXPECT_EQ(a.CountSetBitsTo(95), 3);
}

TEST(BitArray, MatchesVectorOfBoolOnRandomOperations)
{
    // A fixed seed makes the sequence, and any failure, repeatable.
    std::mt19937 rng(12345);
    CBitArray a;
    std::vector<bool> ref;
    for (int round = 0; round < 40; ++round) {
        const int size = int(rng() % 300);
        a.SetSize(size);
        // Resizing with false mirrors SetSize: surviving bits keep their values and new ones start
        // clear.
        ref.resize(size_t(size), false);
        const int writes = int(rng() % 60);
        for (int w = 0; w < writes && size > 0; ++w) {
            const int n = int(rng() % size);
            // About two writes in three set a bit, one in three clears it.
            const bool v = rng() % 3 != 0;
            a.SetBit(n, v);
            ref[size_t(n)] = v;
        }
        // n runs from -2 to size + 1 so that out-of-range indices on both sides are compared too.
        for (int n = -2; n <= size + 1; ++n) {
            SCOPED_TRACE(testing::Message() << "round " << round << " size " << size << " n " << n);
            auto at = [&](int i) { return i >= 0 && i < size && ref[size_t(i)]; };
            // Not found leaves next and prev equal to n, and count stays 0 unless bit n is set.
            int next = n, prev = n, count = 0;
            for (int i = std::max(n + 1, 0); i < size; ++i)
                if (at(i)) { next = i; break; }
            // min(n, size) - 1 starts below n and never above the last valid bit.
            for (int i = std::min(n, size) - 1; i >= 0; --i)
                if (at(i)) { prev = i; break; }
            if (at(n))
                for (int i = 0; i <= n; ++i)
                    count += at(i);
            ASSERT_EQ(a.GetBit(n), at(n));
            ASSERT_EQ(a.NextSetBit(n), next);
            ASSERT_EQ(a.PrevSetBit(n), prev);
            ASSERT_EQ(a.CountSetBitsTo(n), count);
        }
    }
}
