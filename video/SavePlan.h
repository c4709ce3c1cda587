#pragma once
// What a save of a video writes, worked out before anything is written: the frames kept, the names
// of the video files and of the companions beside them, and the checks on the expected size.
#include "video/AVIViewState.h"
#include "video/FrameRange.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace videosave {

// Largest estimated size an AVI is written at without the warnings (not 2^31).
inline constexpr int64_t kAviSizeLimit = 0x7A0A10C0;

// An AVI of that estimated size may be written: at most the limit, or the user chose to go on
// after the two warnings.
bool ConfirmAviSize(int64_t estimate);

// Characters of the decimal text of count: the digits of automatically numbered sequence files.
int SequenceDigits(int64_t count);

// Frames a save writes. `from` and `to` are relative to the zero frame and used when `frames` is
// set (the "Save frames" choice); otherwise the whole video.
struct RangeChoice {
    bool frames = false;
    int from = 0;
    int to = 0;
    int skip = 0;
};
FrameRange SavedFrames(const RangeChoice& choice, int zeroFrame, int frameCount);
// The automatic save's range: from/to relative to the zero frame, put in order and limited to the
// video; the whole video without `frames`. None when the range holds no frame of the video.
std::optional<FrameRange> AutoSaveFrames(bool frames, int from, int to, int zeroFrame, int frameCount);

// Names of one save. For an AVI the base is the path without its ".avi"; for a sequence the files
// are prefix + frame number + extension, with prefix the sequence base of the path and "_". The
// companions are base + "." + their extension either way, where the readers look for them.
struct SaveNames {
    SaveFormat type = SaveFormat::Avi;
    QString path;
    QString base;
    QString prefix;     // sequences only
    QString extension;  // ".avi", ".bmp", ".tif" or ".jpg"
    QString companion(const QString& ext) const { return base + QLatin1Char('.') + ext; }
    // File k of a sequence numbered with `digits` digits.
    QString sequenceFile(int k, int digits) const;
    // What the failure message names: the path, or prefix*extension.
    QString pattern() const;
    bool isSequence() const { return type != SaveFormat::Avi; }
};
SaveNames PlanNames(const QString& path, SaveFormat type);

// The name of an existing file belongs to the sequence of prefix and extension: the prefix's file
// name, then decimal digits only, then the extension (both compared without regard to case, as the
// sequence readers do). Exact text tests: nothing in a name is a wildcard.
bool IsSequenceFile(const QString& fileName, const QString& prefixFileName, const QString& extension);
// The files of prefix's folder that belong to its sequence, as full paths (one listing).
QStringList ExistingSequenceFiles(const QString& prefix, const QString& extension);

// The file name the save dialog starts with, from the document's base title.
QString InitialSaveName(const QString& baseTitle);
// A sequence's pattern without its extension, then without one trailing '*', then one trailing '_'.
QString StripSequenceWildcard(const QString& path);

// True when the two paths name one file on disk (links and relative paths included); for paths
// that do not both exist, when they are the same absolute path.
bool SameFile(const QString& a, const QString& b);

} // namespace videosave
