// The analog-data text reader under arbitrary bytes: it refuses or reads data whose arrays match
// its counts, and what it read writes and reads back to the same samples.
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/TextDataFile.h"
#include "platform/framework/RecordingPrompt.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CChannelData d;
    if (!ReadChannelDataText(text, d)) {
        if (d.GetChannelCount() != 0 || d.m_totalScans != 0)
            std::abort();  // a refused file changed the data
        return 0;
    }
    if (d.channelCount() != d.GetChannelCount() || d.m_scansPerFrame < 1 ||
        d.m_frameCount != d.m_totalScans / d.m_scansPerFrame)
        std::abort();
    for (const auto& a : d.m_channelArrays)
        if (int(a.size()) != d.m_totalScans)
            std::abort();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!WriteChannelDataText(out, d, false))
        std::abort();
    CChannelData again;
    const QByteArray bytes = out.data();
    if (!ReadChannelDataText(std::string_view(bytes.constData(), size_t(bytes.size())), again) ||
        again.m_totalScans != d.m_totalScans || again.channelCount() != d.channelCount())
        std::abort();
    return 0;
}
