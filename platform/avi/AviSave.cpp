// AVISave: decodes every frame of the stream, optionally compresses it, and writes a new file
// under a temporary name that replaces the target only when everything went well.
#include "platform/avi/AviFile.h"

#include "platform/avi/AviWriter.h"
#include "platform/avi/BitmapInfo.h"
#include "platform/avi/FrameGetter.h"
#include "platform/avi/VideoEncoder.h"
#include "platform/io/BinaryFile.h"
#include "platform/io/FileSync.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace avi {
namespace {

// How much new data goes to disk at a time while the save runs: the final sync then waits only for
// the last stretch, and the disk works while frames are still being read.
constexpr int64_t kWritebackStep = int64_t(32) << 20;

struct GetterCloser {
    void operator()(FrameGetter* g) const { AVIStreamGetFrameClose(g); }
};

// The frame's layout: header and colour table as one block, for bottom-up rows (files keep them so).
std::vector<uint8_t> formatOf(const uint8_t* dib)
{
    BitmapInfoHeader h = BitmapInfoHeader::load(dib);
    const size_t bytes = size_t(dibformat::kInfoHeaderBytes) + size_t(h.biClrUsed) * dibformat::kColorEntryBytes;
    std::vector<uint8_t> format(dib, dib + bytes);
    if (h.biHeight < 0) {
        h.biHeight = -h.biHeight;
        h.store(format.data());
    }
    return format;
}

// A top-down frame's rows turned over into `turned`; bottom-up rows as they are.
const uint8_t* bottomUpRows(const uint8_t* bits, int64_t stride, int32_t height, std::vector<uint8_t>& turned)
{
    if (height >= 0)
        return bits;
    const int64_t rows = -int64_t(height);
    turned.resize(size_t(stride * rows));
    for (int64_t y = 0; y < rows; ++y)
        std::memcpy(turned.data() + (rows - 1 - y) * stride, bits + y * stride, size_t(stride));
    return turned.data();
}

} // namespace

HRESULT AVISave(const QString& file, const void*, const AVISAVECALLBACK& lpfnCallback, int nStreams, PAVISTREAM pavi,
                const AVICOMPRESSOPTIONS* lpOptions)
{
    if (nStreams != 1 || !pavi)
        return AVIERR_BADPARAM;
    AVISTREAMINFO info;
    HRESULT hr = pavi->Info(&info, int32_t(sizeof info));
    if (hr != AVIERR_OK)
        return hr;
    if (info.fccType != streamtypeVIDEO)
        return AVIERR_UNSUPPORTED;
    const int32_t count = int32_t(std::min<uint32_t>(info.dwLength, INT32_MAX));
    if (count <= 0)
        return AVIERR_NODATA;
    std::unique_ptr<FrameGetter, GetterCloser> getter(AVIStreamGetFrameOpen(pavi, nullptr));
    if (!getter)
        return AVIERR_BADFORMAT;

    const AVICOMPRESSOPTIONS options = lpOptions ? *lpOptions : AVICOMPRESSOPTIONS{};
    const bool compress = options.fccHandler != 0 && options.fccHandler != comptypeDIB;
    std::unique_ptr<VideoEncoder> encoder;
    std::vector<VideoEncoder::Packet> packets;

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return AVIERR_FILEOPEN;
    BinaryFile bin;
    bin.attach(&out, file);
    AviWriter writer(bin, AviSegmentLimit());
    auto fail = [&](HRESULT code) {
        out.cancelWriting();
        return code;
    };

    AVISTREAMINFO outInfo = info;
    outInfo.fccHandler = compress ? options.fccHandler : 0;
    outInfo.dwStart = 0;
    BitmapInfoHeader first;
    std::vector<uint8_t> turned;
    int64_t writtenBack = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto* dib = static_cast<const uint8_t*>(getter->get(i));
        if (!dib)
            return fail(AVIERR_FILEREAD);
        BitmapInfoHeader h = BitmapInfoHeader::load(dib);
        const int64_t stride = dibformat::strideBytes(h.biWidth, h.biBitCount);
        const uint8_t* bits = bottomUpRows(
            dib + dibformat::kInfoHeaderBytes + size_t(h.biClrUsed) * dibformat::kColorEntryBytes, stride, h.biHeight,
            turned);
        h.biHeight = std::abs(h.biHeight);
        const int64_t size = stride * h.biHeight;
        if (i == 0) {
            first = h;
            std::vector<uint8_t> format = formatOf(dib);
            if (compress) {
                encoder = std::make_unique<VideoEncoder>();
                if ((hr = encoder->open(options, format, info.dwRate, info.dwScale)) != AVIERR_OK)
                    return fail(hr);
                format = encoder->outputFormat();
            }
            if ((hr = writer.begin(outInfo, format)) != AVIERR_OK)
                return fail(hr);
        } else if (h.biWidth != first.biWidth || h.biHeight != first.biHeight || h.biBitCount != first.biBitCount) {
            return fail(AVIERR_BADFORMAT);  // one file, one frame layout
        }
        if (encoder) {
            if ((hr = encoder->encode(bits, size, packets)) != AVIERR_OK)
                return fail(hr);
            if (i == count - 1 && (hr = encoder->flush(packets)) != AVIERR_OK)
                return fail(hr);
            for (const VideoEncoder::Packet& p : packets)
                if ((hr = writer.writeFrame(p.data.data(), uint32_t(p.data.size()), p.key)) != AVIERR_OK)
                    return fail(hr);
            packets.clear();
        } else if ((hr = writer.writeFrame(bits, uint32_t(size), true)) != AVIERR_OK) {
            return fail(hr);
        }
        if (out.pos() - writtenBack >= kWritebackStep) {
            if (!out.flush())
                return fail(AVIERR_FILEWRITE);
            filesync::startWriteback(out.handle(), writtenBack, out.pos() - writtenBack);
            writtenBack = out.pos();
        }
        if (lpfnCallback && lpfnCallback(int(int64_t(i + 1) * 100 / count)) != 0)
            return fail(AVIERR_USERABORT);
    }
    if ((hr = writer.finish()) != AVIERR_OK)
        return fail(hr);
    // commit syncs the file before it takes the name; the folder's new entry is synced after.
    if (!filesync::commitWhole(out) || !filesync::syncFolder(QFileInfo(file).absolutePath()))
        return AVIERR_FILEWRITE;
    return AVIERR_OK;
}

} // namespace avi
