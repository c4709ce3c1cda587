// Appending arbitrary bytes to held data: a refused file leaves the data exactly as it was; an
// accepted one adds its scans to every array.
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/TextDataFile.h"
#include "platform/framework/RecordingPrompt.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    CChannelData d;
    std::array<int, 64> present{};
    present[2] = present[17] = 1;
    d.setChannels(present, 3);
    d.m_scanRate = 1000;
    d.m_scansPerFrame = 10;
    d.m_channelArrays[0] = {1, 2, 3};
    d.m_channelArrays[1] = {4, 5, 6};
    const CChannelData before = d;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!AppendChannelDataText(text, d)) {
        if (d.m_channelArrays != before.m_channelArrays || d.m_totalScans != before.m_totalScans ||
            d.m_frameCount != before.m_frameCount)
            std::abort();
        return 0;
    }
    for (const auto& a : d.m_channelArrays)
        if (int(a.size()) != d.m_totalScans || a[0] != before.m_channelArrays[&a - d.m_channelArrays.data()][0])
            std::abort();
    return 0;
}
