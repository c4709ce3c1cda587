/*
 * Writes an AVI file frame by frame through the platform AVI layer. The first accepted frame fixes
 * the size, creates the file, the raw stream and a compressed stream over it, and sets the stream
 * format; each later frame is appended as a key frame at index FramesWritten. Grey frames are
 * expanded to 32-bit words and reordered, then go the same way. Release closes everything once,
 * and any call that fails leaves the writer refusing frames.
 */
#include "sorn/CAVIFile.h"

#include "platform/avi/AviFile.h"
#include "platform/avi/AviFileObject.h"
#include "platform/avi/BitmapInfo.h"
#include "sorn/Processing.h"

#include <QString>

#include <algorithm>
#include <vector>

CAVIFile::CAVIFile(const std::string& fileName, int width, int height)
    : m_fileName(fileName), m_width(width), m_height(height)
{
    // Paired with the single AVIFileExit in Release, which the destructor reaches even if Release
    // was never called.
    avi::AVIFileInit();
}

CAVIFile::~CAVIFile() { Release(); }

void CAVIFile::Release()
{
    // Guards the one-time close, so an explicit Release followed by the destructor's call does not
    // release twice.
    if (m_released)
        return;
    m_released = true;
    if (m_compressed)
        avi::AVIStreamRelease(m_compressed);
    if (m_raw)
        avi::AVIStreamRelease(m_raw);
    // The counts and indexes go to the disk as the file closes: a disk that refuses them leaves
    // no file a player reads, which IsOK says.
    if (m_file && m_file->FinishWriting() != avi::AVIERR_OK)
        m_usable = false;
    if (m_file)
        avi::AVIFileRelease(m_file);
    m_compressed = m_raw = nullptr;
    m_file = nullptr;
    avi::AVIFileExit();
}

bool CAVIFile::fail()
{
    m_usable = false;
    return false;
}

bool CAVIFile::AddFrame(const unsigned char* grey, std::size_t size)
{
    if (!m_usable || !grey || m_width <= 0 || m_height <= 0)
        return false;
    const std::size_t pixels = std::size_t(m_width) * std::size_t(m_height);
    // A buffer shorter than width x height is refused; extra bytes are ignored.
    if (size < pixels)
        return false;
    std::vector<std::uint32_t> bits(pixels);
    const std::uint32_t* grey32 = sorn::greyTable();
    for (int r = 0; r < m_height; ++r) {
        const unsigned char* row = grey + std::size_t(r) * std::size_t(m_width);
        std::uint32_t* out = bits.data() + std::size_t(m_height - r) * std::size_t(m_width) - 1;
        for (int c = 0; c < m_width; ++c)
            *(out - c) = grey32[row[c]];
    }
    return AddFrame(Bitmap{m_width, m_height, bits.data()});
}

bool CAVIFile::AddFrame(const Bitmap& bitmap)
{
    if (!m_usable || m_released || !bitmap.bits || bitmap.width <= 0 || bitmap.height <= 0)
        return false;
    // A fixed size must match the frame; a negative one adopts this frame's size.
    if ((m_width >= 0 && m_width != bitmap.width) || (m_height >= 0 && m_height != bitmap.height))
        return false;
    m_width = bitmap.width;
    m_height = bitmap.height;
    // Bytes per pixel are rounded up: (32 - 1) / 8 + 1 = 4, so a 640 x 480 frame is 1,228,800
    // bytes.
    const std::uint32_t imageBytes = std::uint32_t((m_bitsPerPixel - 1) / 8 + 1) * std::uint32_t(m_width) * std::uint32_t(m_height);
    if (!m_file) {
        // Nothing is created until the first frame, so a writer given no frames leaves no file.
        if (avi::AVIFileOpen(&m_file, QString::fromStdString(m_fileName), avi::OF_CREATE | avi::OF_WRITE, nullptr) != avi::AVIERR_OK)
            return fail();
        avi::AVISTREAMINFO info;
        info.fccType = avi::streamtypeVIDEO;
        info.fccHandler = 0;
        info.dwScale = 1;
        info.dwRate = std::uint32_t(m_rate);
        info.dwSuggestedBufferSize = imageBytes;
        info.rcFrame = {0, 0, m_width, m_height};
        if (avi::AVIFileCreateStream(m_file, &m_raw, &info) != avi::AVIERR_OK)
            return fail();
        const avi::AVICOMPRESSOPTIONS none{};
        if (avi::AVIMakeCompressedStream(&m_compressed, m_raw, &none, nullptr) != avi::AVIERR_OK)
            return fail();
        ::BitmapInfoHeader header;
        header.biWidth = m_width;
        header.biHeight = m_height;
        header.biPlanes = 1;
        header.biBitCount = std::uint16_t(m_bitsPerPixel);
        header.biSizeImage = imageBytes;
        std::uint8_t format[40];
        header.store(format);
        if (avi::AVIStreamSetFormat(m_compressed, 0, format, sizeof format) != avi::AVIERR_OK)
            return fail();
    }
    if (avi::AVIStreamWrite(m_compressed, m_frames, 1, bitmap.bits, std::int32_t(imageBytes), avi::AVIIF_KEYFRAME,
                            nullptr, nullptr) != avi::AVIERR_OK)
        return fail();
    ++m_frames;
    return true;
}

namespace sorn {

unsigned aviFramesPerFile(int sensorMode)
{
    static constexpr unsigned kPerFile[] = {300, 600, 360, 1200};
    // A mode outside 0 to 3 falls back to 300 frames per file.
    return sensorMode >= 0 && sensorMode < 4 ? kPerFile[sensorMode] : kPerFile[0];
}

std::vector<unsigned> aviSeries(unsigned count, int sensorMode)
{
    std::vector<unsigned> files;
    // Full files come first, then the remainder: 700 frames in mode 0 give 300, 300, 100, and 0
    // frames give none.
    for (unsigned left = count, per = aviFramesPerFile(sensorMode); left > 0; left -= std::min(left, per))
        files.push_back(std::min(left, per));
    return files;
}

}  // namespace sorn
