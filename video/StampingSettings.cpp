/*
 * Holds the per-channel label, scaling, units and plot colour plus the stamp font, and moves them
 * to and from fw::Settings. The constructor sets the colour cycle. load overlays whatever stored
 * values are readable, and save writes every field, removing emptied texts so they cannot return.
 */
#include "video/StampingSettings.h"

#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

namespace {

namespace k = fw::keys::Stamping;
const QString kGroup = QString::fromLatin1(k::Group);
const QString kLabel = QString::fromLatin1(k::LabelGroup);
const QString kFactor = QString::fromLatin1(k::FactorGroup);
const QString kOffset = QString::fromLatin1(k::OffsetGroup);
const QString kUnits = QString::fromLatin1(k::UnitsGroup);
const QString kPlotColor = QString::fromLatin1(k::PlotColorGroup);
const QString kFont = QString::fromLatin1(k::Font);
const QString kExportScaled = QString::fromLatin1(k::ExportScaled);

// Stored keys count from 1, so channel 0 is kept under the key for 1.
QString channelKey(int c) { return QString::fromLatin1(k::Channel).arg(c + 1); }

void putText(fw::Settings& s, const QString& group, int c, const QString& text)
{
    // An emptied label must not come back from an older save at the next start.
    if (text.isEmpty())
        s.remove(group, channelKey(c));
    else
        s.writeString(group, channelKey(c), text);
}

// Factors and offsets are stored as text with four decimals.
void readNumber(const fw::Settings& s, const QString& group, int c, float& value)
{
    bool ok = false;
    // Text that does not parse as a number after trimming leaves the value unchanged; a parsed
    // double is narrowed to float.
    const double v = s.readString(group, channelKey(c), QString()).trimmed().toDouble(&ok);
    if (ok)
        value = float(v);
}

} // namespace

uint32_t StampingSettings::defaultPlotColor(int channel)
{
    static constexpr uint32_t kCycle[4] = {0x0004BB28u, 0x08000000u, 0x000000FFu, 0u};
    // Channels four apart share a colour: 0, 4, 8 and so on get the first entry.
    return kCycle[channel % 4];
}

StampingSettings::StampingSettings()
{
    for (int c = 0; c < kChannels; ++c)
        m_channels[size_t(c)].plotColor = defaultPlotColor(c);
}

void StampingSettings::load(const fw::Settings& s)
{
    for (int c = 0; c < kChannels; ++c) {
        StampingChannel& ch = m_channels[size_t(c)];
        ch.label = s.readString(kLabel, channelKey(c), ch.label);
        readNumber(s, kFactor, c, ch.factor);
        readNumber(s, kOffset, c, ch.offset);
        ch.units = s.readString(kUnits, channelKey(c), ch.units);
        ch.plotColor = uint32_t(s.readInt(kPlotColor, channelKey(c), int(ch.plotColor)));
    }
    // A stored font outside Small..Auto is ignored and the current one kept.
    if (const int f = s.readInt(kGroup, kFont, font); f >= SmallFont && f <= AutoFont)
        font = f;
    // Any nonzero stored value means on.
    exportScaled = s.readInt(kGroup, kExportScaled, exportScaled ? 1 : 0) != 0;
}

void StampingSettings::save(fw::Settings& s) const
{
    s.writeInt(kGroup, kFont, font);
    s.writeInt(kGroup, kExportScaled, exportScaled ? 1 : 0);
    for (int c = 0; c < kChannels; ++c)
        putText(s, kLabel, c, m_channels[size_t(c)].label);
    for (int c = 0; c < kChannels; ++c)
        s.writeString(kOffset, channelKey(c), QString::asprintf("%.4f", double(m_channels[size_t(c)].offset)));
    for (int c = 0; c < kChannels; ++c)
        s.writeString(kFactor, channelKey(c), QString::asprintf("%.4f", double(m_channels[size_t(c)].factor)));
    for (int c = 0; c < kChannels; ++c)
        putText(s, kUnits, c, m_channels[size_t(c)].units);
    for (int c = 0; c < kChannels; ++c)
        s.writeInt(kPlotColor, channelKey(c), int(m_channels[size_t(c)].plotColor));
}
