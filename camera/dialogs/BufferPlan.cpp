/*
 * Turns what the camera reports into a plan of its memory. Load reads the settings records, the
 * memory figure and the free frames into a Memory. Assign turns that into recorded buffers in
 * megabytes and into frame capacities at the current image size. SetMode then appends the planned
 * buffers of a recording mode, and the resize and trigger setters edit only those planned entries.
 * Calling Load or Assign again drops any plan and returns to Information mode.
 */
#include "camera/dialogs/BufferPlan.h"

#include "camera/CameraAbstract.h"

#include <algorithm>
#include <cstring>

namespace bufferplan {

// Each channel wraps modulo 256, so any non-negative i gives 0..255. i = 0 gives 168, 0, 0 and i =
// 2 gives 8, 210, 148.
void BufferColour(int i, int* red, int* green, int* blue)
{
    *red = (168 + 48 * i) % 256;
    *green = (105 * i) % 256;
    *blue = (74 * i) % 256;
}

// The checks run in order, so an edge value of 4 or 5 wins over a burst, and a burst wins over a
// user stop. A burst comes back negative: 10 burst frames in a 50 MB buffer give -20. An all-zero
// record, as Load stores after a failed read, gives 0.
int RecordedTrigger(const int record[18])
{
    namespace w = settingsword;
    if (record[w::Edge] == 4)
        return kOnHigh;
    if (record[w::Edge] == 5)
        return kOnLow;
    if (record[w::BurstFrames] > 0)
        // A buffer that rounds to 0 MB still has its burst: as a share of at least 1 MB.
        return -(100 * record[w::BurstFrames]) / std::max(1, record[w::SizeMiB]);
    if (record[w::StoppedByUser])
        return kEarlyStop;
    return record[w::TriggerPercent];
}

// Next buffer 5 gives 4 recorded, next buffer 1 gives none, and 0 or below gives maxBuffers.
int RecordedBuffers(int nextBuffer, int maxBuffers)
{
    return nextBuffer - 1 < 0 ? maxBuffers : nextBuffer - 1;
}

void Plan::Load(CCameraAbstract& camera, int cameraType, int rate, int width, int height)
{
    Memory m;
    m.rate = rate;
    m.width = width;
    m.height = height;
    camera.GetMaxBuffers(&m.maxBuffers);
    // An unreadable next-buffer number counts as 1, so no buffer is taken as recorded.
    m.nextBuffer = NextBufferNumber(camera).value_or(1);
    const int recorded = RecordedBuffers(m.nextBuffer, m.maxBuffers);
    // At most 32 records are read, the same cap Assign puts on the buffer count.
    for (int b = 1; b <= std::min(recorded, 32); ++b) {
        std::array<int, kSettingsWords> record{};
        // A failed read keeps the buffer in the list with an all-zero record, so it shows as 0 MB
        // with trigger 0.
        if (camera.GetSettings(b, record.data()) != 0)
            record.fill(0);
        m.records.push_back(record);
    }
    // The memory figure of the information record (a 32-bit word at byte 48 of the board
    // cameras'), else what the recordings report.
    int info[kCameraInfoWords] = {};
    // Camera types 7 and 9 skip the information record and rely on the recordings' figure below.
    if (cameraType != 7 && cameraType != 9 && camera.GetCameraInfo(info) == 0)
        std::memcpy(&m.totalMB, reinterpret_cast<const uint8_t*>(info) + 48, 4);
    // Used only when the record gave nothing positive and at least one recording was read.
    if (m.totalMB <= 0 && !m.records.empty())
        m.totalMB = m.records.front()[settingsword::MemoryFigure];
    camera.GetMemoryFrameCount(&m.freeFrames);
    Assign(m);
}

void Plan::Assign(const Memory& m)
{
    m_rate = m.rate;
    // The camera's count is capped to 0..32. With maxBuffers 40 and next buffer 0, all 32 count as
    // recorded and none is free.
    m_max = std::clamp(m.maxBuffers, 0, 32);
    m_recorded = std::min(RecordedBuffers(m.nextBuffer, m_max), m_max);
    m_free = m_max - m_recorded;
    m_buffers.clear();
    int usedMB = 0;
    for (int b = 0; b < m_recorded; ++b) {
        Buffer buffer;
        buffer.recorded = true;
        // Recorded buffers beyond the records that were read keep size 0 and trigger 0.
        if (b < int(m.records.size())) {
            buffer.size = std::max(0, m.records[size_t(b)][settingsword::SizeMiB]);
            buffer.trigger = RecordedTrigger(m.records[size_t(b)].data());
        }
        usedMB += buffer.size;
        m_buffers.push_back(buffer);
    }
    m_totalMB = std::max(0, m.totalMB);
    m_freeMB = std::max(0, m_totalMB - usedMB);
    // A frame counts as width times height over 1048576 MB. At 1024 x 1024 that is 1.0, so 4096 MB
    // holds 4096 frames. A zero size gives 0 frames, and the 2e9 cap keeps the int conversion in
    // range.
    const double mbPerFrame = double(m.width) * m.height / 1048576.0;
    m_totalFrames = mbPerFrame > 0 ? int(std::min(2.0e9, m_totalMB / mbPerFrame)) : 0;
    m_freeFrames = std::max(0, m.freeFrames);
    m_mode = Information;
    m_planned = 0;
}

void Plan::SetMode(Mode mode, int n)
{
    m_mode = mode;
    // Truncating to the recorded count drops the previous plan before the new one is appended.
    m_buffers.resize(size_t(m_recorded));
    m_planned = 0;
    if (mode == Information)
        return;
    // Multi-buffer takes n clamped to the free buffers but at least 1, even with none free; the
    // other modes plan one buffer. Multi-buffer splits the free frames evenly: 1000 free frames
    // over 3 buffers gives 333 each.
    m_planned = mode == MultiBuffer ? std::clamp(n, 1, std::max(1, m_free)) : 1;
    const int each = mode == Normal ? m_totalFrames : (mode == Incremental ? m_freeFrames : m_freeFrames / m_planned);
    for (int i = 0; i < m_planned; ++i)
        m_buffers.push_back({each, 0, false});
}

QString Plan::status() const
{
    switch (m_mode) {
    case Normal: return QStringLiteral("Normal mode overwrites any existing buffers.");
    case Incremental: return QStringLiteral("Incremental mode uses the next available buffer.");
    case MultiBuffer: return QStringLiteral("Multi-buffer mode configures multiple available buffers.");
    default: return m_recorded < 1 ? QStringLiteral("No recorded buffers present.") : QString();
    }
}

// With 1000 free frames and 3 planned buffers the limit is 998.
int Plan::FrameLimit() const
{
    // One frame stays for each later buffer.
    return std::max(1, m_mode == Normal ? m_totalFrames : m_freeFrames - m_planned + 1);
}

void Plan::ResizeBuffer(int k, int frames)
{
    // Recorded indexes and out-of-range indexes are ignored.
    if (k < m_recorded || k >= int(m_buffers.size()))
        return;
    m_buffers[size_t(k)].size = std::clamp(frames, 1, FrameLimit());
    const int count = int(m_buffers.size());
    int before = 0;
    // Buffers before k keep their size. k and each later buffer are cut so that the running total
    // plus one frame per remaining buffer fits the capacity. With capacity 1000 and three planned
    // buffers of 333, resizing the first to 900 leaves 900, 99, 1.
    for (int j = m_recorded; j < count; ++j) {
        Buffer& b = m_buffers[size_t(j)];
        const int later = count - j - 1;
        if (j >= k && before + b.size + later > capacity())
            b.size = std::max(1, capacity() - before - later);
        before += b.size;
    }
}

void Plan::ApplySizeToAll(int frames)
{
    // Resizes in order, so later calls cut earlier results. Setting 500 frames on three buffers
    // with 1000 free frames ends at 500, 499, 1.
    for (int k = m_recorded; k < int(m_buffers.size()); ++k)
        ResizeBuffer(k, frames);
}

void Plan::SetPercent(int k, int percent)
{
    if (k >= m_recorded && k < int(m_buffers.size()))
        m_buffers[size_t(k)].trigger = std::clamp(percent, 0, 100);
}

void Plan::SetBurst(int k, int frames)
{
    if (k >= m_recorded && k < int(m_buffers.size()))
        m_buffers[size_t(k)].trigger = -std::clamp(frames, 1, std::max(1, m_buffers[size_t(k)].size));
}

void Plan::SetRecordOnHigh(int k)
{
    if (k >= m_recorded && k < int(m_buffers.size()))
        m_buffers[size_t(k)].trigger = kRecordOnHigh;
}

void Plan::ApplyTriggerToAll(int word)
{
    for (int k = m_recorded; k < int(m_buffers.size()); ++k) {
        // kRecordOnHigh is itself negative, so it has to be tested before the burst branch.
        if (word == kRecordOnHigh)
            SetRecordOnHigh(k);
        else if (word < 0)
            SetBurst(k, -word);
        else
            SetPercent(k, word);
    }
}

QString Plan::DerivedText(int k) const
{
    if (k < m_recorded || k >= int(m_buffers.size()))
        return {};
    const Buffer& b = m_buffers[size_t(k)];
    if (b.trigger == kRecordOnHigh)
        return {};
    // Triggers per buffer, rounded up: 100 frames in bursts of 30 give 4.
    if (b.trigger < 0) {
        const int burst = -b.trigger;
        return QString::number((b.size + burst - 1) / burst);
    }
    // 600 frames at 60 per second with a 25 percent trigger give "2.50/7.50 sec". Without a rate
    // both parts are 0.00.
    const double duration = seconds(b.size);
    const double pre = duration * b.trigger / 100.0;
    return QStringLiteral("%1/%2 sec").arg(pre, 0, 'f', 2).arg(duration - pre, 0, 'f', 2);
}

} // namespace bufferplan
