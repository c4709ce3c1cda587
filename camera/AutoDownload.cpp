/*
 * Provides the automatic download's window-free rules as plain functions. They cover the frame
 * span a recording should hold, the per-camera checks built on that span and on the estimated AVI
 * size, a folder's free space, and the file number a new recording takes from the files its
 * folders already hold. None of the functions keeps state. The stored struct's Load and Save read
 * and write the same three keys in the application's settings group.
 */
#include "camera/AutoDownload.h"

#include "camera/CameraChain.h"
#include "camera/CameraMenuModel.h"
#include "camera/CameraTypes.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>
#include <limits>

namespace autodl {

int ClampDelaySeconds(int seconds)
{
    // Negative delays become 0, and anything past a day becomes kMaxDelaySeconds, so 90000 gives
    // 86400.
    return std::clamp(seconds, 0, kMaxDelaySeconds);
}

FrameSpan ExpectedFrames(int percent, int length, int cameraType)
{
    // The frames the recording will number from its zero frame on.
    const int after = RecordedPostTriggerFrames(percent, length, IsBoardType(cameraType));
    // A negative length counts as zero. If 250 of 1000 frames come after the trigger, before is
    // 750 and the span is [-750, 249]: frame 0 is the trigger frame.
    const int before = std::max(length, 0) - after;
    return {-before, after - 1};
}

int64_t EstimatedAviBytes(int width, int height, int bitsPerPixel, int frames)
{
    // Widening to 64 bits before the first product keeps large frames from overflowing int. 1280 x
    // 1024 at 24 bits is 3,932,160 bytes a frame, so 1000 frames give 3,932,160,000 bytes.
    return int64_t(width) * height * bitsPerPixel / 8 * frames;
}

QString BaseNameProblem(const QString& baseName)
{
    // The name is appended to a folder path, so any ".." is refused, even inside "a..b".
    if (baseName.contains(QLatin1Char('/')) || baseName.contains(QLatin1Char('\\')) ||
        baseName.contains(QStringLiteral("..")))
        return QStringLiteral("The Base File Name cannot contain \"/\", \"\\\" or \"..\".\nPlease enter a name for the "
                              "files alone; the folders are chosen with Add...");
    return {};
}

CameraCheck CheckCamera(const CameraForCheck& c)
{
    // The first failing check decides the result, so a camera warned about its range is never
    // checked for AVI size.
    if (c.saveRange) {
        if (c.to < c.from)
            return {CameraCheck::Warning, QStringLiteral("The specified save range for %1 = [%2, %3]\nhas a start frame "
                                                         "greater than the stop frame.")
                                              .arg(c.label)
                                              .arg(c.from)
                                              .arg(c.to)};
        const FrameSpan expected = ExpectedFrames(c.triggerPercent, c.recordLength, c.cameraType);
        // The two closed spans must share a frame: against [-750, 249], the range [300, 400] is
        // warned about, while [200, 400] passes.
        if (c.from > expected.last || c.to < expected.first)
            return {CameraCheck::Warning,
                    QStringLiteral("The specified save range for %1 = [%2, %3]\ndoes not overlap the expected range of "
                                   "frames to be recorded = [%4, %5].")
                        .arg(c.label)
                        .arg(c.from)
                        .arg(c.to)
                        .arg(expected.first)
                        .arg(expected.last)};
    }
    if (!c.bitmapSequence) {
        // A save range counts both ends, so [-100, 99] is 200 frames.
        const int frames = c.saveRange ? c.to - c.from + 1 : c.recordLength;
        // Monochrome counts 8 bits and colour counts 24. Board types count 24 only with a non-zero
        // depth mode.
        const int bits = !c.colour ? 8 : (IsBoardType(c.cameraType) ? (c.depthMode != 0 ? 24 : 8) : 24);
        const int64_t size = EstimatedAviBytes(c.width, c.height, bits, frames);
        // The estimate is shown in units of 2^30 bytes with one decimal, so 3,932,160,000 bytes
        // reads 3.7.
        if (size > kAviLimitBytes)
            return {CameraCheck::Refused,
                    QStringLiteral("You will be unable to save the resulting AVI [est. size %1GB].\nThe official "
                                   "Microsoft AVI file standard is limited to 2GB.\nPlease save to an image sequence or "
                                   "save a sub-range of frames.")
                        .arg(double(size) / 1073741824.0, 0, 'f', 1)};
    }
    return {};
}

std::optional<int64_t> FreeMegabytes(const QString& folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QStorageInfo disk(folder);
    if (!disk.isValid() || !disk.isReady())
        return std::nullopt;
    // Shifting by 20 divides by 1,048,576 and drops the remainder, so 1.5 MB free reads 1.
    return disk.bytesAvailable() >> 20;
}

bool SavesRecordingWithZeroFrame(int zeroFrame, int cameraType, bool timingCard)
{
    return zeroFrame >= 0 || timingCard || CCameraChain::hasStartDelay(cameraType);
}

int RecordingFileNumber(const QStringList& folders, const QString& baseName, int counted)
{
    const QString head = baseName + QStringLiteral("_cam");
    const auto digitsFrom = [](const QString& name, qsizetype& at) {
        const qsizetype start = at;
        while (at < name.size() && name[at] >= QLatin1Char('0') && name[at] <= QLatin1Char('9'))
            ++at;
        return at > start;
    };
    int number = counted;
    for (const QString& folder : folders) {
        const QStringList names =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            if (!name.startsWith(head, Qt::CaseInsensitive))
                continue;
            qsizetype at = head.size();
            if (!digitsFrom(name, at) || at >= name.size() || name[at] != QLatin1Char('-'))
                continue;
            // "run_cam2-17.avi" passes: the head "run_cam", the position "2", a "-", then the
            // number "17" ending at '.'. The name's end or '_' may also follow the number, while
            // "run_cam2-17b.avi" is skipped.
            const qsizetype start = ++at;
            if (!digitsFrom(name, at) || (at < name.size() && name[at] != QLatin1Char('.') && name[at] != QLatin1Char('_')))
                continue;
            bool ok = false;
            const int taken = name.mid(start, at - start).toInt(&ok);
            // toInt fails past the int range, and the largest int is left out so that taken + 1
            // cannot overflow. With counted 3 and a file numbered 17, the result is 18.
            if (ok && taken < std::numeric_limits<int>::max())
                number = std::max(number, taken + 1);
        }
    }
    return number;
}

} // namespace autodl

namespace k = fw::keys::AutoDownload;

void AutoDownloadStored::Load()
{
    // Each read passes the member's current value as its default, so a key never stored leaves the
    // member as it was.
    const fw::Settings s = fw::Settings::tavro();
    resetChoice = s.readInt(k::Group, k::ContinuousFlag, resetChoice);
    resetTimes = s.readInt(k::Group, k::ResetTimes, resetTimes);
    destinationDirectory = s.readString(k::Group, k::DestinationDirectory, destinationDirectory, 300);
}

void AutoDownloadStored::Save() const
{
    fw::Settings s = fw::Settings::tavro();
    s.writeInt(k::Group, k::ContinuousFlag, resetChoice);
    s.writeInt(k::Group, k::ResetTimes, resetTimes);
    s.writeString(k::Group, k::DestinationDirectory, destinationDirectory);
}
