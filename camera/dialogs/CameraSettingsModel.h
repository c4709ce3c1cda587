#pragma once
// The lists of the camera settings dialogs, without widgets: depth modes by camera type, gain
// entries from a camera's list, the depth explanations and the colour presets.
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace camsettings {

struct DepthEntry {
    QString text;
    int word = 0;
    bool operator==(const DepthEntry&) const = default;
};
// The depth modes a camera offers; colour board cameras add the mosaic entries, named "Bayer ..."
// or "Raw ...".
std::vector<DepthEntry> DepthEntries(int cameraType, bool colour, bool bayerNames);

struct GainEntry {
    QString text;
    double value = 0;
};
// A "|"-separated list; empty items add nothing. With suffixes the first three entries say what
// they are for.
std::vector<GainEntry> GainEntries(const QString& list, bool suffixes);
// The index of the entry of this value, or -1.
int IndexOfGain(const std::vector<GainEntry>& entries, double value);

struct Explanation {
    QString heading, text;
};
// By the low byte of a depth word; none for the bytes without one.
std::optional<Explanation> DepthExplanation(int word);

// Colour matrices (rows red, green, blue) of the board cameras.
using Matrix = std::array<float, 9>;
struct MatrixPreset {
    QString name;
    Matrix m;
};
const std::vector<MatrixPreset>& MatrixPresets();
// The first preset equal to m within the precision the coefficients are stored with; -1 if none.
int MatchMatrixPreset(const Matrix& m);

// Colour levels of the other colour camera kinds.
struct LevelPreset {
    QString name;
    int red, green, blue;
};
const std::vector<LevelPreset>& LevelPresets();
QString LevelText(int red, int green, int blue);

} // namespace camsettings
