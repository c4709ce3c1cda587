#pragma once
// The frame-grabber seam the camera library talks through: a finder, a grabber linked to one device,
// the device's serial port 4 (the camera's two-wire bus) with its command and answer queues, its
// extensions and interrupt 1. The emulated cameras implement it; a real driver would plug in here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ipx {

// 0 success; positive values are the grabber's own errors and reach the library's callers unchanged.
using Result = int;
inline constexpr Result kOk = 0;
inline constexpr Result kFailed = 1;        // refused or not acknowledged
inline constexpr Result kTimeout = 2;       // no answer or no frame in time
inline constexpr Result kNotConnected = 3;  // the device is gone
inline constexpr Result kNotFound = 4;      // no such device, port or extension
inline constexpr Result kBadConfig = 5;     // the configuration file cannot be read
inline constexpr Result kCancelled = 25;    // the user closed the device picker

struct DeviceEntry {
    int accessMode = 0;
    std::string adapterId;
    std::string ip;  // bracketed: "[192.168.1.20]"
    std::string mac;
    std::string name;
};

class Extension {
public:
    virtual ~Extension() = default;
    virtual Result setParam(int id, std::int64_t value) = 0;
    virtual Result setText(int id, const std::string& text) = 0;
    virtual Result commit() = 0;
};

class Device {
public:
    virtual ~Device() = default;
    virtual bool connected() const = 0;
    virtual bool portAvailable(int port) const = 0;
    virtual Result configPort(int port, const std::string& settings) = 0;
    // flags 7: the transfer ends with a stop; 5: it ends without one (a repeated start follows).
    virtual Result sendCommand(int port, const std::uint8_t* bytes, std::size_t count, int flags) = 0;
    virtual Result resetAnswerQueue(int port) = 0;
    virtual Result receiveAnswer(int port, std::uint8_t* buffer, std::size_t count, int timeoutMs) = 0;
    virtual Result reset() = 0;
    virtual Result resetModule() = 0;
    virtual Result resetLink() = 0;
    // An empty callback unregisters. Never waits for a callback that is running, so a callback may
    // unregister itself and a caller may unregister while holding locks the callback takes.
    virtual Result registerInterrupt(int irq, std::function<void()> callback) = 0;
    virtual int channelCount() const = 0;
    virtual Extension* extension(int id) = 0;  // null when the device has none of that id
};

class Grabber {
public:
    virtual ~Grabber() = default;
    virtual Result connect(const DeviceEntry& entry) = 0;
    virtual Result disconnect() = 0;
    virtual bool linked() const = 0;
    virtual Device& device() = 0;  // only while linked
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The camera interface's width and height, written to the device and to the grabber.
    virtual Result setSize(int width, int height) = 0;
    virtual Result saveConfig() = 0;
    virtual Result grab(int channel, std::uint8_t* buffer, std::size_t size, int timeoutMs) = 0;
};

// Everything the library needs of the grabber's software: configuration, discovery, grabbers, and
// the time it sleeps by (the emulated cameras run on the same clock).
class Backend {
public:
    virtual ~Backend() = default;
    virtual Result loadConfig(const std::string& path) = 0;
    virtual Result find(std::vector<DeviceEntry>& found, int timeoutMs) = 0;
    virtual Result selectDevice(DeviceEntry& chosen) = 0;
    // Network settings of a device found by find(): its IP address (bracketed) and its name.
    virtual Result setIp(const DeviceEntry& device, const std::string& ipBracketed) = 0;
    virtual Result setName(const std::string& mac, const std::string& name) = 0;
    virtual std::unique_ptr<Grabber> makeGrabber() = 0;
    virtual void sleepMs(int ms) = 0;
    virtual std::int64_t nowMs() = 0;
};

}  // namespace ipx
