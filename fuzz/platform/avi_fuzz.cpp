// AVI reader under arbitrary bytes, from memory: opening must refuse or succeed cleanly, and
// whatever opens must give its format, information, raw frames and decoded frames without harm.
#include "platform/avi/AviFile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace avi;

namespace {

void exercise(PAVISTREAM s)
{
    AVISTREAMINFO info;
    if (AVIStreamInfo(s, &info, sizeof info) != AVIERR_OK)
        std::abort();
    int32_t size = 0;
    if (AVIStreamReadFormat(s, 0, nullptr, &size) != AVIERR_OK || size < 40)
        std::abort();  // an opened video stream always has its bitmap header
    std::vector<uint8_t> format(static_cast<size_t>(size));
    if (AVIStreamReadFormat(s, 0, format.data(), &size) != AVIERR_OK)
        std::abort();
    const BitmapInfoHeader h = BitmapInfoHeader::load(format.data());
    const int64_t pixels = int64_t(h.biWidth) * (h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);

    const int32_t n = AVIStreamLength(s);
    std::vector<uint8_t> raw;
    for (int32_t i = 0; i < n && i < 64; ++i) {
        int32_t bytes = 0;
        if (AVIStreamRead(s, i, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK || bytes < 0)
            std::abort();
        raw.resize(size_t(bytes) + 1);
        AVIStreamRead(s, i, 1, raw.data(), int32_t(raw.size()), &bytes, nullptr);
        s->FindSample(i, FIND_PREV | FIND_KEY);
        s->FindSample(i, FIND_NEXT | FIND_ANY);
    }
    if (pixels > (int64_t(1) << 22))
        return;  // huge pictures are refused or allocated by design; too slow to fuzz
    for (const bool rgb : {false, true}) {
        BitmapInfoHeader want;
        want.biBitCount = 24;
        PGETFRAME g = AVIStreamGetFrameOpen(s, rgb ? &want : nullptr);
        if (!g)
            continue;
        for (int32_t i : {0, 1, 2, n - 1, 1, 0, n, -1})
            if (const auto* p = static_cast<const uint8_t*>(AVIStreamGetFrame(g, i))) {
                const BitmapInfoHeader fh = BitmapInfoHeader::load(p);
                volatile uint8_t last = p[40 + fh.biClrUsed * 4 + fh.biSizeImage - 1];
                (void)last;
            }
        AVIStreamGetFrameClose(g);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    PAVIFILE file = nullptr;
    if (AviFileOpenDevice(&file, &in) != AVIERR_OK)
        return 0;
    AVIFILEINFO fi;
    AVIFileInfo(file, &fi, sizeof fi);
    PAVISTREAM s = nullptr;
    if (AVIFileGetStream(file, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
        exercise(s);
        AVIStreamRelease(s);
    }
    AVIFileRelease(file);
    return 0;
}
