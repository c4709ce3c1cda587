#pragma once
// An emulated tracking mount on a pseudo-terminal: it answers each status request (0xAA 0x00 ck)
// with a 23-byte status packet, a reset (0xAA 0x03 ck) with one too, and echoes a loop-back test
// packet, as a loop-back plug would. Its pointing moves a step per answer. Switches make it send
// junk first, cut packets short, answer late, spoil checksums, ignore the reset or fall silent.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace emu {

class EmuMount {
public:
    EmuMount() = default;
    ~EmuMount();
    EmuMount(const EmuMount&) = delete;
    EmuMount& operator=(const EmuMount&) = delete;

    // The mount of the program, on its own line, opened on first use: none when the environment's
    // TAVRO_MOUNT_BACKEND, else the setting handed over, is "none". The first call's choice holds.
    static EmuMount* shared(const std::string& setting);

    bool open();
    void close();
    const std::string& devicePath() const { return m_path; }

    struct Script {
        int junkBytes = 0;      // before each answer
        int shortAnswers = 0;   // the next answers lose their last byte
        int badChecksums = 0;   // the next answers carry a wrong checksum
        int delayMs = 0;        // before each answer
        bool silent = false;
        bool ignoreReset = false;
    };
    void setScript(const Script& script);
    void setPointing(double azimuthDeg, double elevationDeg, double stepDeg);
    uint64_t requests() const { return m_requests.load(); }
    uint64_t resets() const { return m_resets.load(); }

    // The status packet the mount sends for a pointing, checksum included.
    static std::array<uint8_t, 23> statusPacket(int mode, double azimuthDeg, double elevationDeg);
    static uint8_t checksum(const uint8_t* bytes, size_t n);

private:
    void run();
    void answer(std::vector<uint8_t> bytes);
    bool wait(int ms);

    int m_master = -1;
    int m_slaveKeep = -1;
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<uint64_t> m_requests {0};
    std::atomic<uint64_t> m_resets {0};
    mutable std::mutex m_mutex;
    Script m_script;
    double m_azimuth = 10.0, m_elevation = 5.0, m_step = 0.01;
};

} // namespace emu
