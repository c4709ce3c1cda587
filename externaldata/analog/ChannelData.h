#pragma once
// The analog samples recorded beside a video: up to 64 channel slots sampled in scans at a fixed
// scan rate, a fixed number of scans per video frame, and each slot's presentation (scale, offset,
// label, units). Samples are always held raw; scale and offset are applied on the way out.
//
// Two indexings live side by side: the per-slot settings and presence flags by slot (0-63), the
// sample arrays and the audio fields by array index (0 .. channel count - 1). Array index j
// belongs to the j-th slot whose presence flag is set.
#include "core/ChannelDataLink.h"

#include <QString>

#include <array>
#include <vector>

class FrameLink;
class StampingSettings;

// A graph window over the data, as the data keeps its windows.
class DataGraph {
public:
    virtual ~DataGraph() = default;
    virtual int cursorIndex() const = 0;
    // Moves the cursor and its readout; the video does not follow.
    virtual void setCursorIndex(int index) = 0;
    // Plots again from the data.
    virtual void ConfigurePlots() = 0;
    // The data and its video are going: the window lets go of both and closes.
    virtual void dataGone() = 0;
};

class CChannelData : public ChannelDataLink {
public:
    static constexpr int kSlots = 64;

    // The frame gives the export-scaled setting, the disk-space check and the status line to the
    // text file; without one, data is written raw and no status is shown.
    explicit CChannelData(FrameLink* frame = nullptr);
    CChannelData(const CChannelData&) = default;
    CChannelData& operator=(const CChannelData&) = default;
    ~CChannelData() override;

    void setFrameLink(FrameLink* frame) { m_frame = frame; }
    FrameLink* frameLink() const { return m_frame; }

    void Reset();
    int GetChannelCount() const;
    // The slot of array index j; -1 when there is no such array.
    int slotOfArray(int j) const;

    // (frame - zeroFrame) x scansPerFrame + zeroScan, saturated at the int range.
    static int ComputeScanIndex(int frame, int zeroFrame, int zeroScan, int scansPerFrame);
    // Limited from above to the last scan held; never from below (it can be negative).
    int GetScanIndexForFrame(int frame, int zeroFrame) const;
    // floor((index - ZP) / scans per frame) + zeroFrame, a rate of 0 taken as 1.
    int frameOfScan(int index, int zeroFrame) const;
    // The scans of frames first..last into dest, its zero and trigger points re-based onto them.
    void ExtractFrameRange(CChannelData& dest, int first, int last, int zeroFrame) const;
    // This object's data and settings become src's; the audio fields stay.
    void Copy(const CChannelData& src);
    // Scales, offsets, labels and units of the 64 slots from the channel format settings.
    void LoadChannelFormat(const StampingSettings& format);
    // Minimum and maximum of raw x scale + offset over array j; +inf and -inf without scans.
    void GetScaledRange(int j, double& minimum, double& maximum) const;

    // Sets which slots hold data and sizes every array to totalScans zero samples.
    void setChannels(const std::array<int, kSlots>& present, int totalScans);

    // ---- ChannelDataLink ----
    int dataFrames() const override { return m_frameCount; }
    int scanRate() const override { return m_scanRate; }
    int scansPerFrame() const override { return m_scansPerFrame; }
    int totalScans() const override { return m_totalScans; }
    int channelCount() const override { return int(m_channelArrays.size()); }
    float sample(int channel, int scan) const override;
    int channelNumber(int position) const override { return slotOfArray(position); }
    long long frameFirstScan(int frame, int zeroFrame) const override
    {
        return (static_cast<long long>(frame) - zeroFrame) * m_scansPerFrame + m_zeroScan;
    }
    ScanSpan frameRangeScans(int firstFrame, int lastFrame, int zeroFrame) const override;
    DataFileWrite writeFrameRangeText(const QString& path, int firstFrame, int lastFrame, int zeroFrame) const override;
    DataFileWrite writeText(const QString& path) const override;
    bool readText(const QString& path, bool append) override;
    void zeroFrameMoved(int oldZero, int newZero) override;
    void syncGraphCursors(int frame, int zeroFrame) override;
    int graphCursor() const override;
    int setGraphCursor(int index) override;
    void openGraphWindow(PlaybackViewLink& video, const QString& title) override;

    // The graph windows over this data, in opening order; a copy of the data has none.
    void addGraph(DataGraph* graph);
    void removeGraph(DataGraph* graph);
    const std::vector<DataGraph*>& graphs() const { return m_graphs.list; }
    // Every graph plots again.
    void RefreshGraphWindows();

    std::vector<std::vector<float>> m_channelArrays;
    std::array<int, kSlots> m_channelPresent{};
    int m_frameCount = 0;
    int m_scanRate = 0;
    int m_scansPerFrame = 0;
    int m_triggerScan = 0;  // TP: scan index of the trigger
    int m_zeroScan = 0;     // ZP: scan index of the first scan of the zero frame
    std::array<float, kSlots> m_scale{};
    std::array<float, kSlots> m_offset{};
    std::array<QString, kSlots> m_labels;
    std::array<QString, kSlots> m_units;
    int m_totalScans = 0;
    // Audio page, by array index; -1 until the page first sets them.
    std::array<int, kSlots> m_audioRangeA{};
    std::array<int, kSlots> m_audioRangeB{};
    std::array<int, kSlots> m_audioRangeC{};
    std::array<float, kSlots> m_audioAmplitude{};
    std::array<int, kSlots> m_audioRatePercent{};
    int m_audioChannel = -1;

private:
    // Windows belong to this object, not to its value: copies start without any.
    struct GraphList {
        GraphList() = default;
        GraphList(const GraphList&) {}
        GraphList& operator=(const GraphList&) { return *this; }
        std::vector<DataGraph*> list;
    };

    FrameLink* m_frame = nullptr;
    GraphList m_graphs;
};

// Axis helpers of the graph window.
// entry i = (i - ZP) / scan rate (0 without a rate).
void FillTimeAxis(const CChannelData& data, std::vector<float>& out);
// entry i = i - ZP.
void FillIndexAxis(const CChannelData& data, std::vector<float>& out);
// The scan an axis value shows, rounded to the nearest and kept within the held scans; 0 when
// there are fewer than two scans or no rate.
int AxisValueToScanIndex(const CChannelData& data, float x, bool timeAxis);
