/*
 * Works out the enabled and checked state of each of the view's commands from a ViewMenuState
 * snapshot, and builds the context menu from those states. The private command() helper asks
 * StateOf for every item it makes, so a menu item and the same command elsewhere always agree. A
 * command without a rule gets the default state: enabled, with no check mark. Everything here is a
 * pure function of its arguments, with no shared state and no required call order.
 */
#include "video/ViewMenuModel.h"

#include "video/ViewCommandIds.h"

using namespace vcmd;

namespace viewmenu {

namespace {

// A check of -1 means no check mark, while checkedIf always enables the command and sets the mark
// to 0 or 1.
CommandState enabledIf(bool on) { return {on, -1}; }
CommandState checkedIf(bool on) { return {true, on ? 1 : 0}; }
// Commands of the tracking document: greyed and unchecked without one.
CommandState tracking(const ViewMenuState& s) { return enabledIf(s.trackingDocument); }
// Without a tracking document the option is both greyed and unchecked, even when it is set. For
// example, trackingDocument false with advanceByFeature true gives {false, 0}.
CommandState trackingOption(const ViewMenuState& s, bool on) { return {s.trackingDocument, s.trackingDocument && on ? 1 : 0}; }

} // namespace

// Each transport command follows its own flag, except in a few cases. Loop and Sync need rewind,
// fast forward and play all allowed at once. Reverse is enabled only while playback is not already
// reversed.
bool PlayCommandEnabled(int id, const PlayEnables& e, bool reverse)
{
    switch (id) {
    case ID_PLAY: return e.play;
    case ID_REWIND: return e.rewind;
    case ID_STOP: return e.stop;
    case ID_STEP_BACK: return e.back;
    case ID_STEP_FORWARD: return e.forward;
    case ID_FAST_FORWARD: return e.fastForward;
    case ID_LOOP:
    case ID_SYNC: return e.rewind && e.fastForward && e.play;
    case ID_PLAYBACK_RATIO: return true;
    case ID_PLAY_REVERSE: return !reverse;
    // Any number outside the transport set is disabled, although StateOf only passes numbers from
    // 2001 to 2010.
    default: return false;
    }
}

// The codes run clockwise (0 upper-left, 1 upper-right, 2 lower-right, 3 lower-left), matching
// ViewMenuState::navigatorCorner.
int CornerOfCommand(int id)
{
    // Lower-Left is corner 3 and Lower-Right corner 2: the menu lists them in reading order.
    switch (id) {
    case ID_MAP_UPPER_LEFT:
    case ID_TEXT_POS_UPPER_LEFT: return 0;
    case ID_MAP_UPPER_RIGHT:
    case ID_TEXT_POS_UPPER_RIGHT: return 1;
    case ID_MAP_LOWER_LEFT:
    case ID_TEXT_POS_LOWER_LEFT: return 3;
    case ID_MAP_LOWER_RIGHT:
    case ID_TEXT_POS_LOWER_RIGHT: return 2;
    default: return -1;
    }
}

// The ranges are tested before the switch, so a number inside a range never reaches the case list.
// Only an unmatched number gives no state.
std::optional<CommandState> StateOf(int id, const ViewMenuState& s)
{
    if (id >= ID_PLAY && id <= ID_FAST_FORWARD) {
        CommandState state = enabledIf(PlayCommandEnabled(id, s.enables, s.reverse));
        // Play and Reverse share the playing flag and are told apart by direction. While playing
        // reversed, for example, Play shows 0 and Reverse shows 1; Stop, the steps and the ratio
        // keep -1 (no mark).
        if (id == ID_PLAY)
            state.check = s.playing && !s.reverse ? 1 : 0;
        else if (id == ID_PLAY_REVERSE)
            state.check = s.playing && s.reverse ? 1 : 0;
        else if (id == ID_LOOP)
            state.check = s.loop ? 1 : 0;
        else if (id == ID_SYNC)
            state.check = s.synced ? 1 : 0;
        return state;
    }
    // For example, navigatorCorner 2 checks Lower-Right (124) and clears the other four.
    if (id >= ID_MAP_UPPER_LEFT && id <= ID_MAP_HIDE)
        return checkedIf(CornerOfCommand(id) == s.navigatorCorner);
    if (id >= ID_MEASURE_MODE_FIRST && id <= ID_MEASURE_MODE_LAST)
        return enabledIf(s.analysisAvailable);
    if (id >= ID_UNIT_FIRST && id <= ID_UNIT_LAST)
        return enabledIf(s.trackPanel);
    if (id >= ID_TEXT_POS_UPPER_LEFT && id <= ID_TEXT_POS_HIDE)
        return CommandState{};

    // True only for a colour video shown in colour; the grey-level commands are greyed then. A
    // grey video, or a colour video shown as black and white, enables them.
    const bool colourInColour = s.colourVideo && !s.shownAsGrey;
    switch (id) {
    case ID_JUMP_TO_FRAME:
    case ID_SET_START_FRAME:
    case ID_SET_END_FRAME: return enabledIf(s.enables.play && !s.reverse);

    case ID_VIEW_MAX:
    case ID_VIEW_400:
    case ID_VIEW_200:
    case ID_VIEW_ACTUAL:
    case ID_VIEW_50:
    case ID_VIEW_25:
    case ID_FIT_IN_WINDOW:
    case ID_ZOOM_FIT:
    case ID_ZOOM_NONE:
    case ID_SET_ZOOM_WINDOW:
    case ID_CROSS_HAIR:
    case ID_ENHANCED:
    case ID_TAVRO_NOTES:
    case ID_ANNOTATION:
    // These have no state to show: always enabled and never checked.
    case ID_DESCRIPTION: return CommandState{};
    case ID_ZOOM_IMAGE: return checkedIf(s.zoomDragMode);
    case ID_PAN_IMAGE: return checkedIf(s.panMode);
    case ID_ENABLE_RETICLE: return checkedIf(s.reticleOn);
    case ID_RETICLE_INFORMATION: return checkedIf(s.reticleWindowVisible);
    case ID_SHOW_COLOR_MAP: return checkedIf(s.colorMapVisible);

    case ID_UNFILTERED: return checkedIf(s.filter == 0);
    case ID_SMOOTH: return checkedIf(s.filter == 1);
    case ID_SHARPEN: return checkedIf(s.filter == 2);
    // For a grey video, Color to Black & White is greyed and unchecked whatever shownAsGrey holds.
    case ID_COLOR_TO_BW: return CommandState{s.colourVideo, s.colourVideo && s.shownAsGrey ? 1 : 0};
    case ID_GRAY_REVERSE: return CommandState{!colourInColour, s.grayMode == 1 ? 1 : 0};
    case ID_GRAY_LOG: return CommandState{!colourInColour, s.grayMode == 2 ? 1 : 0};
    case ID_GRAY_EXP: return CommandState{!colourInColour, s.grayMode == 3 ? 1 : 0};
    case ID_IMAGE_SETTINGS: return checkedIf(s.imageSettingsVisible);

    case ID_TEXT_TIMING: return checkedIf(s.textInfo.timing);
    case ID_TEXT_LOCATION: return checkedIf(s.textInfo.location);
    case ID_TEXT_TRIGGER: return checkedIf(s.textInfo.trigger);
    // Enabled only with pointing data, but the check follows the orientation line even when the
    // command is greyed.
    case ID_TEXT_ORIENTATION: return CommandState{s.pointingData, s.textInfo.orientation ? 1 : 0};

    case ID_SHOW_FILENAMES: return CommandState{s.sequence, s.sequence && s.fileNamesShown ? 1 : 0};
    case ID_DECRYPT: return checkedIf(s.deciphering);
    // Complementary: exactly one of the two is checked at any time.
    case ID_VIEW_RAW: return checkedIf(!s.deciphering);
    // Without a colour decoding (a mosaic without its colour file) there is nothing to switch.
    case ID_DISPLAY_AS_BAYER: return CommandState{s.colourSource, s.colourSource && !s.decoding ? 1 : 0};
    case ID_COLOR_DECODING: return CommandState{s.colourSource, s.colourSource && s.colourAdjustVisible ? 1 : 0};

    case ID_ANALYSIS_ON: return CommandState{s.analysisAvailable, s.analysisAvailable && s.analysisOn ? 1 : 0};
    case ID_SAVE_ANALYSIS:
    case ID_LOAD_ANALYSIS:
    case ID_UNIT_DEFAULT: return enabledIf(s.trackPanel);
    case ID_ADVANCE_FEATURE: return trackingOption(s, s.advanceByFeature);
    case ID_ADVANCE_FRAME: return trackingOption(s, s.advanceByFrame);
    case ID_SHOW_ALL_FRAMES: return trackingOption(s, s.showAllFrames);
    case ID_SHOW_CURRENT_FRAME: return trackingOption(s, s.showCurrentFrame);
    case ID_LINES_ALL_FRAMES: return trackingOption(s, s.linesAllFrames);
    case ID_LINES_CURRENT_FRAME: return trackingOption(s, s.linesCurrentFrame);
    case ID_CALIBRATION_INFO: return trackingOption(s, s.calibrationInfo);
    case ID_NEXT_FEATURE_INDICATOR: return trackingOption(s, s.nextFeatureIndicator);
    case ID_SELECT:
    // Select needs the analysis switched on as well as a document. The other tracking commands
    // below need only the document.
    case ID_SELECT_AND_TRACK: return enabledIf(s.trackingDocument && s.analysisOn);
    case ID_SKIP_FRAMES:
    case ID_SELECT_SINGLE_LEFT:
    case ID_SELECT_LEFT_RIGHT:
    case ID_TRACK:
    case ID_TRACK_BACK:
    case ID_CLEAR_ALL:
    case ID_CLEAR_FORWARD:
    case ID_CLEAR_CURRENT_FRAME:
    case ID_CLEAR_FEATURE_AT_FRAME:
    case ID_CALIBRATION:
    case ID_MEASUREMENTS:
    case ID_ABORT_TRACKING:
    case ID_FEATURES_EDITED: return tracking(s);
    case ID_EXPORT_TEXT:
    case ID_EXPORT_EXCEL:
    case ID_EXPORT_EXCEL_TEMPLATE: return enabledIf(s.trackingDocument && s.trackPanel);
    // Covers numbers such as the feature magnifiers and ID_SAVE_BINARY_FILE, which have no case
    // here.
    default: return std::nullopt;
    }
}

// The tests run in a fixed order, and the first match wins. A pending pick under style 1 swallows
// the click, even when the notes were asked for. Spreadsheet picks then drop any notes request, so
// notesRequested decides only the last two outcomes.
RightClick RightClickAction(int selectStyle, bool pickPending, bool spreadsheetPicks, bool notesRequested)
{
    if (selectStyle == 1 && pickPending)
        return RightClick::Nothing;
    if (spreadsheetPicks)
        return RightClick::DropNotesRequest;
    return notesRequested ? RightClick::NotesWindow : RightClick::Menu;
}

namespace {

// A number StateOf does not know gets the default CommandState, so the item is enabled and not
// checkable. A check of 0 gives a checkable but unchecked item.
Item command(const ViewMenuState& s, int id, const char* text)
{
    Item item;
    item.id = id;
    item.text = QString::fromLatin1(text);
    const CommandState state = StateOf(id, s).value_or(CommandState{});
    item.enabled = state.enabled;
    item.checkable = state.check >= 0;
    item.checked = state.check == 1;
    return item;
}

Item separator()
{
    Item item;
    item.kind = Item::Separator;
    return item;
}

Item submenu(const char* text, std::vector<Item> items)
{
    Item item;
    item.kind = Item::Submenu;
    item.text = QString::fromLatin1(text);
    item.items = std::move(items);
    return item;
}

} // namespace

// The submenus always come in the same order. The Camera Orientation, colour adjustment and
// file-name items are added only when pointing data, a colour source or a sequence is present,
// which is exactly when StateOf would enable them.
std::vector<Item> ContextMenu(const ViewMenuState& s)
{
    std::vector<Item> menu;
    menu.push_back(submenu("Playback", {
        command(s, ID_PLAY, "Play"),
        command(s, ID_PLAY_REVERSE, "Reverse"),
        command(s, ID_STOP, "Stop"),
        command(s, ID_REWIND, "Rewind"),
        command(s, ID_STEP_FORWARD, "Step Forward"),
        command(s, ID_STEP_BACK, "Step Backward"),
        command(s, ID_FAST_FORWARD, "Fast Forward"),
        separator(),
        command(s, ID_LOOP, "Loop"),
        command(s, ID_SYNC, "Sync"),
        separator(),
        command(s, ID_JUMP_TO_FRAME, "Jump To Frame"),
        command(s, ID_SET_START_FRAME, "Set Start Frame"),
        command(s, ID_SET_END_FRAME, "Set End Frame"),
    }));
    menu.push_back(submenu("View", {
        command(s, ID_VIEW_MAX, "View Max"),
        command(s, ID_VIEW_400, "View 400%"),
        command(s, ID_VIEW_200, "View 200%"),
        command(s, ID_VIEW_ACTUAL, "View Actual"),
        command(s, ID_VIEW_50, "View 50%"),
        command(s, ID_VIEW_25, "View 25%"),
        separator(),
        command(s, ID_FIT_IN_WINDOW, "Fit In Window"),
        command(s, ID_ZOOM_IMAGE, "Zoom Image\tShift+Click"),
        command(s, ID_PAN_IMAGE, "Pan Image\tCtrl+Shift+Click"),
        separator(),
        command(s, ID_SET_ZOOM_WINDOW, "Set Zoom Window"),
        separator(),
        command(s, ID_ENABLE_RETICLE, "Enable Reticle"),
        separator(),
        command(s, ID_RETICLE_INFORMATION, "Reticle Information"),
        command(s, ID_SHOW_COLOR_MAP, "Show Color Map"),
        separator(),
        submenu("Zoom Map Location", {
            command(s, ID_MAP_UPPER_LEFT, "Upper-Left"),
            command(s, ID_MAP_UPPER_RIGHT, "Upper-Right"),
            command(s, ID_MAP_LOWER_LEFT, "Lower-Left"),
            command(s, ID_MAP_LOWER_RIGHT, "Lower-Right"),
            command(s, ID_MAP_HIDE, "Hide Map"),
        }),
    }));
    menu.push_back(submenu("Filtering", {
        command(s, ID_UNFILTERED, "Unfiltered"),
        command(s, ID_SMOOTH, "Smooth"),
        command(s, ID_SHARPEN, "Sharpen"),
    }));
    // Built as a vector so that Camera Orientation can be inserted, when present, before Tavro
    // Notes.
    std::vector<Item> text{command(s, ID_TEXT_TIMING, "Timing"), command(s, ID_TEXT_TRIGGER, "Trigger"),
                           command(s, ID_TEXT_LOCATION, "Location")};
    if (s.pointingData)
        text.push_back(command(s, ID_TEXT_ORIENTATION, "Camera Orientation"));
    text.push_back(command(s, ID_TAVRO_NOTES, "Tavro Notes"));
    menu.push_back(submenu("Text Info", std::move(text)));
    menu.push_back(submenu("Encryption", {
        command(s, ID_DECRYPT, "Decrypt Current AVI"),
        command(s, ID_VIEW_RAW, "View Raw AVI"),
    }));
    menu.push_back(separator());
    menu.push_back(command(s, ID_IMAGE_SETTINGS, "Image Settings"));
    if (s.colourSource) {
        menu.push_back(separator());
        menu.push_back(command(s, ID_COLOR_DECODING, "Color (Bayer) Adjustment"));
    }
    if (s.sequence) {
        menu.push_back(separator());
        menu.push_back(command(s, ID_SHOW_FILENAMES, "Show Image Filenames"));
    }
    return menu;
}

// Gives the same three items, in the same order, as the context menu's Text Info, but without
// Camera Orientation and Tavro Notes.
Item TextInfoMenu(const ViewMenuState& s)
{
    return submenu("Text Info", {
        command(s, ID_TEXT_TIMING, "Timing"),
        command(s, ID_TEXT_TRIGGER, "Trigger"),
        command(s, ID_TEXT_LOCATION, "Location"),
    });
}

} // namespace viewmenu
