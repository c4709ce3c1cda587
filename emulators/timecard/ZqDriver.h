#pragma once
// The timing card's kernel driver as the card libraries see it: open a card, read its
// configuration record, map its two 2048-byte windows, run driver lists and wait for interrupts.
// Windows are accessor objects, not raw memory: the card acts on some writes (the mailbox
// doorbell, the time latch, write-1-to-clear status), so a read must ask the card.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace zq {

constexpr uint32_t kWindowBytes = 2048;
constexpr size_t kConfigBytes = 56;
constexpr size_t kInterruptListWords = 45;  // fifteen entries of opcode, operand 1, operand 2

// Run-list opcodes the libraries use.
constexpr uint32_t kRunWait = 0x89;
constexpr uint32_t kRunPciRead = 0x1001D;
constexpr uint32_t kRunPciWrite = 0x10020;

struct RunListEntry {
    uint32_t opcode = 0;
    uint32_t op1 = 0;
    uint32_t op2 = 0;
};

// One mapped window. Offsets are checked by the callers; an accessor given an offset outside the
// window reads 0 and ignores the write.
class Window {
public:
    virtual ~Window() = default;
    virtual uint32_t read32(uint32_t offset) = 0;
    virtual void write32(uint32_t offset, uint32_t value) = 0;
    virtual uint8_t read8(uint32_t offset) = 0;
    virtual void write8(uint32_t offset, uint8_t value) = 0;
};

// One open device handle. Several may be open on one card at once and see the same card.
class Handle {
public:
    virtual ~Handle() = default;
    virtual bool runList(RunListEntry& entry) = 0;
    virtual bool getConfig(uint8_t (&record)[kConfigBytes]) = 0;
    virtual std::shared_ptr<Window> map(uint32_t physical, uint32_t length) = 0;
    virtual bool unmap(const std::shared_ptr<Window>& window) = 0;
    // Blocks until the handle is closed from another thread, signalling the list's event (entry
    // 14, operand 1) at every interrupt. False for a list the driver does not accept.
    virtual bool waitInterrupt(const uint32_t (&list)[kInterruptListWords]) = 0;
    // Ends a wait on this handle; further calls fail.
    virtual void close() = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    // Null when the card is not there.
    virtual std::shared_ptr<Handle> open(int card) = 0;
    // The host's pause between mailbox polls; an emulated card on a virtual clock moves time.
    virtual void pause(std::chrono::microseconds span) = 0;
    // The host's monotonic clock in microseconds, on the same footing as pause.
    virtual int64_t hostNowUs() = 0;
};

// The backend of this process, chosen once at the first call: TAVRO_ZQ_BACKEND, else the name
// the program handed over, "emulated" (the default, also where no card exists) or "none" (no card
// at all). A real card's driver plugs in here.
Driver& driver();
// The program's choice (its setting), handed over before the first driver() call.
void chooseBackend(const std::string& name);

} // namespace zq
