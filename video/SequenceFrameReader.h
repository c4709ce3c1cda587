#pragma once
// The per-file readers of image sequences: one numbered still image (BMP, TIFF or JPEG, chosen by
// extension) read as a frame. The format is a 40-byte bitmap header with its colour table, always
// with a positive height and the image size set; the pixels are bottom-up rows padded to 4 bytes.
// Headers are checked against the file before anything is allocated: a damaged file gives an error
// code, never a crash, and never a message (the view shows its own, once).
#include "platform/avi/AviStream.h"
#include "platform/avi/BitmapInfo.h"
#include "video/TiffFrame.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

enum class SequenceFileKind { Bmp, Tiff, Jpeg };

// By extension, without regard to case: tif/tiff, jpg/jpeg, and BMP for anything else.
SequenceFileKind SequenceFileKindOf(const QString& path);

inline constexpr int kSequenceFileHeaderBytes = dibformat::kFileHeaderBytes;
inline constexpr int kCameraHeaderBytes = 136;
// What the view says, once, when a frame's depth cannot be shown (caption "Tavro", warning icon).
inline constexpr char kUnhandledImageFormatText[] = "Unhandled image format encountered.\nUnable to load.";

// One frame file, opened once for its format and then its pixels.
class SequenceFrameReader {
public:
    SequenceFrameReader();
    ~SequenceFrameReader();
    SequenceFrameReader(const SequenceFrameReader&) = delete;
    SequenceFrameReader& operator=(const SequenceFrameReader&) = delete;

    // AVIERR_FILEOPEN when the file cannot be opened; AVIERR_FILEREAD or AVIERR_BADFORMAT for a
    // file that is not a frame we can read.
    avi::HRESULT open(const QString& path);
    // The same; a TIFF file laid out as the last one opened reads its pixels into landing (when
    // landingBytes hold them) as it is opened, and readPixels into landing then reads nothing.
    avi::HRESULT open(const QString& path, void* landing, int64_t landingBytes);
    // The landing buffer is used otherwise from now on: readPixels reads the file again.
    void dropLanding() { m_tiff.dropLanding(); }
    // The same from bytes in memory (readers of untrusted input, tests).
    avi::HRESULT openBytes(SequenceFileKind kind, const QByteArray& bytes);

    const BitmapInfoHeader& header() const { return m_header; }
    const std::vector<uint32_t>& colorTable() const { return m_table; }
    // "BM", file size 0 and the pixel offset (the file's own for BMP, 54 + 4 x colours otherwise).
    const uint8_t* fileHeader() const { return m_fileHeader; }
    int32_t formatBytes() const { return dibformat::kInfoHeaderBytes + 4 * int32_t(m_table.size()); }
    int64_t imageBytes() const { return m_header.biSizeImage; }
    // Header and colour table under the ReadFormat contract (size query, too small, written).
    avi::HRESULT putFormat(void* format, int32_t* size) const;

    // Bottom-up rows; with topDown set, top-down where the file stores them so (*topDown says which
    // order came).
    avi::HRESULT readPixels(void* buffer, int64_t bufferBytes, bool* topDown = nullptr);
    // The last readPixels failed on a depth the reader does not handle.
    bool unhandledFormat() const { return m_unhandled; }
    // Why, for the user.
    QString unhandledReason() const { return m_unhandled ? m_tiff.unhandledReason() : QString(); }
    // Where the open file's pixels start, modulo a cache line (0 for a JPEG: it is decoded).
    int pixelPhase() const;

private:
    class FrameFile;
    avi::HRESULT openBmp(QIODevice& device);
    avi::HRESULT readBmpPixels(uint8_t* out, bool keepTopDown);
    avi::HRESULT openTiff();
    avi::HRESULT openJpeg();
    void setFileHeader(uint32_t pixelOffset);

    SequenceFileKind m_kind = SequenceFileKind::Bmp;
    std::unique_ptr<FrameFile> m_file;
    QByteArray m_bytes;
    std::unique_ptr<QIODevice> m_memory;
    QIODevice* m_device = nullptr;
    TiffFrame m_tiff;
    BitmapInfoHeader m_header;
    std::vector<uint32_t> m_table;
    std::vector<uint8_t> m_row;  // a top-down BMP's rows are turned over through it
    uint8_t m_fileHeader[kSequenceFileHeaderBytes] = {};
    int64_t m_pixelOffset = 0;
    int64_t m_fileBytes = 0;  // as the BMP was opened
    bool m_topDown = false;
    bool m_unhandled = false;
};

// The camera header of a TIFF frame: the 1,024-byte block behind the word 00 00 17 85 (searched in
// 4-byte steps from byte 128, at most 65 words), cut to 136 bytes with bytes 35 to 40 turned from
// two-digit BCD to binary. False (and `header` zeroed) when there is none.
bool ReadCameraHeader(QIODevice& device, uint8_t* header);

// Format of the frame file at `path`: fills the 14-byte file header (when given) and, with a buffer,
// the format under the ReadFormat contract; with `cameraHeader` also the camera header (zeros when
// the file has none). Answers 0 or an error code.
avi::HRESULT ReadSequenceFrameFormat(const QString& path, uint8_t* fileHeader, void* format,
                                     int32_t* formatSize, uint8_t* cameraHeader);
// Pixels of the frame file at `path` for `format` (as ReadSequenceFrameFormat gave it). A file whose
// geometry no longer matches the format answers AVIERR_BADFORMAT. `unhandled`, when given, tells
// whether the failure was a depth the reader does not handle.
avi::HRESULT ReadSequenceFramePixels(const QString& path, const void* format, void* buffer, int32_t size,
                                     bool* unhandled = nullptr);
