/*
 * Turns the glyph text tables into one-byte-per-pixel bitmaps and draws strings with them into
 * frame bands. The three tables are built once on first use and handed out by StampGlyphTable.
 * glyphOf finds a character's cell for a cell height, and DrawStampText copies each cell row by
 * row, widening pixels through putPixel.
 */
#include "video/StampGlyphs.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

#include "video/StampGlyphData.inc"

constexpr int kFirst = 32;
constexpr int kLast = 126;
constexpr int kCharacters = kLast - kFirst + 1;

// '1' to '9' and 'A' to 'F' give 17 times their hex digit, so 'F' is 255 and '8' is 136; any other
// character gives 0.
uint8_t levelValue(char c)
{
    if (c >= '1' && c <= '9')
        return uint8_t((c - '0') * 17);
    if (c >= 'A' && c <= 'F')
        return uint8_t((c - 'A' + 10) * 17);
    return 0;
}

// The glyphs of characters first..last (from the text tables, top row first) in the stored
// layout: highest code at index 0, rows bottom-up.
std::vector<uint8_t> buildTable(const char* const* rows, int cell, int first, int last)
{
    std::vector<uint8_t> table(size_t(last - first + 1) * size_t(cell) * size_t(cell));
    for (int code = first; code <= last; ++code) {
        const int index = last - code;
        for (int r = 0; r < cell; ++r) {
            // The character's text rows start at (code - kFirst) x cell in the full table
            // whichever range is built, and are taken last first, so stored row 0 is the bottom
            // text row.
            const char* text = rows[size_t(code - kFirst) * size_t(cell) + size_t(cell - 1 - r)];
            uint8_t* out = table.data() + (size_t(index) * size_t(cell) + size_t(r)) * size_t(cell);
            for (int x = 0; x < cell; ++x)
                out[x] = levelValue(text[x]);
        }
    }
    return table;
}

static_assert(sizeof(kSmallGlyphRows) / sizeof(kSmallGlyphRows[0]) == kCharacters * 16);
static_assert(sizeof(kLargeGlyphRows) / sizeof(kLargeGlyphRows[0]) == kCharacters * 32);

// The glyph of character c in the cell size's tables: its first stored row.
const uint8_t* glyphOf(char32_t c, int height)
{
    if (c < char32_t(kFirst) || c > char32_t(kLast))
        c = U'?';
    if (height == kSmallGlyphs.height) {
        const GlyphTable t = StampGlyphTable(163);
        return t.pixels + size_t(126 - int(c)) * 16 * 16;
    }
    // Any height other than 16 uses the 32-pixel tables, which split at 'R': from 'R' up the index
    // is 126 - code, below it 81 ('Q') - code, so 'A' is cell 16 of the low table.
    if (c >= U'R') {
        const GlyphTable t = StampGlyphTable(164);
        return t.pixels + size_t(126 - int(c)) * 32 * 32;
    }
    const GlyphTable t = StampGlyphTable(165);
    return t.pixels + size_t(81 - int(c)) * 32 * 32;
}

void putPixel(uint8_t* at, uint8_t value, int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 1:
        *at = value;
        break;
    case 2: {
        // Five bits of grey go into each of three 5-bit fields, low byte first: 255 becomes 31 and
        // the word 0x7FFF, stored as 0xFF, 0x7F.
        const uint16_t v = uint16_t(value >> 3);
        const uint16_t word = uint16_t(v | (v << 5) | (v << 10));
        at[0] = uint8_t(word);
        at[1] = uint8_t(word >> 8);
        break;
    }
    default:
        at[0] = at[1] = at[2] = value;
        break;
    }
}

} // namespace

GlyphTable StampGlyphTable(int resource)
{
    // Function statics are built on the first call and live until the program ends, so the
    // pointers in every returned table stay valid.
    static const std::vector<uint8_t> small = buildTable(kSmallGlyphRows, 16, kFirst, kLast);
    static const std::vector<uint8_t> high = buildTable(kLargeGlyphRows + 0, 32, 'R', kLast);
    static const std::vector<uint8_t> low = buildTable(kLargeGlyphRows, 32, kFirst, 'Q');
    switch (resource) {
    case 163:
        return {small.data(), 16, kCharacters};
    case 164:
        return {high.data(), 32, kLast - 'R' + 1};
    case 165:
        return {low.data(), 32, 'Q' - kFirst + 1};
    default:
        return {};
    }
}

int DrawStampText(const StampTarget& target, int x, const QString& text, GlyphSize size)
{
    const int cell = size.height;
    const int bpp = std::clamp(target.bytesPerPixel, 1, 4);
    for (char32_t c : text.toUcs4()) {
        // A glyph is cut at the band's right edge: at x 90 of a 100-pixel band, a 16-pixel cell
        // draws 10 columns. x still moves on by the advance when nothing is drawn.
        const int visible = std::min(cell, target.width - x);
        if (visible > 0 && target.band) {
            const uint8_t* glyph = glyphOf(c, cell);
            for (int r = 0; r < cell; ++r) {
                const uint8_t* from = glyph + size_t(r) * size_t(cell);
                uint8_t* to = target.band + int64_t(r) * target.stride + int64_t(x) * bpp;
                if (bpp == 1) {
                    std::memcpy(to, from, size_t(visible));
                    continue;
                }
                for (int i = 0; i < visible; ++i)
                    putPixel(to + i * bpp, from[i], bpp);
            }
        }
        x += size.advance;
    }
    return x;
}
