// Image-settings (.lut) reader under arbitrary bytes: it refuses and changes nothing, or loads
// values within the dialog's ranges that write and load back to the same file.
#include "video/ImageSettings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool inRange(const CBasicLutParams& r)
{
    for (int c = 0; c < 3; ++c) {
        for (int v : {r.brightness[c], r.contrast[c], r.expLog[c]})
            if (v < -128 || v > 127)
                return false;
        if (!(r.gamma[c] >= 1.0 && r.gamma[c] <= 5.0))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int colourSource : {0, 1}) {
        ImageSettingsModel m;
        m.options.colorSource = colourSource;
        m.options.link = {1, 1, 1, 1};
        const QByteArray before = m.fileBytes();
        if (m.loadFile(bytes)) {
            if (m.fileBytes() != before)
                std::abort();
            continue;
        }
        if (!inRange(m.colour) || !inRange(m.bw))
            std::abort();
        const QByteArray saved = m.fileBytes();
        ImageSettingsModel again;
        again.options = m.options;
        if (again.loadFile(saved) || again.fileBytes() != saved)
            std::abort();
    }
    return 0;
}
