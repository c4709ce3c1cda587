#pragma once
// The camera control of the Scopira cameras, one method per dispatch id of its automation interface
// (the id leads each comment). Every argument is a 32-bit integer or a typed place; a frame goes
// into a buffer of a stated size, never to an address passed as an integer. Results follow the
// control's own conventions, which differ per id.
#include <cstdint>

namespace scopira {

// Bytes of the information block (id 19): the zero-terminated model name first.
constexpr int kInfoBytes = 100;
constexpr int kInfoModelBytes = 32;
// From here four version entries of 4 bytes each (major byte, minor byte, 16-bit build, lowest
// byte first): driver, firmware, FPGA, hardware.
constexpr int kInfoVersionOffset = 32;

// One rate code of a model: its rate and image size.
struct RateCodeSize {
    int code = 0;
    int rate = 0;
    int width = 0;
    int height = 0;
};

// Frame index of id 24 that names the newest live frame rather than a recorded one.
constexpr int kLiveFrame = -1;

class IScopiraControl {
public:
    virtual ~IScopiraControl() = default;

    virtual int Open(int camera, int a, int b, int c) = 0;             // 3: 0 = success
    virtual int Command4() = 0;                                        // 4: non-zero = success
    virtual int GetMode() = 0;                                         // 5: the mode; -1, -2 failures
    virtual int Status6() = 0;                                         // 6: the head's state, 0 idle
    virtual int Command7(int value) = 0;                               // 7: non-zero = success
    virtual int Command13() = 0;                                       // 13: ignored
    virtual int GetRateCode() = 0;                                     // 14
    virtual int SetRateCode(int code) = 0;                             // 15: non-zero = success
    virtual int GetMemoryFrames() = 0;                                 // 16: frames a recording holds
    virtual int GetInfo(uint8_t* block, int size) = 0;                 // 19: non-zero = success
    // 24: a frame as a bitmap body (rows bottom-up, padded to 4 bytes); non-zero = success.
    virtual int GetFrame(int index, uint8_t* dst, int size, int* flag) = 0;
    virtual int GetImageSize(int* width, int* height) = 0;             // 25: non-zero = success
    virtual int GetDivisor() = 0;                                      // 26: -1 = failure
    virtual int SetDivisor(int divisor) = 0;                           // 27: non-zero = success
    virtual int GetTrigger(int* frames, int* edge) = 0;                // 28: non-zero = success
    virtual int SetTrigger(int percent, int edge) = 0;                 // 29: non-zero = success
    virtual int GetFramesRecorded() = 0;                               // 31
    virtual void Command33() = 0;                                      // 33
    virtual void Command36() = 0;                                      // 36
    // 37: the mode (0 idle, 1 live, 2 playback, 3 record) and three optional words; non-zero = success.
    virtual int SetMode(int mode, const int* a, const int* b, const int* c) = 0;
    virtual int SetSlave(int flag) = 0;                                // 42: non-zero = success
};

} // namespace scopira
