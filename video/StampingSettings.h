#pragma once
// How each analog channel is labelled and scaled wherever data values are written out (stamped
// on integrated-video frames, copied into a video's channel data, exports), and the font of the
// stamps. Kept in the user's settings, group "Stamping", only when the user makes them the
// defaults; edits stay in memory until the program ends.
#include "video/StampGlyphs.h"

#include <QString>

#include <array>
#include <cstdint>

namespace fw {
class Settings;
}

struct StampingChannel {
    QString label;
    float factor = 1.0f;
    float offset = 0.0f;
    QString units;
    uint32_t plotColor = 0;
    // raw x factor + offset
    float scaled(float raw) const { return raw * factor + offset; }
};

class StampingSettings {
public:
    static constexpr int kChannels = 64;
    enum Font { SmallFont = 0, LargeFont = 1, AutoFont = 2 };

    // Defaults: factor 1, offset 0, empty label and units, plot colours in a cycle of four, Auto
    // Select, scaled export on.
    StampingSettings();

    StampingChannel& channel(int c) { return m_channels[size_t(c)]; }
    const StampingChannel& channel(int c) const { return m_channels[size_t(c)]; }
    int font = AutoFont;
    bool exportScaled = true;

    // The glyph size the font names: Large gives 32 rows, any other 16.
    GlyphSize glyphSize() const { return font == LargeFont ? kLargeGlyphs : kSmallGlyphs; }
    // The glyphs a stamp on a source of that width uses: Large, or Auto on a source wider than
    // 320 pixels, the large ones; otherwise the small.
    GlyphSize glyphSizeFor(int sourceWidth) const
    {
        return font == LargeFont || (font == AutoFont && sourceWidth > 320) ? kLargeGlyphs : kSmallGlyphs;
    }

    // Reads what is stored; a value that is missing or unreadable keeps what the object holds.
    void load(const fw::Settings& settings);
    // Stores everything; an empty label or units removes that channel's stored one.
    void save(fw::Settings& settings) const;

    static uint32_t defaultPlotColor(int channel);

private:
    std::array<StampingChannel, kChannels> m_channels;
};
