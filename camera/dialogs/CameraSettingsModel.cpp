/*
 * Pure functions over static tables. Depth words carry the mode in their low byte and the channel
 * or mosaic choice in the second byte, and the explanation lookup masks off that second byte. Gain
 * entries are parsed from a pipe-separated string, and the preset lists are function-local
 * statics, built once on first use and handed out by reference.
 */
#include "camera/dialogs/CameraSettingsModel.h"

#include <QStringList>

#include <cmath>

namespace camsettings {

// For example, type 2 with colour and bayerNames gives twelve entries, the seventh being "Bayer
// Scaled Full 10-bit" with word 0x500; type 3 with colour gives five; any type not listed gives an
// empty vector.
std::vector<DepthEntry> DepthEntries(int cameraType, bool colour, bool bayerNames)
{
    static const char* const kNames[6] = {"Scaled Full 10-bit", "High 8-bit",         "Middle 8-bit",
                                          "Lower 8-bit",        "Scaled Lower 9-bit", "Lower 8-bit No Sat"};
    // Word 1 is skipped, so name index i maps to words 0, 2, 3, 4, 5, 6 in that order.
    static constexpr int kWords[6] = {0, 2, 3, 4, 5, 6};
    std::vector<DepthEntry> out;
    switch (cameraType) {
    case 2:
    case 7:
    case 9:
        for (int i = 0; i < 6; ++i)
            out.push_back({QString::fromLatin1(kNames[i]), kWords[i]});
        if (colour)
            for (int i = 0; i < 6; ++i)
                out.push_back({(bayerNames ? QStringLiteral("Bayer ") : QStringLiteral("Raw ")) + QString::fromLatin1(kNames[i]),
                               0x500 | kWords[i]});
        break;
    case 3:
    case 4:
    case 5:
    case 8:
        if (colour)
            out = {{QStringLiteral("RGB Color"), 0},
                   {QStringLiteral("Red Channel"), 0x100},
                   {QStringLiteral("Green Channel"), 0x200},
                   {QStringLiteral("Blue Channel"), 0x300},
                   {QStringLiteral("Gray Scale"), 0x400}};
        else
            out = {{QStringLiteral("Gray Scale"), 0}};
        break;
    default:
        break;
    }
    return out;
}

std::vector<GainEntry> GainEntries(const QString& list, bool suffixes)
{
    static const char* const kSuffix[3] = {" - Normal (Default)", " - For Dark Scenes", " - For Very Dark Scenes"};
    std::vector<GainEntry> out;
    // With "1 || 2|", the empty items are dropped, leaving the texts "1 " and " 2". The text keeps
    // the whitespace, while the value is parsed after trimming. A non-numeric item parses to 0.
    for (const QString& item : list.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        GainEntry e{item, item.trimmed().toDouble()};
        // The suffix index is the count already pushed, so the first three entries get Normal,
        // Dark and Very Dark, and the fourth onward get none.
        if (suffixes && out.size() < 3)
            e.text += QString::fromLatin1(kSuffix[out.size()]);
        out.push_back(e);
    }
    return out;
}

// Uses exact double equality, and the first match wins; an empty list gives -1.
int IndexOfGain(const std::vector<GainEntry>& entries, double value)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == value)
            return int(i);
    return -1;
}

std::optional<Explanation> DepthExplanation(int word)
{
    // Only the low byte counts, so 0x503 falls under case 3; word 1 and words 7 to 255 have no
    // explanation.
    switch (word & 0xFF) {
    case 0:
        return Explanation{QStringLiteral("Full Range (Default) :"),
                           QStringLiteral("Converts the full 10-bit range to 8 bits by scaling all values down.")};
    case 2:
        return Explanation{QStringLiteral("Increased Dynamic Range for Bright Scenes :"),
                           QStringLiteral("Uses the high 8 bits, ignoring the lowest 2 bits.")};
    case 3:
        return Explanation{QStringLiteral("Increased Dynamic Range for Normal Scenes :"),
                           QStringLiteral("Uses the middle 8 bits, with saturation if the value exceeds 9 bits, ignoring the "
                                          "lowest bit.")};
    case 4:
        return Explanation{QStringLiteral("Increased Dynamic Range for Dark Scenes :"),
                           QStringLiteral("Uses the lowest 8-bits, with saturation if the value exceeds 8 bits.")};
    case 5:
        return Explanation{QStringLiteral("Increased Dynamic Range for Normal Scenes :"),
                           QStringLiteral("Uses the lowest 9-bits, scaling down to 8 bits, with saturation above 9-bits.")};
    case 6:
        return Explanation{QStringLiteral("Truncation && Wrapping (For Testing Only) :"),
                           QStringLiteral("Uses the lowest 8-bits, without saturation, ignoring the highest 2 bits.")};
    default:
        return std::nullopt;
    }
}

const std::vector<MatrixPreset>& MatrixPresets()
{
    // Built once, on first call; C++11 makes that initialisation thread-safe. Index 0 is 3200K and
    // index 1 is 5600K, which are the indices MatchMatrixPreset returns.
    static const std::vector<MatrixPreset> p = {
        {QStringLiteral("3200K"),
         {1.19759f, -0.472745f, 0.98825f, -1.27762f, 5.05014f, -0.963879f, -1.15624f, -2.94111f, 15.7872f}},
        {QStringLiteral("5600K"),
         {0.989022f, -0.294109f, 0.835287f, -1.2307f, 4.40911f, -0.909011f, -0.72995f, -2.79003f, 11.2593f}},
    };
    return p;
}

int MatchMatrixPreset(const Matrix& m)
{
    // Stored coefficients keep five decimals: a preset read back differs by up to half of that.
    constexpr double kTolerance = 0.5e-5 + 1e-6;
    const auto& presets = MatrixPresets();
    for (size_t i = 0; i < presets.size(); ++i) {
        bool equal = true;
        // The loop stops at the first coefficient outside the tolerance.
        for (size_t k = 0; k < 9 && equal; ++k)
            equal = std::abs(double(presets[i].m[k]) - double(m[k])) <= kTolerance;
        if (equal)
            return int(i);
    }
    return -1;
}

const std::vector<LevelPreset>& LevelPresets()
{
    // The list order gives the indices: Default is 0.
    static const std::vector<LevelPreset> p = {
        {QStringLiteral("Default"), 64, 64, 64}, {QStringLiteral("5100K"), 80, 72, 76}, {QStringLiteral("3100K"), 64, 72, 84}};
    return p;
}

// LevelText(80, 72, 76) gives "80R 72G 76B".
QString LevelText(int red, int green, int blue) { return QStringLiteral("%1R %2G %3B").arg(red).arg(green).arg(blue); }

} // namespace camsettings
