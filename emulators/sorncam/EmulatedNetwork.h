#pragma once
// The emulated cameras on one link, as the grabber's software sees them: configuration file,
// finder, grabbers and a clock that is either real time or virtual (tests move it, and every sleep
// of the library moves it too). Interrupts are delivered on a thread of the network's own, never
// under its lock, so a callback may call back into the cameras.
#include "emulators/sorncam/Control.h"
#include "emulators/sorncam/Ipx.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sorncam {

class EmulatedCamera;

class EmulatedNetwork final : public ipx::Backend, public Control {
public:
    EmulatedNetwork();
    ~EmulatedNetwork() override;

    // ipx::Backend
    ipx::Result loadConfig(const std::string& path) override;
    ipx::Result find(std::vector<ipx::DeviceEntry>& found, int timeoutMs) override;
    ipx::Result selectDevice(ipx::DeviceEntry& chosen) override;
    ipx::Result setIp(const ipx::DeviceEntry& device, const std::string& ipBracketed) override;
    ipx::Result setName(const std::string& mac, const std::string& name) override;
    std::unique_ptr<ipx::Grabber> makeGrabber() override;
    void sleepMs(int ms) override;
    std::int64_t nowMs() override { return nowUs() / 1000; }

    // Control
    void resetAll() override;
    int addCamera(const CameraSpec& spec) override;
    int cameraCount() const override;
    void useVirtualClock(bool on) override;
    void advanceMs(std::int64_t ms) override;
    void stopClock(bool stopped) override;
    void setExternalInput(int camera, bool high) override;
    void pulseExternalInput(int camera) override;
    void pulseExternalInputAfterRecordStart(int camera, int ms) override;
    void raiseInterrupt(int camera, int times) override;
    void refuseCommands(int camera, int skip, int count) override;
    void faultAnswers(int camera, AnswerFault fault, int skip, int count) override;
    void failGrabs(int camera, int count) override;
    void scriptAnswers(int camera, const std::vector<std::uint8_t>& bytes) override;
    void unplug(int camera) override;
    void unplugAfterGrabs(int camera, int grabs) override;
    void holdReadouts(int camera, int afterGrabs) override;
    void releaseReadouts(int camera) override;
    bool readoutHeld(int camera) const override;
    std::vector<std::string> transcript(int camera) const override;
    void clearTranscript(int camera) override;
    int userRegister(int camera, int reg) const override;
    void setUserRegister(int camera, int reg, int value) override;
    int sensorRegister(int camera, int reg) const override;
    std::vector<std::uint8_t> eeprom(int camera) const override;
    void setEeprom(int camera, int address, const std::vector<std::uint8_t>& bytes) override;
    std::string plcProgram(int camera) const override;
    bool recording(int camera) const override;
    std::int64_t triggerFrameStamp(int camera) const override;
    std::int64_t framesRecorded(int camera) const override;
    // The answer of the device picker: a camera index, or -1 for "the only one, else cancelled".
    void setPickedCamera(int index) { m_picked = index; }

    // For the cameras and grabbers.
    std::recursive_mutex& mutex() const { return m_mutex; }
    std::int64_t nowUs() const;
    void queueInterrupt(std::shared_ptr<std::function<void()>> callback);
    std::shared_ptr<EmulatedCamera> cameraByMac(const std::string& mac) const;
    // Where a held readout waits (lock held once): it wakes on a release, reset or unplug.
    void waitAtGate(EmulatedCamera& camera, std::unique_lock<std::recursive_mutex>& lock);

private:
    void advanceAll();
    void run();
    EmulatedCamera& at(int camera) const;

    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_gateOpened;
    std::vector<std::shared_ptr<EmulatedCamera>> m_cameras;
    bool m_virtual = false;
    bool m_stopped = false;
    std::int64_t m_virtualUs = 0;
    std::int64_t m_stoppedAtUs = 0;
    std::int64_t m_realOriginUs = 0;
    int m_picked = -1;

    std::mutex m_queueMutex;
    std::condition_variable m_queueWake;
    std::deque<std::shared_ptr<std::function<void()>>> m_queue;
    bool m_quit = false;
    std::thread m_thread;
};

}  // namespace sorncam
