#pragma once
// CBitArray: one bit per video frame, marking the frames that carry something (notes, data). Bit n
// lives in 32-bit word n / 32 at position n % 32. Besides set and test it finds the next and
// previous marked frame and the ordinal of a marked frame among all marked ones.
//
// Indices partly come from files, so every index is checked: reading outside the array answers
// false and writing outside it does nothing.
#include <cstdint>
#include <memory>

class CBitArray {
public:
    CBitArray() = default;
    CBitArray(const CBitArray&) = delete;
    CBitArray& operator=(const CBitArray&) = delete;

    // n bits (negative counts as 0). 0 words frees the storage; growing past the capacity
    // reserves max(new words, capacity + step) words, step being the growth step or, when that is
    // 0, the current word count / 8 bounded to 4..1024. Added bits always read clear.
    void SetSize(int n);
    int GetSize() const { return m_bits; }
    void ClearAll();

    void SetBit(int n, bool value);
    bool GetBit(int n) const;

    // Smallest set bit above n (and below the size); n itself when there is none.
    int NextSetBit(int n) const;
    // Largest set bit below n (and not below 0); n itself when there is none.
    int PrevSetBit(int n) const;
    // 0 when bit n is clear; else the count of set bits 0..n (the 1-based ordinal of bit n).
    int CountSetBitsTo(int n) const;

    void SetGrowthStep(int words) { m_growBy = words < 0 ? 0 : words; }
    int wordCount() const { return m_words; }
    int capacityWords() const { return m_capacity; }

private:
    std::unique_ptr<uint32_t[]> m_data;
    int m_words = 0;
    int m_capacity = 0;
    int m_growBy = 0;
    int m_bits = 0;
};
