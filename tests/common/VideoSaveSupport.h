#pragma once
// Saving videos in tests: an asker that answers the save questions with a prepared choice and
// keeps the offered compression, and ffmpeg's view of a saved file.
#include "video/SaveVideoAsker.h"

#include <QProcess>
#include <QStringList>

// How long ffmpeg's tools may take: on a loaded machine decoding a recording takes minutes, and a
// tool still running is a wrong answer, not a slow one. Below ctest's limit of a test.
constexpr int kFfmpegToolWaitMs = 480000;

struct ChoiceAsker : SaveVideoAsker {
    SaveVideoChoice choice;
    std::optional<SaveVideoChoice> askSaveOptions(const SaveVideoQuestion&) override { return choice; }
    std::optional<avi::AVICOMPRESSOPTIONS> askCompression(avi::PAVISTREAM, const avi::AVICOMPRESSOPTIONS& s) override
    {
        return s;
    }
};

// ffmpeg's frame checksums of a file, one per frame.
inline QStringList FfmpegFrameChecksums(const QString& path)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-i", path, "-f", "framemd5", "-"});
    p.waitForFinished(kFfmpegToolWaitMs);
    QStringList sums;
    for (const QString& line : QString::fromLatin1(p.readAllStandardOutput()).split('\n'))
        if (!line.startsWith('#') && line.count(',') >= 5)
            sums << line.section(',', 5).trimmed();
    return sums;
}

// The frames ffprobe decodes from a file's first video stream; -1 when it cannot tell.
inline int FfprobeFrameCount(const QString& path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path});
    p.waitForFinished(kFfmpegToolWaitMs);
    bool ok = false;
    const int frames = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? frames : -1;
}
