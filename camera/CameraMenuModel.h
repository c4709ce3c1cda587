#pragma once
// The camera window's context menu as data: every entry's text, whether it is enabled and checked,
// all worked out from one snapshot of the window's state, so the rules can be checked without a
// window and the window only turns the entries into a menu.
#include <QSize>
#include <QString>

#include <vector>

namespace cameracmd {
// Items routed to the Record page: rate, resolution and shutter lists by index. A camera lists up
// to kMenuRates rates, each with an id of its own, clear of the other ranges.
constexpr int kMenuRates = 128;
constexpr int ID_RATE_FIRST = 400;
constexpr int ID_RATE_LAST = ID_RATE_FIRST + kMenuRates - 1;
constexpr int ID_SIZE_FIRST = 305;
constexpr int ID_SHUTTER_FIRST = 335;
constexpr int ID_TRIGGER_0 = 365;
constexpr int ID_TRIGGER_50 = 366;
constexpr int ID_TRIGGER_100 = 367;
constexpr int ID_TRIGGER_CUSTOM = 368;
constexpr int ID_START_RECORDING = 369;
constexpr int ID_SEND_TRIGGER = 370;
constexpr int ID_STOP_RECORDING = 371;
constexpr int ID_VIEW_MAX = 32892;
constexpr int ID_VIEW_400 = 32891;
constexpr int ID_VIEW_200 = 32890;
constexpr int ID_VIEW_ACTUAL = 32850;
constexpr int ID_VIEW_50 = 32851;
constexpr int ID_VIEW_25 = 32852;
constexpr int ID_FIT_IN_WINDOW = 32876;
constexpr int ID_ZOOM_IMAGE = 32874;
constexpr int ID_PAN_IMAGE = 32875;
constexpr int ID_ENABLE_RETICLE = 32893;
constexpr int ID_MAP_UPPER_LEFT = 121;  // 121-125: upper-left, upper-right, lower-left, lower-right, hide
constexpr int ID_MAP_HIDE = 125;
constexpr int ID_INFO_UPPER_LEFT = 136;  // 136-140 likewise for the information corner
constexpr int ID_INFO_HIDE = 140;
constexpr int ID_INFO_SHOWN = 141;
constexpr int ID_VIDEO_TRIGGER_THRESHOLD = 142;
constexpr int ID_VIDEO_TRIGGER_REGION = 143;
constexpr int ID_VIDEO_TRIGGER_SHOWN = 144;
constexpr int ID_SINGLE_BUFFER = 32952;
constexpr int ID_MULTIPLE_BUFFER = 32953;
constexpr int ID_TRIGGER_ROT = 32901;
constexpr int ID_TRIGGER_ROC = 126;
constexpr int ID_TRIGGER_BROC = 32902;
constexpr int ID_CAMERA_SETTINGS = 32863;
constexpr int ID_COLOR_ADJUSTMENT = 32985;
constexpr int ID_ORIENTATION = 32986;
constexpr int ID_DEPTH_GAIN = 32987;
constexpr int ID_CAMERA_LABEL = 32988;
constexpr int ID_DECODING_SETTINGS = 32968;
constexpr int ID_IMAGE_SETTINGS = 32813;
constexpr int ID_HAND_SWITCH = 32948;
constexpr int ID_EXTERNAL_LOGIC = 32949;
constexpr int ID_TRIGGER_HAND_SWITCH = 32994;
constexpr int ID_TRIGGER_EXTERNAL_LOGIC = 32995;
constexpr int ID_AUX_COMMAND_1 = 32884;
constexpr int ID_AUX_COMMAND_2 = 32885;
} // namespace cameracmd

// What the menu depends on.
struct CameraMenuState {
    int cameraType = 2;
    bool colour = false;
    bool recording = false;
    bool masterTriggered = false;  // the chain master has been triggered
    bool dataOwner = false;        // synchronised data acquisition records with this camera
    bool timeSync = false;
    // Rates offered (the camera's, already narrowed to those every open camera takes).
    std::vector<int> rates;
    int recordRate = 60;
    bool sixtyAsFifty = false;
    std::vector<QSize> sizes;
    int width = 0, height = 0;
    std::vector<int> shutters;  // exposures in nanoseconds
    int shutterNs = 0;
    bool customShutter = false;
    int triggerPercent = 0;
    bool triggerPositionCapable = false;
    bool levelRecordCapable = false;
    bool multiBufferCapable = false;
    bool burstMode = false;
    bool levelMode = false;
    bool multipleBuffers = false;
    int cameraViews = 1;
    bool firstSlave = false;
    bool zoomImage = false, panImage = false, reticleShown = false;
    int overviewCorner = 1;
};

struct CameraMenuEntry {
    int id = 0;  // 0: a separator or a popup
    QString text;
    bool enabled = true;
    bool checked = false;
    std::vector<CameraMenuEntry> items;  // a popup's entries

    bool isSeparator() const { return id == 0 && text.isEmpty(); }
};

std::vector<CameraMenuEntry> BuildCameraContextMenu(const CameraMenuState& s);
// The "Camera Memory Mode" and "Camera Trigger Mode" popups alone (what the menu bar's entries
// share with the context menu; no rate, size or shutter list needed).
std::vector<CameraMenuEntry> BuildCameraModeEntries(const CameraMenuState& s);
// The entry of that command among entries and their popups; none when absent.
const CameraMenuEntry* FindCameraMenuEntry(const std::vector<CameraMenuEntry>& entries, int id);

// The denominator d of a shutter entry "1/d": 10^9 / exposure rounded down to a multiple of 10 (of 5
// when the rate is not a multiple of 10); 120 reads 125 on the hand-switch camera types. 0 for an
// exposure of 0 or less, which has no entry.
long ShutterDenominator(int exposureNs, int recordRate, int cameraType);

// Types whose colour, orientation and depth settings the program changes.
constexpr bool IsBoardType(int type) { return type == 2 || type == 7 || type == 9; }
// Types triggered by hand switch or external logic.
constexpr bool IsSwitchType(int type) { return type == 3 || type == 4 || type == 5 || type == 8; }
