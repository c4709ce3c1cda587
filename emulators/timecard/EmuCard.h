#pragma once
// The emulated timing card behind the driver seam: its register block and dual-port RAM as
// accessor windows, the command mailbox with the settings it keeps, data requests, the relay to
// its GPS receiver over a serial line, event capture, the strobe, the heartbeat and the card
// clock (real time for the programs, a virtual clock for tests). Logs and switches let tests see
// every byte the libraries send and make the card fail in each way the libraries must survive.
#include "emulators/timecard/EmuReceiver.h"
#include "emulators/timecard/ReceiverLink.h"
#include "emulators/timecard/ZqDriver.h"

#include <array>
#include <cstdint>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace zq::emu {

class CardHandle;

// Register offsets.
enum : uint32_t {
    kTimeReq = 0x00,
    kControl = 0x10,
    kAck = 0x14,
    kMask = 0x18,
    kIntStat = 0x1C,
    kStrobe1 = 0x20,
    kStrobe0 = 0x24,
    kTime1 = 0x30,
    kTime0 = 0x34,
    kEvent1 = 0x38,
    kEvent0 = 0x3C,
};

// Where the card's DP-RAM areas sit (offset table at 2040-2047).
enum : uint16_t {
    kYearWordAt = 0x000,
    kInputAt = 0x010,
    kOutputAt = 0x200,
    kGpsAt = 0x300,
};

// The addresses the configuration record gives for the two windows.
constexpr uint32_t kRegisterAddress = 0xFEB00000;
constexpr uint32_t kDpRamAddress = 0xFEB00800;

class EmuCard : public Driver {
public:
    static EmuCard& instance();

    // Driver
    std::shared_ptr<Handle> open(int card) override;
    void pause(std::chrono::microseconds span) override;
    int64_t hostNowUs() override;

    // --- test and wiring API ---
    // Back to the state at load: real-time clock, card 0 present, settings and logs cleared, no
    // switch on, receiver line open.
    void reset();
    // From now on time moves only by advance() and the host's pauses.
    void useVirtualClock(int64_t cardTimeUs);
    void advance(int64_t us);
    void stopClock(bool stopped);
    int64_t cardTimeUs();

    void setPresentCards(std::set<int> cards);
    void setStatus(uint8_t bits);
    void injectEdge(bool rising);
    // A pulse on the trigger/event input, as a cable gives it: both edges, so it counts whichever
    // edge the card captures.
    void pulseEventInput();

    void setNoAck(bool on);
    void setAckDelayUs(int64_t us);
    void setWrongEcho(bool on);
    // The card answers a data request for this id as unknown (an older card).
    void setRequestMissing(uint8_t id);
    void setGpsLengthZero(bool on);
    // Every relay request finds these bytes in the GPS area (length byte, id, data), whatever the
    // receiver would say; empty gives the receiver back.
    void placeGpsArea(std::vector<uint8_t> area);
    void setReceiverPresent(bool on);
    void setReplyFault(ReplyFault fault, int count = -1);
    void closeReceiverLine();
    // How long (real time) the card waits for its receiver's reply.
    void setReceiverWaitMs(int ms);
    void allowManufacturing(bool on);
    void setStuckDpByte(int position, int value);  // value < 0 frees it
    void setMode(uint8_t mode);

    struct Doorbell {
        uint8_t post = 0;
        std::vector<uint8_t> bytes;  // command id and parameters as the card read them
    };
    std::vector<Doorbell> doorbells();
    struct RegisterWrite {
        uint32_t offset = 0;
        uint32_t value = 0;
    };
    std::vector<RegisterWrite> registerWrites();
    std::vector<Packet> relayed();  // packets sent on to the receiver
    // Every time the card latched into its event registers, in order: an edge of the event input
    // or the strobe.
    struct LatchedEvent {
        enum Source { Edge, Strobe } source = Edge;
        uint32_t seconds = 0;
        uint32_t microseconds = 0;
    };
    std::vector<LatchedEvent> latchedEvents();
    void clearLogs();

    // The heartbeat's rate while it runs; 0 while it is off or once the strobe has ended it.
    double heartbeatHz();
    // Whether the heartbeat is switched on (its output may have been ended by the strobe since).
    bool heartbeatEnabled();
    // Heartbeat pulses at card times within [fromUs, toUs], at the rate set now.
    int64_t heartbeatPulses(int64_t fromUs, int64_t toUs);
    // The heartbeat pulses the card has given out by a host time (the card's host clock: the
    // steady clock, or the virtual one) or by a card time, counted over every run since reset. The
    // output stops at the strobe time that ends an acquisition, until the heartbeat is set again.
    // Safe from any thread.
    int64_t heartbeatTicksAtHost(int64_t hostUs);
    int64_t heartbeatTicksAtCard(int64_t cardUs);
    uint32_t reg(uint32_t offset);
    int mappedWindows();
    // Waits until a thread is blocked in the driver's interrupt wait; false after timeoutMs.
    bool waitForInterruptWaiter(int timeoutMs);
    int openHandles();
    FrameDecoder::Counts receiverLineCounts();
    uint64_t receiverRequests();
    EmuReceiver& receiver() { return m_receiver; }

    // --- used by the card's handles and windows ---
    uint32_t readReg(uint32_t offset);
    void writeReg(uint32_t offset, uint32_t value);
    uint8_t readDp(uint32_t offset);
    void writeDp(uint32_t offset, uint8_t value);
    bool runList(RunListEntry& e);
    bool waitInterrupt(const uint32_t (&list)[kInterruptListWords], class CardHandle* handle);
    void handleClosed(CardHandle* handle);
    void mapped(int delta);

private:
    EmuCard();
    void resetLocked();
    int64_t hostNowLocked();
    int64_t cardNowLocked();
    void setCardTimeLocked(int64_t cardUs);
    int64_t strobeUsLocked() const;
    int64_t heartbeatTicksLocked(int64_t cardUs) const;
    void endHeartbeatLocked(int64_t cardUs);
    void setHeartbeatLocked(const std::vector<uint8_t>& setting);
    void jumpHeartbeatLocked(int64_t fromCardUs, int64_t toCardUs);
    void catchUpLocked();
    void updateInterruptsLocked();
    void latchTimeLocked();
    void doorbellLocked(std::unique_lock<std::mutex>& lock, uint8_t post);
    bool commandLocked(std::unique_lock<std::mutex>& lock, uint8_t id, const std::vector<uint8_t>& p);
    void dataRequestLocked(uint8_t id);
    void gpsAreaLocked(const Packet* packet);
    size_t paramCountLocked(uint8_t id, uint16_t at);
    std::vector<uint8_t> settingLocked(uint8_t id);
    void ensureLinkLocked();

    std::mutex m_mutex;
    std::condition_variable m_waitCv;
    std::condition_variable m_waiterCv;  // a thread has begun to wait for interrupts
    std::array<uint32_t, kWindowBytes / 4> m_regs {};
    std::array<uint8_t, kWindowBytes> m_dp {};
    std::map<int, uint8_t> m_stuck;

    bool m_virtual = false;
    int64_t m_virtualHostUs = 0;
    int64_t m_cardBaseUs = 0;   // card time at m_hostBaseUs
    int64_t m_hostBaseUs = 0;
    bool m_clockStopped = false;

    std::set<int> m_present {0};
    uint8_t m_status = 0x7;
    bool m_captureArmed = false;
    bool m_strobeArmed = false;
    uint32_t m_lastPending = 0;

    bool m_noAck = false;
    int64_t m_ackDelayUs = 0;
    bool m_ackPending = false;
    int64_t m_ackAtUs = 0;
    bool m_wrongEcho = false;
    std::set<uint8_t> m_missing;
    bool m_gpsLengthZero = false;
    std::vector<uint8_t> m_placedGpsArea;
    bool m_receiverPresent = true;
    int m_receiverWaitMs = 250;
    bool m_manufacturing = false;

    std::map<uint8_t, std::vector<uint8_t>> m_settings;
    // The heartbeat's runs in card time (100 ns units); the last is open while it runs.
    struct HeartbeatRun {
        int64_t from = 0;
        int64_t to = INT64_MAX;
        int64_t period = 1;
        int64_t ticksBefore = 0;
    };
    std::vector<HeartbeatRun> m_heartbeatRuns;
    bool m_heartbeatRunning = false;
    int m_yearOverride = 0;
    int m_yearWritten = 0;  // the year set by command 0x13, 0 = the clock's
    std::map<uint32_t, uint32_t> m_pciWritten;
    std::vector<Doorbell> m_doorbells;
    std::vector<RegisterWrite> m_writes;
    std::vector<Packet> m_relayed;
    std::vector<LatchedEvent> m_latched;

    std::set<CardHandle*> m_waiters;
    int m_openHandles = 0;
    int m_mapped = 0;

    EmuReceiver m_receiver;
    std::unique_ptr<ReceiverLink> m_link;
};

} // namespace zq::emu
