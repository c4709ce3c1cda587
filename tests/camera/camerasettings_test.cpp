// The camera settings dialogs: their lists by camera kind, the colour presets after a stored round
// trip, and each dialog on a camera the rig opens (the board and Scopira drivers over emulated
// hardware): changes reach the camera or view at once, Cancel gives back what was there.
#include "camera/dialogs/CameraSettingsDlgs.h"
#include "camera/CameraAbstract.h"
#include "tests/common/camera/EmulatedCamera.h"
#include "emulators/camera/CameraHead.h"
#include "shell/ModalAnswerer.h"
#include "video/ColorSelectionDlg.h"
#include "platform/framework/RecordingPrompt.h"
#include "CameraTestSupport.h"
#include "common/FakeCameraDialogHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <cmath>

using namespace camsettings;

namespace {

// Keeps only each entry's depth word, in order, so a whole list compares in one EXPECT_EQ.
std::vector<int> wordsOf(const std::vector<DepthEntry>& entries)
{
    std::vector<int> out;
    for (const auto& e : entries)
        out.push_back(e.word);
    return out;
}

// Opens one camera of the given type and number from a fresh rig, connects it to the log and
// initializes it with its number. Members are built before the body runs and destroyed in reverse
// order, so the camera goes before the log and the rig it came from.
struct Camera {
    explicit Camera(int type, int number = 0)
    {
        camera = rig.rig.CreateCamera(type, number);
        camera->Connect(log.sink.sink());
        camera->Initialize(number);
    }
    TestRig rig;
    MessageLog log;
    fw::RecordingPrompt rec;
    // Declared after rec, so it ends before the recorder it refers to.
    fw::ScopedPrompt scoped{rec};
    std::unique_ptr<CCameraAbstract> camera;
    FakeCameraDialogHost host;
};

// Reads the coefficients into a row-major Matrix: red in 0..2, green in 3..5, blue in 6..8.
Matrix coefficients(CCameraAbstract& camera)
{
    float r[3], g[3], b[3];
    camera.GetColorCoefficients(r, g, b, false);
    return {r[0], r[1], r[2], g[0], g[1], g[2], b[0], b[1], b[2]};
}

// The inverse of coefficients(): splits the Matrix back into its red, green and blue rows.
void setCoefficients(CCameraAbstract& camera, const Matrix& m)
{
    const float r[3] = {m[0], m[1], m[2]}, g[3] = {m[3], m[4], m[5]}, b[3] = {m[6], m[7], m[8]};
    camera.SetColorCoefficients(r, g, b);
}

} // namespace

TEST(CameraSettingsLists, DepthModesByCameraKind)
{
    struct Case {
        int type;
        bool colour, bayer;
        std::vector<int> words;
        const char* seventh;  // the text of the seventh entry, if any
    };
    // Monochrome words skip low byte 1; the colour list repeats the same six with 0x500 added.
    const std::vector<int> mono = {0, 2, 3, 4, 5, 6};
    const std::vector<int> both = {0, 2, 3, 4, 5, 6, 0x500, 0x502, 0x503, 0x504, 0x505, 0x506};
    // A Bayer board names its seventh entry "Bayer", type 7 without Bayer names it "Raw"; type 3
    // varies only the high byte, type 8 has one mode and type 1 none.
    const Case cases[] = {
        {2, false, true, mono, nullptr},
        {2, true, true, both, "Bayer Scaled Full 10-bit"},
        {7, true, false, both, "Raw Scaled Full 10-bit"},
        {3, true, false, {0, 0x100, 0x200, 0x300, 0x400}, nullptr},
        {8, false, false, {0}, nullptr},
        {1, true, true, {}, nullptr},
    };
    for (const Case& c : cases) {
        const auto entries = DepthEntries(c.type, c.colour, c.bayer);
        EXPECT_EQ(wordsOf(entries), c.words) << c.type << c.colour;
        if (c.seventh) {
            // Index 6 is the first of the 0x5xx half.
            EXPECT_EQ(entries[6].text, QString::fromLatin1(c.seventh));
        }
    }
    EXPECT_EQ(DepthEntries(4, false, false)[0].text, QStringLiteral("Gray Scale"));
}

TEST(CameraSettingsLists, GainEntriesAndDepthExplanations)
{
    // Split on '|': the two trailing empty items are dropped, leaving three, and with the flag set
    // each of the first three gets its descriptive suffix.
    const auto withSuffix = GainEntries(QStringLiteral("0.0|1.0|2.0||"), true);
    ASSERT_EQ(withSuffix.size(), 3u) << "empty items add nothing";
    EXPECT_EQ(withSuffix[0].text, QStringLiteral("0.0 - Normal (Default)"));
    EXPECT_EQ(withSuffix[1].text, QStringLiteral("1.0 - For Dark Scenes"));
    EXPECT_EQ(withSuffix[2].text, QStringLiteral("2.0 - For Very Dark Scenes"));
    EXPECT_EQ(withSuffix[2].value, 2.0);
    const auto four = GainEntries(QStringLiteral("1|1.5|3|6"), true);
    // There are only three suffixes, so a fourth item stays bare.
    EXPECT_EQ(four[3].text, QStringLiteral("6"));
    // Looked up by value: 1.5 is the second entry, while 2.0 is absent and gives -1.
    EXPECT_EQ(IndexOfGain(four, 1.5), 1);
    EXPECT_EQ(IndexOfGain(four, 2.0), -1);
    // Without the flag no suffix is added.
    EXPECT_EQ(GainEntries(QStringLiteral("0.0|1.0"), false)[1].text, QStringLiteral("1.0"));

    // By the low byte only; 3 and 5 share a heading and differ in what they keep.
    const std::pair<int, const char*> depths[] = {
        {0x100, "Converts the full 10-bit range to 8 bits by scaling all values down."},
        {2, "Uses the high 8 bits, ignoring the lowest 2 bits."},
        {0x503, "Uses the middle 8 bits, with saturation if the value exceeds 9 bits, ignoring the lowest bit."},
        {4, "Uses the lowest 8-bits, with saturation if the value exceeds 8 bits."},
        {5, "Uses the lowest 9-bits, scaling down to 8 bits, with saturation above 9-bits."},
        {6, "Uses the lowest 8-bits, without saturation, ignoring the highest 2 bits."},
    };
    // Only the low byte is looked up, so 0x100 explains as 0 and 0x503 as 3.
    for (const auto& [word, text] : depths)
        EXPECT_EQ(DepthExplanation(word)->text, QString::fromUtf8(text)) << word;
    EXPECT_EQ(DepthExplanation(0x503)->heading, QStringLiteral("Increased Dynamic Range for Normal Scenes :"));
    // The heading holds a doubled ampersand, which the depth-and-gain dialog shows as one.
    EXPECT_EQ(DepthExplanation(6)->heading, QStringLiteral("Truncation && Wrapping (For Testing Only) :"));
    // Low bytes 1 and 7 have no explanation and give null.
    EXPECT_FALSE(DepthExplanation(1));
    EXPECT_FALSE(DepthExplanation(0x507));
}

TEST(CameraSettingsLists, PresetsAreKnownAgainAfterTheStoredRoundTrip)
{
    // Stored as hundred-thousandths, rounded half away from zero.
    const auto stored = [](const Matrix& m) {
        Matrix out;
        for (size_t i = 0; i < 9; ++i)
            out[i] = float(std::round(double(m[i]) * 100000) / 100000);
        return out;
    };
    for (size_t i = 0; i < MatrixPresets().size(); ++i) {
        EXPECT_EQ(MatchMatrixPreset(MatrixPresets()[i].m), int(i));
        EXPECT_EQ(MatchMatrixPreset(stored(MatrixPresets()[i].m)), int(i)) << MatrixPresets()[i].name.toStdString();
        Matrix off = MatrixPresets()[i].m;
        // Rounding to five places moves a value by at most 5e-6, so the match must take that yet
        // refuse this 2e-5 change.
        off[4] += 2e-5f;
        EXPECT_EQ(MatchMatrixPreset(off), -1);
    }
    // Red, green and blue levels, each followed by its letter and separated by spaces.
    EXPECT_EQ(LevelText(80, 72, 76), QStringLiteral("80R 72G 76B"));
}

TEST(CameraSettingsDialogs, OrientationGoesToTheViewAndCancelRestoresTheViewsWords)
{
    Camera c(2);
    // The host view starts flipped horizontally at rotation 2, while the camera itself is set to a
    // vertical flip only.
    c.host.flipH = 1;
    c.host.rotation = 2;
    ASSERT_EQ(c.camera->SetOrientation(0, 1, 0), 0);
    COrientationDlg dlg(*c.camera, c.host);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Camera A - Orientation"));
    EXPECT_TRUE(dlg.flipV()->isChecked()) << "the fields start from the camera";
    EXPECT_FALSE(dlg.flipH()->isChecked());
    // Each change reaches the host at once, with flipV taken from the camera, and refits counts
    // one per change.
    dlg.flipH()->setChecked(true);
    dlg.rotation()->setCurrentIndex(3);
    EXPECT_EQ(std::make_tuple(c.host.flipH, c.host.flipV, c.host.rotation), std::make_tuple(1, 1, 3));
    EXPECT_EQ(c.host.refits, 2);
    // Cancel puts back the view's own opening words, so flipV drops to 0 though the camera had it
    // set.
    dlg.reject();
    EXPECT_EQ(std::make_tuple(c.host.flipH, c.host.flipV, c.host.rotation), std::make_tuple(1, 0, 2));

    Camera s(1);  // no orientation of its own: the controls stay off
    COrientationDlg off(*s.camera, s.host);
    EXPECT_FALSE(off.rotation()->isEnabled());
}

TEST(CameraSettingsDialogs, DepthAndGainReachTheCameraAtOnceAndCancelSendsTheOpeningValues)
{
    Camera c(2, 1);  // colour
    ASSERT_EQ(c.camera->SetDepthMode(2), 0);  // the test's own opening depth, not the driver's start-up one
    // The 2 is the camera type, which selects the twelve-entry colour board list.
    CDepthGainDlg dlg(*c.camera, 2, c.host);
    ASSERT_EQ(dlg.depthList()->count(), 12);
    EXPECT_EQ(dlg.depthList()->currentData().toInt(), 2);
    EXPECT_EQ(dlg.heading()->text(), QStringLiteral("Increased Dynamic Range for Bright Scenes :"));
    ASSERT_EQ(dlg.gainList()->count(), 3);
    EXPECT_EQ(dlg.gainList()->currentText(), QStringLiteral("0.0 - Normal (Default)"));

    // Setting the index alone does not emit activated, so the signal is sent by hand as a user's
    // choice would; index 9 of the colour list is 0x504.
    dlg.depthList()->setCurrentIndex(9);
    emit dlg.depthList()->activated(9);
    int depth = 0;
    c.camera->GetDepthMode(&depth);
    EXPECT_EQ(depth, 0x504);
    EXPECT_EQ(dlg.explanation()->text(), QStringLiteral("Uses the lowest 8-bits, with saturation if the value exceeds 8 bits."));
    // Index 2 is the 2.0 entry of the three-entry gain list.
    emit dlg.gainList()->activated(2);
    double gain = 0;
    c.camera->GetGain(&gain);
    EXPECT_EQ(gain, 2.0);
    // A heading with an ampersand shows one.
    int wrapping = -1;
    // Searched by low byte rather than a fixed index, so the check holds whatever the list's
    // order.
    for (int i = 0; i < dlg.depthList()->count() && wrapping < 0; ++i)
        if ((dlg.depthList()->itemData(i).toInt() & 0xFF) == 6)
            wrapping = i;
    ASSERT_GE(wrapping, 0);
    dlg.depthList()->setCurrentIndex(wrapping);
    emit dlg.depthList()->activated(wrapping);
    EXPECT_EQ(dlg.heading()->text(), QStringLiteral("Truncation & Wrapping (For Testing Only) :"));

    // Cancel sends the opening depth 2 and gain 0.0 back to the camera.
    dlg.reject();
    c.camera->GetDepthMode(&depth);
    c.camera->GetGain(&gain);
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(gain, 0.0);

    Camera s(1);
    // Type 1 has no depth modes, so the list stays empty and gain is off.
    CDepthGainDlg scopira(*s.camera, 1, s.host);
    EXPECT_EQ(scopira.depthList()->count(), 0);
    EXPECT_FALSE(scopira.gainList()->isEnabled());
}

TEST(CameraSettingsDialogs, LabelResetsToTheModelAndCancelWritesTheOpeningLabel)
{
    Camera c(2);
    CCameraLabelDlg dlg(*c.camera, c.host);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Camera A - Label"));
    // Reset fills the edit with the camera's model name, which OK then writes to the host.
    dlg.resetButton()->click();
    QString model;
    c.camera->GetModelName(model);
    EXPECT_EQ(dlg.labelEdit()->text(), model);
    dlg.accept();
    EXPECT_EQ(c.host.label, model);

    CCameraLabelDlg again(*c.camera, c.host);
    again.labelEdit()->setText(QStringLiteral("Left"));
    // The typed label never reaches the host; Cancel writes the opening label, which is the model.
    again.reject();
    EXPECT_EQ(c.host.label, model);
}

TEST(CameraSettingsDialogs, AdditionalSettingsKnowsAStoredPresetAppliesInOrderAndCancelRestoresEverything)
{
    Camera c(2, 1);
    // The preset as the store would give it back, so the dialog must still recognise it after
    // rounding.
    const Matrix before = [] {
        Matrix m = MatrixPresets()[1].m;  // 5600K as it comes back from the settings store
        for (float& v : m)
            v = float(std::round(double(v) * 100000) / 100000);
        return m;
    }();
    setCoefficients(*c.camera, before);
    ASSERT_EQ(c.camera->SetDepthMode(2), 0);
    CAdditionalSettingsDlg dlg(*c.camera, 2, c.host);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Additional Settings - Camera A"));
    EXPECT_EQ(dlg.colourList()->currentText(), QStringLiteral("5600K"));
    EXPECT_EQ(dlg.depthList()->itemText(6), QStringLiteral("Raw Scaled Full 10-bit"));
    // The gamma list is off for this camera, and gains appear without suffixes.
    EXPECT_FALSE(dlg.gammaList()->isEnabled());
    EXPECT_EQ(dlg.gainList()->itemText(0), QStringLiteral("0.0"));

    // None of these edits is checked until Apply, which sends them all; the refit count then shows
    // a single refit.
    dlg.labelEdit()->setText(QStringLiteral("Right"));
    dlg.flipV()->setChecked(true);
    dlg.colourList()->setCurrentIndex(1);  // 3200K
    dlg.depthList()->setCurrentIndex(2);
    dlg.gainList()->setCurrentIndex(1);
    dlg.applyButton()->click();
    EXPECT_EQ(c.host.label, QStringLiteral("Right"));
    EXPECT_EQ(c.host.flipV, 1);
    EXPECT_EQ(MatchMatrixPreset(coefficients(*c.camera)), 0);
    int depth = 0;
    double gain = 0;
    c.camera->GetDepthMode(&depth);
    c.camera->GetGain(&gain);
    // Depth list index 2 is word 3, and gain index 1 is 1.0.
    EXPECT_EQ(std::make_pair(depth, gain), std::make_pair(3, 1.0));
    EXPECT_EQ(c.host.refits, 1);

    // Cancel undoes even what Apply sent: label, flip, the exact rounded coefficients, depth and
    // gain.
    dlg.reject();
    EXPECT_EQ(c.host.label, QStringLiteral("Camera A"));
    EXPECT_EQ(c.host.flipV, 0);
    EXPECT_EQ(coefficients(*c.camera), before);
    c.camera->GetDepthMode(&depth);
    c.camera->GetGain(&gain);
    EXPECT_EQ(std::make_pair(depth, gain), std::make_pair(2, 0.0));
}

namespace {

// A colour camera of a kind that takes red, green and blue levels; it keeps what it is sent.
class LevelCamera : public CEmulatedCamera {
public:
    // A colour head on a Board profile, with the rig's board sync and a lock file of its own.
    LevelCamera(TestRig& rig, std::array<int, 3> levels)
        : CEmulatedCamera(Profile::Board, std::make_shared<emu::CameraHead>(emu::HeadConfig{.colour = true}, rig.manual),
                          rig.rig.boardSync(), rig.dir.file("levels.lock")),
          levels(levels)
    {
    }
    // Reports the stored levels as the camera's current ones.
    int Reserved28(int* red, int* green, int* blue) override
    {
        *red = levels[0];
        *green = levels[1];
        *blue = levels[2];
        return 0;
    }
    // Stores the levels and counts each send, so the test can tell when levels were sent.
    int Reserved32(int red, int green, int blue) override
    {
        levels = {red, green, blue};
        ++sent;
        return 0;
    }
    std::array<int, 3> levels;
    int sent = 0;
};

QStringList itemTexts(const QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

} // namespace

TEST(CameraSettingsDialogs, LevelPresetsCustomLevelsComeFromColorSelectionAndCancelSendsTheOpeningLevels)
{
    TestRig rig;
    FakeCameraDialogHost host;
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    const QStringList presets = {"Default", "5100K", "3100K", "Custom"};
    {
        // These levels match "5100K", the same triple LevelText formatted earlier; type 4 offers
        // level presets and "Custom".
        LevelCamera known(rig, {80, 72, 76});
        CAdditionalSettingsDlg dlg(known, 4, host);
        EXPECT_EQ(itemTexts(dlg.colourList()), presets);
        EXPECT_EQ(dlg.colourList()->currentText(), "5100K");
        // A board kind takes coefficients, not levels.
        CAdditionalSettingsDlg board(known, 2, host);
        EXPECT_FALSE(itemTexts(board.colourList()).contains("Custom"));
    }

    // Levels matching no preset add a fifth entry showing them, and it is selected.
    LevelCamera camera(rig, {10, 20, 30});
    CAdditionalSettingsDlg dlg(camera, 3, host);
    EXPECT_EQ(itemTexts(dlg.colourList()), presets + QStringList{"10R 20G 30B"});
    EXPECT_EQ(dlg.colourList()->currentIndex(), 4);

    // "Custom" opens Color Selection with the camera's levels; OK puts the chosen ones after it.
    ModalAnswerer modal;
    std::array<int, 3> offered{};
    // Records the sliders the picker opened with, raises red to 100 and accepts.
    modal.handle = [&](QDialog* d) {
        auto* pick = qobject_cast<CColorSelectionDlg*>(d);
        ASSERT_TRUE(pick);
        offered = {pick->slider(0)->value(), pick->slider(1)->value(), pick->slider(2)->value()};
        pick->slider(0)->setValue(100);
        pick->accept();
    };
    dlg.colourList()->setCurrentIndex(3);
    emit dlg.colourList()->activated(3);
    EXPECT_EQ(modal.titles, QStringList{"Color Selection"});
    EXPECT_EQ(offered, (std::array<int, 3>{10, 20, 30}));
    // The new levels replace the text of the fifth entry rather than adding another.
    EXPECT_EQ(itemTexts(dlg.colourList()), presets + QStringList{"100R 20G 30B"});
    EXPECT_EQ(dlg.colourList()->currentIndex(), 4);
    dlg.applyButton()->click();
    // The first send: Apply passes the picked levels to the camera.
    EXPECT_EQ(camera.levels, (std::array<int, 3>{100, 20, 30}));

    // Cancel in Color Selection falls back to the first entry, which Apply sends.
    modal.handle = [](QDialog* d) { d->reject(); };
    dlg.colourList()->setCurrentIndex(3);
    emit dlg.colourList()->activated(3);
    EXPECT_EQ(modal.titles.size(), 2);
    EXPECT_EQ(dlg.colourList()->currentText(), "Default");
    dlg.applyButton()->click();
    // The second send, the first entry's 64 for each colour.
    EXPECT_EQ(camera.levels, (std::array<int, 3>{64, 64, 64}));

    dlg.reject();
    EXPECT_EQ(camera.levels, (std::array<int, 3>{10, 20, 30}));
    // Cancel's send of the opening levels is the third, so changing the selection alone sent
    // nothing.
    EXPECT_EQ(camera.sent, 3);
}
