#pragma once
// The glyph tables of stamped data bands and the text drawing into a band. The tables keep the
// layout of the program's glyph bitmaps 163 to 165: one byte per pixel, glyphs stacked with the
// first in memory at index 0, each glyph's rows bottom-up like the frames they are copied into.
// 163: 16 x 16 cells, all of " " to "~", index = 126 - code; 164: 32 x 32 cells, "~" down to "R",
// index = 126 - code; 165: 32 x 32 cells, "Q" down to " ", index = 81 - code.
#include <QString>

#include <cstdint>

// Height of a band and of its glyph cells, and the step from one character to the next.
struct GlyphSize {
    int height = 16;
    int advance = 10;
    bool operator==(const GlyphSize&) const = default;
};
inline constexpr GlyphSize kSmallGlyphs{16, 10};
inline constexpr GlyphSize kLargeGlyphs{32, 20};

// One glyph table as stored: width x width cells, `count` of them.
struct GlyphTable {
    const uint8_t* pixels = nullptr;
    int cell = 0;
    int count = 0;
};
// Resource 163, 164 or 165; an empty table for any other number.
GlyphTable StampGlyphTable(int resource);

// Where text goes in a frame buffer: the band's first byte (its bottom row), the row stride in
// bytes, the band's width in pixels (nothing is drawn beyond it) and the bytes per pixel (1: the
// glyph bytes as they are; 2: 5-5-5 grey; 3 and 4: the byte in blue, green and red).
struct StampTarget {
    uint8_t* band = nullptr;
    int64_t stride = 0;
    int width = 0;
    int bytesPerPixel = 1;
};

// Draws text character by character from pixel x on, whole glyph cells, and answers x moved on by
// one advance per character. Characters outside " " to "~" are drawn as "?".
int DrawStampText(const StampTarget& target, int x, const QString& text, GlyphSize size);
