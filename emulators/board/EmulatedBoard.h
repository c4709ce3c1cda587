#pragma once
// An emulated camera board system: N boards behind one driver, each with the two-register command
// port, a strict parser of the host's frames that logs every protocol error, replies packed into
// 32-bit words with leading 0x00 pad bytes, and image transfer, all over an emulated camera head
// (its clock, states, captures and stamped frames). Fault switches per board exercise the error
// roads of the board library and its callers.
#include "emulators/camera/CameraHead.h"
#include "platform/io/BoardProtocol.h"
#include "platform/io/BoardSystem.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace emu {

struct BoardFaults {
    int onlyCommand = -1;      // the reply switches below hit this command byte only (-1: all)
    bool busy = false;         // ack 5
    bool badEcho = false;      // echoes another command
    bool badSum = false;       // wrong checksum byte
    bool lostReply = false;    // no reply at all
    int slowPolls = 0;         // status polls before the reply shows
    int tricklePolls = 0;      // status polls between reply words (the queue shows, no word waits)
    bool garbage = false;      // noise before DLE STX
    bool oversizeBody = false; // a reply body over 272 bytes
    uint32_t failControl = 0;  // this control code fails
    bool shortRead = false;    // an image read delivers one byte short
    bool noHead = false;       // no sensor head answers
    bool noConfig = false;     // configuration word 6 is 0
    bool disconnected = false; // the board answers nothing; its memory is kept
};

class EmulatedBoard : public board::IRegisterWindow {
public:
    EmulatedBoard(int index, std::shared_ptr<CameraHead> head);

    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    size_t readWords(uint32_t offset, uint32_t* dst, size_t n) override;
    void writeWords(uint32_t offset, const uint32_t* src, size_t n) override;

    CameraHead& head() const { return *m_head; }
    BoardFaults Faults() const;
    void SetFaults(const BoardFaults& faults);
    void SetClockStopped(bool stopped);

    // Every frame the host sent since the last clear, as written (stuffed, with its checksum).
    std::vector<std::vector<uint8_t>> Frames() const;
    // The command bytes of those frames, with the first payload byte of 0x0E/0x0D/0x10 ("0E(0)").
    std::vector<std::string> Commands() const;
    std::vector<std::string> ProtocolErrors() const;
    void ClearLogs();
    // Frames and commands are logged (up to a limit) unless switched off; errors always are.
    void SetLogging(bool on) { m_logging = on; }

    // The image a transfer prepared: the driver's request and read.
    bool RequestImage(uint32_t pages);
    bool ReadImage(uint8_t* dst, size_t n, size_t* got);
    // The read scattered by rows: row y at first + y * stride, each row the picture's width.
    bool ReadImageRows(uint8_t* first, size_t rowBytes, size_t rows, ptrdiff_t stride, size_t* got);

private:
    void feed(uint8_t byte);
    bool popWord(uint32_t* word);
    void writeLocked(uint32_t offset, uint32_t value);
    void handleFrame();
    void reply(uint8_t cmd, uint8_t ack, const uint8_t* data, size_t n);
    void error(const std::string& text);
    bool replyFault(uint8_t cmd) const;
    void fillStatus(uint8_t* out, const HeadFaults& headFaults);
    void fillConfig(uint8_t* out) const;
    void fillSetup(uint8_t* out) const;
    bool applySetup(const uint8_t* block);
    bool prepareImage(int capture, uint32_t frame);
    bool geometry(int capture, int* width, int* height);
    bool readImage(uint8_t* dst, size_t n, size_t rowBytes, ptrdiff_t stride, size_t* got);

    int m_index;
    std::shared_ptr<CameraHead> m_head;
    mutable std::mutex m_lock;
    BoardFaults m_faults;
    // Host -> board parser.
    int m_txState = 0;
    std::vector<uint8_t> m_txBody;
    std::vector<uint8_t> m_txRaw;
    // Board -> host words: read from the front and emptied once drained, so the storage stays.
    struct WordQueue {
        std::vector<uint32_t> words;
        size_t head = 0;
        bool empty() const { return head >= words.size(); }
        size_t size() const { return words.size() - head; }
        uint32_t front() const { return words[head]; }
        void pop_front()
        {
            if (++head >= words.size())
                clear();
        }
        // n words from 4 n bytes, each word's lowest byte first.
        void append(const uint8_t* bytes, size_t n)
        {
            // Words a host never reads (stray replies) do not pile up for ever.
            if (head > 1024) {
                words.erase(words.begin(), words.begin() + std::ptrdiff_t(head));
                head = 0;
            }
            const size_t at = words.size();
            words.resize(at + n);
            for (size_t i = 0; i < n; ++i)
                words[at + i] = board::Get32(bytes + 4 * i);
        }
        // The first n words (n <= size()) to dst.
        void take(uint32_t* dst, size_t n)
        {
            std::copy_n(words.begin() + std::ptrdiff_t(head), n, dst);
            head += n;
            if (head >= words.size())
                clear();
        }
        void clear()
        {
            words.clear();
            head = 0;
        }
    };
    WordQueue m_rx;
    std::vector<uint8_t> m_replyBody, m_replyFramed;
    int m_holdPolls = 0;
    bool m_trickling = false;
    // Image transfer.
    int m_imageCapture = 0;
    uint32_t m_imageFrame = 0;
    int64_t m_imageLive = -1;  // the head's live frame a transfer took, else -1
    HeadSetup m_imageSetup;
    size_t m_imageBytes = 0;
    size_t m_imageWidth = 0;
    bool m_imageReady = false;
    bool m_livePending = false;  // a live transfer waiting for the recording's first frame
    int m_pendingCapture = 0;
    uint32_t m_requestedPages = 0;
    // The setup as last loaded (period and prescaler are the board's own words).
    uint16_t m_period = 400;
    uint16_t m_prescaler = 1000;
    uint8_t m_headConfig[52] = {};
    static constexpr size_t kLogLimit = 100000;
    bool m_logging = true;
    std::vector<std::vector<uint8_t>> m_frames;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_errors;
};

class EmulatedBoardSystem : public board::IBoardSystem {
public:
    explicit EmulatedBoardSystem(std::vector<std::shared_ptr<CameraHead>> heads);
    ~EmulatedBoardSystem() override;

    std::unique_ptr<board::IBoardDevice> open(const std::string& name) override;
    board::IRegisterWindow* window(uint32_t portToken) override;

    int count() const { return int(m_boards.size()); }
    EmulatedBoard& Board(int index) { return *m_boards[size_t(index)]; }
    // Driver calls in order: "open $RIVOZ0", "control 86002400", "read 1024" ...
    std::vector<std::string> DriverLog() const;
    void ClearDriverLog();
    void SetOpenFails(bool fails) { m_openFails = fails; }
    // The driver log and every board's logs on or off (on at first).
    void SetLogging(bool on);
    // A token is port 0x40000000 + board index: a word, not an address.
    static uint32_t TokenOf(int index) { return 0x40000000u + uint32_t(index); }

private:
    friend class EmulatedBoardDevice;
    void log(std::string line);
    bool logging() const { return m_logging; }

    std::vector<std::unique_ptr<EmulatedBoard>> m_boards;
    mutable std::mutex m_logLock;
    std::vector<std::string> m_log;
    bool m_openFails = false;
    bool m_logging = true;
};

} // namespace emu
