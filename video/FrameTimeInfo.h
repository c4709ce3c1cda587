#pragma once
// CFrameTimeInfo: when each frame of a video was taken. Holds where the times come from (the time
// source), the file times of the first frame and of the trigger frame, the frame rate and,
// optionally, a tick offset from the first frame for every frame. The binary data file beside the
// video stores it as the TIME section.
//
// The per-frame position and pointing sets recorded with some videos belong to the motion-analysis
// data sets; the binary data file carries them as sections of their own.
#include "video/FileTime.h"
#include "video/FrameRange.h"

#include <QString>
#include <cstdint>
#include <vector>

class BinaryFile;
class SectionLocator;

class CFrameTimeInfo {
public:
    // Answers of ReadTimeSection and LoadTimeSection, as bit masks.
    static constexpr int kNoSection = 0x20;             // no TIME section in the file
    static constexpr int kHeaderMissing = 0x4;          // a marker of the section is missing
    static constexpr int kTimesMissing = 0x282;         // read, but the per-frame block is unusable
    static constexpr int kReadWithoutTimes = 0x281;
    static constexpr int kReadWithTimes = 0x381;
    static constexpr int kArrayMismatchBit = 0x2;
    static constexpr int kPerFrameTimesBit = 0x100;

    // More per-frame times than this are a damaged file, whatever its length.
    static constexpr int64_t kMaxPerFrameTimes = int64_t(1) << 27;

    CFrameTimeInfo();
    virtual ~CFrameTimeInfo() = default;
    CFrameTimeInfo(const CFrameTimeInfo&) = delete;
    CFrameTimeInfo& operator=(const CFrameTimeInfo&) = delete;

    // 0 "Invalid Time" ... 5 "Derived from Master"; any other code leaves text as it was.
    static void GetTimeSourceName(int code, QString& text);

    void SetTimeSource(int code) { m_timeSource = code; }
    int GetTimeSource() const { return m_timeSource; }
    void SetFrameRate(float fps) { m_frameRate = fps; }
    float GetFrameRate() const { return m_frameRate; }
    void SetTriggerTime(FileTime t) { m_triggerTime = t; }
    FileTime GetTriggerTime() const { return m_triggerTime; }
    void SetFirstFrameTime(FileTime t) { m_firstFrameTime = t; }
    FileTime GetFirstFrameTime() const { return m_firstFrameTime; }

    // A count below 2 turns per-frame times off and frees them; on, there are exactly count
    // offsets, all 0.
    void SetPerFrameTimes(bool on, int count);
    bool HasPerFrameTimes() const { return m_perFrameOn; }
    int GetPerFrameTimeCount() const { return int(m_perFrameTimes.size()); }
    // Per-frame times for count frames: frames added at the end follow at the last step between
    // two frames.
    void ContinuePerFrameTimes(int count);

    // Offset of frame n from the first frame: its per-frame time (a frame beyond the last taking
    // the last one's), else n / rate seconds truncated to ticks, else n seconds at a rate of 0.
    int64_t GetFrameTicks(int n) const;
    FileTime GetFrameTime(int n) const;
    FileTime GetFrameTime(int n, QString& dateText, QString& timeText) const;

    // Writes the TIME section for the frames of range; time sources 0 and 1 write nothing. A
    // range that leaves frames out always writes per-frame times, counted from its first frame.
    void WriteTimeSection(BinaryFile* file, const FrameRange& range) const;
    void WriteTimeSection(BinaryFile* file, int first, int last, int skip) const
    {
        WriteTimeSection(file, FrameRange{first, last, skip});
    }

    // Reads a TIME section at the current position. Nothing changes unless the section's markers
    // all stand where they should (kHeaderMissing); a per-frame block without entries, or with more
    // than the file holds, turns per-frame times off (kTimesMissing).
    int ReadTimeSection(BinaryFile* file);
    // Finds the section and reads it: kNoSection when the file has none. A place where the marker
    // stands but the section does not follow (a note holding the marker's text) is passed over.
    int LoadTimeSection(BinaryFile* file, SectionLocator* locator = nullptr);

private:
    struct Parsed;
    int parse(BinaryFile* file, Parsed& out) const;
    void apply(Parsed& parsed);

    FileTime m_triggerTime;
    FileTime m_firstFrameTime = 0;
    int m_timeSource = 1;
    bool m_perFrameOn = false;
    std::vector<int64_t> m_perFrameTimes;
    float m_frameRate = 1.0f;
    int m_perFrameCount = 1;
};
