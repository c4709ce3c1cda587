/*
 * Holds the analog samples per channel array together with each slot's scale, offset, label and
 * units, and maps video frames to scan indices through the zero scan (ZP) and the scans per frame.
 * Range extraction and range text writes both go through frameRangeScans, so the clamped,
 * end-exclusive span is worked out in one place. The object also keeps a list of DataGraph
 * windows: it makes them plot again, moves their cursors after the video frame, and tells each
 * that its data is gone on destruction. Frame arithmetic runs in long long and is saturated back
 * to int.
 */
#include "externaldata/analog/ChannelData.h"

#include "externaldata/analog/DataGraphs.h"
#include "externaldata/analog/TextDataFile.h"
#include "video/StampingSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace {

int saturate(long long v)
{
    // Clamps a 64-bit intermediate into int so frame-times-scans arithmetic never wraps; e.g.
    // 3,000,000,000 becomes INT_MAX.
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

CChannelData::CChannelData(FrameLink* frame) : m_frame(frame) { Reset(); }

CChannelData::~CChannelData()
{
    // Each window lets go of the data and removes itself from the list.
    const std::vector<DataGraph*> graphs = std::exchange(m_graphs.list, {});
    // The list is taken out first, so a window calling removeGraph from dataGone erases from the
    // emptied member and not from the list being walked.
    for (DataGraph* graph : graphs)
        graph->dataGone();
}

void CChannelData::Reset()
{
    m_channelPresent.fill(0);
    // Scale 1 and offset 0 leave samples unchanged; the audio fields go to -1, their unset value.
    m_scale.fill(1.0f);
    m_offset.fill(0.0f);
    m_labels.fill(QString());
    m_units.fill(QString());
    m_frameCount = m_scanRate = m_scansPerFrame = m_triggerScan = m_zeroScan = m_totalScans = 0;
    m_audioRangeA.fill(-1);
    m_audioRangeB.fill(-1);
    m_audioRangeC.fill(-1);
    m_audioAmplitude.fill(-1.0f);
    m_audioRatePercent.fill(-1);
    m_audioChannel = -1;
    m_channelArrays.clear();
}

int CChannelData::GetChannelCount() const
{
    return int(std::count_if(m_channelPresent.begin(), m_channelPresent.end(), [](int p) { return p != 0; }));
}

int CChannelData::slotOfArray(int j) const
{
    if (j < 0)
        return -1;
    // Counts j down over the present slots; e.g. with slots 2, 5 and 9 present, j = 1 returns 5
    // and j = 3 runs out and returns -1.
    for (int s = 0; s < kSlots; ++s)
        if (m_channelPresent[size_t(s)] && j-- == 0)
            return s;
    return -1;
}

int CChannelData::ComputeScanIndex(int frame, int zeroFrame, int zeroScan, int scansPerFrame)
{
    // Example: frame 12, zero frame 10, 100 scans per frame and zero scan 250 give 2 x 100 + 250 =
    // 450.
    return saturate((static_cast<long long>(frame) - zeroFrame) * scansPerFrame + zeroScan);
}

int CChannelData::GetScanIndexForFrame(int frame, int zeroFrame) const
{
    // Only the upper bound is applied; with no scans held m_totalScans - 1 is -1, so the result is
    // at most -1.
    return std::min(ComputeScanIndex(frame, zeroFrame, m_zeroScan, m_scansPerFrame), m_totalScans - 1);
}

ScanSpan CChannelData::frameRangeScans(int first, int last, int zeroFrame) const
{
    // The end is exclusive and may reach the end of the data, so a range that runs to the end keeps
    // its final scan; empty data gives an empty range, never a negative one.
    const int total = std::max(m_totalScans, 0);
    // Both ends are clamped to 0..total and the end to at least start; e.g. frames 10..12 with
    // zero frame 10, ZP 0 and 100 scans per frame give start 0 and end 300 when that many scans
    // are held.
    const int start = std::clamp(ComputeScanIndex(first, zeroFrame, m_zeroScan, m_scansPerFrame), 0, total);
    // last + 1 makes the end exclusive; INT_MAX is passed unchanged so the addition cannot
    // overflow.
    const int end = std::clamp(ComputeScanIndex(last == INT_MAX ? last : last + 1, zeroFrame, m_zeroScan,
                                                m_scansPerFrame),
                               start, total);
    return {start, end - start};
}

void CChannelData::ExtractFrameRange(CChannelData& dest, int first, int last, int zeroFrame) const
{
    // The data notes of a range save are numbered through the same span.
    const auto [start, count] = frameRangeScans(first, last, zeroFrame);
    dest.m_channelPresent = m_channelPresent;
    dest.m_totalScans = count;
    // The frame count is last - first + 1 computed in long long and saturated, and 0 for an
    // inverted range.
    dest.m_frameCount = std::max(0, saturate(static_cast<long long>(last) - first + 1));
    dest.m_scanRate = m_scanRate;
    dest.m_scansPerFrame = m_scansPerFrame;
    // Trigger and zero scans move by start so they still name the same samples; they go negative
    // when they lie before the range.
    dest.m_triggerScan = saturate(static_cast<long long>(m_triggerScan) - start);
    dest.m_zeroScan = saturate(static_cast<long long>(m_zeroScan) - start);
    dest.m_channelArrays.assign(m_channelArrays.size(), {});
    for (size_t j = 0; j < m_channelArrays.size(); ++j) {
        const std::vector<float>& from = m_channelArrays[j];
        std::vector<float>& to = dest.m_channelArrays[j];
        // Each array is first sized to count zeros; only the samples that exist from start onward
        // are copied, so a short source array leaves zeros at the end.
        to.assign(size_t(count), 0.0f);
        const size_t available = from.size() > size_t(start) ? std::min(from.size() - size_t(start), size_t(count)) : 0;
        std::copy_n(from.begin() + start, available, to.begin());
    }
    dest.m_scale = m_scale;
    dest.m_offset = m_offset;
    dest.m_labels = m_labels;
    dest.m_units = m_units;
}

void CChannelData::Copy(const CChannelData& src)
{
    // The arrays always follow the presence flags taken with them: a source without samples
    // leaves none behind that would no longer match.
    m_channelArrays = src.m_channelArrays;
    m_channelPresent = src.m_channelPresent;
    // m_frame and the graph windows stay with this object.
    m_frameCount = src.m_frameCount;
    m_scanRate = src.m_scanRate;
    m_scansPerFrame = src.m_scansPerFrame;
    m_triggerScan = src.m_triggerScan;
    m_zeroScan = src.m_zeroScan;
    m_totalScans = src.m_totalScans;
    m_scale = src.m_scale;
    m_offset = src.m_offset;
    m_labels = src.m_labels;
    m_units = src.m_units;
}

void CChannelData::LoadChannelFormat(const StampingSettings& format)
{
    // All 64 slots are loaded, whether present or not.
    for (int s = 0; s < kSlots; ++s) {
        const StampingChannel& c = format.channel(s);
        m_scale[size_t(s)] = c.factor;
        m_offset[size_t(s)] = c.offset;
        m_labels[size_t(s)] = c.label;
        m_units[size_t(s)] = c.units;
    }
}

void CChannelData::GetScaledRange(int j, double& minimum, double& maximum) const
{
    minimum = std::numeric_limits<double>::infinity();
    maximum = -std::numeric_limits<double>::infinity();
    const int slot = slotOfArray(j);
    // An unknown array index returns the +inf and -inf set above unchanged.
    if (slot < 0 || size_t(j) >= m_channelArrays.size())
        return;
    const double scale = m_scale[size_t(slot)];
    const double offset = m_offset[size_t(slot)];
    const std::vector<float>& a = m_channelArrays[size_t(j)];
    // Only scans up to m_totalScans count, even when an array is longer.
    const size_t n = std::min(a.size(), size_t(std::max(0, m_totalScans)));
    for (size_t i = 0; i < n; ++i) {
        const double v = double(a[i]) * scale + offset;
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
}

void CChannelData::setChannels(const std::array<int, kSlots>& present, int totalScans)
{
    m_channelPresent = present;
    for (int& p : m_channelPresent)
        p = p ? 1 : 0;
    m_totalScans = std::max(0, totalScans);
    m_channelArrays.assign(size_t(GetChannelCount()), std::vector<float>(size_t(m_totalScans), 0.0f));
}

float CChannelData::sample(int channel, int scan) const
{
    // A channel or scan out of range reads as 0 rather than failing.
    if (channel < 0 || size_t(channel) >= m_channelArrays.size())
        return 0.0f;
    const std::vector<float>& a = m_channelArrays[size_t(channel)];
    return scan >= 0 && size_t(scan) < a.size() ? a[size_t(scan)] : 0.0f;
}

DataFileWrite CChannelData::writeFrameRangeText(const QString& path, int firstFrame, int lastFrame, int zeroFrame) const
{
    // The range goes into a temporary sharing the frame link, so the text writer sees ordinary
    // data with its ZP and TP re-based.
    CChannelData range(m_frame);
    ExtractFrameRange(range, firstFrame, lastFrame, zeroFrame);
    return range.writeText(path);
}

DataFileWrite CChannelData::writeText(const QString& path) const { return WriteChannelDataTextFile(path, *this); }

bool CChannelData::readText(const QString& path, bool append)
{
    return append ? AppendChannelDataTextFile(path, *this) : ReadChannelDataTextFile(path, *this);
}

void CChannelData::zeroFrameMoved(int oldZero, int newZero)
{
    // ZP moves by the frame difference: moving the zero frame from 10 to 15 with 100 scans per
    // frame adds 500 to ZP, then every graph plots again.
    m_zeroScan = ComputeScanIndex(newZero, oldZero, m_zeroScan, m_scansPerFrame);
    RefreshGraphWindows();
}

void CChannelData::syncGraphCursors(int frame, int zeroFrame)
{
    if (m_totalScans <= 0)
        return;
    // A cursor anywhere inside the frame shown stays where the user put it.
    const int index = std::max(0, GetScanIndexForFrame(frame, zeroFrame));
    for (DataGraph* graph : m_graphs.list)
        if (frameOfScan(graph->cursorIndex(), zeroFrame) != frame)
            graph->setCursorIndex(index);
}

int CChannelData::frameOfScan(int index, int zeroFrame) const
{
    const long long spf = std::max(1, m_scansPerFrame);
    const long long d = static_cast<long long>(index) - m_zeroScan;
    // Floor division also for negative d: with 100 scans per frame, d = -1 gives -1 and d = -100
    // gives -1, where truncation would give 0 and -1.
    const long long q = d >= 0 ? d / spf : -((-d + spf - 1) / spf);
    return saturate(q + zeroFrame);
}

// The first graph opened stands for the data's cursor; -1 when there is none.
int CChannelData::graphCursor() const { return m_graphs.list.empty() ? -1 : m_graphs.list.front()->cursorIndex(); }

int CChannelData::setGraphCursor(int index)
{
    if (m_graphs.list.empty())
        return -1;
    m_graphs.list.front()->setCursorIndex(index);
    // Returns what the graph reports after being set, so any limit it applies shows in the result.
    return m_graphs.list.front()->cursorIndex();
}

void CChannelData::openGraphWindow(PlaybackViewLink& video, const QString& title)
{
    // Without a frame link no window opens.
    if (m_frame)
        OpenGraphWindow(*m_frame, video, title);
}

void CChannelData::addGraph(DataGraph* graph)
{
    // Null and duplicate windows are ignored, so each window is listed once.
    if (graph && std::find(m_graphs.list.begin(), m_graphs.list.end(), graph) == m_graphs.list.end())
        m_graphs.list.push_back(graph);
}

void CChannelData::removeGraph(DataGraph* graph) { std::erase(m_graphs.list, graph); }

void CChannelData::RefreshGraphWindows()
{
    for (DataGraph* graph : m_graphs.list)
        graph->ConfigurePlots();
}

void FillTimeAxis(const CChannelData& data, std::vector<float>& out)
{
    // Example: ZP 100 at 1000 scans per second puts scan 0 at -0.1 s and scan 100 at 0.
    const double step = data.m_scanRate > 0 ? 1.0 / data.m_scanRate : 0.0;
    out.resize(size_t(std::max(0, data.m_totalScans)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float((double(i) - data.m_zeroScan) * step);
}

void FillIndexAxis(const CChannelData& data, std::vector<float>& out)
{
    out.resize(size_t(std::max(0, data.m_totalScans)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(double(i) - data.m_zeroScan);
}

int AxisValueToScanIndex(const CChannelData& data, float x, bool timeAxis)
{
    if (data.m_totalScans < 2 || (timeAxis && data.m_scanRate <= 0))
        return 0;
    double lo = -double(data.m_zeroScan);
    double hi = double(data.m_totalScans) - data.m_zeroScan - 1;
    if (timeAxis) {
        lo *= 1.0 / data.m_scanRate;
        hi *= 1.0 / data.m_scanRate;
    }
    // The axis values went through float: the nearest scan, not the one below it.
    const double at = std::round((double(x) - lo) / (hi - lo) * (data.m_totalScans - 1));
    // A NaN axis value maps to scan 0.
    if (std::isnan(at))
        return 0;
    return int(std::clamp(at, 0.0, double(data.m_totalScans - 1)));
}
