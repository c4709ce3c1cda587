#include "analysis/AviFrameReader.h"

#include "platform/avi/AviFile.h"
#include "platform/avi/BitmapInfo.h"
#include "video/Dib.h"

using namespace avi;

std::unique_ptr<AviFrameReader> AviFrameReader::open(const QString& path)
{
    AVIFileInit();
    std::unique_ptr<AviFrameReader> reader(new AviFrameReader);
    if (AVIStreamOpenFromFile(&reader->m_stream, path, streamtypeVIDEO, 0, OF_READ | OF_SHARE_DENY_WRITE, nullptr)
        != AVIERR_OK)
        return nullptr;
    reader->m_frames = AVIStreamLength(reader->m_stream);
    reader->m_getter = AVIStreamGetFrameOpen(reader->m_stream, nullptr);
    if (!reader->m_getter || reader->m_frames <= 0)
        return nullptr;
    return reader;
}

AviFrameReader::~AviFrameReader()
{
    if (m_getter)
        AVIStreamGetFrameClose(m_getter);
    if (m_stream)
        AVIStreamRelease(m_stream);
}

bool AviFrameReader::read(int frame, CDib& out)
{
    if (frame < 0 || frame >= m_frames)
        return false;
    const auto* packed = static_cast<const uint8_t*>(AVIStreamGetFrame(m_getter, frame));
    if (!packed)
        return false;
    const BitmapInfoHeader h = BitmapInfoHeader::load(packed);
    const int colours = h.biBitCount <= 8 ? int(h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
    const size_t bytes = 40 + size_t(colours) * 4 + size_t(((h.biWidth * h.biBitCount + 31) / 32) * 4)
                                                        * size_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    return out.AttachPackedDIB(packed, bytes);
}
