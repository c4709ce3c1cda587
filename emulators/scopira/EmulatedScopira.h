#pragma once
// The Scopira camera control, emulated over a camera head: rate codes with the model's sizes, the
// exposure divisor, the trigger position, the modes, one recording in memory and frames read from
// the head. Every call is logged (dispatch id and arguments), so the driver's traffic can be checked.
// One control at a time may have a head open, as with a real camera.
//
// Thread-safe: the driver's worker threads call it beside the user-interface thread.
#include "emulators/camera/CameraHead.h"
#include "platform/io/ScopiraControl.h"

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace scopira {

struct ControlConfig {
    std::string model = "SDEMO";
    std::vector<RateCodeSize> codes;  // the first is the size after opening
    uint8_t versions[4][4] = {{1, 2, 3, 0}, {2, 0, 17, 0}, {3, 1, 4, 0}, {1, 0, 0, 0}};
    int bits = 8;  // 24: colour frames, the head's mosaic byte in every channel
};

struct ControlCall {
    int id = 0;
    std::vector<int> args;  // a place the driver passed empty is logged as kNull
    bool operator==(const ControlCall&) const = default;
};
constexpr int kNull = INT_MIN;

class EmulatedControl : public IScopiraControl {
public:
    EmulatedControl(ControlConfig config, std::shared_ptr<emu::CameraHead> head);
    ~EmulatedControl() override;

    emu::CameraHead& head() const { return *m_head; }
    std::vector<ControlCall> Calls() const;
    void ClearCalls();
    // Calls of this id answer failure from now on (0: none).
    void SetRefusedId(int id);

    int Open(int camera, int a, int b, int c) override;
    int Command4() override;
    int GetMode() override;
    int Status6() override;
    int Command7(int value) override;
    int Command13() override;
    int GetRateCode() override;
    int SetRateCode(int code) override;
    int GetMemoryFrames() override;
    int GetInfo(uint8_t* block, int size) override;
    int GetFrame(int index, uint8_t* dst, int size, int* flag) override;
    int GetImageSize(int* width, int* height) override;
    int GetDivisor() override;
    int SetDivisor(int divisor) override;
    int GetTrigger(int* frames, int* edge) override;
    int SetTrigger(int percent, int edge) override;
    int GetFramesRecorded() override;
    void Command33() override;
    void Command36() override;
    int SetMode(int mode, const int* a, const int* b, const int* c) override;
    int SetSlave(int flag) override;

private:
    // Logs the call; false when the id is refused or the control is not open.
    bool call(int id, std::vector<int> args, bool needsOpen = true);
    const RateCodeSize* findCode(int code) const;
    void applyTimingLocked(emu::HeadSetup& s) const;
    void close();

    ControlConfig m_config;
    std::shared_ptr<emu::CameraHead> m_head;
    mutable std::mutex m_lock;
    std::vector<ControlCall> m_calls;
    int m_refusedId = 0;
    bool m_open = false;
    int m_code = 0;
    int m_divisor = 1;
    int m_percent = 0;
    int m_edge = 2;
    int m_mode = 0;
    std::vector<uint8_t> m_raw;
};

} // namespace scopira
