#include "video/SequenceExport.h"

#include "platform/avi/AviFile.h"
#include "platform/framework/Prompt.h"
#include "platform/io/BinaryFile.h"
#include "platform/io/FileSync.h"
#include "core/PathHelpers.h"
#include "video/Dib.h"
#include "video/JpegIO.h"
#include "video/SavePlan.h"
#include "video/TiffWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace avi;

namespace {

void warn(const QString& text)
{
    fw::prompt().show(text, QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

struct GetterCloser {
    void operator()(FrameGetter* g) const { AVIStreamGetFrameClose(g); }
};

size_t packedBytes(const void* packed)
{
    const BitmapInfoHeader h = BitmapInfoHeader::load(static_cast<const uint8_t*>(packed));
    return size_t(dibformat::kInfoHeaderBytes) + size_t(h.biClrUsed) * dibformat::kColorEntryBytes +
           size_t(dibformat::strideBytes(h.biWidth, h.biBitCount)) * size_t(std::abs(h.biHeight));
}

// 5-5-5 pixels as blue-green-red bytes (the encoder takes 8, 24 or 32 bits), rows padded as a
// 24-bit bitmap's are.
bool expand555(const CDib& in, CDib& out)
{
    return out.Create(in.Width(), in.Height(), 24) && out.CreateSection()
           && in.ConvertToRgb24(out.Bits(), out.ImageSize(), true);
}

// A staged frame needs no safe-save of its own: the whole sequence is synced before it is renamed in.
HRESULT writeJpeg(const QString& path, const BitmapInfoHeader& header, const void* pixels, int quality)
{
    QByteArray bytes;
    if (!EncodeJpegImage(header, pixels, quality, bytes))
        return AVIERR_FILEWRITE;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return AVIERR_FILEOPEN;
    return file.write(bytes) == bytes.size() ? AVIERR_OK : AVIERR_FILEWRITE;
}

HRESULT writePackedBmp(const void* packed, const QString& path)
{
    BinaryFile file;
    if (!file.open(path, BinaryFile::WriteNew))
        return AVIERR_FILEOPEN;
    return CDib::WritePackedDIB(file, packed, packedBytes(packed)) ? AVIERR_OK : AVIERR_FILEWRITE;
}

class DiskWriter final : public SequenceFrameWriter {
public:
    HRESULT writeFrame(SaveFormat type, const void* packed, const QString& path, int quality) override
    {
        // Bitmaps go to disk straight from the stream's block.
        if (type == SaveFormat::Bitmaps)
            return writePackedBmp(packed, path);
        CDib dib;
        if (!dib.AttachPackedDIB(packed, packedBytes(packed)))
            return AVIERR_BADFORMAT;
        return WriteSequenceFrame(type, dib, path, quality);
    }
};

QString extensionOf(SaveFormat type)
{
    return videosave::PlanNames(QStringLiteral("x"), type).extension;
}

} // namespace

HRESULT WriteSequenceFrame(SaveFormat type, const CDib& frame, const QString& path, int quality)
{
    switch (type) {
    case SaveFormat::Bitmaps: {
        BinaryFile file;
        if (!file.open(path, BinaryFile::WriteNew))
            return AVIERR_FILEOPEN;
        if (!frame.Write(file))
            return AVIERR_FILEWRITE;
        try {
            file.flush();
        } catch (const FileError&) {
            return AVIERR_FILEWRITE;
        }
        file.close();
        return AVIERR_OK;
    }
    case SaveFormat::Tiffs:
        return WriteTiffFrame(frame, path) ? AVIERR_OK : AVIERR_FILEWRITE;
    case SaveFormat::Jpegs: {
        if (frame.BitCount() == 16) {
            CDib wide;
            if (!expand555(frame, wide))
                return AVIERR_FILEWRITE;
            return writeJpeg(path, wide.Header(), wide.Bits(), quality);
        }
        return writeJpeg(path, frame.Header(), frame.Bits(), quality);
    }
    case SaveFormat::Avi:
        break;
    }
    return AVIERR_FILEWRITE;
}

SequenceFrameWriter& DiskFrameWriter()
{
    static DiskWriter writer;
    return writer;
}

HRESULT ExportImageSequence(const SequenceExportJob& job, SequenceFrameWriter& writer, QString* firstName)
{
    int quality = 0;
    if (job.type == SaveFormat::Jpegs) {
        // JPEG loses detail: its quality is always the user's (or the caller's) choice.
        if (!job.askQuality)
            return AVIERR_BADPARAM;
        const std::optional<int> asked = job.askQuality();
        if (!asked)
            return AVIERR_USERABORT;
        quality = *asked;
    }
    const int digits = job.digits > 0 ? job.digits : videosave::SequenceDigits(int64_t(job.last) - job.first + 1);
    const int32_t length = job.stream ? AVIStreamLength(job.stream) : 0;
    if (job.first < 0 || job.last < 0 || job.first >= length || job.last >= length) {
        warn(QStringLiteral("Start and end frame numbers out of range."));
        return AVIERR_BADPARAM;
    }
    std::unique_ptr<FrameGetter, GetterCloser> getter(AVIStreamGetFrameOpen(job.stream, nullptr));
    if (!getter) {
        warn(QStringLiteral("Could not open AVI stream to save to file."));
        return AVIERR_BADHANDLE;
    }

    videosave::SaveNames names;
    names.type = job.type;
    names.prefix = job.prefix;
    names.extension = extensionOf(job.type);
    const QString folder = GetDirectoryFromPath(job.prefix);
    // The new files wait here until the last one is written; the folder goes with them on failure.
    QTemporaryDir staging((folder.isEmpty() ? QStringLiteral(".") : folder) + QStringLiteral("/.tavro-save-XXXXXX"));
    if (!staging.isValid()) {
        warn(QStringLiteral("Error opening file to write ") + names.sequenceFile(0, digits));
        return AVIERR_FILEOPEN;
    }

    const int step = std::max(job.skip, 0) + 1;
    const int64_t span = std::max<int64_t>(int64_t(job.last) - job.first, 1);
    std::vector<std::pair<QString, QString>> made;  // staged name, final name
    int k = 0;
    for (int64_t frame = job.first; frame <= job.last; frame += step, ++k) {
        const void* packed = AVIStreamGetFrame(getter.get(), int32_t(frame));
        const QString name = names.sequenceFile(k, digits);
        if (k == 0 && firstName)
            *firstName = name;
        const QString staged = staging.filePath(GetFileNameFromPath(name));
        const HRESULT hr = packed ? writer.writeFrame(job.type, packed, staged, quality) : AVIERR_BADFORMAT;
        if (hr == AVIERR_BADFORMAT) {
            warn(QStringLiteral("Error reading from AVI stream while saving."));
            return AVIERR_BADHANDLE;
        }
        if (hr == AVIERR_FILEOPEN) {
            warn(QStringLiteral("Error opening file to write ") + name);
            return AVIERR_FILEOPEN;
        }
        if (hr != AVIERR_OK) {
            warn(QStringLiteral("Error writing frame to file ") + name);
            return AVIERR_FILEWRITE;
        }
        made.emplace_back(staged, name);
        // The disk starts on this frame now, so the sync at the end has little left to wait for.
        filesync::startWriteback(staged);
        if (job.progress && !job.progress(int((frame - job.first) * 100 / span)))
            return AVIERR_USERABORT;
    }

    // Every frame is written; once on disk, the new files take their names.
    for (const auto& [staged, name] : made)
        if (!filesync::syncFile(staged)) {
            warn(QStringLiteral("Error writing frame to file ") + name);
            return AVIERR_FILEWRITE;
        }
    // The old sequence steps aside into the staging folder before any new file takes a name: one
    // file that cannot be moved (or is no file) stops the save with the old sequence as it was.
    const QString aside = staging.filePath(QStringLiteral("replaced"));
    std::vector<std::pair<QString, QString>> moved;  // old name, name aside
    const auto putBack = [&moved] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            std::rename(QFile::encodeName(it->second).constData(), QFile::encodeName(it->first).constData());
    };
    if (!job.replaces.isEmpty() && !QDir().mkpath(aside)) {
        warn(QStringLiteral("Could not delete file ") + job.replaces.front() + QStringLiteral(".\nAborting."));
        return AVIERR_FILEWRITE;
    }
    for (const QString& old : job.replaces) {
        const QFileInfo info(old);
        if (!info.exists() && !info.isSymLink())
            continue;
        const QString to = aside + QLatin1Char('/') + QString::number(moved.size());
        if ((info.isDir() && !info.isSymLink()) ||
            std::rename(QFile::encodeName(old).constData(), QFile::encodeName(to).constData()) != 0) {
            putBack();
            warn(QStringLiteral("Could not delete file ") + old + QStringLiteral(".\nAborting."));
            return AVIERR_FILEWRITE;
        }
        moved.emplace_back(old, to);
    }
    // The new files take their names; should one fail, those in go and the old ones come back.
    std::vector<QString> placed;
    for (const auto& [staged, name] : made) {
        if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(name).constData()) != 0) {
            for (const QString& p : placed)
                QFile::remove(p);
            putBack();
            warn(QStringLiteral("Error writing frame to file ") + name);
            return AVIERR_FILEWRITE;
        }
        placed.push_back(name);
    }
    // The old files aside go with the staging folder.
    if (!filesync::syncFolder(folder)) {
        warn(QStringLiteral("Error writing frame to file ") + names.sequenceFile(0, digits));
        return AVIERR_FILEWRITE;
    }
    return AVIERR_OK;
}
