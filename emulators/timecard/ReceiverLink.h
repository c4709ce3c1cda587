#pragma once
// The serial line between the emulated card and its GPS receiver, as a pseudo-terminal pair: the
// card holds the master side; the receiver runs on a thread of its own and opens the slave side by
// its device path, like any serial device. Switches on the receiver's side make it fall silent,
// answer empty, cut a packet short, send junk or a bad checksum, or close its end.
#include "emulators/timecard/EmuReceiver.h"
#include "emulators/timecard/ReceiverFrame.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zq::emu {

enum class ReplyFault { None, Silent, Empty, Short, Junk, BadChecksum };

class ReceiverLink {
public:
    explicit ReceiverLink(EmuReceiver& receiver);
    ~ReceiverLink();

    // Opens the pair, starts the receiver and waits (bounded) for its first automatic reports.
    bool open();
    void close();
    // The receiver closes its end; the card sees the line hang up.
    void closeFarEnd();
    bool isOpen() const { return m_master >= 0; }
    std::string devicePath() const { return m_path; }

    // The next `count` answers (all of them when count < 0) suffer the fault.
    void setFault(ReplyFault fault, int count = -1);

    // Card side. False when the line is down.
    bool send(const Packet& packet);
    enum class Outcome { Got, Mismatch, Silent, LineDown };
    // Reads for up to waitMs until a packet with the wanted id arrives: Got when its length byte
    // (data bytes + 1) matches (any length when wantLength is 0), Mismatch when it does not.
    Outcome await(uint8_t wantId, uint8_t wantLength, int waitMs, Packet& reply);
    // Takes in whatever is waiting without blocking.
    void drain();
    // The last packet of an id received on the line.
    bool held(uint8_t id, Packet& out) const;
    FrameDecoder::Counts counts() const;
    // Requests the receiver has read (its own decoder's count).
    uint64_t requestsSeen() const { return m_requestsSeen.load(); }

private:
    void receiverThread(std::string path);
    bool readInto(int timeoutMs, bool& lineDown);

    EmuReceiver& m_receiver;
    int m_master = -1;
    int m_slaveKeep = -1;  // keeps the line up until the receiver has opened its end
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_farClosed {false};
    std::atomic<uint64_t> m_requestsSeen {0};

    mutable std::mutex m_mutex;  // the card side's decoder and held packets
    FrameDecoder m_decoder;
    std::vector<Packet> m_incoming;
    std::map<uint8_t, Packet> m_held;

    std::mutex m_faultMutex;
    ReplyFault m_fault = ReplyFault::None;
    int m_faultCount = 0;
};

} // namespace zq::emu
