#pragma once
// The analog acquisition clocked by the camera ("Use Standalone Data" cleared): the board takes a
// scan at every pulse the recording camera gives on its camera line, samples per frame pulses a
// frame through the first pulse generator's train, into a buffer as long as the recording. The
// camera window drives it through its recording: configure before arming, start, read the count
// while it records, read the scans into the playback when it stops. No widgets here.
#include <QStringList>

#include <optional>
#include <vector>

class CAcquisitionSettingsDlg;
class CChannelData;
class StampingSettings;
namespace daq {
class Board;
}

class SyncAcquisition {
public:
    SyncAcquisition(daq::Board& board, const CAcquisitionSettingsDlg& settings);

    // The channels switched on in the settings, the scan clock (record rate x samples per frame,
    // from the camera line), a buffer of recordLength frames and the train that makes samples per
    // frame scans of each frame; false with the reason shown.
    bool Configure(int recordRate, int samplesPerFrame, int recordLength, bool liveData);
    // Starts the scans on the camera's pulses; false with the reason shown.
    bool Start();
    bool running() const { return m_running; }
    // The scans taken so far; none when the board did not answer.
    std::optional<long long> ScanCount();
    // Where the scans of a recording lie in its playback.
    struct Recording {
        int frames = 0;        // frames recorded
        int triggerFrame = 0;  // the playback's trigger frame
    };
    // The scans of the recording into data: all of them while the buffer has not wrapped, else the
    // newest buffer's worth, which end with the camera's last frame. The scans taken (0: none,
    // nothing transferred).
    long long Transfer(CChannelData& data, const Recording& recording, const StampingSettings* format);
    // Stops the scans and the train.
    void Stop();
    // The newest scans, interleaved over the channels; the board's result.
    int ReadNewest(long long scans, std::vector<float>& interleaved);

    int samplesPerFrame() const { return m_samplesPerFrame; }
    int scanRate() const { return m_scanRate; }
    long long bufferScans() const { return m_bufferScans; }
    // The board results that failed, tagged by the step that asked.
    QStringList trace;

private:
    void check(const QString& label, int result);

    daq::Board& m_board;
    const CAcquisitionSettingsDlg& m_settings;
    int m_scanRate = 0;
    int m_samplesPerFrame = 1;
    long long m_bufferScans = 0;
    bool m_running = false;
};
