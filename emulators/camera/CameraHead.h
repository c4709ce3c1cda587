#pragma once
// An emulated high-speed camera head, the model behind the emulated cameras: a frame clock, the
// head states of live view and of recording on a trigger, up to 16 recordings (captures) in its
// memory, deterministic frames stamped with their number, a trigger input shared by a chain and a
// sync bus on which slaves take their frames from the master's clock, and fault switches.
//
// Frames are never stored: a recording keeps which frame numbers it holds, and a frame is made
// again from (head, capture, frame number) when it is read, so any recording length costs nothing.
// The head moves on lazily, whenever it is asked something, from the clock it was given.
//
// Thread-safe: the user-interface thread and a camera's worker threads all ask it.
#include "platform/time/Clock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace emu {

// Head states as its status reports them.
enum HeadState : int {
    kHeadIdle = 0,
    kHeadLive = 2,
    kHeadArmed = 3,         // recording the pre-trigger ring, waiting for the trigger or the level
    kHeadLevelActive = 4,   // level recording: the input is at the recording level
    kHeadLevelGone = 5,     // level recording: waiting for the level again
    kHeadBurstWait = 6,     // burst recording: waiting for the next trigger
    kHeadTriggered = 8,     // recording the frames after the trigger (or a burst)
};

// The head's trigger codes.
enum HeadTrigger : int {
    kHeadLevelHigh = 1,
    kHeadLevelLow = 2,
    kHeadRising = 3,
    kHeadFalling = 4,
    kHeadEither = 5,
};

struct HeadConfig {
    int id = 0;  // stamped into every frame
    int sensorWidth = 1280;
    int sensorHeight = 1024;
    bool colour = false;     // frames are a colour mosaic
    bool extended = false;   // the head knows the extended rate table
    int maxRate = 10000;
    int64_t memoryBytes = int64_t(1) << 30;
};

struct HeadSetup {
    int x = 0, y = 0;
    int width = 1280, height = 1024;
    int rate = 60;
    int exposure_us = 16666;
    int gain = 0;
    int delay = 0;   // negative: frames before the trigger
    int length = 0;  // frames of one recording
    int trigger = kHeadFalling;
    int burstFrames = 0;  // above 0: record that many frames on every trigger
    bool slave = false;
    int depthCode = 2;
};

struct HeadStatus {
    int state = kHeadIdle;
    int captures = 0;
    int freeFrames = 0;  // frames of memory not held by a capture, at the current size
};

// One recording in the head's memory.
struct HeadCapture {
    HeadSetup setup;
    // Frame numbers held: [first, first + count) per segment, in order.
    std::vector<std::pair<int64_t, int>> segments;
    int frames = 0;
    int64_t triggerFrame = -1;  // frame number of the trigger; -1 without one
    int postFrames = 0;
    bool stoppedByUser = false;

    // The frame number of the index-th frame held, or -1.
    int64_t frameNumber(int index) const;
};

// A capture's window and counts without its segment list: what a board's status and its transfers
// read on every command, with nothing to copy but these.
struct HeadCaptureSummary {
    HeadSetup setup;
    int frames = 0;
    int postFrames = 0;
};

// The frame stamp: the first 8 bytes of the top row of every frame wider than 7 pixels.
struct FrameStamp {
    int head = 0;
    int capture = 0;  // 0: a live frame, else the capture number from 1
    int64_t frame = 0;
};

// Makes frame `frame` of a head: width x height bytes, top row first, unpadded.
void SynthesizeFrame(int head, int capture, int64_t frame, int x0, int y0, int width, int height, uint8_t* dst);
// The same rows, row y at dst + y x stride (a negative stride writes them upwards from dst).
void SynthesizeRows(int head, int capture, int64_t frame, int x0, int y0, int width, int height, uint8_t* dst,
                    int64_t stride);
// Writes the stamp over the first 8 bytes of a top row (nothing on a row narrower than 8).
void WriteFrameStamp(const FrameStamp& stamp, uint8_t* topRow, int width);
std::optional<FrameStamp> ReadFrameStamp(const uint8_t* topRow, int width);

// The trigger input of a chain: pulses and levels with the time they happened.
class TriggerLine {
public:
    explicit TriggerLine(Clock& clock) : m_clock(clock) {}
    void Pulse();
    void SetLevel(bool high);
    bool LevelAt(int64_t ns) const;
    struct Change {
        int64_t ns;
        bool high;
    };
    // The changes from the index-th on, in order; *total receives the count of all changes.
    std::vector<Change> ChangesFrom(size_t index, size_t* total) const;

private:
    Clock& m_clock;
    mutable std::mutex m_lock;
    bool m_initial = false;
    std::vector<Change> m_changes;
};

class CameraHead;

// Heads whose frame clocks are tied. A slave counts the pulses of one source: the frame-pulse
// line of a data board while it gives pulses, else a master head's clock, else the pulses of a
// source outside the heads (a timing card's heartbeat), else none. Heads publish their clocks here,
// so a slave reads its master's without taking the master's lock: no head ever waits for another.
class SyncBus {
public:
    void Attach(CameraHead* head);
    void Detach(CameraHead* head);
    // What a head's frame clock is: a slave, or frames from epochFrame at rate from epochNs, or
    // stopped at frozenAt (>= 0).
    struct HeadClock {
        bool slave = false;
        int64_t epochNs = 0;
        int64_t epochFrame = 0;
        int rate = 1;
        int64_t frozenAt = -1;
        // Its record output, a pulse at every frame it records: the frame its recording under way
        // armed at (-1: none), the frame that recording ends at once known (-1), and the pulses of
        // its earlier recordings.
        int64_t recordFrom = -1;
        int64_t recordEnd = -1;
        int64_t recorded = 0;
        // A slave counting the outside ticks: its frame is this plus the ticks.
        std::optional<int64_t> ticksOffset;
        int64_t FrameAt(int64_t ns) const;
        // Record pulses given by the time the head's frame clock reads frame.
        int64_t RecordPulses(int64_t frame) const;
    };
    void Publish(const CameraHead* head, const HeadClock& clock);
    // An outside source that counts its pulses over all its runs (a timing card's heartbeat):
    // ticksAt answers those given by ns; it stands still while the source is off. While driving
    // answers true (the card's heartbeat is switched on) it clocks the slaves ahead of any head:
    // a head that no recording uses is not cabled to them.
    void SetOutsideTicks(std::function<int64_t(int64_t ns)> ticksAt, std::function<bool()> driving);
    // An outside source that counts its own pulses (a data board's frame-pulse line): pulsesAt
    // answers those given by ns in its current run, nothing while the line is idle; a count below
    // the last one seen is a new run.
    void SetOutsidePulses(std::function<std::optional<int64_t>(int64_t ns)> pulsesAt);

    // The source a slave counts at ns and the pulses it has given by then; none without one. A
    // source's pulses never go back (a new run of a counting source goes on from the last count).
    // pulsesAtSince: what it had given by sinceNs, where the bus knows (a head's clock; a board's
    // line that has been giving pulses since before then).
    enum class SourceKind { Board, Head, Ticks };
    struct Source {
        SourceKind kind;
        const void* id;  // which head, for Head
        int64_t pulses;
        std::optional<int64_t> pulsesAtSince;
    };
    // keepTicks: the asker records on the outside ticks and keeps them to its end, when the source
    // has stopped driving already.
    std::optional<Source> SlaveSourceAt(const CameraHead* asker, int64_t ns, int64_t sinceNs = -1,
                                        bool keepTicks = false);

    // The record output on the bus (a data board's scan clock when the camera clocks the data):
    // the head that arms a recording while no other head's recording runs drives it. Its pulses by
    // ns, over all its recordings; none without such a head, or for a head whose clock the bus
    // cannot read (a slave of another head or of a board).
    void ClaimRecordOutput(const CameraHead* head);
    std::optional<int64_t> RecordPulsesAt(int64_t ns);

private:
    std::optional<int64_t> countedAt(int64_t ns);
    std::function<int64_t(int64_t)> ticksSource() const;
    std::function<bool()> drivingSource() const;

    mutable std::mutex m_lock;
    std::vector<std::pair<const CameraHead*, HeadClock>> m_heads;
    const CameraHead* m_recordOutput = nullptr;
    std::function<int64_t(int64_t)> m_outsideTicks;
    std::function<bool()> m_outsideDriving;
    std::function<std::optional<int64_t>(int64_t)> m_countedSource;
    int64_t m_countedNs = -1;
    int64_t m_countedSeen = 0;  // the source's count when last asked
    int64_t m_counted = 0;      // its pulses over all its runs
    int64_t m_liveNs = -1;      // when it was first seen giving pulses, since it was last idle
    int64_t m_liveCount = 0;    // m_counted then
};

// Fault switches; each exercises one error road of the cameras' callers.
struct HeadFaults {
    bool absent = false;            // no camera answers
    bool busy = false;              // the camera's library is busy
    bool initializeFails = false;   // setting the camera up fails
    int64_t disconnectAtFrame = -1; // from this frame on the head answers nothing until reconnected
    bool pollTimeout = false;       // status reads time out
    int refuseMode = -1;            // this mode change is refused
    int64_t droppedFrame = -1;      // this live frame never arrives
    bool clockStopped = false;      // the frame clock stands still
    bool overheated = false;        // the head reports that it runs too hot
};

class CameraHead {
public:
    CameraHead(HeadConfig config, Clock& clock, std::shared_ptr<TriggerLine> line = {},
               std::shared_ptr<SyncBus> bus = {});
    ~CameraHead();
    CameraHead(const CameraHead&) = delete;
    CameraHead& operator=(const CameraHead&) = delete;

    const HeadConfig& config() const { return m_config; }
    const std::shared_ptr<TriggerLine>& triggerLine() const { return m_line; }

    // Every command answers false while the head is disconnected.
    bool ReadStatus(HeadStatus& status);
    // The same, and at the same moment the summaries of the first captures (as many as fit).
    bool ReadStatus(HeadStatus& status, std::span<HeadCaptureSummary> captures);
    HeadSetup Setup() const;
    bool ApplySetup(const HeadSetup& setup);
    bool Preview();
    bool Idle();
    // Arms a recording with the current setup; false with 16 captures held or no memory.
    bool Record();
    bool Trigger();
    bool StopRecord();
    bool FreeLastCapture();
    bool FreeAllCaptures();

    int CaptureCount() const;
    std::optional<HeadCapture> Capture(int index) const;  // from 0
    std::optional<HeadCaptureSummary> CaptureSummary(int index) const;
    // Frames of one recording at the current size (memory not held by captures).
    int FreeFrames() const;
    int CapacityFrames() const;
    // Frame `index` of capture `capture` (from 0): width x height bytes of its window.
    bool ReadFrame(int capture, int index, uint8_t* dst) const;
    // The same, row y at dst + y x stride.
    bool ReadFrameRows(int capture, int index, uint8_t* dst, int64_t stride) const;
    // The newest complete frame in live view or while recording; its number in *frame.
    bool ReadLive(uint8_t* dst, int64_t* frame = nullptr) const;
    // The newest complete frame's number (the frame clock).
    int64_t CurrentFrame() const;
    int State() const;
    bool Connected() const;

    HeadFaults Faults() const;
    // The same, and at the same look whether the head answers.
    HeadFaults Faults(bool* connected) const;
    void SetFaults(const HeadFaults& faults);
    // Clears a disconnect; what was recorded is still there.
    void Reconnect();

    // The frame clock at ns, for the slaves of this head.
    int64_t FrameAt(int64_t ns) const;

    // Told of each recording armed and each trigger, outside the head's lock, as the camera's
    // record and trigger outputs: an emulated timing card's event input can follow them.
    enum class Event { RecordStarted, Triggered };
    void SetEventListener(std::function<void(Event)> listener);

private:
    bool recordLocked();
    bool triggerLocked();
    void tell(Event event);
    int64_t frameAtLocked(int64_t ns) const;
    SyncBus::HeadClock clockLocked() const;
    void publishLocked() const;
    // stride -1: rows of the capture's width.
    bool readFrameLocked(int capture, int index, uint8_t* dst, int64_t stride) const;
    void advanceLocked() const;
    void finishLocked(int64_t endFrame, bool byUser) const;
    bool enterState(int state);
    bool connectedLocked() const;
    bool levelActive(bool high) const;
    int capacityLocked() const;
    int freeLocked() const;

    HeadConfig m_config;
    Clock& m_clock;
    std::shared_ptr<TriggerLine> m_line;
    std::shared_ptr<SyncBus> m_bus;
    std::mutex m_listenerLock;
    std::function<void(Event)> m_listener;

    mutable std::mutex m_lock;
    HeadSetup m_setup;
    HeadFaults m_faults;
    int64_t m_epochNs = 0;
    int64_t m_epochFrame = 0;
    int64_t m_frozenAt = -1;
    mutable bool m_disconnected = false;
    // Recording state, moved on lazily.
    mutable int m_state = kHeadIdle;
    mutable std::vector<HeadCapture> m_captures;
    mutable HeadCapture m_current;
    mutable int64_t m_armNs = 0;
    mutable int64_t m_armFrame = 0;
    // The record output: see SyncBus::HeadClock.
    mutable int64_t m_recordFrom = -1;
    mutable int64_t m_recordEnd = -1;
    mutable int64_t m_recorded = 0;
    mutable size_t m_lineSeen = 0;   // line changes done with
    // A slave's frame counter: the pulses of its source plus an offset, set whenever the source
    // changes so that the count goes on from the frame it had.
    mutable std::optional<std::pair<SyncBus::SourceKind, const void*>> m_slaveSource;
    mutable int64_t m_slaveOffset = 0;
    mutable int64_t m_lastNs = -1;
    mutable int64_t m_lastFrame = 0;
    mutable int64_t m_phaseStart = 0;
    mutable std::vector<int64_t> m_softTriggers;
};

} // namespace emu
