#pragma once
// One TIFF file read as a frame: its format as a bitmap header with colour table, and its pixels as
// a bottom-up frame with rows padded to 4 bytes (or top-down, when the caller takes that order). Grey and palette images of 8 bits are read strip
// by strip; 24- and 32-bit images go through libtiff's RGBA reader. Everything else, tiled 8-bit
// images included, is refused (unhandledFormat() tells the view which message to show). libtiff's own messages are kept quiet:
// a damaged file is a failed read, never text on the console.
// A file laid out as cameras write them (TiffStripLayout.h) is read without libtiff, whose open
// costs more than the pixels; libtiff is opened only for other files, or when that read fails.
#include "platform/avi/AviStream.h"
#include "platform/avi/BitmapInfo.h"
#include "video/TiffStripLayout.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct tiff;

class TiffFrame {
public:
    TiffFrame() = default;
    ~TiffFrame();
    TiffFrame(const TiffFrame&) = delete;
    TiffFrame& operator=(const TiffFrame&) = delete;

    bool openFile(const QString& path);
    // The same; a file whose header, pixels and directory lie as the last file's did (one block of
    // strips) is read in one call, its pixels straight into landing (when landingBytes hold them).
    // readPixels into landing, as the next call, then reads nothing.
    bool openFile(const QString& path, void* landing, int64_t landingBytes);
    // Whatever landed is not to be taken for the pixels any more (the buffer is used otherwise).
    void dropLanding() { m_landed = nullptr; }
    // The bytes are shared, not copied, and must stay unchanged while the frame is open.
    bool openMemory(const QByteArray& bytes);
    void close();
    bool isOpen() const { return m_tif != nullptr || m_simple; }

    // Header (positive height, image size = padded rows) and colour table: 2^bits entries from the
    // colour map for palette images, a grey ramp for other 8-bit images, none otherwise.
    // AVIERR_BADFORMAT for fields no frame can have.
    avi::HRESULT readFormat(BitmapInfoHeader& header, std::vector<uint32_t>& table);
    // Pixels for the header readFormat gave, bottom-up, or top-down (as strips are stored) when asked.
    avi::HRESULT readPixels(const BitmapInfoHeader& header, void* buffer, int64_t bufferBytes, bool topDown = false);
    bool unhandledFormat() const { return m_unhandled; }
    // Why, for the user, when unhandledFormat().
    const QString& unhandledReason() const { return m_unhandledReason; }
    // Where the first strip starts, modulo a cache line, once the strips are known; else 0.
    int pixelPhase() const { return m_layout.offsets.empty() ? 0 : int(m_layout.offsets.front() % 64); }

private:
    bool openLibrary();
    avi::HRESULT readStrips8(const BitmapInfoHeader& header, uint8_t* out, bool topDown);
    bool rawStripsFromLibrary(int64_t stripRows, int64_t strips);
    bool readRawStrips8(const BitmapInfoHeader& header, uint8_t* out, bool topDown);
    void finishRows8(const BitmapInfoHeader& header, uint8_t* out) const;
    void readAsLast(uint8_t* landing);
    void noteLayout();
    avi::HRESULT readRgba(const BitmapInfoHeader& header, uint8_t* out, bool topDown);
    // Refuses the frame, saying why.
    avi::HRESULT unhandled(const QString& reason);

    tiff* m_tif = nullptr;
    QByteArray m_bytes;
    int64_t m_position = 0;
    int m_fd = -1;                  // of a file opened here
    int64_t m_fileBytes = -1;       // its size, once asked
    std::vector<uint8_t> m_ahead;   // a block of it read ahead, at m_aheadAt
    int64_t m_aheadAt = 0;
    std::vector<uint8_t> m_tail;    // a second block, at m_tailAt: what follows landed pixels
    int64_t m_tailAt = 0;
    // The last simple file's pixels as one block (at -1: none), and its size, for the next file.
    int64_t m_lastPixelsAt = -1;
    int64_t m_lastPixelBytes = 0;
    int64_t m_lastFileBytes = 0;
    const uint8_t* m_landed = nullptr;  // where the open put the file's bytes from m_landedAt on
    int64_t m_landedAt = 0;
    int64_t m_landedBytes = 0;
    tiffstrips::Layout m_layout;    // of the strips readRawStrips8 reads
    bool m_simple = false;          // opened from m_layout alone, without libtiff
    uint16_t m_photometric = 1;
    bool m_unhandled = false;
    QString m_unhandledReason;
    bool m_fromFile = false;

    friend struct TiffMemoryIo;
    friend struct TiffFileIo;
    friend class TiffFileSource;
};
