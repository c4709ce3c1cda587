/*
 * Drives ColorAdjustController through FakeOwner, which stores whatever the controller sets and
 * balances with the real colour library, and through a RecordingPrompt that collects message texts
 * and captions instead of showing them. Each test configures the owner, calls open(), then
 * performs actions such as applying coefficients, balancing a region, undoing, saving or loading.
 * It then checks the owner's fields, the controller's getters and the recorded prompts. Undo holds
 * a single earlier set of rows.
 */
#include "video/ColorAdjust.h"

#include "common/TestFiles.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/ClrFile.h"

#include <gtest/gtest.h>

namespace {

using colorlib::Matrix;

const Matrix kUnit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Unequal rows with negative terms give a non-identity matrix whose reversed row order is also
// distinct, which the reversed-file case relies on.
const Matrix kWarm{{{1.5f, -0.25f, 0}, {0, 1, 0}, {0, -0.5f, 2}}};

// An owner that balances like the library: means in, rows scaled by Y / mean.
class FakeOwner : public ColorAdjustOwner {
public:
    bool display = true;
    int depth = 3;
    bool filter = false;
    Matrix working = kUnit;
    Matrix given = kUnit;
    // Switches the controller's wording and second preset between a CLR file reference and the
    // factory one.
    bool fromClr = true;
    std::vector<Preset> presets;
    QRect region;
    // WhiteBalanceRegion hands these out for any region on the picture, so each test picks them to
    // steer the warnings.
    std::array<int, 3> measured{100, 100, 100};
    bool regionMode = false;
    bool camera = false;
    QString path = QStringLiteral("/data/clip.AVI");

    bool GetColorDisplay() const override { return display; }
    void SetColorDisplay(bool on) override { display = on; }
    int GetDepthFormat() const override { return depth; }
    void SetDepthFormat(int code) override { depth = code; }
    bool GetFiltering() const override { return filter; }
    void SetFiltering(bool on) override { filter = on; }
    // Index 0 gives the working rows and any other index gives the given rows.
    Matrix GetMatrix(int which) const override { return which == 0 ? working : given; }
    void SetMatrix(const Matrix& m) override { working = m; }
    // A camera whose files hold its rows in the other order than it shows them.
    bool reversedInFiles = false;
    // Save uses this directly and load uses it through workingRows. Reversing rows undoes itself,
    // so one function maps both ways.
    Matrix fileRows(const Matrix& m) const override { return reversedInFiles ? Matrix{m[2], m[1], m[0]} : m; }
    Matrix workingRows(const Matrix& m) const override { return fileRows(m); }
    // What the channel percentages were handed with; the scaling itself is the owner's.
    std::array<float, 3> scaledBy{};
    // These hold the rows ScaleMatrix was handed, unchanged, since the fake does no scaling.
    Matrix scaledRows{};
    void ScaleMatrix(float p0, float p1, float p2, Matrix& rows) override
    {
        scaledBy = {p0, p1, p2};
        scaledRows = rows;
    }
    // Loads the working rows into the library, balances them on the three means and takes the
    // result back, so a second call builds on the first.
    void SetWhiteBalance(int r, int g, int b) override
    {
        colorlib::ColorLibGuard lib;
        lib->SetColorMatrix(working);
        lib->SetWhiteBalance(r, g, b);
        working = lib->GetColorMatrix();
    }
    // A default QRect has right() == -1 and QRect(-40, 0, 10, 10) has right() == -31, so both
    // count as outside. Any other rect gets the preset means and a balance, returning 0.
    int WhiteBalanceRegion(const QRect& r, int means[3]) override
    {
        if (r.right() < 0)
            return colorlib::kRegionOutside;
        for (int k = 0; k < 3; ++k)
            means[k] = measured[size_t(k)];
        SetWhiteBalance(means[0], means[1], means[2]);
        return 0;
    }
    void SetRegionSelectMode(bool on) override { regionMode = on; }
    QRect selectedRegion() const override { return region; }
    bool referenceFromClr() const override { return fromClr; }
    std::vector<Preset> colorPresets() const override { return presets; }
    QString videoPath() const override { return path; }
    bool isCameraOwner() const override { return camera; }
};

// The prompt and its ScopedPrompt are declared before the controller, so whatever the controller
// shows during the test lands in the recorder. The owner is declared before the controller that is
// built from it.
struct ColourAdjustFixture {
    FakeOwner owner;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    ColorAdjustController c{owner};
};

// Checks cell by cell and names the failing cell. A tolerance of 0 demands exact equality.
void expectNear(const Matrix& a, const Matrix& b, float tolerance = 1e-6f)
{
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[size_t(r)][size_t(k)], b[size_t(r)][size_t(k)], tolerance) << r << "," << k;
}

} // namespace

TEST(ColorAdjust, AppliedCoefficientsShowTheFirstPresetWithinTolerance)
{
    ColourAdjustFixture f;
    f.owner.fromClr = false;
    f.owner.presets = {{"Factory Preset", kUnit}, {"3200K", kWarm}, {"5600K", kWarm}};
    f.c.open();
    // Manual Settings is item 0, so the owner's preset k is shown as item k + 1.
    EXPECT_EQ(f.c.presetNames(), QStringList({"Manual Settings", "Factory Preset", "3200K", "5600K"}));
    struct Case {
        float delta;
        int shown;
    };
    // Just inside the tolerance picks the first match (3200K before its twin); just outside, Manual.
    for (const Case& k : {Case{0.0f, 2}, Case{0.9e-5f, 2}, Case{1.2e-5f, 0}}) {
        Matrix m = kWarm;
        // Only [2][1] moves away from -0.5. Matching at 0.9e-5 and not at 1.2e-5 puts the
        // tolerance between the two.
        m[2][1] += k.delta;
        f.c.setCurrent(m);
        f.c.applyCoefficients();
        EXPECT_EQ(f.c.presetShown(), k.shown) << k.delta;
        // The rows are applied exactly as set, whether or not a preset matched.
        expectNear(f.owner.working, m, 0);
    }
    // Choosing an item gives its rows, clears the balance values and keeps the old ones for undo.
    f.c.setGreyValues({10, 20, 30});
    f.c.choosePreset(1);
    EXPECT_EQ(f.owner.working, kUnit);
    EXPECT_EQ(f.c.greyValues(), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(f.c.presetShown(), 1);
    // The slot holds the rows applied before the choice, the last kWarm variant, so undo leaves
    // something other than kUnit, and one undo empties it.
    ASSERT_TRUE(f.c.canUndo());
    f.c.undo();
    EXPECT_NE(f.owner.working, kUnit);
    EXPECT_FALSE(f.c.canUndo());
}

TEST(ColorAdjust, ClrReferenceNamesItsButtonsAndPreset)
{
    ColourAdjustFixture f;
    f.owner.given = kWarm;
    f.c.open();
    // The given rows appear as item 1, after Manual Settings.
    EXPECT_EQ(f.c.presetNames(), QStringList({"Manual Settings", "From CLR File"}));
    EXPECT_EQ(f.c.resetButtonText(), "Reset to CLR File");
    EXPECT_EQ(f.c.referenceGroupTitle(), "Coefficients from CLR File");
    f.c.resetToReference();
    EXPECT_EQ(f.owner.working, kWarm);
    EXPECT_EQ(f.c.presetShown(), 1);
    f.owner.fromClr = false;
    // The button text follows the owner's current flag, not the one seen at open().
    EXPECT_EQ(f.c.resetButtonText(), "Reset to Factory");
}

TEST(ColorAdjust, RegionBalanceWarningsInOrder)
{
    const QString saturated = "One or more channels were saturated (= 255) during the balance operation.\n"
                              "For best results, avoid saturation by selecting a region in the image which should "
                              "appear gray.";
    const QString zero = "One or more channels were found to be zero during the balance operation.\n"
                         "For best results, select a region in the image which should appear gray.";
    const QString equal = "All channels were found to be equal during the balance operation.\n"
                          "Region already balanced.  No change was made to the color coefficients.\n";
    struct Case {
        std::array<int, 3> means;
        QStringList texts;
    };
    // Saturation is reported before zero, and either before equal, and one balance can raise two.
    // For example {255, 0, 90} is saturated and zero, {0, 0, 0} is zero and equal, and ordinary
    // means raise none.
    for (const Case& k : {Case{{255, 0, 90}, {saturated, zero}}, Case{{255, 255, 255}, {saturated, equal}},
                          Case{{0, 0, 0}, {zero, equal}}, Case{{80, 120, 100}, {}}}) {
        ColourAdjustFixture f;
        f.c.open();
        f.owner.measured = k.means;
        f.c.selectRegion();
        EXPECT_TRUE(f.owner.regionMode);
        // Here right() is 5, so the fake measures it; the controller must not refuse the inverted
        // rect itself.
        f.owner.region = QRect(QPoint(20, 30), QPoint(5, 4));  // dragged up and to the left
        f.c.applyRegionBalance();
        EXPECT_EQ(f.prompt.texts(), k.texts);
        for (const auto& call : f.prompt.calls())
            EXPECT_EQ(call.caption, "Tavro");
        // Grey values show the measured means, and region selection ends once the balance is done.
        EXPECT_EQ(f.c.greyValues(), k.means);
        EXPECT_FALSE(f.owner.regionMode);
    }
}

TEST(ColorAdjust, RegionBalanceNeedsARegionOnThePicture)
{
    // A region that is empty or lies left of the picture gets one message and leaves the working
    // rows unchanged.
    for (const QRect& region : {QRect(), QRect(-40, 0, 10, 10)}) {
        ColourAdjustFixture f;
        f.c.open();
        f.owner.measured = {50, 100, 200};
        f.owner.region = region;
        f.c.applyRegionBalance();
        EXPECT_EQ(f.prompt.texts(), QStringList({"Region not selected."}));
        EXPECT_EQ(f.owner.working, kUnit);
    }
}

TEST(ColorAdjust, BalanceTwiceCompoundsAndChannelsFollow)
{
    ColourAdjustFixture f;
    f.c.open();
    f.owner.region = QRect(0, 0, 4, 4);
    f.owner.measured = {50, 100, 200};
    f.c.applyRegionBalance();
    const Matrix once = f.owner.working;
    // Y = 0.3 x 50 + 0.59 x 100 + 0.11 x 200 = 96: red gains 96 / 50.
    EXPECT_NEAR(once[0][0], 96.0f / 50, 1e-4f);
    // Each channel against its row's first coefficient as last applied (0 there: 100).
    EXPECT_NEAR(f.c.channels()[0], 192, 1);
    EXPECT_EQ(f.c.channels()[1], 100);
    f.c.applyRegionBalance();
    // The second balance starts from the balanced rows with the same means, so red gains 96 / 50
    // again: 1.92 x 1.92 is about 3.69. Red's channel goes from 192 to 368, that is 100 x 1.92 and
    // then 100 x 1.92 squared.
    EXPECT_NEAR(f.owner.working[0][0], once[0][0] * 96.0f / 50, 1e-3f);
    EXPECT_NEAR(f.c.channels()[0], 368, 1);
    const Matrix twice = f.owner.working;
    // Reset goes back to the rows after the last balance; Undo to those before the last apply.
    f.c.setCurrent(kWarm);
    f.c.applyCoefficients();
    f.c.reset();
    EXPECT_EQ(f.owner.working, twice);
    // After reset the last applied rows are kWarm, so red's channel is 100 x 3.69 / 1.5, about
    // 246.
    EXPECT_NEAR(f.c.channels()[0], 100 * twice[0][0] / kWarm[0][0], 1);
    f.c.undo();
    // Undo restores twice because applyCoefficients stored it before kWarm replaced it; reset did
    // not overwrite the slot.
    EXPECT_EQ(f.owner.working, twice);
    f.c.undo();  // one slot only
    EXPECT_FALSE(f.c.canUndo());
}

TEST(ColorAdjust, ManualBalanceAndChannelPercentages)
{
    ColourAdjustFixture f;
    f.c.open();
    f.c.setManual(true);
    f.c.setGreyValues({-5, 100, 900});  // clamped to 0 and 255
    // Clamping happens on apply and shows afterwards in greyValues.
    f.c.applyManualBalance();
    EXPECT_EQ(f.c.greyValues(), (std::array<int, 3>{0, 100, 255}));
    // A mean of 0 gains nothing; 255 gains Y / 255 with Y = 0.59 x 100 + 0.11 x 255.
    EXPECT_FLOAT_EQ(f.owner.working[0][0], 1.0f);
    EXPECT_NEAR(f.owner.working[2][2], (59.0f + 28.05f) / 255, 1e-4f);

    // Percentages scale the rows last applied; 100 leaves a row as it is.
    f.c.setCurrent(kWarm);
    f.c.applyCoefficients();
    f.c.setChannels({50, 100, 900});
    f.c.applyChannels();
    expectNear(f.owner.scaledRows, kWarm);
    // Each percentage is clamped to 0 to 400, so 900 arrives as 400, while the rows themselves
    // reach the owner unscaled.
    EXPECT_EQ(f.owner.scaledBy, (std::array<float, 3>{50, 100, 400}));
    EXPECT_EQ(ColorAdjustController::clampPercent(300), 300);
    EXPECT_EQ(ColorAdjustController::clampPercent(900), 400);
    EXPECT_EQ(ColorAdjustController::clampPercent(-3), 0);
}

TEST(ColorAdjust, DisplayDepthAndFiltering)
{
    ColourAdjustFixture f;
    f.c.open();
    EXPECT_EQ(f.c.displayButtonText(), "Display Bayer");
    f.c.toggleDisplay();
    EXPECT_FALSE(f.owner.display);
    EXPECT_EQ(f.c.displayButtonText(), "Display Color");
    EXPECT_EQ(f.c.depthItem(), 2);  // "Middle 8-bit"
    // Depth code 3 shows as item 2, and item 5 sets code 6. In these cases codes run one above
    // items.
    f.c.chooseDepthItem(5);
    EXPECT_EQ(f.owner.depth, 6);
    // Item 9 has no code, so the owner's code stays 6.
    f.c.chooseDepthItem(9);
    EXPECT_EQ(f.owner.depth, 6);
    f.owner.depth = -1;
    // A code with no item shows as -1.
    EXPECT_EQ(f.c.depthItem(), -1);
}

TEST(ColorAdjust, SaveAndLoadClr)
{
    TestDir dir;
    ColourAdjustFixture f;
    f.owner.path = dir.file("clip.AVI");
    f.owner.working = kWarm;
    f.c.open();
    // The name follows ProposedClrName, so .AVI becomes .clr.
    EXPECT_EQ(f.c.proposedClrPath(), dir.file("clip.clr"));
    ASSERT_TRUE(f.c.save(f.c.proposedClrPath()));
    // Success names the file in a prompt; failure prompts with the fixed error line first.
    EXPECT_EQ(f.prompt.texts().back(), "Color coefficients saved to file " + dir.file("clip.clr"));
    EXPECT_EQ(readAll(dir.file("clip.clr")), FormatClr(kWarm));
    EXPECT_FALSE(f.c.save(dir.file("missing/clip.clr")));
    EXPECT_TRUE(f.prompt.texts().back().startsWith("Error saving color coefficients to file."));

    // A bad file changes nothing and says why; a good one is applied with the channels at 100.
    f.owner.working = kUnit;
    f.c.setChannels({50, 50, 50});
    // Ten wrong signature bytes plus 37 zeros make 47 bytes, the right length with the wrong
    // signature.
    writeAll(dir.file("bad.clr"), QByteArray("CLRFILEv.2") + QByteArray(37, '\0'));
    EXPECT_FALSE(f.c.load(dir.file("bad.clr")));
    EXPECT_TRUE(f.prompt.texts().back().startsWith(
        "Error loading color coefficients from file.  Bad format or unreadable.\n"));
    // The fixed first line is 71 characters with its newline, so a longer text carries the
    // parser's reason after it.
    EXPECT_GT(f.prompt.texts().back().size(), 72);
    EXPECT_EQ(f.owner.working, kUnit);
    EXPECT_FALSE(f.c.load(dir.file("none.clr")));
    EXPECT_EQ(f.owner.working, kUnit);
    f.owner.camera = true;
    f.owner.regionMode = true;
    // A good load applies the rows, puts the channels back at 100 and ends region selection.
    ASSERT_TRUE(f.c.load(dir.file("clip.clr")));
    EXPECT_EQ(f.owner.working, kWarm);
    EXPECT_EQ(f.c.channels(), (std::array<float, 3>{100, 100, 100}));
    EXPECT_FALSE(f.owner.regionMode);

    // An owner whose files hold its rows in another order: the file gets that order, and loading
    // it gives the working rows back.
    f.owner.reversedInFiles = true;
    // Save writes fileRows(working), so kWarm lands in the file with its rows reversed.
    ASSERT_TRUE(f.c.save(dir.file("reversed.clr")));
    EXPECT_EQ(readAll(dir.file("reversed.clr")), FormatClr(Matrix{kWarm[2], kWarm[1], kWarm[0]}));
    f.owner.working = kUnit;
    ASSERT_TRUE(f.c.load(dir.file("reversed.clr")));
    EXPECT_EQ(f.owner.working, kWarm);
}
