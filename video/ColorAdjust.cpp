/*
 * Drives the colour-adjustment dialog over a ColorAdjustOwner, pushing every change to the owner
 * through SetMatrix or its balance and scale calls. It keeps presets, the last applied block, a
 * reset point, one undo step, the grey targets and the channel percentages. Owner matrix 0 is the
 * working block and matrix 1 the reference. refresh re-reads both after owner changes and
 * overwrites any local edit of m_current. open must run before the rest, because it rebuilds the
 * preset list and clears all state.
 */
#include "video/ColorAdjust.h"

#include "platform/framework/Prompt.h"
#include "video/ClrFile.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kCaption = QStringLiteral("Tavro");

// Writing the test as !(diff < tolerance) makes a NaN difference count as a mismatch; a difference
// exactly equal to the tolerance also fails.
bool within(const colorlib::Matrix& a, const colorlib::Matrix& b, float tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(a[r][c] - b[r][c]) < tolerance))
                return false;
    return true;
}

} // namespace

// The list position is the combo index and the codes skip 1, so index and code differ from the
// third entry on. depthItem and chooseDepthItem translate between them.
const std::array<ColorAdjustController::DepthItem, 6> ColorAdjustController::kDepthItems = {{
    {"Scaled Full 10-bit", 0},
    {"High 8-bit", 2},
    {"Middle 8-bit", 3},
    {"Lower 8-bit", 4},
    {"Scaled Lower 9-bit", 5},
    {"Lower 8-bit No Sat", 6},
}};

ColorAdjustController::ColorAdjustController(ColorAdjustOwner& owner) : m_owner(owner) {}

void ColorAdjustController::open()
{
    m_presets = m_owner.colorPresets();
    // Appended last, so its combo index is m_presets.size(), because "Manual Settings" takes index
    // 0.
    if (m_owner.referenceFromClr())
        m_presets.push_back({QStringLiteral("From CLR File"), m_owner.GetMatrix(1)});
    m_applied = m_owner.GetMatrix(0);
    m_resetPoint = m_applied;
    m_grey = {};
    m_channels = {100, 100, 100};
    m_manual = false;
    m_undo.reset();
    refresh();
}

QStringList ColorAdjustController::presetNames() const
{
    QStringList names{QStringLiteral("Manual Settings")};
    for (const auto& p : m_presets)
        names << p.name;
    return names;
}

QString ColorAdjustController::displayButtonText() const
{
    return m_owner.GetColorDisplay() ? QStringLiteral("Display Bayer") : QStringLiteral("Display Color");
}

QString ColorAdjustController::resetButtonText() const
{
    return m_owner.referenceFromClr() ? QStringLiteral("Reset to CLR File") : QStringLiteral("Reset to Factory");
}

QString ColorAdjustController::referenceGroupTitle() const
{
    return m_owner.referenceFromClr() ? QStringLiteral("Coefficients from CLR File")
                                      : QStringLiteral("Factory Preset Coefficients");
}

int ColorAdjustController::depthItem() const
{
    const int code = m_owner.GetDepthFormat();
    for (size_t i = 0; i < kDepthItems.size(); ++i)
        if (kDepthItems[i].code == code)
            return int(i);
    // -1 when the owner's code is not in the table, for example code 1.
    return -1;
}

float ColorAdjustController::clampPercent(float p)
{
    // NaN becomes 0 because std::clamp would pass it through. 550 becomes 400, and -5 becomes 0.
    return std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 400.0f);
}

void ColorAdjustController::toggleDisplay() { m_owner.SetColorDisplay(!m_owner.GetColorDisplay()); }

void ColorAdjustController::chooseDepthItem(int index)
{
    if (index >= 0 && index < int(kDepthItems.size()))
        m_owner.SetDepthFormat(kDepthItems[size_t(index)].code);
}

void ColorAdjustController::setFiltering(bool on) { m_owner.SetFiltering(on); }

void ColorAdjustController::refresh()
{
    m_reference = m_owner.GetMatrix(1);
    m_current = m_owner.GetMatrix(0);
}

void ColorAdjustController::update() { refresh(); }

// Applied coefficients become item 0; the item shown is the first preset they match.
void ColorAdjustController::giveToOwner(const colorlib::Matrix& m)
{
    m_owner.SetMatrix(m);
    m_applied = m;
    // Combo indices are the preset index + 1, because index 0 is "Manual Settings"; the first
    // preset within tolerance wins.
    m_presetShown = 0;
    for (size_t i = 0; i < m_presets.size(); ++i)
        if (within(m_presets[i].rows, m, kPresetTolerance)) {
            m_presetShown = int(i) + 1;
            break;
        }
    refresh();
}

void ColorAdjustController::choosePreset(int index)
{
    // 0..size inclusive, because the combo has one extra leading item. Index 0 reapplies
    // m_applied.
    if (index < 0 || index > int(m_presets.size()))
        return;
    const colorlib::Matrix rows = index == 0 ? m_applied : m_presets[size_t(index) - 1].rows;
    m_undo = m_owner.GetMatrix(0);
    m_grey = {};
    m_channels = {100, 100, 100};
    giveToOwner(rows);
    // Set after giveToOwner's refresh, so the reset point is the block as the owner holds it.
    m_resetPoint = m_current;
}

void ColorAdjustController::selectRegion() { m_owner.SetRegionSelectMode(true); }

// Each channel's percentage: its row's first coefficient against the block last applied.
void ColorAdjustController::recomputeChannels()
{
    for (int k = 0; k < 3; ++k) {
        const float base = m_applied[size_t(k)][0];
        // Applied 1.2 and current 0.9 give trunc(75.0) = 75. A zero base gives 100 instead of
        // dividing by zero.
        m_channels[size_t(k)] = base == 0.0f ? 100.0f : std::trunc(100.0f * m_current[size_t(k)][0] / base);
    }
}

void ColorAdjustController::afterBalance(const std::array<int, 3>& means)
{
    m_grey = means;
    refresh();
    recomputeChannels();
    m_resetPoint = m_current;
}

void ColorAdjustController::applyRegionBalance()
{
    m_undo = m_owner.GetMatrix(0);
    const QRect region = m_owner.selectedRegion().normalized();
    // A rectangle wholly off the picture measures nothing, like one never drawn.
    int means[3] = {};
    // Short-circuit: an empty rectangle never reaches WhiteBalanceRegion, so it is reported the
    // same as one outside the picture.
    if (region.isEmpty() || m_owner.WhiteBalanceRegion(region, means) == colorlib::kRegionOutside) {
        fw::prompt().message(QStringLiteral("Region not selected."));
        return;
    }
    m_owner.SetRegionSelectMode(false);
    afterBalance({means[0], means[1], means[2]});
    // The three checks are independent, so one balance can raise more than one warning.
    const auto any = [&](int v) { return means[0] == v || means[1] == v || means[2] == v; };
    if (any(255))
        fw::prompt().warn(QStringLiteral("One or more channels were saturated (= 255) during the balance operation.\n"
                                         "For best results, avoid saturation by selecting a region in the image "
                                         "which should appear gray."),
                          kCaption);
    if (any(0))
        fw::prompt().warn(QStringLiteral("One or more channels were found to be zero during the balance operation.\n"
                                         "For best results, select a region in the image which should appear gray."),
                          kCaption);
    if (means[0] == means[1] && means[1] == means[2])
        fw::prompt().warn(QStringLiteral("All channels were found to be equal during the balance operation.\n"
                                         "Region already balanced.  No change was made to the color coefficients.\n"),
                          kCaption);
}

void ColorAdjustController::setManual(bool on)
{
    m_manual = on;
    m_grey = {};
    m_owner.SetRegionSelectMode(false);
    refresh();
    m_resetPoint = m_current;
}

void ColorAdjustController::applyManualBalance()
{
    m_undo = m_owner.GetMatrix(0);
    std::array<int, 3> means{};
    for (size_t k = 0; k < 3; ++k)
        means[k] = std::clamp(m_grey[k], 0, 255);
    m_owner.SetWhiteBalance(means[0], means[1], means[2]);
    afterBalance(means);
}

// The percentages scale the rows of the block last applied: 100 gives it back unchanged.
void ColorAdjustController::applyChannels()
{
    m_undo = m_owner.GetMatrix(0);
    // Each call starts from a fresh copy of m_applied, so applying twice scales the same applied
    // block again.
    colorlib::Matrix rows = m_applied;
    for (float& p : m_channels)
        p = clampPercent(p);
    m_owner.ScaleMatrix(m_channels[0], m_channels[1], m_channels[2], rows);
    refresh();
}

void ColorAdjustController::applyCoefficients()
{
    // Copied first because giveToOwner's refresh overwrites m_current with the owner's block.
    const colorlib::Matrix edited = m_current;
    m_undo = m_owner.GetMatrix(0);
    m_grey = {};
    m_channels = {100, 100, 100};
    giveToOwner(edited);
}

void ColorAdjustController::resetToReference()
{
    // The reference goes through the same path as an edited block, so it becomes m_applied and can
    // be undone.
    m_current = m_owner.GetMatrix(1);
    applyCoefficients();
}

void ColorAdjustController::reset()
{
    // Touches neither m_undo nor m_applied; the percentages are recomputed against the
    // still-current m_applied.
    m_owner.SetMatrix(m_resetPoint);
    refresh();
    recomputeChannels();
}

void ColorAdjustController::undo()
{
    if (!m_undo)
        return;
    m_owner.SetMatrix(*m_undo);
    // Only one step is kept, so a second undo does nothing.
    m_undo.reset();
    refresh();
}

QString ColorAdjustController::proposedClrPath() const { return ProposedClrName(m_owner.videoPath()); }

bool ColorAdjustController::save(const QString& path)
{
    QString why;
    // The file receives the owner's fileRows form of the working block; load passes file rows
    // through workingRows before applying them.
    if (!WriteClrFile(path, m_owner.fileRows(m_owner.GetMatrix(0)), &why)) {
        fw::prompt().message(QStringLiteral("Error saving color coefficients to file.") +
                             (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return false;
    }
    fw::prompt().message(QStringLiteral("Color coefficients saved to file ") + path);
    return true;
}

bool ColorAdjustController::load(const QString& path)
{
    colorlib::Matrix rows{};
    QString why;
    if (!ReadClrFile(path, rows, &why)) {
        fw::prompt().message(QStringLiteral("Error loading color coefficients from file.  Bad format or unreadable.") +
                             (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return false;
    }
    if (m_owner.isCameraOwner())
        m_owner.SetRegionSelectMode(false);
    m_current = m_owner.workingRows(rows);
    applyCoefficients();
    // After applyCoefficients, m_current is the refreshed owner block, so reset returns to the
    // loaded coefficients.
    m_resetPoint = m_current;
    return true;
}

void ColorAdjustController::close()
{
    if (m_owner.isCameraOwner())
        m_owner.SetRegionSelectMode(false);
}
