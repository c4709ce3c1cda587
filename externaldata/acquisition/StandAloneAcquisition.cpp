/*
 * Runs a recording on the data board by itself, together with the arithmetic helpers the run
 * needs. StartAcquisition checks the parameters and calls SetupHardware to set the channels, scan
 * clock, buffer and both pulse generators. It then starts generator 0, the analog input, and
 * either generator 1 (pulse mode) or the counter (counter mode). progressTick is called repeatedly
 * after that: it feeds the live graph and, in pulse mode, stops the run once the scan count stops
 * moving. StopAcquisition then calls ReadData, which places frames and trigger with AlignScans and
 * de-interleaves the kept scans into m_data.
 */
#include "externaldata/acquisition/StandAloneAcquisition.h"

#include "platform/io/Daq.h"
#include "core/SampleClock.h"
#include "core/TriggerSplit.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "platform/framework/Prompt.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace acquisition {

namespace {

// Integer division rounded toward minus infinity. C++ division truncates toward zero, so a
// non-zero remainder with opposite signs steps the quotient down: floorDiv(-7, 2) goes from -3 to
// -4. b must not be 0.
long long floorDiv(long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Rounds up through floorDiv of the negated numerator: ceilDiv(7, 2) = -floorDiv(-7, 2) = 4.
long long ceilDiv(long long a, long long b) { return -floorDiv(-a, b); }

} // namespace

const std::vector<int>& SampleClockTable(bool tenMegahertz)
{
    return sampleclock::Rates(tenMegahertz);
}

bool IsRateSupported(int rate, int limit)
{
    return sampleclock::TakesRate(rate, limit, false);
}

// A tenth of the scan rate, kept within 1 .. 500. For example, 3000 scans/s read 300 at a time,
// 10000 read 500, and 5 read 1.
int ReadChunk(int scanRate) { return std::clamp(scanRate / 10, 1, 500); }

long long TotalScans(int frames, int extraTicks, int samplesPerFrame)
{
    // Widened before the multiply so that large runs cannot overflow int. Example: 100 frames, 2
    // extra ticks and 50 samples per frame give 5100 scans.
    return (static_cast<long long>(frames) + extraTicks) * samplesPerFrame;
}

long long BufferLength(long long totalScans, int readChunk)
{
    const int chunk = std::max(1, readChunk);
    // Rounds the scan total up to whole read chunks: 5100 with a chunk of 300 stays 5100, and 5150
    // becomes 5400.
    return ceilDiv(totalScans, chunk) * chunk;
}

int PostTriggerPulses(int triggerPercent, long long totalScans, int samplesPerFrame, int extraTicks)
{
    const int spf = std::max(1, samplesPerFrame);
    // The Record page's post-trigger frames, the trigger's own among them: a count rounded up where
    // the page's is cut would move the zero frame whenever the split is not whole.
    const long long frames = std::clamp((totalScans - static_cast<long long>(spf) * extraTicks) / spf, 0LL,
                                        static_cast<long long>(std::numeric_limits<int>::max()));
    // Example: 30 frames from PostTriggerFrames, 2 extra ticks and 50 samples per frame give (30 -
    // 1 + 2) * 50 = 1550 pulses. The result is never below 2.
    const long long after = PostTriggerFrames(triggerPercent, int(frames)) - 1LL + extraTicks;
    return int(std::clamp(after * spf, 2LL, static_cast<long long>(std::numeric_limits<int>::max())));
}

int FrameEndCount(long long scans, int count, int samplesPerFrame)
{
    const long long spf = std::max(1, samplesPerFrame);
    // Extends count (at least 2) to the next frame boundary after the scans already taken.
    // Example: 1030 scans, count 2 and 50 per frame give 1032, rounded up to 1050, so 20 is
    // returned. The result stays within 2 .. kMaxPulseTicks.
    const long long end = ceilDiv(std::max(0LL, scans) + std::max(count, 2), spf) * spf;
    return int(std::clamp<long long>(end - std::max(0LL, scans), 2, kMaxPulseTicks));
}

int FramePulseTicks(int samplesPerFrame, int scanRate)
{
    if (scanRate <= 0)
        return 0;
    // The length of samplesPerFrame - 0.5 scans in kTimebaseHz ticks, less 2. It is 0 with no scan
    // rate, and the caller clamps a negative result to 0.
    return int(std::trunc((samplesPerFrame - 0.5) * kTimebaseHz / scanRate)) - 2;
}

double DataDuration(int extraTicks, int triggerPercent, int frames, int frameRate)
{
    if (frameRate <= 0)
        return 0.0;
    // Seconds of data after the trigger, plus the extra ticks. Example: 2 extra ticks, a trigger
    // at 25 % and 100 frames at 30 frames/s give (2 + 75) / 30, about 2.57 s.
    return (extraTicks + std::trunc((100.0 - triggerPercent) * frames / 100.0)) / frameRate;
}

double MaxDuration(bool counterMode, int scanRate)
{
    // Counter mode has no pulse count to bound the run. Pulse mode is bounded by the longest pulse
    // count at the scan rate.
    if (counterMode)
        return 1.6e308;
    return double(kMaxPulseTicks) / (scanRate > 0 ? scanRate : 1500000);
}

std::vector<int> SamplesPerFrameChoices(int frameRate, int maxRate, bool tenMegahertz)
{
    std::vector<int> out;
    if (frameRate <= 0)
        return out;
    for (const int entry : SampleClockTable(tenMegahertz)) {
        // Stops at the first entry above maxRate, so the table is read as ascending and any later
        // entry is never looked at.
        if (entry > maxRate)
            break;
        // Only clock rates that are whole multiples of the frame rate give a choice. Example:
        // frame rate 30 with entries 60, 100 and 150 gives 2 and 5.
        if (entry % frameRate == 0)
            out.push_back(entry / frameRate);
    }
    return out;
}

long long CounterTurns::update(unsigned count)
{
    // A reading below the previous one counts as one more wrap, added back as wraps *
    // kCounterModulus. A whole turn between two calls goes unseen.
    const long long c = count & (kCounterModulus - 1);
    if (c < previous)
        ++wraps;
    previous = c;
    return c + wraps * kCounterModulus;
}

Alignment AlignScans(long long acquired, long long ticks, long long postTrigger, int samplesPerFrame, int frames,
                     int extraTicks, long long totalScans, bool overflow)
{
    const long long spf = std::max(1, samplesPerFrame);
    Alignment a;
    // The last frame holds 1 .. samplesPerFrame ticks. Example: 5030 ticks at 50 per frame means
    // 101 frames begun, with 30 in the last.
    const long long frameTicks = ceilDiv(ticks, spf);
    a.lastFrameTicks = ticks - (frameTicks - 1) * spf;
    // Counts whole frames after the trigger. 1550 post-trigger pulses give floor(1520 / 50) + 1 =
    // 31; with no trigger (0) the result is 0.
    a.framesAfterTrigger = floorDiv(postTrigger - a.lastFrameTicks, spf) + 1;
    // A run that ended short of its total without overflow keeps every scan. Otherwise it keeps
    // frames + extra - 1 whole frames plus the partial last one: 100 frames, 2 extra ticks and 30
    // in the last give 101 * 50 + 30 = 5080.
    a.keep = (!overflow && acquired < totalScans)
                 ? acquired
                 : (static_cast<long long>(extraTicks) + frames - 1) * spf + a.lastFrameTicks;
    // Never more than the board holds.
    a.keep = std::clamp(a.keep, 0LL, acquired);
    // With 5030 kept, the zero scan is 5030 - 1550 - 30 = 3450, giving 101 frames and trigger
    // frame 69. With no trigger, the zero scan is 5000 and the trigger frame is 100.
    a.zeroScan = a.keep - spf * a.framesAfterTrigger - a.lastFrameTicks;
    a.frames = (a.keep - a.lastFrameTicks) / spf + 1;
    a.triggerFrame = a.frames - a.framesAfterTrigger - 1;
    // A scan that is held: without a trigger, the last.
    a.triggerScan = std::clamp(a.keep - postTrigger, 0LL, std::max(0LL, a.keep - 1));
    return a;
}

void AddSettingsChannels(daq::AnalogInput& input, const CAcquisitionSettingsDlg& settings, QStringList& trace)
{
    const auto check = [&trace](const char* label, int result) {
        if (result < 0)
            trace << QLatin1String(label) + QString::number(result);
    };
    // Failures are only traced: every on channel is still tried, and nothing is returned.
    check("NIC CWAI Stop ", input.removeAllChannels());
    for (int i = 0; i < settings.tableSize(); ++i) {
        if (settings.channelOn[size_t(i)] != 1)
            continue;
        // The table's input modes sit one below daq::InputMode's values.
        check("NIC CWAI Config ",
              input.addChannel(QString::number(i), settings.lowerLimit[size_t(i)], settings.upperLimit[size_t(i)],
                               daq::InputMode(settings.inputMode[size_t(i)] + 1), settings.channelParameter[size_t(i)]));
    }
}

const QString kShortReadText = QStringLiteral("The data board gave fewer scans than it counted.");

bool FillChannelData(CChannelData& data, const CAcquisitionSettingsDlg& settings, const StampingSettings* format,
                     const std::vector<float>& interleaved, long long scans)
{
    std::array<int, CChannelData::kSlots> present{};
    size_t channels = 0;
    for (int i = 0; i < std::min(settings.tableSize(), CChannelData::kSlots); ++i) {
        present[size_t(i)] = settings.channelOn[size_t(i)] == 1 ? 1 : 0;
        channels += size_t(present[size_t(i)]);
    }
    // Each on channel needs scans samples in the interleaved block. The check is skipped with no
    // channel on or no scans.
    if (channels > 0 && scans > 0 && interleaved.size() / channels < size_t(scans))
        return false;
    if (format)
        data.LoadChannelFormat(*format);
    data.setChannels(present, int(std::clamp<long long>(scans, 0, std::numeric_limits<int>::max())));
    const size_t c = data.m_channelArrays.size();
    const size_t n = size_t(data.m_totalScans);
    if (interleaved.size() < n * c)
        return false;
    const float* in = interleaved.data();
    // Samples arrive scan by scan: with two channels, a0 b0 a1 b1 ... are split into the two slot
    // arrays.
    for (size_t s = 0; s < n; ++s)
        for (size_t j = 0; j < c; ++j)
            data.m_channelArrays[j][s] = *in++;
    return true;
}

} // namespace acquisition

using namespace acquisition;

namespace {

const QString kLargeBufferText = QStringLiteral(
    "Extremely large data buffers may slow the response of your system. \n\nYou may want to reduce the Maximum "
    "Video Frames\nfor this recording, or lower the Samples per Frame.\n\nLive Data Graphing while recording will "
    "be temporarily disabled.\n\nWould you like to continue with this recording? \n\nPress 'Yes' continue "
    "recording. \nPress 'No' to cancel this recording. \n");
const QString kLongGraphText = QStringLiteral(
    "A large ratio of Maximum Samples to Data Rate with Live \nData Graphing enabled may slow the response of your "
    "system. \n\nWould you like to temporarily Disable Live Graphing? \n\nPress 'Yes' to disable Live Data "
    "Graphing and continue recording. \nPress 'No' to continue to use Live Data Graphing and continue recording "
    "\nPress 'Cancel' to abort this recording.\n\nYou may also want to reduce the Maximum Video Frames for this "
    "recording. \n");

int toInt(long long v) { return int(std::clamp<long long>(v, 0, std::numeric_limits<int>::max())); }

} // namespace

// Holds the board and settings by reference, so both must outlive this object.
StandAloneAcquisition::StandAloneAcquisition(daq::Board& board, const CAcquisitionSettingsDlg& settings)
    : m_board(board), m_settings(settings)
{
}

void StandAloneAcquisition::SetRecordParameters(int frameRate, int samplesPerFrame, int frames, int triggerPercent,
                                                int triggerEdge)
{
    m_frameRate = frameRate;
    m_samplesPerFrame = samplesPerFrame;
    m_frames = frames;
    m_triggerPercent = triggerPercent;
    m_triggerEdge = triggerEdge;
    // Example: 30 frames/s at 50 samples per frame gives 1500 scans a second.
    m_scanRate = frameRate * samplesPerFrame;
}

// An override that is on wins over the value passed. Setting an override takes effect only at the
// next SetDataTicks or SetCameraEdge call.
void StandAloneAcquisition::SetDataTicks(int ticks) { m_extraTicks = m_extraOverride ? m_extraOverrideValue : ticks; }
void StandAloneAcquisition::SetCameraEdge(int edge) { m_cameraEdge = m_edgeOverride ? m_edgeOverrideValue : edge; }
void StandAloneAcquisition::SetTimingMode(bool counter) { m_mode = counter ? Mode::Counter : Mode::Pulse; }

void StandAloneAcquisition::setDataTicksOverride(bool on, int value)
{
    m_extraOverride = on;
    m_extraOverrideValue = value;
}

void StandAloneAcquisition::setCameraEdgeOverride(bool on, int value)
{
    m_edgeOverride = on;
    m_edgeOverrideValue = value;
}

double StandAloneAcquisition::GetDataDuration() const
{
    return DataDuration(m_extraTicks, m_triggerPercent, m_frames, m_frameRate);
}

double StandAloneAcquisition::GetMaxDuration() const { return MaxDuration(m_mode == Mode::Counter, m_scanRate); }

void StandAloneAcquisition::check(const QString& label, int result)
{
    if (result < 0)
        trace << label + QString::number(result);
}

bool StandAloneAcquisition::StartAcquisition(bool warn)
{
    // A trigger of the previous run must not mark this one.
    m_triggerActivated = false;
    if (m_settings.GetEnabledChannelCount() == 0) {
        fw::prompt().error(QStringLiteral("No Channels Selected."), QStringLiteral("Configuration Error"));
        return false;
    }
    if (m_samplesPerFrame < 1 || m_frameRate < 1 || m_frames < 1) {
        fw::prompt().error(QStringLiteral("The frame rate, samples per frame and frames must be at least 1."),
                           QStringLiteral("Configuration Error"));
        return false;
    }
    // SetupHardware's buffer prompts may clear this again.
    m_graphing = m_options.liveData;
    daq::PulseGenerator& post = m_board.pulseGenerator(1);
    // Generator 1 gets a first setup and starts before the channels are set. SetupHardware then
    // changes its count, width and gate, which take effect at its second configure after the
    // analog input starts.
    if (m_mode == Mode::Pulse) {
        check(QStringLiteral("SRM CWP Stop "), post.stop());
        post.setGateMode(1);
        post.setCount(2);
        post.setWidthTicks(kMaxPulseTicks);
        post.setTimebase(100000.0);
        check(QStringLiteral("SRM CWP Config1 "), post.configure());
        check(QStringLiteral("SRM CWP Start1 "), post.start());
    }
    if (!SetupHardware(warn))
        return false;
    daq::AnalogInput& ai = m_board.analogInput();
    check(QStringLiteral("SRM CWP Start2 "), m_board.pulseGenerator(0).start());
    // If the analog input fails to start, generator 0, started just above, is stopped again.
    if (const int r = ai.start(); r < 0) {
        // Nothing runs without the analog input: say so rather than wait for scans.
        check(QStringLiteral("SRM CWAI Start "), r);
        m_board.pulseGenerator(0).stop();
        fw::prompt().error(daq::errorText(r), QStringLiteral("Error"));
        return false;
    }
    if (m_mode == Mode::Pulse) {
        check(QStringLiteral("SRM CWP Config2 "), post.configure());
        check(QStringLiteral("SRM CWP Start3 "), post.start());
    } else {
        daq::Counter& counter = m_board.counter();
        check(QStringLiteral("SRM CWCnt Config2a "), counter.configure());
        check(QStringLiteral("SRM CWCnt Start3a "), counter.start());
    }
    // The run's counters are reset only after everything has started; until m_acquiring is set,
    // progressTick returns at once.
    m_acquired = 0;
    m_counter = {};
    m_overflow = false;
    m_stopRequested = false;
    m_acquiring = true;
    return true;
}

bool StandAloneAcquisition::SetupHardware(bool warn)
{
    daq::AnalogInput& ai = m_board.analogInput();
    AddSettingsChannels(ai, m_settings, trace);
    m_readChunk = ReadChunk(m_scanRate);
    check(QStringLiteral("NIC CWAI Stop "), ai.stop());
    // Pulse mode clocks scans internally at the scan rate and waits for a start trigger on PFI1.
    // Counter mode takes its scan clock from source "5" with no start trigger.
    if (m_mode == Mode::Pulse) {
        ai.setScanClock(daq::ScanClock::Internal, m_scanRate, {});
        ai.setStartTrigger(true, QStringLiteral("PFI1"));
    } else {
        ai.setScanClock(daq::ScanClock::External, 0, QStringLiteral("5"));
        ai.setStartTrigger(false, {});
    }
    ai.setReadChunk(m_readChunk);
    ai.setLiveEvents(m_graphing);

    m_totalScans = TotalScans(m_frames, m_extraTicks, m_samplesPerFrame);
    m_bufferLength = BufferLength(m_totalScans, m_readChunk);
    // Prompts come only with warn set and live graphing on. Over 500000 scans, Yes records without
    // the graph and No cancels. Otherwise, a buffer lasting over 200 s asks Yes (drop the graph),
    // No (keep it) or Cancel. Example: 5400 scans at 1500/s last 3.6 s, so nothing is asked.
    if (warn && m_graphing) {
        if (m_bufferLength > 500000) {
            if (fw::prompt().show(kLargeBufferText, QStringLiteral("Warning"), fw::Prompt::Buttons::YesNo,
                                  fw::Prompt::Icon::Warning) != fw::Answer::Yes)
                return false;
            m_graphing = false;
            ai.setLiveEvents(false);
        } else if (double(m_bufferLength) / m_scanRate > 200.0) {
            const fw::Answer a = fw::prompt().show(kLongGraphText, QStringLiteral("Warning"),
                                                   fw::Prompt::Buttons::YesNoCancel, fw::Prompt::Icon::Warning);
            if (a == fw::Answer::Cancel)
                return false;
            if (a == fw::Answer::Yes) {
                m_graphing = false;
                ai.setLiveEvents(false);
            }
        }
    }
    // The board takes the length as an int, so a larger buffer ends the setup.
    if (m_bufferLength > std::numeric_limits<int>::max()) {
        fw::prompt().error(QStringLiteral("The data buffer of this recording is too large. Reduce the Maximum Video "
                                          "Frames or the Samples per Frame."),
                           QStringLiteral("Error"));
        return false;
    }
    ai.setBufferLength(int(m_bufferLength));
    if (const int r = ai.configure(); r < 0) {
        check(QStringLiteral("NIC CWAI Config "), r);
        fw::prompt().error(daq::errorText(r), QStringLiteral("Error"));
        return false;
    }

    daq::PulseGenerator& frame = m_board.pulseGenerator(0);
    check(QStringLiteral("NIC CWP Stop "), frame.stop());
    // Camera edge 0 selects gate mode 1; any other edge selects 2.
    frame.setGateMode(m_cameraEdge == 0 ? 1 : 2);
    frame.setTimebase(kTimebaseHz);
    frame.setCount(2);
    frame.setWidthTicks(std::max(0, FramePulseTicks(m_samplesPerFrame, m_scanRate)));
    // A failed frame-generator configure or route is reported but does not end the setup.
    if (const int r = frame.configure(); r < 0) {
        check(QStringLiteral("NIC CWP Config "), r);
        fw::prompt().message(daq::errorText(r));
    }
    if (const int r = m_board.route(1, 8, 9); r < 0) {
        check(QStringLiteral("NIC Route "), r);
        fw::prompt().message(daq::errorText(r));
    }
    if (m_mode == Mode::Pulse) {
        daq::PulseGenerator& post = m_board.pulseGenerator(1);
        // Only the count and gate are set here; StartAcquisition configures and starts generator 1
        // after the analog input. Trigger edge 1 gates with mode 4, any other with 5.
        m_postTriggerPulses = PostTriggerPulses(m_triggerPercent, m_totalScans, m_samplesPerFrame, m_extraTicks);
        m_pulseCount = m_postTriggerPulses;
        post.setCount(m_pulseCount);
        post.setWidthTicks(kMaxPulseTicks);
        post.setGateMode(m_triggerEdge == 1 ? 4 : 5);
    } else {
        check(QStringLiteral("SRM CWCnt Reset "), m_board.counter().reset());
    }
    return true;
}

bool StandAloneAcquisition::progressTick()
{
    if (!m_acquiring)
        return false;
    if (m_mode == Mode::Counter) {
        unsigned count = 0;
        // Reading the counter on every tick keeps its wrap count current for ReadData.
        if (m_board.counter().readCount(count) >= 0)
            m_counter.update(count);
    }
    std::vector<float> none;
    daq::ReadPosition pos;
    const int r = m_board.analogInput().read(0, none, pos);
    check(QStringLiteral("Timer CWAI Read "), r);
    if (r < 0)
        return false;
    if (pos.scansAcquired > m_totalScans)
        m_overflow = true;
    // New scans mean the run is live, so the newest block goes to the live graph and the run goes
    // on.
    if (pos.scansAcquired != m_acquired) {
        m_acquired = pos.scansAcquired;
        feedLive();
        return false;
    }
    // A run that has not begun (the camera's start edge still to come) is not a stalled one.
    if (m_mode == Mode::Pulse && (m_acquired > 0 || m_stopRequested)) {
        // In pulse mode, one tick with no new scans ends the run, once scans have come or a stop
        // was asked. Ticks must therefore be further apart than scans. Counter mode never ends
        // here.
        StopAcquisition();
        return true;
    }
    return false;
}

void StandAloneAcquisition::feedLive()
{
    if (!m_graphing || !liveScans || m_acquired <= 0)
        return;
    // Passes the newest read chunk, or every scan if fewer have come. A failed read skips this
    // tick.
    const int scans = int(std::min<long long>(std::max(1, m_readChunk), m_acquired));
    daq::ReadPosition newest{daq::ReadFrom::MostRecent, -scans};
    std::vector<float> block;
    if (m_board.analogInput().read(scans, block, newest) < 0)
        return;
    liveScans(block, m_settings.GetEnabledChannelCount());
}

std::optional<long long> StandAloneAcquisition::scansNow()
{
    std::vector<float> none;
    daq::ReadPosition pos;
    if (m_board.analogInput().read(0, none, pos) < 0)
        return std::nullopt;
    return pos.scansAcquired;
}

void StandAloneAcquisition::endPulse(int count)
{
    // The run ends count scans after the pulse starts. Cut within a frame, it would leave the frame
    // the camera records there short of its scans: the count runs on to that frame's end, from the
    // scans taken as the pulse starts. A scan that came while it started moves that end: the pulse
    // is started again.
    daq::PulseGenerator& post = m_board.pulseGenerator(1);
    post.setGateMode(1);
    // Without a scan position, the generator keeps the count it already had.
    std::optional<long long> before = scansNow();
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (before) {
            m_pulseCount = FrameEndCount(*before, count, m_samplesPerFrame);
            post.setCount(m_pulseCount);
        }
        check(QStringLiteral("SRM CWP Config2 "), post.configure());
        check(QStringLiteral("SRM CWP Start3 "), post.start());
        const std::optional<long long> after = scansNow();
        // Stops once two readings agree or a read fails, after at most eight starts.
        if (!before || !after || *after == *before)
            break;
        before = after;
    }
}

void StandAloneAcquisition::OnStop()
{
    // A count of 2 makes the run end at the close of the current frame, as FrameEndCount extends
    // it.
    m_stopRequested = true;
    // Counter mode has no pulse to send: its run ends from the timing card.
    if (m_mode == Mode::Pulse)
        endPulse(2);
}

void StandAloneAcquisition::OnTriggerStop()
{
    // The post-trigger count is run on to a frame end; in counter mode the trigger is only marked.
    if (m_mode == Mode::Pulse)
        endPulse(m_postTriggerPulses);
    m_triggerActivated = true;
}

void StandAloneAcquisition::stopAll()
{
    // Stops only the analog input and generator 0; generator 1 and the counter are left to Abort.
    check(QStringLiteral("EA CWAI Stop"), m_board.analogInput().stop());
    check(QStringLiteral("EA CWP Stop "), m_board.pulseGenerator(0).stop());
}

bool StandAloneAcquisition::StopAcquisition()
{
    // Cleared first so that progressTick does no more. The data are read before the hardware is
    // stopped, and finished is called after both.
    m_acquiring = false;
    const bool read = ReadData();
    m_dataRead = read;
    stopAll();
    if (finished)
        finished();
    return read;
}

void StandAloneAcquisition::Abort()
{
    // Stops everything without reading data or calling finished.
    stopAll();
    m_board.pulseGenerator(1).stop();
    if (m_mode == Mode::Counter)
        m_board.counter().stop();
    m_acquiring = false;
}

bool StandAloneAcquisition::ReadData()
{
    daq::AnalogInput& ai = m_board.analogInput();
    std::vector<float> samples;
    daq::ReadPosition pos;
    if (const int r = ai.read(0, samples, pos); r < 0) {
        fw::prompt().error(daq::errorText(r), QStringLiteral("Error"));
        return false;
    }
    const long long acquired = pos.scansAcquired;
    // In counter mode, the unwrapped counter reading stands for the frame-clock ticks whenever it
    // differs from the scan count.
    long long ticks = acquired;
    if (m_mode == Mode::Counter) {
        unsigned count = 0;
        if (m_board.counter().readCount(count) >= 0) {
            const long long counted = m_counter.update(count);
            if (counted != acquired)
                ticks = counted;
        }
    }
    trace << QStringLiteral("Total Data Ticks %1 (counted) %2").arg(acquired).arg(ticks);
    if (acquired == 0) {
        fw::prompt().warn(QStringLiteral("Please check the cable and jumper connections. \n\rYou may need to Disable "
                                         "Live Data Graphing."),
                          QStringLiteral("Warning: Data can not be acquired."));
        return false;
    }
    // A run ended by OnStop, and every counter-mode run, is aligned as having no trigger, so its
    // trigger scan is the last.
    const long long post = (m_mode == Mode::Pulse && !m_stopRequested) ? m_pulseCount : 0;
    // A scan count past the total counts as overflow here, as well as the flag set by
    // progressTick.
    const Alignment a = AlignScans(acquired, ticks, post, m_samplesPerFrame, m_frames, m_extraTicks, m_totalScans,
                                   m_overflow || acquired > m_totalScans);
    m_lastFrameTicks = a.lastFrameTicks;
    m_framesAfterTrigger = a.framesAfterTrigger;
    trace << QStringLiteral("DataTicksPostTrigger %1").arg(post)
          << QStringLiteral("LastFrameDataTicks %1").arg(a.lastFrameTicks)
          << QStringLiteral("FrameTicksPostTrigger %1").arg(a.framesAfterTrigger);

    // Reads the newest keep scans, which end at the most recent one.
    daq::ReadPosition newest{daq::ReadFrom::MostRecent, -a.keep};
    if (const int r = ai.read(toInt(a.keep), samples, newest); r < 0) {
        fw::prompt().error(daq::errorText(r), QStringLiteral("Error"));
        return false;
    }

    if (!FillChannelData(m_data, m_settings, m_format, samples, a.keep)) {
        fw::prompt().error(kShortReadText, QStringLiteral("Error"));
        return false;
    }
    m_data.m_scanRate = m_scanRate;
    m_data.m_scansPerFrame = m_samplesPerFrame;
    m_data.m_zeroScan = int(a.zeroScan);
    m_data.m_triggerScan = int(a.triggerScan);
    m_data.m_frameCount = int(a.frames);
    m_framesAcquired = int(a.frames);
    m_triggerFrame = int(a.triggerFrame);
    return true;
}
