/*
 * Sets up and runs the camera-clocked analog acquisition on the board. Configure sizes the scan
 * clock and buffer from the recording's rate, samples per frame and length, points the analog
 * input at the camera line, and programs pulse generator 0 as the per-frame train. Start starts
 * the train before the input. ScanCount asks the input for its position only, and Transfer reads
 * the newest scans into channel data, placing their zero and trigger scans against the recording's
 * frames. Stop halts both; every negative board result is kept in trace, and the steps that cannot
 * go on also show their reason.
 */
#include "externaldata/acquisition/SyncAcquisition.h"

#include "platform/io/Daq.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/acquisition/StandAloneAcquisition.h"
#include "externaldata/analog/ChannelData.h"
#include "platform/framework/Prompt.h"

#include <algorithm>
#include <limits>

SyncAcquisition::SyncAcquisition(daq::Board& board, const CAcquisitionSettingsDlg& settings)
    : m_board(board), m_settings(settings)
{
}

// Only negative results count as failures: each is appended to trace as the label followed by the
// code, and the caller carries on regardless.
void SyncAcquisition::check(const QString& label, int result)
{
    if (result < 0)
        trace << label + QString::number(result);
}

bool SyncAcquisition::Configure(int recordRate, int samplesPerFrame, int recordLength, bool liveData)
{
    // Every input is raised to at least 1 so neither clock nor buffer is ever zero; e.g. record
    // rate 30, 10 samples per frame and 500 frames give a scan rate of 300 and a buffer of 5000
    // scans, the latter in long long so it can be tested against int.
    m_samplesPerFrame = std::max(1, samplesPerFrame);
    m_scanRate = std::max(1, recordRate) * m_samplesPerFrame;
    m_bufferScans = (long long)std::max(1, recordLength) * m_samplesPerFrame;
    // The buffer length is later passed as int, so a buffer past INT_MAX is refused before any
    // board call is made.
    if (m_bufferScans > std::numeric_limits<int>::max()) {
        fw::prompt().error(QStringLiteral("The data buffer of this recording is too large. Reduce the Maximum Video "
                                          "Frames or the Samples per Frame."),
                           QStringLiteral("Error"));
        return false;
    }
    // A previous run's counting of the scans after a trigger must not end this one.
    check(QStringLiteral("SRM CWP Stop "), m_board.pulseGenerator(1).stop());

    daq::AnalogInput& ai = m_board.analogInput();
    acquisition::AddSettingsChannels(ai, m_settings, trace);
    check(QStringLiteral("NIC CWAI Stop "), ai.stop());
    // Scans are clocked externally from the camera line at the computed rate, with no start
    // trigger.
    ai.setScanClock(daq::ScanClock::External, m_scanRate, QLatin1String(daq::kCameraLine));
    ai.setStartTrigger(false, {});
    ai.setReadChunk(acquisition::ReadChunk(m_scanRate));
    ai.setLiveEvents(liveData);
    ai.setBufferLength(int(m_bufferScans));
    // Without a configured input the recording would carry no data while saying nothing.
    if (const int r = ai.configure(); r < 0) {
        check(QStringLiteral("NIC CWAI Config "), r);
        fw::prompt().error(daq::errorText(r), QStringLiteral("Error"));
        return false;
    }

    // Each camera pulse starts a train of samples per frame scan pulses, a scan period apart.
    daq::PulseGenerator& train = m_board.pulseGenerator(0);
    check(QStringLiteral("NIC CWP Stop "), train.stop());
    train.setGateMode(daq::kGateTrain);
    train.setTimebase(acquisition::kTimebaseHz);
    train.setCount(m_samplesPerFrame);
    // The pulse width is half a scan period in timebase ticks, held between 1 and kMaxPulseTicks,
    // so a very high scan rate still gets a one-tick pulse.
    train.setWidthTicks(std::clamp(int(acquisition::kTimebaseHz / m_scanRate) / 2, 1, acquisition::kMaxPulseTicks));
    // A failing train configure is only traced; Configure still returns true.
    check(QStringLiteral("NIC CWP Config "), train.configure());
    check(QStringLiteral("NIC Route "), m_board.route(1, 9, 1));
    return true;
}

bool SyncAcquisition::Start()
{
    daq::PulseGenerator& train = m_board.pulseGenerator(0);
    // The train starts before the input; if the input then fails, the train is stopped again so it
    // does not keep running without a run.
    check(QStringLiteral("SRM CWP Start2 "), train.start());
    if (const int r = m_board.analogInput().start(); r < 0) {
        check(QStringLiteral("SRM CWAI Start "), r);
        train.stop();
        fw::prompt().error(daq::errorText(r), QStringLiteral("Error"));
        return false;
    }
    m_running = true;
    return true;
}

std::optional<long long> SyncAcquisition::ScanCount()
{
    // A read of 0 scans into an empty vector is made only to fill position with the scans
    // acquired.
    std::vector<float> none;
    daq::ReadPosition position;
    const int r = m_board.analogInput().read(0, none, position);
    check(QStringLiteral("Timer CWAI Read "), r);
    if (r < 0)
        return std::nullopt;
    return position.scansAcquired;
}

long long SyncAcquisition::Transfer(CChannelData& data, const Recording& recording, const StampingSettings* format)
{
    const std::optional<long long> available = ScanCount();
    if (!available || *available <= 0)
        return 0;
    // More scans than the buffer holds means the oldest were overwritten; e.g. 6000 taken with a
    // 5000-scan buffer keeps 5000.
    const bool wrapped = *available > m_bufferScans;
    const long long scans = wrapped ? m_bufferScans : *available;
    std::vector<float> samples;
    if (const int r = ReadNewest(scans, samples); r < 0) {
        check(QStringLiteral("Timer CWAI Read "), r);
        fw::prompt().error(daq::errorText(r), QStringLiteral("Error"));
        return 0;
    }

    if (!acquisition::FillChannelData(data, m_settings, format, samples, scans)) {
        fw::prompt().error(acquisition::kShortReadText, QStringLiteral("Error"));
        return 0;
    }
    data.m_frameCount = recording.frames;
    data.m_scanRate = m_scanRate;
    data.m_scansPerFrame = m_samplesPerFrame;
    // The newest scans end with the last frame: the first scan kept belongs to the frame that many
    // frames before it.
    const long long firstScan = (long long)recording.frames * m_samplesPerFrame - scans;
    // Worked: 500 frames at 10 scans per frame with 4000 scans kept gives firstScan 1000; a
    // trigger frame of 200 puts the zero and trigger scans at 2000 - 1000 = 1000 within the kept
    // data.
    data.m_zeroScan = int((long long)recording.triggerFrame * m_samplesPerFrame - firstScan);
    data.m_triggerScan = data.m_zeroScan;
    // The count returned is every scan taken, which exceeds the scans transferred once the buffer
    // has wrapped.
    return *available;
}

int SyncAcquisition::ReadNewest(long long scans, std::vector<float>& interleaved)
{
    // Reading from the most recent position with an offset of minus scans returns the last scans
    // taken, interleaved over the channels.
    daq::ReadPosition newest{daq::ReadFrom::MostRecent, -scans};
    return m_board.analogInput().read(int(scans), interleaved, newest);
}

void SyncAcquisition::Stop()
{
    // The input stops before the train, and m_running clears even when either stop fails.
    check(QStringLiteral("EA CWAI Stop"), m_board.analogInput().stop());
    check(QStringLiteral("EA CWP Stop "), m_board.pulseGenerator(0).stop());
    m_running = false;
}
