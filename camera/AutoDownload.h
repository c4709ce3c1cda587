#pragma once
// The rules of the automatic download that need no window: the stored choices, the checks before
// the mode is switched on, and the frames a recording is expected to hold.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace autodl {

// The cycle's state, kept by the chain master's recorder from Engage on. While it is armed the
// master's window shows no context menu and no window of the chain asks anything as a recording
// ends.
struct CycleState {
    bool armed = false;
    bool continuous = false;  // re-arm without end
    int resetTimes = 1;
    int triggerCount = 0;     // recordings finished since Engage
    QString savePath;         // folder + base name
    QString saveFolder;
};

constexpr int kMaxDelaySeconds = 86400;
// One AVI file cannot be larger.
constexpr int64_t kAviLimitBytes = 2047480000;

int ClampDelaySeconds(int seconds);

// Frames relative to the trigger frame that a recording of `length` frames with the trigger at
// `percent` holds: [first, last] = [-before, after - 1], as the recording numbers them.
struct FrameSpan {
    int first = 0;
    int last = 0;
};
FrameSpan ExpectedFrames(int percent, int length, int cameraType);

// Bytes of one AVI of frames of that size and depth.
int64_t EstimatedAviBytes(int width, int height, int bitsPerPixel, int frames);

// Why a base file name cannot name saved files (empty when it can): the name is joined to each
// destination folder, so it must not lead out of it.
QString BaseNameProblem(const QString& baseName);

// The checks of one camera before the mode goes on: a warning (the mode still goes on, the other
// cameras are not looked at), a refusal (the mode stays off), or nothing.
struct CameraCheck {
    enum Kind { Fine, Warning, Refused } kind = Fine;
    QString text;
};
struct CameraForCheck {
    QString label;
    int cameraType = 2;
    bool colour = false;
    int depthMode = 0;
    int width = 0, height = 0;
    int recordLength = 0;
    int triggerPercent = 0;
    bool saveRange = false;
    int from = 0, to = 0;
    bool bitmapSequence = false;
};
CameraCheck CheckCamera(const CameraForCheck& c);

// Megabytes (of 1,048,576 bytes) free to this user on the disk that holds folder; none when the
// folder is empty or its disk cannot be read.
std::optional<int64_t> FreeMegabytes(const QString& folder);

// Whether the automatic save takes a camera's playback with this zero frame. A zero frame before
// the first frame means the recording does not hold its trigger; it is left out, except where the
// zero frame is the timing card's (timingCard) or the camera starts late (the types with a start
// delay), whose zero frames may lie before the recording.
bool SavesRecordingWithZeroFrame(int zeroFrame, int cameraType, bool timingCard);

// The number a recording's files take: base + "_cam" + position + "-" + number. At least
// `counted` (the recordings since Engage), and past every number the base already has in any of
// folders (any camera, any of its files, case ignored), so that an earlier activation's files
// stay as they are. Folders do not count: a save never writes over one.
int RecordingFileNumber(const QStringList& folders, const QString& baseName, int counted);

} // namespace autodl

// The page's choices kept between sessions. The mode itself is neither kept nor taken from an
// "AutoDownload Flag" someone stored: it comes on only through Activate, whose checks (a base name,
// a folder, a first camera that records on trigger) and held settings a stored flag would skip.
struct AutoDownloadStored {
    int resetChoice = 1;  // 0 "Continuous Reset", 1 "Reset"
    int resetTimes = 1;
    QString destinationDirectory;

    void Load();
    void Save() const;
};
