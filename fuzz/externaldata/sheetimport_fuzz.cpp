// A data sheet read back into channel data from arbitrary bytes taken as a workbook: the import
// refuses or fills arrays that match its counts, and a refusal leaves the data and the video's zero
// frame as they were.
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/SheetLayout.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/workbook/Workbook.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20))
        return 0;
    static fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    QBuffer buffer;
    buffer.setData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    wb::Workbook book;
    if (!book.loadXlsx(&buffer))
        return 0;
    CChannelData d;
    std::array<int, 64> present{};
    present[9] = 1;
    d.setChannels(present, 3);
    datasheet::SheetVideo video{17, 0};
    if (!datasheet::ImportSheet(*book.activeSheet(), d, video)) {
        if (d.GetChannelCount() != 1 || !d.m_channelPresent[9] || d.m_totalScans != 3 || video.zeroFrame != 0)
            std::abort();
        return 0;
    }
    if (int(d.m_channelArrays.size()) != d.GetChannelCount() || d.m_totalScans < 0 || d.m_frameCount != 17)
        std::abort();
    for (const auto& a : d.m_channelArrays)
        if (int(a.size()) != d.m_totalScans)
            std::abort();
    return 0;
}
