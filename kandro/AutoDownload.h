#pragma once
// The rules of auto-download that need no window: which files a recording is saved to, what
// blocks engaging, how big a save is, what the status shows and which commands are open.
#include <QColor>
#include <QString>

namespace kandro {

// True when fileName (its folder ignored) is base (its folder ignored), one or more decimal
// digits and extension; for ".pvi" the characters "[of]" are dropped from the middle first.
bool IsSequenceMember(const QString& fileName, const QString& extension, const QString& base);

// Bytes a save of frames needs; -1 when unknown (no frame size, or JPEG).
long long EstimateSaveBytes(int type, long long frames, long long bytesPerFrame, bool colour);

// "<folder><prefix>_c<counter, 6 digits><extension>".
QString RecordingFileName(const QString& folder, const QString& prefix, int counter, const QString& extension);

// The first reason not to engage, empty when auto-download may start.
QString EngageRefusal(const QString& folder, const QString& prefix, int saveType, int rangeMode, int rangeStart,
                      int rangeEnd);

// What the status text shows, and how it blinks (phase colours equal: steady).
struct StatusLook {
    QString text;
    QColor phase0;
    QColor phase1;
    bool blinks = false;
};
StatusLook StatusFor(bool connected, bool engaged, bool triggered, bool saving);

// Commands of the main window and control panel.
enum KandroCommand {
    kCmdEngage = 1000, kCmdEnd = 1001, kCmdConnect = 1009, kCmdProperties = 1010, kCmdBrowse = 1011,
    kCmdTrigger = 1016, kCmdLaunchPlayer = 1020, kCmdCollapse = 1025, kCmdMenuTrigger = 32773,
    kCmdControlPanel = 32772, kCmdStatusBar = 59393, kCmdUpgrades = 32775, kCmdUserGuide = 32776,
    kCmdTestPanel = 32777, kCmdDarkFrame = 32774, kCmdSunlight = 32778, kCmdTungsten = 32779,
    kCmdFluorescent = 32780, kCmdReticle = 32893, kCmdZoom400 = 32891, kCmdZoom200 = 32890,
    kCmdZoom100 = 32850, kCmdZoom50 = 32851, kCmdZoom25 = 32852, kCmdFit = 32876, kCmdZoomMode = 32874,
    kCmdPanMode = 32875, kCmdAbout = 57664,
};
struct FrameState {
    bool hasCamera = false;
    bool engaged = false;
    bool triggered = false;
    bool saving = false;
    // A recording has been saved: the player has a file to open.
    bool saved = false;
};
bool CommandEnabled(int command, const FrameState& state);

}  // namespace kandro
