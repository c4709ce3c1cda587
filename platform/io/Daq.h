#pragma once
// The data-acquisition board as the acquisition code drives it: board services (name, route,
// error text), analog input, pulse generators and a 24-bit counter. Every call answers 0 or a
// negative code, as the board's controls did; only the board-name query throws, as its control
// raised on a missing board. The emulated board (emulators/daq) is the one implementation here;
// a real driver plugs in behind the same classes.
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace daq {

inline constexpr int kOk = 0;
inline constexpr int kErrRefused = -10001;      // the board refused the call
inline constexpr int kErrTimeout = -10002;      // the board did not answer in time
inline constexpr int kErrOverflow = -10003;     // the scans asked for were overwritten
inline constexpr int kErrGone = -10004;         // the board is no longer there
inline constexpr int kErrBadChannel = -10010;   // channel number not on the board
inline constexpr int kErrBadLimits = -10011;    // limits outside +-10 V or not rising
inline constexpr int kErrBadMode = -10012;      // DIFF on a channel of an upper bank
inline constexpr int kErrBadRate = -10013;      // scan rate x channels above the board's rate
inline constexpr int kErrNoChannels = -10014;   // configured without a channel
inline constexpr int kErrNotConfigured = -10015;
inline constexpr int kErrBadArgument = -10016;

// The text of a code, as the board tools give it.
QString errorText(int code);

// A board-name query for a device that is not there.
class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class InputMode { Diff = 1, Rse = 2, Nrse = 3 };
enum class ScanClock { Internal = 1, External = 4 };
// The line the camera's frame pulses come in on.
inline const char* const kCameraLine = "PFI1";
// Which scans a read returns: from the read mark (relative), or counted back from the newest.
enum class ReadFrom { ReadMark = 1, MostRecent = 3 };

struct ReadPosition {
    ReadFrom from = ReadFrom::ReadMark;
    long long offset = 0;        // scans, added to the reference (negative: back from it)
    long long scansAcquired = 0;  // filled by every read
};

class AnalogInput {
public:
    virtual ~AnalogInput() = default;
    virtual int removeAllChannels() = 0;
    // channel as the board numbers it, limits in volts, mode, a parameter passed through.
    virtual int addChannel(const QString& channel, double lower, double upper, InputMode mode, int parameter) = 0;
    virtual void setReadChunk(int scans) = 0;
    virtual void setBufferLength(int scans) = 0;
    virtual void setLiveEvents(bool on) = 0;
    // Internal at rate scans per second, or external ticks on a line. On kCameraLine the ticks are
    // the camera's frame pulses, each one scan, or a train of them when the first pulse generator
    // runs in kGateTrain.
    virtual void setScanClock(ScanClock source, double rate, const QString& line) = 0;
    // Acquisition begins on the camera's start edge on the line ("PFI1"); off: at Start.
    virtual void setStartTrigger(bool on, const QString& line) = 0;
    virtual int configure() = 0;
    virtual int start() = 0;
    virtual int stop() = 0;
    // scans scans of every channel, interleaved scan by scan; 0 scans only updates position.
    virtual int read(int scans, std::vector<float>& interleaved, ReadPosition& position) = 0;
};

// A pulse generator: the first shapes the frame pulses, the second counts the scans that follow
// the trigger (or ends the run at once).
inline constexpr int kGateTrain = 3;

class PulseGenerator {
public:
    virtual ~PulseGenerator() = default;
    // 1: one pulse at once (the stop pulse); 4 or 5: counts after the trigger's rising or falling
    // edge; kGateTrain: a train of count pulses at each pulse on the camera's line.
    virtual void setGateMode(int mode) = 0;
    virtual void setCount(int pulses) = 0;
    virtual void setWidthTicks(int ticks) = 0;  // 24 bits
    virtual void setTimebase(double hz) = 0;
    virtual int configure() = 0;
    virtual int start() = 0;
    virtual int stop() = 0;
};

class Counter {
public:
    virtual ~Counter() = default;
    virtual int reset() = 0;
    virtual int configure() = 0;
    virtual int start() = 0;
    virtual int stop() = 0;
    // The 24-bit count; it wraps.
    virtual int readCount(unsigned& count) = 0;
};

// One board, by its device number (1-based).
class Board {
public:
    virtual ~Board() = default;
    // Throws DeviceError when the board is not there.
    virtual QString name() = 0;
    virtual int route(int a, int b, int c) = 0;
    virtual AnalogInput& analogInput() = 0;
    // index 0: the frame pulse generator; 1: the post-trigger counter of pulse mode.
    virtual PulseGenerator& pulseGenerator(int index) = 0;
    virtual Counter& counter() = 0;
};

// Where boards come from.
class Driver {
public:
    virtual ~Driver() = default;
    // Throws DeviceError when there is no board of that number.
    virtual Board& board(int device) = 0;
};

// The backend's name: the environment's TAVRO_DAQ_BACKEND first, else the setting, else
// "emulated". The program's wiring opens the driver it names.
QString chosenBackend(const QString& setting);
// A driver whose every board is missing: a backend nobody provides.
std::unique_ptr<Driver> missingDriver();

} // namespace daq
