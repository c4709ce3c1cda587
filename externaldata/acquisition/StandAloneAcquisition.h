#pragma once
// An analog acquisition synchronised with a camera recording, over the data-acquisition board:
// pulse mode (the second pulse generator counts the scans after the trigger, then the run ends)
// or counter mode (the scan clock comes from outside and a 24-bit counter counts its ticks). The
// board's samples are read back at the end and aligned to the camera frames and the trigger.
// No widgets here: the window owns the 300 ms timer, the live graph and the buttons.
#include "externaldata/analog/ChannelData.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class CAcquisitionSettingsDlg;
class StampingSettings;
namespace daq {
class AnalogInput;
class Board;
}

namespace acquisition {

inline constexpr double kTimebaseHz = 20000000.0;
inline constexpr long long kCounterModulus = 1LL << 24;
inline constexpr int kMaxPulseTicks = 16777215;

// The sample clocks a board can make: the divisors of the timebase (20 MHz, or 10 MHz with the
// timing card) between the table's ends, ascending.
const std::vector<int>& SampleClockTable(bool tenMegahertz = false);
// True at the first table entry that is a whole multiple of rate; false once an entry exceeds limit.
bool IsRateSupported(int rate, int limit);
// Scans per read notification: a tenth of a second, at most 500, at least 1.
int ReadChunk(int scanRate);
// (frames + extra ticks) x samples per frame.
long long TotalScans(int frames, int extraTicks, int samplesPerFrame);
// Total scans rounded up to whole read chunks.
long long BufferLength(long long totalScans, int readChunk);
// Scans the second pulse generator lets pass after the trigger: the frames after the trigger frame
// (the Record page's post-trigger frames less the trigger's own) plus the extra frame ticks, in
// scans, at least 2.
int PostTriggerPulses(int triggerPercent, long long totalScans, int samplesPerFrame, int extraTicks);
// Width of the frame pulse in 20 MHz ticks.
int FramePulseTicks(int samplesPerFrame, int scanRate);
// Seconds of data a recording takes, and the longest run the board allows.
double DataDuration(int extraTicks, int triggerPercent, int frames, int frameRate);
double MaxDuration(bool counterMode, int scanRate);
// Samples-per-frame choices at a frame rate: entry / frameRate for every table entry up to
// maxRate that is a whole multiple of it. None for a frame rate that is not positive.
std::vector<int> SamplesPerFrameChoices(int frameRate, int maxRate, bool tenMegahertz);

// The channels switched on in the settings, added to the board's input after the ones there are
// removed; failed calls traced as "NIC CWAI Stop " and "NIC CWAI Config " with their code.
void AddSettingsChannels(daq::AnalogInput& input, const CAcquisitionSettingsDlg& settings, QStringList& trace);
// scans scans read from the board, interleaved over the channels switched on in the settings, as
// the data's sample arrays, with the channels' format. False, the data untouched, when the board
// gave fewer samples than that: a short read is never kept as scans of zeros.
extern const QString kShortReadText;
bool FillChannelData(CChannelData& data, const CAcquisitionSettingsDlg& settings, const StampingSettings* format,
                     const std::vector<float>& interleaved, long long scans);

// A 24-bit count read now and then, unwrapped: a count below the previous one adds a turn.
struct CounterTurns {
    long long previous = 0;
    int wraps = 0;
    // Answers the count with its turns.
    long long update(unsigned count);
};

// Where the kept scans lie against the frames and the trigger.
// The ending pulse's count from `scans` on: at least `count`, and ending where a frame ends, so
// that the frame under way (the camera records one at each frame pulse) gets all its scans.
int FrameEndCount(long long scans, int count, int samplesPerFrame);

struct Alignment {
    long long keep = 0;           // N: the newest scans read back
    long long lastFrameTicks = 0;  // L
    long long framesAfterTrigger = 0;  // K
    long long zeroScan = 0;       // ZP: first scan of the trigger's frame
    long long frames = 0;
    long long triggerFrame = 0;
    long long triggerScan = 0;    // TP: the trigger's scan
};
// acquired: A; ticks: T (the counted ticks in counter mode when they differ, else A);
// postTrigger: P; overflow when the board overwrote scans or ran past the total.
Alignment AlignScans(long long acquired, long long ticks, long long postTrigger, int samplesPerFrame,
                     int frames, int extraTicks, long long totalScans, bool overflow);

} // namespace acquisition

class StandAloneAcquisition {
public:
    enum class Mode { Pulse = 1, Counter = 2 };
    struct Options {
        bool liveData = true;     // "Live Data Option"
        bool use1xStyleBox = false;
    };

    StandAloneAcquisition(daq::Board& board, const CAcquisitionSettingsDlg& settings);

    void SetRecordParameters(int frameRate, int samplesPerFrame, int frames, int triggerPercent, int triggerEdge);
    void SetDataTicks(int ticks);
    void SetCameraEdge(int edge);
    void SetTimingMode(bool counter);
    void setDataTicksOverride(bool on, int value);
    void setCameraEdgeOverride(bool on, int value);
    void setOptions(const Options& o) { m_options = o; }
    // The channel scales, offsets, labels and units the data takes at the end.
    void setChannelFormat(const StampingSettings* format) { m_format = format; }

    // Programs and starts the board; false with the reason shown. warn asks about large buffers.
    bool StartAcquisition(bool warn);
    // The 300 ms progress read; true when it ended the acquisition.
    bool progressTick();
    // The end pulse: the run stops two scans later (pulse mode).
    void OnStop();
    // The end pulse as from the trigger.
    void OnTriggerStop();
    // Reads the data, stops the board and calls finished; true when data were read.
    bool StopAcquisition();
    // Stops everything without reading.
    void Abort();

    bool IsAcquiring() const { return m_acquiring; }
    // The last run that ended read its data: data() holds that run's, not an earlier one's.
    bool dataRead() const { return m_dataRead; }
    bool triggerActivated() const { return m_triggerActivated; }
    bool graphingDisabled() const { return !m_graphing; }
    int GetTriggerDataOffset() const { return int(m_lastFrameTicks); }
    double GetDataDuration() const;
    double GetMaxDuration() const;
    Mode mode() const { return m_mode; }
    int scanRate() const { return m_scanRate; }
    int readChunk() const { return m_readChunk; }
    long long totalScans() const { return m_totalScans; }
    long long bufferLength() const { return m_bufferLength; }
    int postTriggerCount() const { return m_pulseCount; }
    long long scansAcquired() const { return m_acquired; }
    int framesAcquired() const { return m_framesAcquired; }
    int triggerFrameIndex() const { return m_triggerFrame; }
    int samplesPerFrame() const { return m_samplesPerFrame; }
    const CAcquisitionSettingsDlg& settings() const { return m_settings; }
    // K of the last read: whole frames recorded after the trigger's frame.
    long long framesAfterTrigger() const { return m_framesAfterTrigger; }
    const CChannelData& data() const { return m_data; }
    CChannelData& data() { return m_data; }

    // Called once an acquisition ended with StopAcquisition (the main window's "sensors finished").
    std::function<void()> finished;
    // While graphing, each progress read that found new scans hands over the newest read chunk,
    // interleaved scan by scan over the channels that are on (raw).
    std::function<void(const std::vector<float>& interleaved, int channels)> liveScans;
    // The trace of board results and read arithmetic.
    QStringList trace;

private:
    bool SetupHardware(bool warn);
    bool ReadData();
    void check(const QString& label, int result);
    void endPulse(int count);
    // Scans acquired so far; none when the board does not answer.
    std::optional<long long> scansNow();
    void feedLive();
    void stopAll();

    daq::Board& m_board;
    const CAcquisitionSettingsDlg& m_settings;
    const StampingSettings* m_format = nullptr;
    Options m_options;
    CChannelData m_data;

    int m_frameRate = 0, m_samplesPerFrame = 0, m_frames = 0, m_triggerPercent = 0, m_triggerEdge = 0;
    int m_scanRate = 0;
    int m_readChunk = 0;
    long long m_totalScans = 0, m_bufferLength = 0;
    long long m_acquired = 0;
    acquisition::CounterTurns m_counter;
    bool m_overflow = false;
    bool m_acquiring = false, m_triggerActivated = false, m_stopRequested = false;
    bool m_graphing = true;
    bool m_dataRead = false;
    int m_framesAcquired = 0, m_triggerFrame = 0;
    int m_pulseCount = 0;        // the scans the ending pulse counts, as last set
    int m_postTriggerPulses = 0; // the frames after the trigger's worth of scans
    Mode m_mode = Mode::Pulse;
    long long m_framesAfterTrigger = 0, m_lastFrameTicks = 0;
    int m_extraTicks = 0;
    bool m_extraOverride = false;
    int m_extraOverrideValue = 0;
    int m_cameraEdge = 0;
    bool m_edgeOverride = false;
    int m_edgeOverrideValue = 0;
};
