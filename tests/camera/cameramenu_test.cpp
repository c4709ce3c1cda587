// The camera window's context menu as a function of the window's state: which entries exist, their
// texts, and which are enabled and checked; and the shutter entries' denominators.
#include "camera/CameraMenuModel.h"

#include <gtest/gtest.h>

#include <optional>

using namespace cameracmd;

namespace {

// Wraps FindCameraMenuEntry; the case loop reads a null result as "entry absent", so a lookup must
// return null rather than fail when the id is missing.
const CameraMenuEntry* find(const std::vector<CameraMenuEntry>& menu, int id) { return FindCameraMenuEntry(menu, id); }

// Finds a submenu by its caption, depth-first in menu order: each entry is checked before its own
// items, and those before the next sibling; null when no entry matches at any depth.
const CameraMenuEntry* popup(const std::vector<CameraMenuEntry>& menu, const QString& text)
{
    for (const CameraMenuEntry& e : menu) {
        // Only entries with id 0 count as submenus, so a command entry with the same text is
        // passed over.
        if (e.id == 0 && e.text == text)
            return &e;
        // Recurses into every entry's items, not only submenus', and returns the first hit found
        // below.
        if (const CameraMenuEntry* inner = popup(e.items, text))
            return inner;
    }
    return nullptr;
}

// The baseline every case starts from: a camera of type 2 with trigger-position, level-record and
// multi-buffer support, so that one change in a case decides the entry it looks at.
CameraMenuState boardMenu()
{
    CameraMenuState s;
    s.cameraType = 2;
    s.triggerPositionCapable = s.levelRecordCapable = s.multiBufferCapable = true;
    s.rates = {60, 125, 1000};
    // 60 is index 0 of rates, so the checked rate entry is ID_RATE_FIRST.
    s.recordRate = 60;
    s.sizes = {QSize(1280, 1024), QSize(640, 480)};
    // 640x480 is index 1 of sizes, so the checked size entry is ID_SIZE_FIRST + 1.
    s.width = 640;
    s.height = 480;
    // Exposures in nanoseconds: 1000000 shows as "1/1000" in the shutter test below.
    s.shutters = {16666666, 8333333, 1000000};
    // 8333333 is index 1 of shutters, so the checked shutter entry is ID_SHUTTER_FIRST + 1.
    s.shutterNs = 8333333;
    return s;
}

// Expected state of one entry: absent, or enabled and checked.
struct Want {
    // The defaults make `{}` mean present, enabled and unchecked, and `{true, false}` mean present
    // but greyed.
    bool present = true;
    bool enabled = true;
    bool checked = false;
};
// Only present matters here; the loop skips the other two fields once the entry is missing.
constexpr Want kAbsent{false, false, false};

} // namespace

TEST(CameraMenuTest, EntriesFollowTheStateOfTheWindow)
{
    // Captureless lambdas convert to the plain function pointer held in change, which edits a copy
    // of the baseline.
    struct Case {
        const char* name;
        void (*change)(CameraMenuState&);
        int id;
        Want want;
    };
    // Each case checks one entry after one change, so a failure names both the state and the
    // entry.
    const Case cases[] = {
        {"idle board: record is offered, trigger and stop are not", [](CameraMenuState&) {}, ID_START_RECORDING, {}},
        {"idle board: no trigger", [](CameraMenuState&) {}, ID_SEND_TRIGGER, {true, false}},
        {"recording: no second start", [](CameraMenuState& s) { s.recording = true; }, ID_START_RECORDING, {true, false}},
        {"recording: trigger", [](CameraMenuState& s) { s.recording = true; }, ID_SEND_TRIGGER, {}},
        {"recording, master already triggered", [](CameraMenuState& s) { s.recording = s.masterTriggered = true; },
         ID_SEND_TRIGGER, {true, false}},
        {"control camera records without a software trigger",
         [](CameraMenuState& s) { s.cameraType = 1; s.recording = true; }, ID_SEND_TRIGGER, {true, false}},
        {"control camera with synchronised data",
         [](CameraMenuState& s) { s.cameraType = 1; s.recording = s.dataOwner = true; }, ID_SEND_TRIGGER, {}},
        {"control camera: no zoom image", [](CameraMenuState& s) { s.cameraType = 1; }, ID_ZOOM_IMAGE, kAbsent},
        {"control camera: no pan image", [](CameraMenuState& s) { s.cameraType = 1; }, ID_PAN_IMAGE, kAbsent},
        {"control camera: no reticle", [](CameraMenuState& s) { s.cameraType = 1; }, ID_ENABLE_RETICLE, kAbsent},
        {"control camera: no image settings", [](CameraMenuState& s) { s.cameraType = 1; }, ID_IMAGE_SETTINGS, kAbsent},
        {"reticle shown", [](CameraMenuState& s) { s.reticleShown = true; }, ID_ENABLE_RETICLE, {true, true, true}},
        {"zoom stays while recording", [](CameraMenuState& s) { s.recording = true; }, ID_VIEW_400, {}},
        {"map lower-right is corner 2", [](CameraMenuState& s) { s.overviewCorner = 2; }, ID_MAP_UPPER_LEFT + 3,
         {true, true, true}},
        {"map hidden", [](CameraMenuState& s) { s.overviewCorner = -1; }, ID_MAP_HIDE, {true, true, true}},
        {"one window may segment memory", [](CameraMenuState&) {}, ID_MULTIPLE_BUFFER, {}},
        {"two windows may not", [](CameraMenuState& s) { s.cameraViews = 2; }, ID_MULTIPLE_BUFFER, {true, false}},
        {"multiple buffers checked", [](CameraMenuState& s) { s.multipleBuffers = true; }, ID_MULTIPLE_BUFFER,
         {true, true, true}},
        {"burst mode checked", [](CameraMenuState& s) { s.burstMode = true; }, ID_TRIGGER_BROC, {true, true, true}},
        {"burst mode is no longer record on trigger", [](CameraMenuState& s) { s.burstMode = true; }, ID_TRIGGER_ROT,
         {}},
        {"level mode checked", [](CameraMenuState& s) { s.levelMode = true; }, ID_TRIGGER_ROC, {true, true, true}},
        {"a slaved first camera cannot burst", [](CameraMenuState& s) { s.firstSlave = true; }, ID_TRIGGER_BROC,
         {true, false}},
        {"not level capable", [](CameraMenuState& s) { s.levelRecordCapable = false; }, ID_TRIGGER_ROC, {true, false}},
        {"grey camera: no colour adjustment", [](CameraMenuState&) {}, ID_COLOR_ADJUSTMENT, {true, false}},
        {"colour board camera", [](CameraMenuState& s) { s.colour = true; }, ID_COLOR_ADJUSTMENT, {}},
        {"colour camera of another type", [](CameraMenuState& s) { s.colour = true; s.cameraType = 3; },
         ID_COLOR_ADJUSTMENT, {true, false}},
        {"orientation for board types only", [](CameraMenuState& s) { s.cameraType = 1; }, ID_ORIENTATION,
         {true, false}},
        {"label while recording", [](CameraMenuState& s) { s.recording = true; }, ID_CAMERA_LABEL, {true, false}},
        {"rate in force checked", [](CameraMenuState&) {}, ID_RATE_FIRST, {true, true, true}},
        {"size in force checked", [](CameraMenuState&) {}, ID_SIZE_FIRST + 1, {true, true, true}},
        {"shutter in force checked", [](CameraMenuState&) {}, ID_SHUTTER_FIRST + 1, {true, true, true}},
        {"trigger at 50% checked", [](CameraMenuState& s) { s.triggerPercent = 50; }, ID_TRIGGER_50,
         {true, true, true}},
        {"burst: 0% checked and greyed", [](CameraMenuState& s) { s.burstMode = true; s.triggerPercent = 50; },
         ID_TRIGGER_0, {true, false, true}},
        {"burst: custom greyed", [](CameraMenuState& s) { s.burstMode = true; }, ID_TRIGGER_CUSTOM, {true, false}},
    };
    for (const Case& c : cases) {
        // A fresh baseline per case keeps one case's change from reaching the next.
        CameraMenuState s = boardMenu();
        c.change(s);
        const std::vector<CameraMenuEntry> menu = BuildCameraContextMenu(s);
        const CameraMenuEntry* e = find(menu, c.id);
        // ASSERT ends the whole test at the first wrong presence, with the case's name in the
        // message.
        ASSERT_EQ(e != nullptr, c.want.present) << c.name;
        // An absent entry has no enabled or checked state to compare.
        if (!e)
            continue;
        EXPECT_EQ(e->enabled, c.want.enabled) << c.name;
        EXPECT_EQ(e->checked, c.want.checked) << c.name;
    }
}

TEST(CameraMenuTest, ListsShowTheirValues)
{
    CameraMenuState s = boardMenu();
    // With sixtyAsFifty set and recordRate 50, the 60 entry is expected to read "50" and be the
    // checked rate.
    s.sixtyAsFifty = true;
    s.recordRate = 50;
    // 30 matches neither the 0% nor the 50% entry, so it has to show as the custom entry.
    s.triggerPercent = 30;
    const std::vector<CameraMenuEntry> menu = BuildCameraContextMenu(s);
    // 60 reads 50 under synchronised data at 50 Hz, and is the rate in force.
    const CameraMenuEntry* rates = popup(menu, QStringLiteral("Frame Rate"));
    ASSERT_TRUE(rates);
    // One item per rate in s.rates: 60, 125 and 1000 give three.
    ASSERT_EQ(rates->items.size(), 3u);
    EXPECT_EQ(rates->items[0].text, QStringLiteral("50"));
    EXPECT_TRUE(rates->items[0].checked);
    // Size texts are width "x" height, in list order, so index 0 is 1280x1024.
    EXPECT_EQ(find(menu, ID_SIZE_FIRST)->text, QStringLiteral("1280x1024"));
    // Another percentage is the custom entry, checked.
    const CameraMenuEntry* custom = find(menu, ID_TRIGGER_CUSTOM);
    EXPECT_EQ(custom->text, QStringLiteral("Custom (30%)"));
    EXPECT_TRUE(custom->checked);
    // With the custom entry checked, the 0% entry must not be checked as well.
    EXPECT_FALSE(find(menu, ID_TRIGGER_0)->checked);
}

TEST(CameraMenuTest, ShutterDenominators)
{
    struct Case {
        int exposure, rate, type;
        long want;
    };
    // Each row is exposure in ns, rate, camera type and the expected denominator; 1000000 ns gives
    // 1000, and 500000 gives 2000.
    const Case cases[] = {
        {1000000, 1000, 2, 1000},  {500000, 1000, 2, 2000},  {333333, 1000, 2, 3000},
        {8000001, 125, 2, 120},  // 124.99 falls to a multiple of 5
        {1000000000 / 133, 125, 2, 130},      // 133 -> 130 at a rate not a multiple of 10
        {1000000000 / 133, 120, 2, 130},
        {1000000000 / 127, 125, 2, 125},
        {1000000000 / 127, 120, 2, 120},
        {1000000000 / 120, 60, 3, 125},        // the hand-switch cameras read 1/125
        {1000000000 / 120, 60, 2, 120},
        {0, 60, 2, 0},                          // no exposure, no entry
        {-5, 60, 2, 0},
        {1, 60, 2, 1000000000},
    };
    // The stream message names the exposure and rate of a failing row.
    for (const Case& c : cases)
        EXPECT_EQ(ShutterDenominator(c.exposure, c.rate, c.type), c.want) << c.exposure << " at " << c.rate;

    // A current shutter of 0 checks nothing and the list leaves out what it cannot show.
    CameraMenuState s = boardMenu();
    s.shutterNs = 0;
    // The 0 exposure has denominator 0, as in the table above, so only 1000000 is left to show.
    s.shutters = {0, 1000000};
    const std::vector<CameraMenuEntry> menu = BuildCameraContextMenu(s);
    // The shutter list is found by its caption, since the submenu itself has id 0.
    const CameraMenuEntry* shutters = popup(menu, QStringLiteral("Shutter"));
    ASSERT_EQ(shutters->items.size(), 1u);
    EXPECT_EQ(shutters->items[0].text, QStringLiteral("1/1000"));
    // Ids follow an exposure's index in s.shutters, not its place in the menu: the only entry
    // shown keeps ID_SHUTTER_FIRST + 1.
    EXPECT_EQ(shutters->items[0].id, ID_SHUTTER_FIRST + 1);
    // No exposure equals the current 0, so nothing is checked.
    EXPECT_FALSE(shutters->items[0].checked);
}
