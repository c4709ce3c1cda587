#pragma once
// A video's frames written as numbered image files (BMP, TIFF or JPEG). The files are made under
// temporary names in a hidden folder beside them and moved in only after the last frame was
// written; only then do the files of an older sequence they replace go. A cancel or a failure
// leaves the folder as it was.
#include "platform/avi/AviStream.h"
#include "video/AVIViewState.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CDib;

// The writer of a type (JPEG at quality 1..100).
avi::HRESULT WriteSequenceFrame(SaveFormat type, const CDib& frame, const QString& path, int quality);

// Writes each frame of a sequence as a file.
class SequenceFrameWriter {
public:
    virtual ~SequenceFrameWriter() = default;
    // The frame, a packed DIB as the stream gave it, as a file of type at path (JPEG at quality
    // 1..100): AVIERR_OK, AVIERR_FILEOPEN when the file cannot be made, AVIERR_FILEWRITE when
    // writing failed, or AVIERR_BADFORMAT when the frame is no bitmap.
    virtual avi::HRESULT writeFrame(SaveFormat type, const void* packedDib, const QString& path, int quality) = 0;
};
// The writer of real files, each by its type's writer (shared, it keeps no state).
SequenceFrameWriter& DiskFrameWriter();

struct SequenceExportJob {
    SaveFormat type = SaveFormat::Bitmaps;
    QString prefix;  // files are prefix + frame number + extension
    avi::PAVISTREAM stream = nullptr;
    int first = 0;
    int last = 0;
    int skip = 0;
    int digits = 0;  // 0 or below: as many as the decimal text of last - first + 1 has
    // After each frame, with the percentage done; false stops with AVIERR_USERABORT.
    std::function<bool(int percent)> progress;
    // JPEG only, required (none: AVIERR_BADPARAM): the quality, none on Cancel (AVIERR_USERABORT).
    std::function<std::optional<int>()> askQuality;
    // Files of an older sequence: moved aside once the new files are written, removed once those
    // are in. One that cannot be moved fails the export (AVIERR_FILEWRITE, "Could not delete
    // file"): the old sequence stays whole and no new file is left.
    QStringList replaces;
};

// 0 or an AVI error code; every failure but a cancel is reported with its message. firstName gets
// the first file's name once it is known.
avi::HRESULT ExportImageSequence(const SequenceExportJob& job, SequenceFrameWriter& writer, QString* firstName = nullptr);
