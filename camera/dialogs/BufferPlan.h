#pragma once
// How a camera's memory is divided into recorded buffers, and the plan of the next recording:
// how many new buffers, the frames of each and each one's trigger. Read from the camera, never
// sent to it. Recorded buffers are measured in megabytes as the camera reports them, planned ones
// in frames; the two are never added together.
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CCameraAbstract;

namespace bufferplan {

// Trigger words of a buffer.
constexpr int kRecordOnHigh = int(0x80000001);
constexpr int kEarlyStop = int(0x80000002);
constexpr int kOnHigh = int(0x80000003);
constexpr int kOnLow = int(0x80000004);

enum Mode { Information = -1, Normal = 0, Incremental = 1, MultiBuffer = 2 };

// The colour of buffer i (from 0) as red, green, blue.
void BufferColour(int i, int* red, int* green, int* blue);
// A recorded buffer's trigger word from its settings record.
int RecordedTrigger(const int record[18]);

// The recorded buffers a next-buffer number stands for: the number - 1, and every buffer when
// that is below 0.
int RecordedBuffers(int nextBuffer, int maxBuffers);

struct Buffer {
    int size = 0;     // recorded: MB; planned: frames
    int trigger = 0;  // BufferTrigger word
    bool recorded = false;
};

// What a camera reports of its memory.
struct Memory {
    int rate = 0, width = 0, height = 0;
    int nextBuffer = 1;  // the camera's recorded buffer count + 1; below 1: every buffer is used
    int maxBuffers = 0;
    std::vector<std::array<int, 18>> records;  // settings of recorded buffers 1, 2, ...
    int totalMB = 0;     // 0: unknown
    int freeFrames = 0;
};

class Plan {
public:
    // Reads the camera: recorded buffers, memory and free frames at this rate and image size.
    void Load(CCameraAbstract& camera, int cameraType, int rate, int width, int height);
    void Assign(const Memory& memory);

    int recorded() const { return m_recorded; }
    int free() const { return m_free; }
    int totalMB() const { return m_totalMB; }
    int freeMB() const { return m_freeMB; }
    int totalFrames() const { return m_totalFrames; }
    int freeFrames() const { return m_freeFrames; }
    int rate() const { return m_rate; }
    // Seconds of a frame count at the rate ("%.2f"); 0 without a rate.
    double seconds(int frames) const { return m_rate > 0 ? double(frames) / m_rate : 0.0; }

    Mode mode() const { return m_mode; }
    int planned() const { return m_planned; }
    // Rebuilds the planned buffers for a mode (n: how many, multi-buffer only).
    void SetMode(Mode mode, int n = 1);
    const std::vector<Buffer>& buffers() const { return m_buffers; }
    QString status() const;

    // The largest frames a planned buffer may take; at least 1.
    int FrameLimit() const;
    // Sets the frames of planned buffer k (an index into buffers()), cutting the later ones so
    // each keeps a frame.
    void ResizeBuffer(int k, int frames);
    void ApplySizeToAll(int frames);

    // Trigger of planned buffer k: percent 0..100, burst frames (1..its frames) or record on high.
    void SetPercent(int k, int percent);
    void SetBurst(int k, int frames);
    void SetRecordOnHigh(int k);
    void ApplyTriggerToAll(int word);
    // "Pre/Post" seconds or "Trig/Buf" of a planned buffer.
    QString DerivedText(int k) const;

private:
    int capacity() const { return m_mode == Normal ? m_totalFrames : m_freeFrames; }
    int m_rate = 0;
    int m_recorded = 0, m_free = 0, m_max = 0;
    int m_totalMB = 0, m_freeMB = 0, m_totalFrames = 0, m_freeFrames = 0;
    Mode m_mode = Information;
    int m_planned = 0;
    std::vector<Buffer> m_buffers;
};

} // namespace bufferplan
