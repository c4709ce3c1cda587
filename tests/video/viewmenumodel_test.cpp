// The video view's menus as data: what a right click does, the context menu of grey, colour,
// sequence and tracked videos, and the enable and check rules of the view's commands.
#include "video/ViewCommandIds.h"
#include "video/ViewMenuModel.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

using namespace vcmd;
using viewmenu::CommandState;
using viewmenu::Item;

namespace {

// The item with that text anywhere in the menu (submenus first by their own text), or null.
const Item* find(const std::vector<Item>& items, const QString& text)
{
    for (const Item& item : items) {
        if (item.text == text)
            return &item;
        if (const Item* inner = find(item.items, text))
            return inner;
    }
    return nullptr;
}

QStringList texts(const std::vector<Item>& items)
{
    QStringList out;
    for (const Item& item : items)
        out << (item.kind == Item::Separator ? QStringLiteral("-") : item.text);
    return out;
}

CommandState state(int id, const ViewMenuState& s) { return viewmenu::StateOf(id, s).value(); }

ViewMenuState greyVideo()
{
    ViewMenuState s;
    s.shownAsGrey = true;  // a grey source opens with colour display off
    return s;
}

ViewMenuState colourVideo()
{
    ViewMenuState s;
    s.colourVideo = true;
    s.colourSource = true;  // colour-converted from its Bayer pattern
    return s;
}

ViewMenuState sequenceVideo()
{
    ViewMenuState s = greyVideo();
    s.sequence = true;
    s.fileNamesShown = true;
    return s;
}

ViewMenuState trackedVideo()
{
    ViewMenuState s = greyVideo();
    s.analysisAvailable = true;
    s.trackPanel = true;
    s.trackingDocument = true;
    s.analysisOn = true;
    s.advanceByFrame = true;
    s.showCurrentFrame = true;
    return s;
}

} // namespace

TEST(ViewMenuModel, ContextMenuOfGreyColourSequenceAndTrackedVideos)
{
    const QStringList top = {"Playback", "View", "Filtering", "Text Info", "Encryption", "-", "Image Settings"};
    struct Case {
        const char* name;
        ViewMenuState state;
        QStringList extra;  // after Image Settings
        bool greyCurves;     // the main menu's grey curves are available
        bool colourToGrey;   // "Color to Black && White" available
        bool tracking;       // the tracking document's commands are available
    };
    const Case cases[] = {
        {"grey", greyVideo(), {}, true, false, false},
        {"colour", colourVideo(), {"-", "Color (Bayer) Adjustment"}, false, true, false},
        {"sequence", sequenceVideo(), {"-", "Show Image Filenames"}, true, false, false},
        {"tracked", trackedVideo(), {}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Item> menu = viewmenu::ContextMenu(c.state);
        EXPECT_EQ(texts(menu), top + c.extra);
        // The analysis and grey-curve commands live in the main menus only.
        EXPECT_FALSE(find(menu, "Grayscale - Reverse"));
        EXPECT_FALSE(find(menu, "Track"));
        EXPECT_EQ(state(ID_GRAY_LOG, c.state).enabled, c.greyCurves);
        EXPECT_EQ(state(ID_COLOR_TO_BW, c.state).enabled, c.colourToGrey);
        // Display as Bayer acts only where there is a colour decoding to switch off.
        EXPECT_EQ(state(ID_DISPLAY_AS_BAYER, c.state).enabled, c.colourToGrey);
        for (int id : {ID_ADVANCE_FRAME, ID_TRACK, ID_CLEAR_ALL, ID_SKIP_FRAMES, ID_ABORT_TRACKING, ID_EXPORT_EXCEL,
                       ID_SHOW_CURRENT_FRAME, ID_MEASUREMENTS, ID_SELECT})
            EXPECT_EQ(state(id, c.state).enabled, c.tracking) << id;
        EXPECT_EQ(state(ID_ADVANCE_FRAME, c.state).check, c.tracking ? 1 : 0);
    }

    const std::vector<Item> sequence = viewmenu::ContextMenu(sequenceVideo());
    EXPECT_TRUE(find(sequence, "Show Image Filenames")->checked);
    // A colour video shown as grey may take the grey curves, and its colour item is checked.
    ViewMenuState grey = colourVideo();
    grey.shownAsGrey = true;
    EXPECT_TRUE(state(ID_GRAY_REVERSE, grey).enabled);
    EXPECT_EQ(state(ID_COLOR_TO_BW, grey).check, 1);
}

TEST(ViewMenuModel, ItemsOfTheSubmenusFollowTheViewState)
{
    ViewMenuState s = greyVideo();
    s.enables = {.rewind = false, .play = true, .stop = true, .back = false, .forward = false, .fastForward = false};
    s.playing = true;
    s.reverse = true;
    s.loop = true;
    s.filter = 2;
    s.navigatorCorner = 3;
    s.textInfo.timing = s.textInfo.trigger = true;
    s.panMode = true;
    s.reticleOn = true;
    s.pointingData = true;
    std::vector<Item> menu = viewmenu::ContextMenu(s);

    EXPECT_EQ(texts(find(menu, "Playback")->items),
              QStringList({"Play", "Reverse", "Stop", "Rewind", "Step Forward", "Step Backward", "Fast Forward", "-",
                           "Loop", "Sync", "-", "Jump To Frame", "Set Start Frame", "Set End Frame"}));
    // Playing backwards: Play switches direction, Reverse is checked and greyed, the markers wait.
    EXPECT_TRUE(find(menu, "Play")->enabled);
    EXPECT_FALSE(find(menu, "Play")->checked);
    EXPECT_TRUE(find(menu, "Reverse")->checked);
    EXPECT_FALSE(find(menu, "Reverse")->enabled);
    EXPECT_FALSE(find(menu, "Rewind")->enabled);
    EXPECT_FALSE(find(menu, "Loop")->enabled);
    EXPECT_TRUE(find(menu, "Loop")->checked);
    for (const char* marker : {"Jump To Frame", "Set Start Frame", "Set End Frame"})
        EXPECT_FALSE(find(menu, marker)->enabled) << marker;

    EXPECT_TRUE(find(menu, "Sharpen")->checked);
    EXPECT_FALSE(find(menu, "Unfiltered")->checked);
    EXPECT_TRUE(find(menu, "Lower-Left")->checked);
    EXPECT_FALSE(find(menu, "Lower-Right")->checked);
    EXPECT_TRUE(find(menu, "Pan Image\tCtrl+Shift+Click")->checked);
    EXPECT_FALSE(find(menu, "Zoom Image\tShift+Click")->checked);
    EXPECT_TRUE(find(menu, "Enable Reticle")->checked);
    EXPECT_EQ(texts(find(menu, "Text Info")->items),
              QStringList({"Timing", "Trigger", "Location", "Camera Orientation", "Tavro Notes"}));
    EXPECT_TRUE(find(menu, "Timing")->checked);
    EXPECT_FALSE(find(menu, "Location")->checked);
    EXPECT_TRUE(find(menu, "View Raw AVI")->checked);
    EXPECT_FALSE(find(menu, "Decrypt Current AVI")->checked);

    // Stopped: the markers are offered again.
    s.playing = s.reverse = false;
    s.enables = {};
    menu = viewmenu::ContextMenu(s);
    for (const char* marker : {"Jump To Frame", "Set Start Frame", "Set End Frame"})
        EXPECT_TRUE(find(menu, marker)->enabled) << marker;

    const Item popup = viewmenu::TextInfoMenu(s);
    EXPECT_EQ(popup.text, "Text Info");
    EXPECT_EQ(texts(popup.items), QStringList({"Timing", "Trigger", "Location"}));
    EXPECT_TRUE(popup.items[1].checked);
}

TEST(ViewMenuModel, ZoomMapAndTextPositionCommandsGiveCornerCodes)
{
    const std::pair<int, int> table[] = {
        {ID_MAP_UPPER_LEFT, 0},       {ID_MAP_UPPER_RIGHT, 1},       {ID_MAP_LOWER_LEFT, 3},
        {ID_MAP_LOWER_RIGHT, 2},      {ID_MAP_HIDE, -1},             {ID_TEXT_POS_UPPER_LEFT, 0},
        {ID_TEXT_POS_UPPER_RIGHT, 1}, {ID_TEXT_POS_LOWER_LEFT, 3},   {ID_TEXT_POS_LOWER_RIGHT, 2},
        {ID_TEXT_POS_HIDE, -1},
    };
    for (const auto& [id, corner] : table)
        EXPECT_EQ(viewmenu::CornerOfCommand(id), corner) << id;
}

TEST(ViewMenuModel, RightClickPrecedence)
{
    using viewmenu::RightClick;
    struct Case {
        int style;
        bool pending, autoAdvance, notes;
        RightClick want;
    };
    const Case cases[] = {
        {1, true, false, true, RightClick::Nothing},        // a "Left then Right" pick waits
        {2, true, false, false, RightClick::Menu},          // other styles pick with the left button
        {1, false, false, false, RightClick::Menu},
        {0, false, true, true, RightClick::DropNotesRequest},  // the spreadsheet takes right clicks
        {0, false, false, true, RightClick::NotesWindow},
        {0, false, false, false, RightClick::Menu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewmenu::RightClickAction(c.style, c.pending, c.autoAdvance, c.notes), c.want)
            << c.style << c.pending << c.autoAdvance << c.notes;
}

TEST(ViewMenuModel, TrackingCommandsAreGreyedAndUncheckedWithoutTheDocument)
{
    // Options left over in the state do not show without the document.
    ViewMenuState s = greyVideo();
    s.analysisAvailable = true;
    s.advanceByFeature = s.showAllFrames = s.linesCurrentFrame = s.calibrationInfo = true;
    for (int id : {ID_ADVANCE_FEATURE, ID_SHOW_ALL_FRAMES, ID_LINES_CURRENT_FRAME, ID_CALIBRATION_INFO})
        EXPECT_EQ(state(id, s), (CommandState{false, 0})) << id;
    // "Analysis On" and the measurement modes need only motion analysis; the track panel's own
    // commands need the panel too.
    for (int id : {ID_ANALYSIS_ON, ID_MEASURE_MODE_FIRST})
        EXPECT_TRUE(state(id, s).enabled) << id;
    for (int id : {ID_SAVE_ANALYSIS, ID_LOAD_ANALYSIS, ID_UNIT_LAST, ID_UNIT_DEFAULT})
        EXPECT_FALSE(state(id, s).enabled) << id;
    s.trackPanel = true;
    for (int id : {ID_SAVE_ANALYSIS, ID_LOAD_ANALYSIS, ID_UNIT_LAST, ID_UNIT_DEFAULT})
        EXPECT_TRUE(state(id, s).enabled) << id;
    s.analysisAvailable = false;
    EXPECT_FALSE(state(ID_ANALYSIS_ON, s).enabled);

    // Select needs analysis on as well.
    s = trackedVideo();
    s.analysisOn = false;
    EXPECT_FALSE(state(ID_SELECT, s).enabled);
    EXPECT_FALSE(state(ID_SELECT_AND_TRACK, s).enabled);
    EXPECT_TRUE(state(ID_TRACK, s).enabled);

    // Numbers that are not the view's commands have no state here.
    EXPECT_FALSE(viewmenu::StateOf(ID_SAVE_BINARY_FILE, s));  // the main frame's
}
