#pragma once
// One emulated camera behind the grabber seam: its two-wire bus on port 4 (the FPGA register file
// at 0x56 and the EEPROM at 0x50), the ring memory of frames, the control register's modes, the
// trigger logic of the grabber's program, interrupt 1 and the fault switches. Frames are made on
// demand from their number, so the ring holds one counter per slot, never pixels.
//
// Every member runs under the network's lock (EmulatedNetwork), which the Device calls take.
#include "emulators/sorncam/Control.h"
#include "emulators/sorncam/Ipx.h"
#include "emulators/sorncam/PlcProgram.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorncam {

class EmulatedNetwork;

class EmulatedCamera final : public ipx::Device {
public:
    static constexpr int kEepromSize = 32768;
    static constexpr std::uint32_t kNeverWritten = 0xFFFFFFFFu;

    // index: the camera's place on the network, stamped into its frames as their head.
    EmulatedCamera(EmulatedNetwork& network, const CameraSpec& spec, int index);
    ~EmulatedCamera() override;

    // ipx::Device
    bool connected() const override;
    bool portAvailable(int port) const override;
    ipx::Result configPort(int port, const std::string& settings) override;
    ipx::Result sendCommand(int port, const std::uint8_t* bytes, std::size_t count, int flags) override;
    ipx::Result resetAnswerQueue(int port) override;
    ipx::Result receiveAnswer(int port, std::uint8_t* buffer, std::size_t count, int timeoutMs) override;
    ipx::Result reset() override;
    ipx::Result resetModule() override;
    ipx::Result resetLink() override;
    ipx::Result registerInterrupt(int irq, std::function<void()> callback) override;
    int channelCount() const override { return m_spec.channels; }
    ipx::Extension* extension(int id) override;

    // Used by the grabber and the network (lock held).
    const CameraSpec& spec() const { return m_spec; }
    ipx::DeviceEntry entry() const;
    void setNetworkIdentity(const std::string& ip, const std::string& name)
    {
        m_spec.ip = ip;
        m_spec.name = name;
    }
    bool unplugged() const { return m_unplugged; }
    void unplug();
    void attach(bool on) { m_attached = on; }
    int frameWidth() const;
    int frameHeight() const;
    void advanceTo(std::int64_t nowUs);
    void log(std::string line);
    // The frame on the stream into buffer; kTimeout when none is waiting.
    ipx::Result grab(std::uint8_t* buffer, std::size_t size);

    // Test hooks (lock held).
    void setExternalInput(bool high);
    void pulseExternalInput();
    void pulseAfterRecordStart(int ms) { m_pulseAfterMs = ms; }
    void raiseInterrupt(int times);
    void refuseCommands(int skip, int count) { m_refuseSkip = skip; m_refuseCount = count; }
    void faultAnswers(AnswerFault fault, int skip, int count);
    void failGrabs(int count) { m_failGrabs = count; }
    void scriptAnswers(const std::vector<std::uint8_t>& bytes)
    {
        m_script.assign(bytes.begin(), bytes.end());
        m_scripted = true;
    }
    void unplugAfterGrabs(int grabs) { m_unplugAfterGrabs = grabs; }
    void holdReadouts(int afterGrabs) { m_holdAfter = afterGrabs; }
    void releaseReadouts() { m_holdAfter = -1; }
    // True when the grab about to be made is a readout the gate holds; counts the ones let through.
    bool holdsThisGrab();
    bool gateOpen() const { return m_holdAfter < 0 || m_unplugged; }
    bool readoutHeld() const { return m_readoutHeld; }
    void setReadoutHeld(bool held) { m_readoutHeld = held; }
    std::vector<std::string>& transcript() { return m_transcript; }
    int readRegister(int reg) const;
    void storeRegister(int reg, int value);
    int sensorRegister(int reg) const { return m_sensor[reg & 15]; }
    std::vector<std::uint8_t>& eeprom() { return m_eeprom; }
    const std::string& plcText() const { return m_plcText; }
    bool recording() const { return m_recording; }
    std::int64_t triggerFrameStamp() const { return m_triggerStamp; }
    std::int64_t framesRecorded() const { return m_written; }

private:
    class ProgramExtension;
    class PulseExtension;

    ipx::Result busCommand(const std::uint8_t* bytes, std::size_t count, int flags);
    void writeRegister(int reg, std::uint8_t value);
    void control(std::uint8_t value);
    void startRecording(bool testPattern);
    void stopRecording();
    void writeFrame();
    void resizeRing();
    std::int64_t ringSlots() const;
    std::int64_t framePeriodUs() const;
    std::uint32_t postTriggerCount() const;
    void evaluateSignals();
    void trigger();
    void installProgram(const PlcProgram& program, const std::string& text);
    std::int64_t now() const;

    EmulatedNetwork& m_network;
    CameraSpec m_spec;
    int m_index;
    bool m_unplugged = false;
    bool m_attached = false;
    bool m_portConfigured = false;

    std::uint8_t m_regs[256] = {};
    std::uint16_t m_sensor[16] = {};
    std::uint8_t m_pointer = 0;  // the FPGA keeps it across a stop
    std::vector<std::uint8_t> m_eeprom;
    std::uint16_t m_eepromPointer = 0;
    std::int64_t m_eepromBusyUntilUs = 0;
    std::deque<std::uint8_t> m_answers;

    // Recording: one frame number per ring slot.
    std::vector<std::uint32_t> m_ring;
    bool m_recording = false;
    bool m_testPattern = false;
    bool m_wrapped = false;
    std::int64_t m_slot = -1;
    std::int64_t m_written = 0;
    std::int64_t m_nextFrameUs = 0;
    std::int64_t m_recordStartUs = 0;
    bool m_triggered = false;
    std::int64_t m_remaining = 0;
    std::int64_t m_triggerStamp = -1;
    std::optional<std::uint32_t> m_pending;
    bool m_pendingReadout = false;

    // Signals and the grabber's program.
    bool m_input0 = false;
    int m_pulseAfterMs = -1;
    bool m_pulseDone = false;
    std::optional<PlcProgram> m_program;
    std::string m_plcText;
    std::string m_pendingText;
    std::uint16_t m_outputs = 0;
    std::int64_t m_pulseParams[4] = {2, 0, 0, 0};
    std::shared_ptr<std::function<void()>> m_interrupt;
    std::unique_ptr<ProgramExtension> m_programExtension;
    std::unique_ptr<PulseExtension> m_pulseExtension;

    // Faults.
    int m_refuseSkip = 0;
    int m_refuseCount = 0;
    AnswerFault m_answerFault = AnswerFault::None;
    int m_answerSkip = 0;
    int m_answerCount = 0;
    int m_failGrabs = 0;
    bool m_scripted = false;
    std::deque<std::uint8_t> m_script;
    int m_unplugAfterGrabs = -1;
    int m_holdAfter = -1;  // readout grabs still let through; -1: no gate
    bool m_readoutHeld = false;
    std::uint32_t m_noise = 0x2545F491u;

    std::vector<std::string> m_transcript;
};

}  // namespace sorncam
