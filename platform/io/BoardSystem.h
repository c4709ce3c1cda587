#pragma once
// The camera board's kernel driver as the board library sees it: devices opened by name, control
// requests with fixed-size inputs and outputs, plain reads of image bytes, and the command port of
// one board mapped at a time. The map request answers a port word; that word is a token the
// system turns back into the board's register window, never an address.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace board {

// Two 32-bit registers: status at offset 0, data at offset 8.
class IRegisterWindow {
public:
    virtual ~IRegisterWindow() = default;
    virtual uint32_t read32(uint32_t offset) = 0;
    virtual void write32(uint32_t offset, uint32_t value) = 0;
    // A burst on one register: up to n reads, stopping once no word waits (the count that came),
    // and n writes in a row.
    virtual size_t readWords(uint32_t offset, uint32_t* dst, size_t n) = 0;
    virtual void writeWords(uint32_t offset, const uint32_t* src, size_t n) = 0;
};

class IBoardDevice {
public:
    virtual ~IBoardDevice() = default;
    // One control request; *returned receives the bytes written to out. False on failure.
    virtual bool control(uint32_t code, const void* in, size_t inSize, void* out, size_t outSize,
                         size_t* returned) = 0;
    // Reads up to n image bytes; *got receives how many came. False on failure.
    virtual bool read(void* dst, size_t n, size_t* got) = 0;
    // The same read scattered by rows, as the board's transfer fills a page list: row y of
    // rowBytes lands at first + y * stride (stride negative for rows laid bottom up). *got as read.
    virtual bool readRows(uint8_t* first, size_t rowBytes, size_t rows, ptrdiff_t stride, size_t* got) = 0;
};

// Where a downloaded image's rows go: pitch 0 packs them; reversed lays them bottom up.
struct RowLayout {
    size_t pitch = 0;
    bool reversed = false;
};

class IBoardSystem {
public:
    virtual ~IBoardSystem() = default;
    // Null when no such device exists.
    virtual std::unique_ptr<IBoardDevice> open(const std::string& name) = 0;
    // The window behind a port word a map request answered; null for any other word.
    virtual IRegisterWindow* window(uint32_t portToken) = 0;
};

// Control codes of the driver.
namespace ctl {
constexpr uint32_t DriverInfo = 0x86002400;   // out: 28 bytes, a zero-ended version text
constexpr uint32_t BoardConfig = 0x86002404;  // out: 132 bytes, word 0 the board count
constexpr uint32_t MapBoard = 0x86002184;     // in/out: 156 bytes, six words at 24..47
constexpr uint32_t ReleaseBoard = 0x86002188; // in: 156 bytes
constexpr uint32_t ImageRequest = 0x86002418; // in: 4-byte page count
constexpr size_t kDriverInfoBytes = 28;
constexpr size_t kBoardConfigBytes = 132;
constexpr size_t kMapBytes = 156;
constexpr size_t kMapWordsOffset = 24;
} // namespace ctl

// The device of board index i: index 0 is also the driver's own device.
inline std::string DeviceName(int index) { return "$RIVOZ" + std::to_string(index); }

} // namespace board
