#pragma once
// Messages of motion analysis: posted by the auto-tracker, the calibration dialog, the feature
// editor and the track panel to the tracking document's measurements view, which hands each one to
// the document unchanged.
#include <cstdint>

namespace trackmsg {

inline constexpr uint32_t kCancelAutoTrack = 0x417;
inline constexpr uint32_t kFeatureAutoTracked = 0x418;  // wParam frame | slot << 16, lParam x10 | y10 << 16
inline constexpr uint32_t kAutoTrackDone = 0x419;
inline constexpr uint32_t kAutoTrackShowFrame = 0x41A;  // wParam the frame
inline constexpr uint32_t kFeaturesChanged = 0x59D;     // wParam the action
inline constexpr uint32_t kFeatureListUpdate = 0x59E;
inline constexpr uint32_t kCalibrationSet = 0xD60;      // wParam the kind
inline constexpr uint32_t kCalibrationApplied = 0xD61;  // wParam the show-information flag

} // namespace trackmsg
