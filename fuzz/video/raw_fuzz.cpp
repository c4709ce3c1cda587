// Raw file reader under arbitrary bytes: opening must refuse or succeed cleanly, and every frame an
// opened stream offers must read (or fail with a code) within the buffer its size query asked for.
#include "platform/framework/RecordingPrompt.h"
#include "video/RawVideoStream.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // A wrong signature asks for a message box; record it instead of showing it.
    static fw::RecordingPrompt prompt;
    static const bool installed = (fw::setPrompt(&prompt), true);
    (void)installed;
    prompt.clear();

    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer->open(QIODevice::ReadOnly);
    avi::IAVIStream* stream = OpenRawVideoStream(std::move(buffer));
    if (!stream)
        return 0;
    auto* raw = static_cast<RawVideoStream*>(stream);

    avi::AVISTREAMINFO info;
    stream->Info(&info, sizeof info);
    int32_t formatSize = 0;
    if (stream->ReadFormat(0, nullptr, &formatSize) == avi::AVIERR_OK && formatSize > 0) {
        std::vector<uint8_t> format(static_cast<size_t>(formatSize));
        stream->ReadFormat(0, format.data(), &formatSize);
    }
    const int32_t length = raw->length();
    for (int32_t frame : {0, length / 2, length - 1, length}) {
        int32_t bytes = 0;
        if (stream->Read(frame, 1, nullptr, 0, &bytes, nullptr) != avi::AVIERR_OK)
            continue;
        if (bytes <= 0 || int64_t(bytes) > 4 * int64_t(size))
            std::abort();  // rows padded from 1 to 4 bytes at most: anything more is a validation hole
        std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
        stream->Read(frame, 1, pixels.data(), bytes, nullptr, nullptr);
    }
    stream->Release();
    return 0;
}
