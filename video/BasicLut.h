#pragma once
// Display look-up tables. CBasicLutParams is the small record the Image Settings dialog edits
// (brightness, contrast, gamma, exp/log and reverse per channel, the grey-display switch and the
// grey weights); CBasicLUT turns a record into a 256-entry palette and maps colour tables and
// pixels through it. Tables are rebuilt only when a record changes; applying them is table look-ups
// only and allocates nothing.
#include <QRgb>

#include <cstddef>
#include <cstdint>

// One palette entry in the byte order of bitmap colour tables.
struct RgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};
static_assert(sizeof(RgbQuad) == 4, "palette entries overlay bitmap colour tables");

class CBasicLutParams {
public:
    // Size of the record as image-settings files and data sets store it.
    static constexpr int kRecordBytes = 104;

    CBasicLutParams() { Reset(); }

    // Back to the defaults; the unused leading word is left alone.
    void Reset();

    // Channel values, brightness/contrast/gamma/exp-log and reverse, and the weights decide;
    // grayDisplay and the reserved words do not.
    bool operator==(const CBasicLutParams& other) const;
    bool operator!=(const CBasicLutParams& other) const { return !(*this == other); }

    // The 104-byte stored form. The first two words once held the object's class word and a word
    // nobody set, so process memory ended up in files; both are written as zeros now.
    void WriteRecord(uint8_t* out) const;
    // Reads the fields wholly inside `bytes` (a short record leaves the rest as it was), ignoring
    // the two leading words, and clamps values to the ranges the dialog allows, so a damaged file
    // cannot drive the table maths into infinities. False when the record was short.
    bool ReadRecord(const uint8_t* in, size_t bytes);
    // Limits the channel values to the dialog's ranges: -128..127, gamma 1.0..5.0.
    void ClampToDialogRanges();

    // Channel index 0 red, 1 green, 2 blue.
    int32_t unusedWord = 0;  // stored at offset 4; no operation reads it
    int32_t reserved[3] = {0, 0, 0};
    int32_t brightness[3] = {0, 0, 0};  // -128..127
    int32_t contrast[3] = {0, 0, 0};    // -128..127
    double gamma[3] = {1.0, 1.0, 1.0};  // 1.0..5.0 in the dialog
    int32_t expLog[3] = {0, 0, 0};      // -128..127: positive exponential, negative logarithmic
    int32_t reverse[3] = {0, 0, 0};     // non-zero: negative image for that channel
    int32_t grayDisplay = 0;            // 1: colour frames are shown converted to grey
    uint8_t grayWeights[3] = {255, 255, 255};  // blue, green, red (opposite order to the above)
};

class CBasicLUT {
public:
    enum { kRedMask = 1, kGreenMask = 2, kBlueMask = 4, kAllChannels = 7 };

    CBasicLUT();

    // Rebuilds the palette from a record. Monochrome builds take the red channel's values for all
    // three palette channels. Answers the palette.
    const RgbQuad* Build(CBasicLutParams params, bool monochrome);
    void ResetPalette();
    // True when no step would change a value: all offsets 0 and every gamma exactly 1.0. Without
    // a record the LUT's own is tested.
    bool IsIdentity(const CBasicLutParams* params = nullptr) const;

    const RgbQuad* Palette() const { return m_palette; }
    const CBasicLutParams& Params() const { return m_params; }
    // The palette entry as an opaque colour.
    QRgb ColorAt(int index) const
    {
        const RgbQuad& q = m_palette[index & 255];
        return qRgb(q.red, q.green, q.blue);
    }

    // Each channel of each entry through its own channel of the palette; the reserved byte of the
    // destination is left as it was. Source and destination may be the same.
    void ApplyToColorTable(const RgbQuad* source, RgbQuad* dest, int count) const;
    void ApplyToColorTable(const QRgb* source, QRgb* dest, int count) const;

    // Maps pixels channel by channel: 24 and 32 bits per pixel byte by byte (the fourth byte of a
    // 32-bit pixel is kept), 16-bit 5-5-5 by field (f -> palette[f * 8] / 8, bit 15 cleared).
    // Other depths do nothing. Rows are padded to 4 bytes when `alignedRows` is set. Source and
    // destination may be the same buffer.
    void ApplyToPixels(const uint8_t* source, uint8_t* dest, int bitsPerPixel, bool alignedRows,
                       int width, int height) const;

    // One grey byte per pixel: the weighted sum of the mapped channels over the sum of the weights
    // (all weights 0 gives black, padding included). 8-bit pixels pick their channels from
    // `table`; a value at or beyond `tableEntries` counts as black, and without a table nothing is
    // written. 16-bit pixels go by their 5-5-5 fields, 24 and 32-bit by their bytes.
    void ApplyToGray(const uint8_t* source, uint8_t* dest, int bitsPerPixel, bool alignedRows,
                     int width, int height, const RgbQuad* table = nullptr,
                     int tableEntries = 256) const;

    // Stride of the pixel buffers above.
    static int64_t RowBytes(int bitsPerPixel, int width, bool alignedRows);

private:
    void applyStep(const uint8_t* table, int mask);

    CBasicLutParams m_params;
    RgbQuad m_palette[256];
    int m_channelMask[3] = {kRedMask, kGreenMask, kBlueMask};
    uint8_t m_scratch[256] = {};
};
