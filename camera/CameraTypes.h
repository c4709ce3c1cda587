#pragma once
// Words every camera and its callers share: the result of every camera operation, the modes, the
// trigger edges, a rate-table record, the recorded-buffer settings record and the messages the
// camera side posts.
#include "core/TriggerSplit.h"

#include <cstdint>

// Result of every camera operation.
enum CameraResult : int {
    kCameraOk = 0,
    kCameraBusy = 1,         // only Connect: the camera is taken by its library
    kCameraFailed = 2,
    kCameraUnsupported = 4,
};

enum CameraMode : int {
    kModeUnknown = 0,  // a head state that maps to no mode
    kModeLive = 1,
    kModePlayback = 2,
    kModeRecord = 3,   // armed or recording
    kModeNone = 4,     // no mode of these cameras: stops live drawing, answers 4
    kModeIdle = 5,
};

enum TriggerEdge : int {
    kEdgeRising = 1,
    kEdgeFalling = 2,
    kEdgeEither = 3,
    kRecordOnHigh = 4,  // levels: records while the input is high ...
    kRecordOnLow = 5,   // ... or low
};

// One record of a camera's rate table (seven words); a table ends at the first rate of 0.
struct RateRecord {
    int32_t rate_fps = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t spare[4] = {0, 0, 0, 0};
};
static_assert(sizeof(RateRecord) == 28);

constexpr int kCameraInfoWords = 25;
constexpr int kSettingsWords = 18;
constexpr int kMaxCaptures = 16;

// Words of the recorded-buffer settings record.
namespace settingsword {
constexpr int SizeMiB = 0;
constexpr int Capture = 1;
constexpr int Width = 2;
constexpr int Height = 3;
constexpr int Rate = 4;
constexpr int TriggerPercent = 5;
constexpr int TriggerIndex = 6;
constexpr int Edge = 7;
constexpr int ShutterNs = 8;
constexpr int RecordLength = 9;
constexpr int FramesRecorded = 10;
constexpr int FlipH = 11;
constexpr int FlipV = 12;
constexpr int Rotation = 13;
constexpr int BurstFrames = 14;
constexpr int MemoryFigure = 15;
constexpr int StoppedByUser = 16;
constexpr int DepthMode = 17;
} // namespace settingsword

// Messages of the camera windows.
namespace cammsg {
constexpr uint32_t WM_CAMERA_RECORD_ENDED = 0x471;
constexpr uint32_t WM_CAMERA_GENERIC = 0x49D;
constexpr uint32_t WM_CAMERA_SETTINGS_CHANGED = 0x4C1;
constexpr uint32_t WM_CAMERA_CLEAR_LAST_BUFFER = 0x55D;
constexpr uint32_t WM_CAMERA_STATUS = 0x55E;
constexpr uint32_t WM_CAMERA_TRIGGERED = 0x55F;
constexpr uint32_t WM_CAMERA_RECORDING_DONE = 0x560;
constexpr uint32_t WM_CAMERA_MODE_CHANGED = 0x561;
// The live thread's rendered picture (payload: QImage) for the view to show.
constexpr uint32_t WM_CAMERA_LIVE_IMAGE = 0x562;
constexpr uint32_t WM_CAMERA_FINISHED = 0x60C;
// The camera began to warn that it runs too hot.
constexpr uint32_t WM_CAMERA_OVERHEATED = 0x60D;
// The camera stopped answering the board (a cable pulled), for an owner that says so in words.
constexpr uint32_t WM_CAMERA_NOT_ANSWERING = 0x60E;
} // namespace cammsg

// The frames from the trigger frame on that a camera's recording holds: the post-trigger frames;
// when those are none, the trigger frame, or the two a board camera's driver always keeps.
constexpr int RecordedPostTriggerFrames(int percent, int length, bool boardCamera)
{
    const int post = PostTriggerFrames(percent, length);
    if (post > 0 || length <= 0)
        return post;
    return boardCamera && length >= 2 ? 2 : 1;
}

// 100-ns ticks of `frames` frame periods at `rate` frames per second, truncated; none at a rate
// that is not positive.
constexpr int64_t FramePeriodTicks(int frames, int rate)
{
    return rate > 0 ? int64_t(frames) * 10'000'000 / rate : 0;
}

// The trigger percentage that leaves at most `postFrames` frames after the trigger of a recording
// of `length` frames, rounded up to the camera type's step; true (keeping `current`) when the
// recording at `current` already fits.
struct TriggerFit {
    int percent = 0;
    bool fits = false;
};
constexpr TriggerFit TriggerPercentForPostFrames(int cameraType, int length, int postFrames, int current)
{
    if (PostTriggerFrames(current, length) <= postFrames)
        return {current, true};
    if (length <= 0)
        return {100, false};
    const int step = (cameraType >= 2 && cameraType <= 9) ? 1 : 10;
    const int64_t n = length;
    const int64_t before = n - postFrames;  // frames wanted before the trigger; above 0 here
    int64_t p = 0;
    if (cameraType == 3 || cameraType == 4 || cameraType == 5 || cameraType == 8) {
        p = (before * 100 + n - 1) / n;
        if (p > 0 && p <= 101 && n - PostTriggerFrames(int(p) - 1, length) == before)
            --p;
    } else {
        // ceil(100 - post / n x 100), post below n and possibly negative.
        const int64_t scaled = int64_t(postFrames) * 100;
        const int64_t floorDiv = scaled >= 0 ? scaled / n : -((-scaled + n - 1) / n);
        p = 100 - floorDiv;
    }
    p = p <= 0 ? 0 : (p + step - 1) / step * step;
    return {int(p > 100 ? 100 : p), false};
}
