/*
 * Groups the view's command numbers into ranges that the menu model tests with ">=" and "<=", so
 * each range must stay consecutive and must not overlap another. Each command the view accepts has
 * its own number here, and kWindowMenuCommands pairs some of them with their window-menu text.
 * viewmenu::StateOf turns a number into its enabled and checked state. A number that none of its
 * ranges or cases takes, such as a feature magnifier's, gets no state.
 */
#pragma once
// Command numbers of the video view's own commands (its window menu, its context menu and the
// commands other windows send it), with the text each has in the window menu. The numbers are the
// ones the program has always used; other windows and files refer to them.
#include <array>

namespace vcmd {

// Frames and markers.
constexpr int ID_JUMP_TO_FRAME = 111;
// Jump To Frame and these two share one enable rule in StateOf: enabled only while play is allowed
// and playback is not reversed.
constexpr int ID_SET_START_FRAME = 112;
constexpr int ID_SET_END_FRAME = 113;

// Zoom map (navigator) corners, in menu order.
constexpr int ID_MAP_UPPER_LEFT = 121;
// StateOf reads 121..125 as the map commands and checks the one whose CornerOfCommand equals the
// navigator corner. Hide Map has no case there, so it yields -1 and is checked when the corner is
// -1 (hidden).
constexpr int ID_MAP_UPPER_RIGHT = 122;
constexpr int ID_MAP_LOWER_LEFT = 123;
constexpr int ID_MAP_LOWER_RIGHT = 124;
constexpr int ID_MAP_HIDE = 125;

// Position of the frame and time text, sent by other windows (no menu item).
constexpr int ID_TEXT_POS_UPPER_LEFT = 136;
// These five fall in StateOf's 136..140 range, which gives each one the plain state: enabled, with
// no check mark. The four corners map to the same codes as the map commands.
constexpr int ID_TEXT_POS_UPPER_RIGHT = 137;
constexpr int ID_TEXT_POS_LOWER_LEFT = 138;
constexpr int ID_TEXT_POS_LOWER_RIGHT = 139;
constexpr int ID_TEXT_POS_HIDE = 140;

// Analysis commands the track panel and the feature editor send (no menu item but the editor's:
// Analysis > Feature Editor... and the track page open it).
constexpr int ID_ABORT_TRACKING = 145;
// The three export commands need both a tracking document and the track panel. Abort tracking
// needs only the document.
constexpr int ID_EXPORT_TEXT = 146;
constexpr int ID_EXPORT_EXCEL = 147;
// The mode is the number minus 149; for example, 148 gives -1 and 153 gives 4. All six are enabled
// only when analysis is available.
constexpr int ID_MEASURE_MODE_FIRST = 148;  // .. 153: modes -1 .. 4
constexpr int ID_MEASURE_MODE_LAST = 153;
// Shares its number with the window menu's "Feature Editor..." item, and like it is enabled only
// with a tracking document.
constexpr int ID_FEATURES_EDITED = 154;
constexpr int ID_SHOW_COLOR_MAP = 155;
constexpr int ID_EXPORT_EXCEL_TEMPLATE = 158;

// Display.
constexpr int ID_GRAY_REVERSE = 32803;
// The three grey-level commands are checked by grayMode 1, 3 and 2 in turn, following the
// constants' names. They are greyed only while a colour video is shown in colour.
constexpr int ID_GRAY_EXP = 32804;
constexpr int ID_GRAY_LOG = 32805;
constexpr int ID_SET_ZOOM_WINDOW = 32807;
constexpr int ID_ZOOM_NONE = 32809;
constexpr int ID_ZOOM_FIT = 32810;
constexpr int ID_IMAGE_SETTINGS = 32813;
constexpr int ID_COLOR_TO_BW = 32816;
constexpr int ID_TEXT_TIMING = 32817;
constexpr int ID_TEXT_LOCATION = 32818;
constexpr int ID_TAVRO_NOTES = 32819;
constexpr int ID_TEXT_TRIGGER = 32821;
constexpr int ID_SAVE_BINARY_FILE = 32825;
// StateOf checks exactly one of Decrypt and View Raw, according to whether a decipher key is set.
constexpr int ID_DECRYPT = 32829;
constexpr int ID_VIEW_RAW = 32830;
constexpr int ID_ENHANCED = 32832;
constexpr int ID_UNFILTERED = 32833;
constexpr int ID_TEXT_ORIENTATION = 32834;
constexpr int ID_VIEW_ACTUAL = 32850;
constexpr int ID_VIEW_50 = 32851;
constexpr int ID_VIEW_25 = 32852;
// Both select styles are plain tracking-document commands, enabled with the document and carrying
// no check mark.
constexpr int ID_SELECT_SINGLE_LEFT = 32864;
constexpr int ID_SELECT_LEFT_RIGHT = 32865;
constexpr int ID_ANALYSIS_ON = 32866;
constexpr int ID_CROSS_HAIR = 32867;
constexpr int ID_ADVANCE_FRAME = 32868;
constexpr int ID_ADVANCE_FEATURE = 32869;
constexpr int ID_TRACK = 32870;
constexpr int ID_SELECT = 32871;
constexpr int ID_ZOOM_IMAGE = 32874;
constexpr int ID_PAN_IMAGE = 32875;
constexpr int ID_FIT_IN_WINDOW = 32876;
constexpr int ID_SHOW_ALL_FRAMES = 32881;
constexpr int ID_SHOW_CURRENT_FRAME = 32882;
constexpr int ID_CLEAR_ALL = 32888;
constexpr int ID_CLEAR_FORWARD = 32889;
constexpr int ID_VIEW_200 = 32890;
constexpr int ID_VIEW_400 = 32891;
constexpr int ID_VIEW_MAX = 32892;
constexpr int ID_ENABLE_RETICLE = 32893;
constexpr int ID_TRACK_BACK = 32897;
constexpr int ID_CALIBRATION_INFO = 32898;
constexpr int ID_CALIBRATION = 32899;
constexpr int ID_ANNOTATION = 32916;
constexpr int ID_SKIP_FRAMES = 32917;
constexpr int ID_CLEAR_CURRENT_FRAME = 32918;
constexpr int ID_CLEAR_FEATURE_AT_FRAME = 32919;
constexpr int ID_NEXT_FEATURE_INDICATOR = 32920;
constexpr int ID_SELECT_AND_TRACK = 32921;
constexpr int ID_MEASUREMENTS = 32943;
constexpr int ID_LOAD_ANALYSIS = 32944;
constexpr int ID_SAVE_ANALYSIS = 32945;
constexpr int ID_DESCRIPTION = 32946;
// Absent from kWindowMenuCommands but offered by the context menu as "Reticle Information". It is
// checked while the read-out window is visible.
constexpr int ID_RETICLE_INFORMATION = 32956;  // the main frame's pixel read-out
constexpr int ID_COLOR_DECODING = 32968;
constexpr int ID_UNIT_DEFAULT = 32969;
constexpr int ID_SHARPEN = 32982;
constexpr int ID_SMOOTH = 32983;
constexpr int ID_SHOW_FILENAMES = 32984;
constexpr int ID_DISPLAY_AS_BAYER = 32989;
constexpr int ID_LINES_CURRENT_FRAME = 33013;
constexpr int ID_LINES_ALL_FRAMES = 33014;
// The unit is the number minus 33023; for example, 33025 gives unit 2. All four are enabled only
// with the track panel.
constexpr int ID_UNIT_FIRST = 33023;  // .. 33026: units 0 .. 3
constexpr int ID_UNIT_LAST = 33026;
// The feature is the number minus 33027, giving 32 numbers. StateOf has no range or case for them,
// so it returns no state.
constexpr int ID_FEATURE_MAGNIFIER_FIRST = 33027;  // .. 33058: the magnifier of feature 0 .. 31
constexpr int ID_FEATURE_MAGNIFIER_LAST = 33058;

// The transport commands of the play bar, as the context menu offers them.
constexpr int ID_PLAY = 2001;
// StateOf treats every number from ID_PLAY to ID_FAST_FORWARD as a transport command, so any new
// transport command must fall inside 2001..2010.
constexpr int ID_REWIND = 2002;
constexpr int ID_STOP = 2003;
constexpr int ID_STEP_BACK = 2004;
constexpr int ID_STEP_FORWARD = 2005;
constexpr int ID_LOOP = 2006;
constexpr int ID_SYNC = 2007;
// Always enabled and never checked, so the ratio field stays editable.
constexpr int ID_PLAYBACK_RATIO = 2008;  // the ratio field's change, not a menu item
constexpr int ID_PLAY_REVERSE = 2009;
constexpr int ID_FAST_FORWARD = 2010;

// Pairs a command number with its menu text. An "&" marks the next letter as the Qt mnemonic, and
// "&&" shows a literal ampersand.
struct MenuCommand {
    int id;
    const char* text;
};

// The view's commands as the window menu names them. The main frame makes one action of each.
inline constexpr std::array kWindowMenuCommands{
    MenuCommand{ID_VIEW_MAX, "&0 - View Max"},
    MenuCommand{ID_VIEW_400, "&1 - View 400%"},
    MenuCommand{ID_VIEW_200, "&2 - View 200%"},
    MenuCommand{ID_VIEW_ACTUAL, "&3 - View Actual"},
    MenuCommand{ID_VIEW_50, "&4 - View 50%"},
    MenuCommand{ID_VIEW_25, "&5 - View 25%"},
    MenuCommand{ID_FIT_IN_WINDOW, "&Fit In Window"},
    MenuCommand{ID_ZOOM_IMAGE, "&Zoom Image"},
    MenuCommand{ID_PAN_IMAGE, "&Pan Image"},
    MenuCommand{ID_SET_ZOOM_WINDOW, "In"},
    MenuCommand{ID_ZOOM_FIT, "Fit"},
    MenuCommand{ID_ZOOM_NONE, "None"},
    MenuCommand{ID_CROSS_HAIR, "Cross-Hair On"},
    MenuCommand{ID_ENABLE_RETICLE, "Enable &Reticle"},
    MenuCommand{ID_SHOW_COLOR_MAP, "&Show Color Map"},
    MenuCommand{ID_MAP_UPPER_LEFT, "Upper-Left"},
    MenuCommand{ID_MAP_UPPER_RIGHT, "Upper-Right"},
    MenuCommand{ID_MAP_LOWER_LEFT, "Lower-Left"},
    MenuCommand{ID_MAP_LOWER_RIGHT, "Lower-Right"},
    MenuCommand{ID_MAP_HIDE, "Hide Map"},
    MenuCommand{ID_SHOW_FILENAMES, "Show Image Filenames"},
    MenuCommand{ID_UNFILTERED, "Unfiltered"},
    MenuCommand{ID_SMOOTH, "Smooth"},
    MenuCommand{ID_SHARPEN, "Sharpen"},
    MenuCommand{ID_ENHANCED, "Enhanced (Best for Viewing)"},
    MenuCommand{ID_IMAGE_SETTINGS, "Image Settings"},
    MenuCommand{ID_GRAY_REVERSE, "Grayscale - Reverse"},
    MenuCommand{ID_GRAY_LOG, "Grayscale - Logarithmic"},
    MenuCommand{ID_GRAY_EXP, "Grayscale - Exponential"},
    MenuCommand{ID_COLOR_TO_BW, "Color to Black && White"},
    MenuCommand{ID_DISPLAY_AS_BAYER, "Display as &Bayer"},
    MenuCommand{ID_COLOR_DECODING, "Decoding &Settings"},
    MenuCommand{ID_DECRYPT, "&Decrypt Current AVI"},
    MenuCommand{ID_VIEW_RAW, "View &Raw AVI"},
    MenuCommand{ID_TEXT_TIMING, "Timing"},
    MenuCommand{ID_TEXT_LOCATION, "Location"},
    MenuCommand{ID_TEXT_TRIGGER, "Trigger"},
    MenuCommand{ID_TEXT_ORIENTATION, "Orientation"},
    MenuCommand{ID_TAVRO_NOTES, "Tavro Notes"},
    MenuCommand{ID_JUMP_TO_FRAME, "Jump To Frame"},
    MenuCommand{ID_SET_START_FRAME, "Set Start Frame"},
    MenuCommand{ID_SET_END_FRAME, "Set End Frame"},
    MenuCommand{ID_ANALYSIS_ON, "Analysis On"},
    MenuCommand{ID_ADVANCE_FEATURE, "Feature"},
    MenuCommand{ID_ADVANCE_FRAME, "Frame"},
    MenuCommand{ID_SKIP_FRAMES, "Skip Frames ..."},
    MenuCommand{ID_SELECT_SINGLE_LEFT, "Single Left"},
    MenuCommand{ID_SELECT_LEFT_RIGHT, "Left then Right"},
    MenuCommand{ID_TRACK, "Track"},
    MenuCommand{ID_TRACK_BACK, "Track (Back)"},
    MenuCommand{ID_SELECT, "Select"},
    MenuCommand{ID_SELECT_AND_TRACK, "Select And Track"},
    MenuCommand{ID_CLEAR_ALL, "Clear"},
    MenuCommand{ID_CLEAR_FORWARD, "Clear Forward"},
    MenuCommand{ID_CLEAR_CURRENT_FRAME, "Clear Current Frame"},
    MenuCommand{ID_CLEAR_FEATURE_AT_FRAME, "Clear Current Frame / Feature"},
    MenuCommand{ID_SHOW_ALL_FRAMES, "All Frames"},
    MenuCommand{ID_SHOW_CURRENT_FRAME, "Current Frame"},
    MenuCommand{ID_LINES_ALL_FRAMES, "&All Frames"},
    MenuCommand{ID_LINES_CURRENT_FRAME, "&Current Frame"},
    MenuCommand{ID_CALIBRATION_INFO, "Calibration Info"},
    MenuCommand{ID_NEXT_FEATURE_INDICATOR, "Next Feature Indicator"},
    MenuCommand{ID_CALIBRATION, "Calibration..."},
    MenuCommand{ID_MEASUREMENTS, "Measurements..."},
    MenuCommand{ID_FEATURES_EDITED, "Feature Editor..."},
    MenuCommand{ID_SAVE_ANALYSIS, "Save Analysis..."},
    MenuCommand{ID_LOAD_ANALYSIS, "Load Analysis..."},
    MenuCommand{ID_ANNOTATION, "Annotation..."},
    MenuCommand{ID_DESCRIPTION, "Description..."},
};

} // namespace vcmd
