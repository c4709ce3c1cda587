#pragma once
// A software data-acquisition board: channel checks as the board makes them, a scan clock of its
// own or fed by outside ticks (camera frames, the timing card's heartbeat), a start on the
// camera's edge, pulse and counter modes, and samples made only when they are read (a ramp for
// alignment tests, sines for a demonstration), so a fast board costs nothing while nobody reads.
// Time comes from a Clock: tests move a manual one, the program runs on the real one.
//
// Tests switch faults per call ("ai.start", "ai.read", "pulse1.configure", "counter.readCount",
// "name", "route", ...): refuse, time-out, overflow, gone (the whole board disappears), and can
// stop the scan clock. Every call is logged.
#include "platform/io/Daq.h"
#include "platform/time/Clock.h"

#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>

namespace daq {

class EmulatedBoard;

enum class Fault { Refuse, Timeout, Overflow, Gone };

// The frame-pulse line of a driver's boards as a cable others hold (cameras slaved to the data
// box): it can be asked from any thread. It answers the pulses of the board whose frame-pulse
// generator runs on the board's own scan clock, in that run; nothing while none does (the line is
// idle, which a slave tells from a run that has not given its first pulse yet) or once the board
// is gone.
class FramePulseOutput {
public:
    std::optional<long long> pulsesAt(int64_t ns) const;

private:
    friend class EmulatedBoard;
    mutable std::mutex m_lock;
    std::vector<const EmulatedBoard*> m_boards;
};
enum class Signal { Ramp, Sine };

// Sample of the ramp: the absolute scan index plus this much per board channel number.
inline constexpr float kRampChannelStep = 100000.0f;

class EmulatedBoard : public Board {
public:
    // output: the line the board's frame pulses go out on; its own when none is given.
    EmulatedBoard(Clock& clock, QString name, int channels, int maxAggregateRate,
                  std::shared_ptr<FramePulseOutput> output = {});
    ~EmulatedBoard() override;

    // ---- Board ----
    QString name() override;
    int route(int a, int b, int c) override;
    AnalogInput& analogInput() override;
    PulseGenerator& pulseGenerator(int index) override;
    Counter& counter() override;

    // ---- What a test or the demonstration sets ----
    void setName(const QString& name) { m_name = name; }
    int channels() const { return m_channels; }
    int maxAggregateRate() const { return m_maxRate; }
    void setSignal(Signal s)
    {
        const auto boardLock = hold();
        m_signal = s;
    }
    Signal signal() const { return m_signal; }
    void setFault(const QString& call, Fault fault) { m_faults[call] = fault; }
    void clearFaults() { m_faults.clear(); }
    // External ticks (counter mode's scan clock and the counter's input): by default at these
    // rates from the moment they are set; a source function replaces them (ticks given by a time in
    // ns, never going back). The frame-pulse generator makes frames of an external scan clock only
    // when it knows the clock's rate (rateHz: now, 0 while the clock is off). The functions are
    // asked with the board's lock held, from any thread.
    void setExternalScanRate(double hz);
    void setExternalScanSource(std::function<long long(int64_t)> ticksAt, std::function<double()> rateHz = {});
    void setCounterRate(double hz);
    void setCounterSource(std::function<long long(int64_t)> ticksAt);
    // The camera's frame pulses on the camera line: those given by a time in ns, over all runs;
    // none while no camera drives the line. Asked with the board's lock held, from any thread.
    void setCameraPulseSource(std::function<std::optional<long long>(int64_t)> pulsesAt);
    // The camera's start edge on the start line, now.
    void cameraStart();
    // The trigger edge, now, or once the acquisition reaches a scan.
    void trigger();
    void triggerAtScan(long long scan)
    {
        const auto boardLock = hold();
        m_triggerScan = scan;
    }
    // The scan clock stops where it is (a cable pulled, a camera that stops sending).
    void stopClock();
    const QStringList& callLog() const { return m_log; }
    void clearLog() { m_log.clear(); }

    // Scans acquired by now.
    long long scansAcquired() const;
    // The frame pulses the first pulse generator has given by ns: while it runs, one at the first
    // scan of every frame, a frame being the scans its width spans at the scan clock's rate (the
    // board's own, or an external clock's whose rate it knows). Safe from any thread.
    long long framePulsesAt(int64_t ns) const { return framePulses(ns).value_or(0); }
    // The same, or nothing while the generator gives no frame pulses (stopped, or on a clock of
    // unknown rate): one answer under one hold of the board.
    std::optional<long long> framePulses(int64_t ns) const;
    // Whether the generator gives frame pulses now (it runs, on a scan clock of known rate).
    bool givesFramePulses() const;
    const std::shared_ptr<FramePulseOutput>& frameOutput() const { return m_frameOutput; }
    bool running() const { return m_running; }
    // The value the board gives channel (board number) at absolute scan s.
    float sampleAt(int channel, long long scan, double lower, double upper) const;

    class Input;
    class Pulse;
    class Count;
    // Answers a fault switched on for the call, logging it; 0 when none.
    int enter(const QString& call, const QString& args = {});

private:
    friend class Input;
    friend class Pulse;
    friend class Count;
    long long producedAt(int64_t ns) const;
    long long scansAcquiredAt(int64_t ns) const;
    void beginScans();
    int64_t now() const;
    // The state is changed on the window thread and read by slaved cameras' threads.
    std::unique_lock<std::recursive_mutex> hold() const { return std::unique_lock(m_mutex); }

    mutable std::recursive_mutex m_mutex;
    std::shared_ptr<FramePulseOutput> m_frameOutput;

    Clock& m_clock;
    QString m_name;
    int m_channels;
    int m_maxRate;
    Signal m_signal = Signal::Ramp;
    std::map<QString, Fault> m_faults;
    bool m_gone = false;
    QStringList m_log;

    std::unique_ptr<Input> m_input;
    std::array<std::unique_ptr<Pulse>, 2> m_pulses;
    std::unique_ptr<Count> m_counter;

    std::function<long long(int64_t)> m_externalScans;
    std::function<double()> m_externalRate;
    std::function<long long(int64_t)> m_counterTicks;
    std::function<std::optional<long long>(int64_t)> m_cameraPulses;
    long long m_cameraPulsesAtStart = 0;
    long long m_scansPerCameraPulse = 1;
    // Scans per frame pulse on the external clock, from its rate when first seen running: the
    // clock may stop (the run's end) while the pulses given must stay counted.
    mutable long long m_externalPerFrame = 0;

    bool m_running = false;
    bool m_waitingForStart = false;
    int64_t m_startNs = 0;
    long long m_externalAtStart = 0;
    std::optional<int64_t> m_clockStoppedNs;
    std::optional<int64_t> m_stoppedNs;  // the input was stopped then
    std::optional<long long> m_triggerScan;
    std::optional<long long> m_endScan;  // the last scan + 1 the run will take
};

// Boards 1..3; only those given exist.
class EmulatedDriver : public Driver {
public:
    explicit EmulatedDriver(Clock& clock = Clock::system());
    Board& board(int device) override;
    // Puts a board at device (1-3) and answers it; the default driver has "EMU-6071E" at 1.
    EmulatedBoard& addBoard(int device, const QString& name, int channels = 64, int maxAggregateRate = 1250000);
    void removeBoard(int device);
    EmulatedBoard* emulated(int device);
    // The frame-pulse line all its boards share, whichever is put in later.
    const std::shared_ptr<FramePulseOutput>& frameOutput() const { return m_frameOutput; }
    // The outside clock cabled to every board's external scan clock and counter input, those there
    // and those put in later (ticks given by a time in ns, and its rate now).
    void cableExternalClock(std::function<long long(int64_t)> ticksAt, std::function<double()> rateHz);
    // The camera's frame pulses cabled to every board's camera line, those there and later ones.
    void cableCameraPulses(std::function<std::optional<long long>(int64_t)> pulsesAt);

private:
    void cable(EmulatedBoard& board) const;

    Clock& m_clock;
    std::function<long long(int64_t)> m_externalTicks;
    std::function<double()> m_externalRate;
    std::function<std::optional<long long>(int64_t)> m_cameraPulses;
    std::shared_ptr<FramePulseOutput> m_frameOutput = std::make_shared<FramePulseOutput>();
    std::array<std::unique_ptr<EmulatedBoard>, 3> m_boards;
};

// The driver a backend names: "emulated" gives the emulated board, any other name a driver whose
// every board is missing.
std::unique_ptr<Driver> openDriver(const QString& backend);

} // namespace daq
