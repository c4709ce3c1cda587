/*
 * Turns one CameraMenuState snapshot into trees of CameraMenuEntry. Small helpers make command
 * entries, popups and separators; recordPopup and viewPopup fill the Record and View popups, and
 * BuildCameraModeEntries the memory and trigger mode popups that the menu bar shares.
 * BuildCameraContextMenu puts these together in menu order. FindCameraMenuEntry looks a command up
 * by id through every level. ShutterDenominator both labels shutters and drops exposures that
 * cannot have an entry.
 */
#include "camera/CameraMenuModel.h"

#include "camera/RecordPageModel.h"

#include <algorithm>
#include <cstdint>

using namespace cameracmd;

long ShutterDenominator(int exposureNs, int recordRate, int cameraType)
{
    if (exposureNs <= 0)
        return 0;
    // Worked numbers: 8,000,000 ns gives 125; at rate 60 the step is 10, so it becomes 120, and on
    // a switch type it reads 125 again. At rate 25 the step is 5 and 125 stays.
    long d = long(int64_t(1000000000) / exposureNs);
    const long step = recordRate % 10 == 0 ? 10 : 5;
    d -= d % step;
    if (d == 120 && IsSwitchType(cameraType))
        d = 125;
    return d;
}

namespace {

// A command entry; popups and separators keep id 0, which is how isSeparator and
// FindCameraMenuEntry tell them apart.
CameraMenuEntry item(int id, const QString& text, bool enabled, bool checked = false)
{
    CameraMenuEntry e;
    e.id = id;
    e.text = text;
    e.enabled = enabled;
    e.checked = checked;
    return e;
}

CameraMenuEntry popup(const QString& text, std::vector<CameraMenuEntry> items, bool enabled = true)
{
    CameraMenuEntry e;
    e.text = text;
    e.enabled = enabled;
    e.items = std::move(items);
    return e;
}

// Id 0 and empty text: exactly what isSeparator tests.
CameraMenuEntry separator() { return {}; }

std::vector<CameraMenuEntry> recordPopup(const CameraMenuState& s)
{
    const bool idle = !s.recording;
    std::vector<CameraMenuEntry> r;
    r.push_back(item(ID_START_RECORDING, QStringLiteral("Start &Recording"), idle));
    // A type 1 camera can be triggered from here only when it owns the synchronised data or has
    // time sync; any type needs a recording whose master is not yet triggered.
    const bool canTrigger = s.recording && !s.masterTriggered && (s.cameraType != 1 || s.dataOwner || s.timeSync);
    r.push_back(item(ID_SEND_TRIGGER, QStringLiteral("Send &Trigger"), canTrigger));
    r.push_back(item(ID_STOP_RECORDING, QStringLiteral("&Stop Recording"), s.recording));
    r.push_back(separator());

    std::vector<CameraMenuEntry> rates;
    // Rates past kMenuRates get no entry, so ids stay within ID_RATE_FIRST..ID_RATE_LAST
    // (400..527). The check compares the shown value: with sixtyAsFifty, a listed 60 is checked
    // when recordRate is 50.
    for (size_t i = 0; i < s.rates.size() && i < size_t(kMenuRates); ++i) {
        const int rate = s.rates[i];
        const int shown = s.sixtyAsFifty && rate == 60 ? 50 : rate;
        rates.push_back(item(ID_RATE_FIRST + int(i), QString::number(shown), idle, shown == s.recordRate));
    }
    r.push_back(popup(QStringLiteral("Frame Rate"), std::move(rates), idle));

    std::vector<CameraMenuEntry> sizes;
    for (size_t i = 0; i < s.sizes.size(); ++i) {
        const QSize& z = s.sizes[i];
        sizes.push_back(item(ID_SIZE_FIRST + int(i), QStringLiteral("%1x%2").arg(z.width()).arg(z.height()), idle,
                             z.width() == s.width && z.height() == s.height));
    }
    r.push_back(popup(QStringLiteral("Resolution"), std::move(sizes), idle));

    // The Record page's own list, so the entry checked here is the one the page shows.
    std::vector<CameraMenuEntry> shutters;
    const recordpage::ShutterList list =
        recordpage::FillShutterList(s.cameraType, s.recordRate, s.shutterNs, s.customShutter, s.shutters, true);
    for (size_t k = 0; k < list.exposures_ns.size(); ++k) {
        const int exposure = list.exposures_ns[k];
        // An exposure of 0 or less has no "1/d" text and is left out.
        if (ShutterDenominator(exposure, s.recordRate, s.cameraType) <= 0)
            continue;
        // The id is the exposure's index in s.shutters, not in the page's filled list, so the
        // command names the same exposure that the page's list holds.
        const auto i = std::find(s.shutters.begin(), s.shutters.end(), exposure) - s.shutters.begin();
        shutters.push_back(item(ID_SHUTTER_FIRST + int(i), list.texts[int(k)], idle, int(k) == list.selected));
    }
    r.push_back(popup(QStringLiteral("Shutter"), std::move(shutters), idle));

    // In burst mode the trigger position reads as 0% and every trigger entry is disabled.
    const bool burst = s.triggerPositionCapable && s.burstMode;
    const int p = burst ? 0 : s.triggerPercent;
    // Any other percent is custom: 25 shows "Custom (25%)" checked.
    const bool custom = p != 0 && p != 50 && p != 100;
    const bool triggerEnabled = idle && !burst;
    r.push_back(popup(QStringLiteral("Trigger"),
                      {item(ID_TRIGGER_0, QStringLiteral("0%"), triggerEnabled, p == 0),
                       item(ID_TRIGGER_50, QStringLiteral("50%"), triggerEnabled, p == 50),
                       item(ID_TRIGGER_100, QStringLiteral("100%"), triggerEnabled, p == 100),
                       item(ID_TRIGGER_CUSTOM, custom ? QStringLiteral("Custom (%1%)").arg(p) : QStringLiteral("Custom"),
                            triggerEnabled, custom)},
                      idle));
    return r;
}

std::vector<CameraMenuEntry> viewPopup(const CameraMenuState& s)
{
    const bool idle = !s.recording;
    // Zoom levels stay enabled while recording; the other view entries need the camera idle.
    std::vector<CameraMenuEntry> v = {
        item(ID_VIEW_MAX, QStringLiteral("View Max"), true),     item(ID_VIEW_400, QStringLiteral("View 400%"), true),
        item(ID_VIEW_200, QStringLiteral("View 200%"), true),    item(ID_VIEW_ACTUAL, QStringLiteral("View Actual"), true),
        item(ID_VIEW_50, QStringLiteral("View 50%"), true),      item(ID_VIEW_25, QStringLiteral("View 25%"), true),
        separator(),                                             item(ID_FIT_IN_WINDOW, QStringLiteral("Fit In Window"), idle),
    };
    // A type 1 camera has no zoom, pan or reticle entries.
    if (s.cameraType != 1) {
        v.push_back(item(ID_ZOOM_IMAGE, QStringLiteral("Zoom Image\tShift+Click"), idle, s.zoomImage));
        v.push_back(item(ID_PAN_IMAGE, QStringLiteral("Pan Image\tCtrl+Shift+Click"), idle, s.panImage));
        v.push_back(separator());
        v.push_back(item(ID_ENABLE_RETICLE, QStringLiteral("Enable Reticle"), idle, s.reticleShown));
    }
    v.push_back(separator());
    // Commands 121-125 stand for the corners 0, 1, 3, 2 and none.
    static const int kCorner[] = {0, 1, 3, 2, -1};
    static const char* const kText[] = {"Upper-Left", "Upper-Right", "Lower-Left", "Lower-Right", "Hide Map"};
    std::vector<CameraMenuEntry> map;
    // For example, overviewCorner 3 checks "Lower-Left" (command 123), and -1 checks "Hide Map".
    for (int i = 0; i < 5; ++i)
        map.push_back(item(ID_MAP_UPPER_LEFT + i, QString::fromLatin1(kText[i]), idle, s.overviewCorner == kCorner[i]));
    v.push_back(popup(QStringLiteral("Zoom Map Location"), std::move(map), idle));
    return v;
}

} // namespace

std::vector<CameraMenuEntry> BuildCameraModeEntries(const CameraMenuState& s)
{
    const bool idle = !s.recording;
    // Multiple buffers, ROC and BROC are offered only to an idle camera that is the only camera
    // view.
    const bool alone = idle && s.cameraViews == 1;
    std::vector<CameraMenuEntry> m;
    m.push_back(popup(QStringLiteral("Camera &Memory Mode"),
                      {item(ID_SINGLE_BUFFER, QStringLiteral("&Single Buffer"), idle, !s.multipleBuffers),
                       item(ID_MULTIPLE_BUFFER, QStringLiteral("&Multiple Buffer (Segmented)"),
                            alone && s.multiBufferCapable, s.multipleBuffers)},
                      idle));
    // BROC wins over ROC when both modes are set; ROT is checked when neither applies.
    const bool broc = s.triggerPositionCapable && s.burstMode;
    const bool roc = !broc && s.levelRecordCapable && s.levelMode;
    m.push_back(popup(QStringLiteral("Camera &Trigger Mode"),
                      {item(ID_TRIGGER_ROT, QStringLiteral("Record On &Trigger (ROT)"), idle, !broc && !roc),
                       item(ID_TRIGGER_ROC, QStringLiteral("Record On High/Low &Level (ROC)"),
                            alone && !s.firstSlave && s.levelRecordCapable, roc),
                       item(ID_TRIGGER_BROC, QStringLiteral("&Burst Record On Trigger (BROC)"),
                            alone && !s.firstSlave && s.triggerPositionCapable, broc)},
                      idle));
    return m;
}

const CameraMenuEntry* FindCameraMenuEntry(const std::vector<CameraMenuEntry>& entries, int id)
{
    for (const CameraMenuEntry& e : entries) {
        // Id 0 never matches, so separators and popups are searched into but never returned; the
        // first match in depth-first order wins.
        if (e.id == id && id != 0)
            return &e;
        if (const CameraMenuEntry* inner = FindCameraMenuEntry(e.items, id))
            return inner;
    }
    return nullptr;
}

std::vector<CameraMenuEntry> BuildCameraContextMenu(const CameraMenuState& s)
{
    const bool idle = !s.recording;
    std::vector<CameraMenuEntry> m;
    m.push_back(popup(QStringLiteral("&Record"), recordPopup(s)));
    m.push_back(popup(QStringLiteral("&View"), viewPopup(s)));
    m.push_back(separator());
    // The mode popups go in at the top level, not nested in another popup.
    for (CameraMenuEntry& e : BuildCameraModeEntries(s))
        m.push_back(std::move(e));
    m.push_back(separator());
    // Colour, orientation and depth entries only apply to board types; colour adjustment also
    // needs a colour camera.
    const bool board = IsBoardType(s.cameraType);
    m.push_back(item(ID_COLOR_ADJUSTMENT, QStringLiteral("Camera &Color Adjustment"), idle && board && s.colour));
    m.push_back(item(ID_ORIENTATION, QStringLiteral("Camera &Orientation"), idle && board));
    m.push_back(item(ID_DEPTH_GAIN, QStringLiteral("Camera Depth/&Gain Selection"), idle && board));
    m.push_back(item(ID_CAMERA_LABEL, QStringLiteral("Camera &Label"), idle));
    // Type 1 cameras get no Image Settings entry or the separator before it.
    if (s.cameraType != 1) {
        m.push_back(separator());
        m.push_back(item(ID_IMAGE_SETTINGS, QStringLiteral("&Image Settings"), idle));
    }
    return m;
}
