#pragma once
// What tests and a host's test panel may do to the emulated cameras: add them, move their clock,
// raise their inputs, switch faults on and read the traffic. Header only and wholly abstract, so a
// program reaches the one instance inside the camera library without a copy of the emulator.
#include <cstdint>
#include <string>
#include <vector>

namespace sorncam {

struct CameraSpec {
    std::string name = "Sorn camera";
    std::string mac = "00-50-C2-1A-00-01";
    std::string ip = "[192.168.1.20]";  // bracketed, as the finder lists it
    std::string adapterId = "eth0";
    int accessMode = 1;
    std::uint8_t firmware = 140;
    // Model configuration page: serial; model code (memory code, mono bit, rate class) with the
    // maximum width in the high half; maximum height; register defaults; spare.
    std::uint32_t modelWords[5] = {1001, 0x02800031, 480, 0, 0};
    int channels = 1;
    // Power-on state: window height and width, recording or stopped.
    int height = 478;
    int width = 640;
    bool recording = false;
    std::uint8_t registerDefaults[4] = {0, 0, 0, 0};  // registers 8, 9, 11, 12
};

enum class AnswerFault { None, NoAnswer, Short, Garbage };

class Control {
public:
    virtual ~Control() = default;

    // Removes every camera, clears faults and transcripts, and goes back to real time.
    virtual void resetAll() = 0;
    virtual int addCamera(const CameraSpec& spec) = 0;  // its index
    virtual int cameraCount() const = 0;

    // Virtual time: sleeps of the library and of the cameras advance it instantly.
    virtual void useVirtualClock(bool on) = 0;
    virtual void advanceMs(std::int64_t ms) = 0;
    virtual void stopClock(bool stopped) = 0;  // time stands still, sleeps included

    // External input I0: a level, a pulse, or a pulse this long after recording starts.
    virtual void setExternalInput(int camera, bool high) = 0;
    virtual void pulseExternalInput(int camera) = 0;
    virtual void pulseExternalInputAfterRecordStart(int camera, int ms) = 0;  // -1: off
    // Interrupt 1 raised this many times at once, as a noisy line would.
    virtual void raiseInterrupt(int camera, int times) = 0;

    // Faults. Counts start with the next command, answer or grab.
    virtual void refuseCommands(int camera, int skip, int count) = 0;
    virtual void faultAnswers(int camera, AnswerFault fault, int skip, int count) = 0;
    virtual void failGrabs(int camera, int count) = 0;
    // Every answer byte from here on comes from this script, whatever was asked; once it runs out
    // the camera answers nothing.
    virtual void scriptAnswers(int camera, const std::vector<std::uint8_t>& bytes) = 0;
    virtual void unplug(int camera) = 0;  // the device drops off the link for good
    virtual void unplugAfterGrabs(int camera, int grabs) = 0;  // after that many good grabs
    // A gate on memory readouts: the next afterGrabs readout grabs go through, the one after waits
    // inside the grab until releaseReadouts (or a reset or unplug) and then answers as usual, so a
    // reader is held part-way for as long as a test needs. Stream grabs pass and are not counted.
    virtual void holdReadouts(int camera, int afterGrabs) = 0;
    virtual void releaseReadouts(int camera) = 0;
    virtual bool readoutHeld(int camera) const = 0;  // a grab is waiting at the gate

    // Every command, answer, extension write and grab, one line each.
    virtual std::vector<std::string> transcript(int camera) const = 0;
    virtual void clearTranscript(int camera) = 0;

    virtual int userRegister(int camera, int reg) const = 0;
    virtual void setUserRegister(int camera, int reg, int value) = 0;
    virtual int sensorRegister(int camera, int reg) const = 0;
    virtual std::vector<std::uint8_t> eeprom(int camera) const = 0;
    virtual void setEeprom(int camera, int address, const std::vector<std::uint8_t>& bytes) = 0;
    virtual std::string plcProgram(int camera) const = 0;
    virtual bool recording(int camera) const = 0;
    // The stamp of the frame the camera took as its trigger frame; -1 before a trigger.
    virtual std::int64_t triggerFrameStamp(int camera) const = 0;
    virtual std::int64_t framesRecorded(int camera) const = 0;  // since the last record start
};

}  // namespace sorncam
