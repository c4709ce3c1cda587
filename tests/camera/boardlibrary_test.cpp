// The board library against the emulated boards: the bytes each call puts on the wire, the
// driver calls, the parser on scripted reply words, and the refusals.
#include "camera/veloxa/BoardLibrary.h"
#include "emulators/board/EmulatedBoard.h"
#include "CameraTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Exercises the board library against emulated boards and checks what crosses each boundary. Bench
// builds emulated heads on a shared frame clock, puts an emulated board system over them and a
// CBoardLibrary on a stepping clock, then initializes the library. Each test calls library entry
// points and inspects the board's wire frames, command and driver logs and protocol errors, along
// with the texts collected by Messages, which appends each shown text in order. ReplyParser is
// driven directly with scripted 32-bit words. StarvedHostClock and HookedBoards sit between
// library and emulation to move the clocks at a chosen point, as a host run late would see.
struct Messages : board::IMessageSink {
    // Every text the library shows, in call order; tests compare it to an empty list, count its
    // entries or match them.
    QStringList texts;
    void show(const QString& text) override { texts << text; }
};

// Renders bytes as uppercase two-digit hex separated by single spaces, the form the golden frames
// are written in: {0x0A, 0xFF} gives "0A FF", and an empty vector gives an empty string. Whether a
// separator goes first depends on whether anything was written yet.
std::string hexOf(const std::vector<uint8_t>& bytes)
{
    std::string out;
    for (uint8_t b : bytes) {
        // A space, two hex digits and the terminator fit in four characters, so snprintf never
        // truncates here.
        char t[4];
        std::snprintf(t, sizeof t, "%s%02X", out.empty() ? "" : " ", b);
        out += t;
    }
    return out;
}

// Two emulated boards, the library over them on a clock whose sleeps move it.
struct Bench {
    // Builds `boards` heads with ids 1 upward, all on the same frames clock, and wraps them in one
    // emulated system. It then initializes the library over that system and expects the count it
    // reports to equal the heads made, so Bench(1) yields one board.
    explicit Bench(int boards = 2)
    {
        for (int i = 0; i < boards; ++i) {
            emu::HeadConfig c;
            c.id = i + 1;
            heads.push_back(std::make_shared<emu::CameraHead>(c, frames));
        }
        system = std::make_unique<emu::EmulatedBoardSystem>(heads);
        lib = std::make_unique<board::CBoardLibrary>(*system, clock, &messages);
        int count = 0;
        char driver[16], version[8];
        EXPECT_EQ(lib->CAMInitialize(false, true, &count, driver, version), 0);
        EXPECT_EQ(count, boards);
    }
    // Board and head indexes are zero-based here, while library calls number boards from 1:
    // board(0) is the one CAMTrigger(1) and CAMStopRecord(1) reach, and it is reported as Board
    // [1].
    emu::EmulatedBoard& board(int i = 0) { return system->Board(i); }
    emu::CameraHead& head(int i = 0) { return *heads[size_t(i)]; }
    // Hex of each frame the first board logged, in order, in the same form as the golden lists.
    std::vector<std::string> frames1()
    {
        std::vector<std::string> out;
        for (const auto& f : board().Frames())
            out.push_back(hexOf(f));
        return out;
    }
    // A recording of `length` frames at 500 fps in the head's memory.
    void record(int length = 20)
    {
        // Sets rate 500, the given length and no delay, and starts recording. It then advances the
        // frame clock by `length` frames, triggers, and advances by `length` frames again.
        // ASSERT_* inside a void helper returns only from the helper, so a failed step leaves the
        // calling test running.
        emu::HeadSetup s = head().Setup();
        s.rate = 500;
        s.length = length;
        s.delay = 0;
        ASSERT_TRUE(head().ApplySetup(s) && head().Record());
        frames.advanceFrames(length, 500);
        ASSERT_TRUE(head().Trigger());
        frames.advanceFrames(length, 500);
    }

    // The heads' frame clock; tests move it to make the heads produce frames, apart from the
    // library's clock.
    SharedManualClock frames;
    // The library's clock: its sleeps advance it, so poll loops end without real waiting, and
    // tests read nowNs() around a call to bound how long it waited.
    SteppingBoardClock clock;
    Messages messages;
    std::vector<std::shared_ptr<emu::CameraHead>> heads;
    std::unique_ptr<emu::EmulatedBoardSystem> system;
    // Declared after system, so it is destroyed first; members go in reverse order of declaration.
    std::unique_ptr<board::CBoardLibrary> lib;
};

// A full 1280x1024 setup the library accepts. The refusal cases derive from it by changing one or
// two fields, so it must stay valid. Its delay of -500 lies within the length of 1000, while -1001
// is refused with 106.
board::BoardSetupBlock setup500()
{
    board::BoardSetupBlock b;
    b.period = 1200;
    b.prescaler = 40;
    b.width = 1280;
    b.height = 1024;
    b.exposure_us = 1994;
    b.delay = -500;
    b.length = 1000;
    return b;
}

// As the golden lists show, the library sends this request ahead of preview, record, stop, free
// and recorded download, and after idle; it differs from the frame CAMStatus(1, …) sends.
const char* const kStatus0 = "10 02 00 00 0E 01 00 00 00 00 00 00 10 03 0F";

} // namespace

TEST(BoardLibrary, EveryCallPutsItsGoldenFramesOnTheWire)
{
    // When prepare is set, it puts the head in the state the call needs. Its traffic is cleared
    // before the call, so only the call's own frames are compared, in order, with `frames`.
    struct Case {
        const char* name;
        std::function<void(Bench&)> prepare;
        std::function<int(board::CBoardLibrary&)> call;
        std::vector<std::string> frames;
    };
    // One reply buffer shared by the calls that fill one, sized to 272 bytes, the body length the
    // oversize cases go past.
    uint8_t out[272];
    const Case cases[] = {
        {"idle", {}, [](auto& l) { return l.CAMIdle(1); }, {"10 02 00 00 01 01 00 00 00 00 10 03 02", kStatus0}},
        {"status", {}, [&](auto& l) { return l.CAMStatus(1, out); },
         {"10 02 00 00 0E 01 00 00 00 00 01 00 10 03 10"}},
        {"trigger", {}, [](auto& l) { return l.CAMTrigger(1); }, {"10 02 00 00 13 01 00 00 00 00 10 03 14"}},
        {"config", {}, [&](auto& l) { return l.CAMConfigStatus(1, out); },
         {"10 02 00 00 14 01 00 00 00 00 10 03 15"}},
        {"setupStatus", {}, [&](auto& l) { return l.CAMSetupStatus(1, out); },
         {"10 02 00 00 12 01 00 00 00 00 10 03 13"}},
        {"headStatus", {}, [&](auto& l) { return l.CAMHeadStatus(1, 1, out); },
         {"10 02 00 00 16 01 00 00 00 00 01 00 10 03 18"}},
        {"preview", {}, [](auto& l) { return l.CAMPreview(1, 2); },
         {kStatus0, "10 02 00 00 08 01 00 00 00 00 02 00 10 03 0B"}},
        {"record", {}, [](auto& l) { return l.CAMRecord(1, 0x02040002, 0); },
         {kStatus0, "10 02 00 00 0A 01 00 00 00 00 02 00 04 02 00 00 00 00 10 03 13"}},
        {"recordBurst", {}, [](auto& l) { return l.CAMRecord(1, 0x03110102, 1); },
         {kStatus0, "10 02 00 00 0A 01 00 00 00 00 02 01 11 03 01 00 00 00 10 03 23"}},
        {"stopRecord", [](Bench& b) { ASSERT_TRUE(b.head().Record()); }, [](auto& l) { return l.CAMStopRecord(1); },
         {kStatus0, "10 02 00 00 17 01 00 00 00 00 10 03 18", kStatus0}},
        {"freeLast", [](Bench& b) { b.record(); }, [](auto& l) { return l.CAMFreeBuffer(1, -1); },
         {kStatus0, "10 02 00 00 10 10 01 00 00 00 00 FF FF 10 03 0F"}},
        {"freeAll", [](Bench& b) { b.record(); }, [](auto& l) { return l.CAMFreeBuffer(1, 0); },
         {kStatus0, "10 02 00 00 10 10 01 00 00 00 00 00 00 10 03 11"}},
        {"setup500", {}, [](auto& l) { return l.CAMSetup(1, setup500()); },
         {"10 02 00 00 14 01 00 00 00 00 10 03 15",
          "10 02 00 00 06 01 00 00 00 00 00 00 B0 04 00 00 00 00 00 05 00 04 00 00 00 00 00 00 00 00 CA 07 00 00 "
          "00 00 00 00 28 00 0C FE FF FF E8 03 00 00 10 03 B0"}},
        {"setup60", {},
         [](auto& l) {
             // A second setup with an offset window, gain 1 and a length of 2000, so the golden
             // frame carries other field values than setup500's.
             board::BoardSetupBlock b;
             b.period = 10000;
             b.prescaler = 40;
             b.x = 16;
             b.y = 4;
             b.width = 640;
             b.height = 480;
             b.exposure_us = 16660;
             b.gain = 1;
             b.length = 2000;
             return l.CAMSetup(1, b);
         },
         {"10 02 00 00 14 01 00 00 00 00 10 03 15",
          "10 02 00 00 06 01 00 00 00 00 00 00 10 10 27 10 10 00 04 00 80 02 E0 01 00 00 00 00 00 00 00 00 14 41 "
          "00 00 00 00 01 00 28 00 00 00 00 00 D0 07 00 00 10 03 0A"}},
        {"downloadRecorded", [](Bench& b) { b.record(); },
         [](auto& l) {
             // The capacity is exactly one full 1280x1024 frame, so the buffer size check passes.
             std::vector<uint8_t> frame(1280 * 1024);
             uint32_t bytes = uint32_t(frame.size());
             return l.CAMDownload(1, 1, 16, frame.data(), &bytes);
         },
         {kStatus0, "10 02 00 00 0D 01 00 00 00 00 01 00 10 03 0F",
          "10 02 00 00 0C 00 00 00 00 00 01 00 10 10 00 00 00 10 03 1D"}},
        {"downloadLive", [](Bench& b) { ASSERT_TRUE(b.head().Preview()); b.frames.advanceFrames(2, 60); },
         [](auto& l) {
             // Capture 0, frame 0 asks for the live picture; the prepare step started preview and
             // let two frames pass at 60 fps, so there is one to read.
             std::vector<uint8_t> frame(1280 * 1024);
             uint32_t bytes = uint32_t(frame.size());
             return l.CAMDownload(1, 0, 0, frame.data(), &bytes);
         },
         {"10 02 00 00 0D 01 00 00 00 00 00 00 10 03 0E",
          "10 02 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 10 03 0C"}},
    };
    // Each case gets a fresh Bench, so no state carries over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        if (c.prepare)
            c.prepare(b);
        // Drops the initialization and preparation traffic; without this the golden lists would
        // have to begin with it.
        b.board().ClearLogs();
        EXPECT_EQ(c.call(*b.lib), 0);
        EXPECT_EQ(b.frames1(), c.frames);
        // The emulated board checks the library's frames too; any protocol error it noted fails
        // the case even when the bytes matched.
        EXPECT_EQ(b.board().ProtocolErrors(), std::vector<std::string>{});
        EXPECT_EQ(b.messages.texts, QStringList{});
    }
}

TEST(BoardLibrary, InitializeAndBoardSelectionCallTheDriverInOrder)
{
    Bench b;
    uint8_t out[52];
    ASSERT_EQ(b.lib->CAMConfigStatus(1, out), 0);
    ASSERT_EQ(b.lib->CAMConfigStatus(2, out), 0);
    ASSERT_EQ(b.lib->CAMConfigStatus(2, out), 0);
    // Initialization makes the first three entries. Each change of board then logs four calls and
    // opens the new device before closing the old one. The third call, to board 2 again, adds
    // nothing, so a repeated selection costs no driver traffic.
    EXPECT_EQ(b.system->DriverLog(),
              (std::vector<std::string>{"open $RIVOZ0", "control 86002400", "control 86002404",
                                        // the first selection releases what was never mapped
                                        "control 86002188", "open $RIVOZ0", "close $RIVOZ0", "control 86002184",
                                        "control 86002188", "open $RIVOZ1", "close $RIVOZ0", "control 86002184"}));
}

// A host whose poll thread is not run for a while (a loaded machine): its first sleep between
// polls lasts the whole recording.
class StarvedHostClock : public board::IClock {
public:
    // `meanwhile` stands for whatever happens while the host is not scheduled; it runs once,
    // inside the first sleep.
    explicit StarvedHostClock(std::function<void()> meanwhile) : m_meanwhile(std::move(meanwhile)) {}
    int64_t nowNs() const override { return m_ns; }
    // Time moves by the amount asked for. std::exchange empties m_meanwhile before calling the
    // hook, so the hook cannot run again, even from a sleep made inside it.
    void sleepNs(int64_t ns) override
    {
        m_ns += ns;
        if (m_meanwhile)
            std::exchange(m_meanwhile, {})();
    }

private:
    int64_t m_ns = 0;
    std::function<void()> m_meanwhile;
};

TEST(BoardLibrary, ALivePictureAskedForAsARecordingStartsComesHoweverLateTheHostLooks)
{
    // Asked for before the recording's first frame, the picture is latched as the board makes it:
    // a host that looks again only after the recording ended gets it (the recording's last frame)
    // instead of running out of its deadline, naming the capture or not.
    for (int named : {0, 1}) {
        SCOPED_TRACE(named);
        Bench b;
        emu::HeadSetup s = b.head().Setup();
        s.rate = 500;
        s.length = 20;
        s.delay = 0;
        // The head starts recording before the library exists, so the download is asked for before
        // the recording's first frame.
        ASSERT_TRUE(b.head().ApplySetup(s) && b.head().Record());
        // The library's first sleep runs the whole recording: 20 frames, the trigger, then 20
        // more.
        StarvedHostClock host([&] {
            b.frames.advanceFrames(20, 500);
            ASSERT_TRUE(b.head().Trigger());
            b.frames.advanceFrames(20, 500);
        });
        // A second library on the same emulated system, polling on the starved clock instead of
        // Bench's.
        board::CBoardLibrary lib(*b.system, host, &b.messages);
        int count = 0;
        char driver[16], version[8];
        ASSERT_EQ(lib.CAMInitialize(false, true, &count, driver, version), 0);
        std::vector<uint8_t> frame(size_t(s.width) * size_t(s.height));
        uint32_t bytes = uint32_t(frame.size());
        // Frame 0 is asked for with capture 0 and with capture 1. On failure, the joined messages
        // show why.
        ASSERT_EQ(lib.CAMDownload(1, uint8_t(named), 0, frame.data(), &bytes), 0) << b.messages.texts.join('|').toStdString();
        EXPECT_EQ(b.head().State(), emu::kHeadIdle) << "the recording ended while the host slept";
        const auto stamp = emu::ReadFrameStamp(frame.data(), s.width);
        ASSERT_TRUE(stamp);
        // The stamp shows a frame of capture 1 arrived rather than an untouched buffer.
        EXPECT_EQ(stamp->capture, 1);
        EXPECT_EQ(b.board().ProtocolErrors(), std::vector<std::string>{});
    }
}

TEST(BoardLibrary, DownloadReadsAStampedFrameAndRefusesWhatDoesNotFit)
{
    Bench b;
    b.record(20);
    std::vector<uint8_t> frame(1280 * 1024);
    uint32_t bytes = uint32_t(frame.size());
    // Board frame numbers start at 1. Frame 5 here is index 4 of the head's Capture(0), which the
    // library addresses as capture 1.
    ASSERT_EQ(b.lib->CAMDownload(1, 1, 5, frame.data(), &bytes), 0);
    EXPECT_EQ(bytes, 1280u * 1024u);
    const auto stamp = emu::ReadFrameStamp(frame.data(), 1280);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->capture, 1);
    EXPECT_EQ(stamp->frame, b.head().Capture(0)->frameNumber(4)) << "board frame 5 is the capture's fifth";

    struct Refusal {
        const char* name;
        uint8_t capture;
        uint32_t frame;
        uint32_t capacity;
        int code;
    };
    // Each refusal is decided before any transfer. A capacity one byte short, or zero, gives 112.
    // Frame 21 of the 20-frame capture gives 108. A capture never made, or a frame number with the
    // live image, gives 109.
    const Refusal refusals[] = {
        {"short buffer", 1, 1, 1280 * 1024 - 1, 112},
        {"no capacity given", 1, 1, 0, 112},
        {"frame past the capture", 1, 21, 1280 * 1024, 108},
        {"capture not held", 2, 1, 1280 * 1024, 109},
        {"frame of the live image", 0, 3, 1280 * 1024, 109},
    };
    // Logs are cleared and the buffer is refilled with 0xEE each time, so a transfer command in
    // the log or a changed first byte shows the refusal came too late.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        b.board().ClearLogs();
        b.system->ClearDriverLog();
        std::fill(frame.begin(), frame.end(), 0xEE);
        uint32_t n = r.capacity;
        EXPECT_EQ(b.lib->CAMDownload(1, r.capture, r.frame, frame.data(), &n), r.code);
        for (const auto& cmd : b.board().Commands())
            EXPECT_NE(cmd, "0C") << "no transfer starts";
        EXPECT_EQ(frame[0], 0xEE) << "nothing is read";
    }
}

// Rows laid pitch bytes apart, maybe bottom up, hold the packed download's rows and leave the
// gaps alone; a layout the destination cannot hold reads nothing, a short read still fails.
TEST(BoardLibrary, DownloadLaysRowsWhereTheLayoutPutsThem)
{
    struct Case {
        const char* name;
        bool live;
        board::RowLayout rows;
    };
    const Case cases[] = {
        {"recorded, padded", false, {1284, false}},
        {"recorded, bottom up", false, {1280, true}},
        {"recorded, padded bottom up", false, {1296, true}},
        {"live, padded bottom up", true, {1284, true}},
        {"live, packed bottom up", true, {1280, true}},
    };
    constexpr uint32_t w = 1280, h = 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        if (c.live) {
            ASSERT_TRUE(b.head().Preview());
            b.frames.advanceFrames(2, 60);
        } else {
            b.record(4);
        }
        // Recorded cases read frame 2 of the 4-frame capture 1; live cases read capture 0, frame
        // 0, after preview produced two frames.
        const uint8_t capture = c.live ? 0 : 1;
        const uint32_t frame = c.live ? 0 : 2;
        // A packed read first gives the reference rows the laid-out reads are compared with.
        std::vector<uint8_t> packed(w * h);
        uint32_t bytes = uint32_t(packed.size());
        ASSERT_EQ(b.lib->CAMDownload(1, capture, frame, packed.data(), &bytes), 0);
        // The last row needs only its w bytes, not a full pitch: for pitch 1284 the span is 1284 ×
        // 1023 + 1280 = 1314812 bytes.
        const size_t span = c.rows.pitch * (h - 1) + w;
        std::vector<uint8_t> laid(span, 0xEE);
        // One byte short of the span must be refused with 112 and leave every byte at 0xEE.
        bytes = uint32_t(span - 1);
        EXPECT_EQ(b.lib->CAMDownload(1, capture, frame, laid.data(), &bytes, c.rows), 112);
        EXPECT_EQ(std::count(laid.begin(), laid.end(), 0xEE), ptrdiff_t(span)) << "nothing is read";
        bytes = uint32_t(span);
        ASSERT_EQ(b.lib->CAMDownload(1, capture, frame, laid.data(), &bytes, c.rows), 0);
        // The count handed back is the image's w × h bytes, not the span written across.
        EXPECT_EQ(bytes, w * h);
        for (uint32_t y = 0; y < h; ++y) {
            // A reversed layout puts image row 0 at the last row position: with h = 1024, row y
            // lands at 1023 − y.
            const uint32_t at = c.rows.reversed ? h - 1 - y : y;
            const uint8_t* row = laid.data() + size_t(at) * c.rows.pitch;
            ASSERT_TRUE(std::equal(row, row + w, packed.data() + size_t(y) * w)) << "row " << y;
            // After every row but the one placed highest, the gap must keep its 0xEE; with pitch
            // 1280 the gap is empty and the expected count is 0.
            if (at + 1 < h) {
                ASSERT_EQ(std::count(row + w, row + c.rows.pitch, 0xEE), ptrdiff_t(c.rows.pitch - w));
            }
        }
        EXPECT_TRUE(b.board().ProtocolErrors().empty());
        // A short read from the driver still fails with 10010 when rows are laid out.
        b.board().SetFaults([] { emu::BoardFaults f; f.shortRead = true; return f; }());
        bytes = uint32_t(span);
        EXPECT_EQ(b.lib->CAMDownload(1, capture, frame, laid.data(), &bytes, c.rows), 10010);
    }
}

TEST(BoardLibrary, RefusesBadSetupsRecordWordsAndBoardsBeforeAnyTraffic)
{
    struct Case {
        const char* name;
        std::function<int(board::CBoardLibrary&)> call;
        int code;
    };
    uint8_t out[156];
    // Copies the accepted setup and applies one change, so each case differs from a valid setup
    // only in what it names.
    const auto setup = [](auto change) {
        board::BoardSetupBlock s = setup500();
        change(s);
        return s;
    };
    // Boards count from 1 up to the two Bench found, so board 3 gives 2, and board 0 is refused
    // for status and head config. The two record words differ from the accepted golden ones and
    // are refused with 116 and 113.
    const Case cases[] = {
        {"x not a multiple of 16", [&](auto& l) { return l.CAMSetup(1, setup([](auto& s) { s.x = 8; s.width = 640; })); }, 100},
        {"width 120", [&](auto& l) { return l.CAMSetup(1, setup([](auto& s) { s.width = 120; })); }, 100},
        {"full width at x 16", [&](auto& l) { return l.CAMSetup(1, setup([](auto& s) { s.x = 16; })); }, 100},
        {"exposure window outside", [&](auto& l) {
             // Turns auto exposure on with aeX 1200 and aeWidth 200 against the 1280 width, and
             // expects 101.
             return l.CAMSetup(1, setup([](auto& s) { s.aeFlag1 = 1; s.aeX = 1200; s.aeWidth = 200; }));
         }, 101},
        {"gain 4", [&](auto& l) { return l.CAMSetup(1, setup([](auto& s) { s.gain = 4; })); }, 104},
        {"delay past the length", [&](auto& l) { return l.CAMSetup(1, setup([](auto& s) { s.delay = -1001; })); }, 106},
        {"one frame", [&](auto& l) { return l.CAMSetup(1, setup([](auto& s) { s.delay = 0; s.length = 1; })); }, 115},
        {"board above the count", [&](auto& l) { return l.CAMSetup(3, setup500()); }, 2},
        {"burst word without its top byte", [](auto& l) { return l.CAMRecord(1, 0x02040102, 1); }, 116},
        {"level bit with an edge", [](auto& l) { return l.CAMRecord(1, 0x02140002, 0); }, 113},
        {"status of every board", [&](auto& l) { return l.CAMStatus(0, out); }, 2},
        {"head config of every board", [&](auto& l) { return l.CAMHeadConfig(0, out); }, 2},
        {"stop without a recording", [](auto& l) { return l.CAMStopRecord(1); }, 114},
        {"free without a capture", [](auto& l) { return l.CAMFreeBuffer(1, 0); }, 109},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.board().ClearLogs();
        EXPECT_EQ(c.call(*b.lib), c.code);
        // Any command logged must be one of the two reads the checks make; a setup or record
        // command reaching the board fails the case.
        for (const auto& cmd : b.board().Commands())
            EXPECT_TRUE(cmd == "14" || cmd == "0E(0)") << "only the checks' reads: " << cmd;
        // Each refusal reaches the message sink exactly once, with the board number.
        EXPECT_EQ(b.messages.texts.size(), 1) << "shown once, with the board";
    }
}

TEST(BoardLibrary, SixteenCapturesRefuseAnotherRecordingWithoutArming)
{
    Bench b;
    // Sixteen 4-frame recordings fill the head's captures.
    for (int i = 0; i < 16; ++i)
        b.record(4);
    ASSERT_EQ(b.head().CaptureCount(), 16);
    b.board().ClearLogs();
    EXPECT_EQ(b.lib->CAMRecord(1, 0x02040002, 0), 111);
    // The refusal needs only the status read; no record command is sent, so the head is not armed.
    EXPECT_EQ(b.board().Commands(), std::vector<std::string>{"0E(0)"});
    uint8_t out[156];
    ASSERT_EQ(b.lib->CAMStatus(1, out), 0);
    EXPECT_EQ(board::BoardStatus::From(out).captures, 16) << "a count of 16 (0x10) comes through stuffed";
}

TEST(BoardLibrary, RepliesThatFailAsTheBoardSendsThem)
{
    // How many polls the library makes in one second of its own sleeps. The slow and trickle
    // faults are given in polls, so halves and fifths of this become half-second and 0.4 s delays.
    constexpr int kPollsPerSecond = int(1000000000 / board::CBoardLibrary::kPollSleepNs);
    struct Case {
        const char* name;
        emu::BoardFaults faults;
        int code;
    };
    // Each fault set is limited by onlyCommand to one command's replies, and every case then calls
    // CAMTrigger.
    const auto f = [](auto change) {
        emu::BoardFaults x;
        x.onlyCommand = 0x13;
        change(x);
        return x;
    };
    // Busy gives 9 and a mismatched echo gives 3; unreadable, lost, oversized, too slow or
    // disconnected replies give 5. Garbage before the frame is skipped, and a reply within the
    // second is taken.
    const Case cases[] = {
        {"busy", f([](auto& x) { x.busy = true; }), 9},
        {"echo of another command", f([](auto& x) { x.badEcho = true; }), 3},
        {"bad checksum", f([](auto& x) { x.badSum = true; }), 5},
        {"lost", f([](auto& x) { x.lostReply = true; }), 5},
        {"garbage before the frame", f([](auto& x) { x.garbage = true; }), 0},
        {"body over 272 bytes", f([](auto& x) { x.oversizeBody = true; }), 5},
        {"slow, within the second", f([](auto& x) { x.slowPolls = kPollsPerSecond / 2; }), 0},
        {"slow, past the second", f([](auto& x) { x.slowPolls = kPollsPerSecond * 3 / 2; }), 5},
        // Four words, three gaps of 0.4 s: still arriving after the deadline, within one more second.
        {"trickling past the deadline", f([](auto& x) { x.tricklePolls = kPollsPerSecond * 2 / 5; }), 0},
        {"trickling past deadline + 1 s", f([](auto& x) { x.tricklePolls = kPollsPerSecond * 4 / 5; }), 5},
        {"disconnected", f([](auto& x) { x.disconnected = true; }), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.board().SetFaults(c.faults);
        // The stepping clock counts the library's sleeps, so the check below caps the wait at 2.1
        // s whatever the fault.
        const int64_t before = b.clock.nowNs();
        EXPECT_EQ(b.lib->CAMTrigger(1), c.code);
        EXPECT_LE(b.clock.nowNs() - before, int64_t(2100) * 1000000) << "no wait beyond deadline + 1 s";
        // Clearing the faults and triggering again shows a failed reply leaves nothing behind to
        // spoil the next exchange.
        b.board().SetFaults({});
        EXPECT_EQ(b.lib->CAMTrigger(1), 0) << "the next command is answered";
        EXPECT_EQ(b.board().ProtocolErrors(), std::vector<std::string>{});
    }
}

TEST(BoardLibrary, ReplyParserOnScriptedWords)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        board::ReplyParser::Step step;
        std::vector<uint8_t> body;
    };
    // Frames of the pattern the board uses: leading pad bytes, so the checksum ends the last word.
    const auto words = [](std::vector<uint8_t> bytes) {
        while (bytes.size() % 4)
            bytes.insert(bytes.begin(), 0x00);
        std::vector<uint32_t> out;
        for (size_t i = 0; i < bytes.size(); i += 4)
            out.push_back(uint32_t(bytes[i]) | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24);
        return out;
    };
    // A body of 273 bytes of 1, one more than the cases call allowed, between valid start and end
    // pairs. Its sum is 273 mod 256 = 0x11, so only the length can make it fail.
    std::vector<uint8_t> tooLong = {0x10, 0x02};
    tooLong.insert(tooLong.end(), 273, 0x01);
    tooLong.insert(tooLong.end(), {0x10, 0x03, 0x11});
    using S = board::ReplyParser::Step;
    // In "stuffed 0x10" the doubled 0x10 yields one body byte and the sum 0x02 + 0x0E + 0x10 =
    // 0x20 closes the frame. In "checksum 0x10" the sum 0x02 + 0x0E = 0x10 follows the end pair
    // undoubled. A 0x10 followed by another byte inside is dropped, leaving {1, 2} with sum 3.
    const Case cases[] = {
        {"trigger ack", {0x10000000, 0x02000002, 0x00000013, 0x15031000}, S::Done, {0, 0, 2, 0x13, 0, 0, 0, 0}},
        {"stuffed 0x10 in the data", words({0x10, 0x02, 0, 0, 2, 0x0E, 0x10, 0x10, 0x10, 0x03, 0x20}), S::Done,
         {0, 0, 2, 0x0E, 0x10}},
        {"checksum 0x10", words({0x10, 0x02, 0, 0, 2, 0x0E, 0x10, 0x03, 0x10}), S::Done, {0, 0, 2, 0x0E}},
        {"bad checksum", words({0x10, 0x02, 0, 0, 2, 0x0E, 0x10, 0x03, 0x11}), S::Failed, {}},
        {"garbage before STX", words({0x55, 0x10, 0x7E, 0x10, 0x02, 2, 0x10, 0x03, 0x02}), S::Done, {2}},
        {"DLE and another byte inside", words({0x10, 0x02, 1, 0x10, 0x44, 2, 0x10, 0x03, 0x03}), S::Done, {1, 2}},
        {"over 272 bytes", words(tooLong), S::Failed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board::ReplyParser p;
        p.Reset();
        // Words are fed one at a time until the parser stops asking for more, so words after Done
        // or Failed are never seen.
        S step = S::More;
        for (uint32_t w : c.words)
            if ((step = p.FeedWord(w)) != S::More)
                break;
        EXPECT_EQ(step, c.step);
        if (c.step == S::Done) {
            EXPECT_EQ(std::vector<uint8_t>(p.body(), p.body() + p.size()), c.body);
        }
        // The same words in two bursts, cut at every word: the library feeds what each poll found.
        for (size_t cut = 0; cut <= c.words.size(); ++cut) {
            SCOPED_TRACE(cut);
            p.Reset();
            step = p.FeedWords(c.words.data(), cut);
            if (step == S::More)
                step = p.FeedWords(c.words.data() + cut, c.words.size() - cut);
            EXPECT_EQ(step, c.step);
            if (c.step == S::Done) {
                EXPECT_EQ(std::vector<uint8_t>(p.body(), p.body() + p.size()), c.body);
            }
        }
    }
}

TEST(BoardLibrary, FramedBodiesOfEveryLengthAndDleDensityParseBack)
{
    // The framing as its rule says it, a byte at a time; runs between DLEs, the eight-byte scan and
    // the sum are checked against it on bodies up to the longest reply.
    const auto framedByRule = [](const std::vector<uint8_t>& body) {
        // The reference framing: a start pair, then each body byte added to an 8-bit sum and
        // doubled if it is 0x10, then the end pair and the sum undoubled. Body {0x10, 0x05} gives
        // 10 02 10 10 05 10 03 15.
        std::vector<uint8_t> out = {0x10, 0x02};
        uint8_t sum = 0;
        for (uint8_t b : body) {
            sum = uint8_t(sum + b);
            if (b == 0x10)
                out.push_back(0x10);
            out.push_back(b);
        }
        out.insert(out.end(), {0x10, 0x03, sum});
        return out;
    };
    uint32_t seed = 12345;
    // A fixed seed makes the bodies the same on every run.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
    for (size_t n = 0; n <= board::kMaxReplyBody; ++n) {
        for (const int dlePercent : {0, 5, 50, 100}) {
            SCOPED_TRACE(testing::Message() << n << " bytes, " << dlePercent << "% DLE");
            std::vector<uint8_t> body(n);
            for (uint8_t& b : body)
                b = next() % 100 < dlePercent ? 0x10 : next();
            // 2n + 5 bounds any framing: every byte doubled, plus start, end and sum. The buffer
            // is then cut to the length FrameBody returns.
            std::vector<uint8_t> framed(2 * n + 5);
            framed.resize(board::FrameBody(body.data(), n, framed.data()));
            ASSERT_EQ(hexOf(framed), hexOf(framedByRule(body)));
            // As the board sends it: leading pad bytes, then words lowest byte first.
            framed.insert(framed.begin(), (4 - framed.size() % 4) % 4, 0x00);
            std::vector<uint32_t> words(framed.size() / 4);
            for (size_t i = 0; i < words.size(); ++i)
                words[i] = board::Get32(&framed[4 * i]);
            board::ReplyParser p;
            p.Reset();
            ASSERT_EQ(p.FeedWords(words.data(), words.size()), board::ReplyParser::Step::Done);
            ASSERT_EQ(hexOf(std::vector<uint8_t>(p.body(), p.body() + p.size())), hexOf(body));
        }
    }
}

TEST(BoardLibrary, EveryBoardAnswersItsFirstFailureNotItsLast)
{
    Bench b;
    b.board(0).SetFaults([] { emu::BoardFaults f; f.busy = true; return f; }());
    // Board 0 addresses every board. The emulator's first board is busy, and the library answers 9
    // with one message naming it board 1.
    EXPECT_EQ(b.lib->CAMIdle(0), 9);
    EXPECT_EQ(b.messages.texts, QStringList{"Error [9] Board [1]... Pci Board Busy"});
}

TEST(BoardLibrary, ErrorTexts)
{
    EXPECT_EQ(board::CBoardLibrary::ErrorText(111, 2), "Error [111] Board [2]... Maximum number of Captures Done");
    // 10010 and 11 have no words of their own and use the I/O layout instead.
    EXPECT_EQ(board::CBoardLibrary::ErrorText(10010, 1), "I/O Error Type[10010] Board [1]");
    EXPECT_EQ(board::CBoardLibrary::ErrorText(11, 1), "I/O Error Type[11] Board [1]");
    // Each code the board library answers has its own words.
    const std::pair<int, const char*> named[] = {
        {1, "API Not Initialized"}, {2, "Board Not Found"}, {3, "Board Command Error"}, {4, "Camera not Idle"},
        {5, "Lost Communication With PCI Board"}, {6, "Could Not Clear Image Memory"}, {7, "Device Driver"},
        {8, "Sensor Head Not Found"}, {9, "Pci Board Busy"}, {10, "Invalid Command"}, {100, "Invalid Image Size"},
        {101, "Invalid Auto Exposure Image Size"}, {104, "Invalid Gain Setting"}, {106, "Invalid Delay Setting"},
        {108, "Invalid Frame Number"}, {109, "No Capture Done"}, {110, "Not In Capture Mode"},
        {112, "Invalid Download Buffer Size"}, {113, "Invalid Trigger Type"}, {114, "No Record in Progress"},
        {115, "Invalid Delay/Duration Setup"}, {116, "Invalid BROC Setup"}, {1000, "Invalid DAC"},
        {1001, "Invalid DAC Preset"}, {1002, "Could Not Erase Flash Memory"}, {1003, "Flash Memory Error"},
    };
    // Every named code is checked against the same layout, so the code's text is the only part
    // that varies.
    for (const auto& [code, text] : named)
        EXPECT_EQ(board::CBoardLibrary::ErrorText(code, 1), QStringLiteral("Error [%1] Board [1]... %2").arg(code).arg(text));
}

TEST(BoardLibrary, AShortImageReadIsAFailureNotAFrame)
{
    Bench b;
    b.record(4);
    b.board().SetFaults([] { emu::BoardFaults f; f.shortRead = true; return f; }());
    std::vector<uint8_t> frame(1280 * 1024);
    uint32_t bytes = uint32_t(frame.size());
    EXPECT_EQ(b.lib->CAMDownload(1, 1, 1, frame.data(), &bytes), 10010);
    // A short read shows two messages in order: the read failure with its detail, then the code's
    // text.
    ASSERT_EQ(b.messages.texts.size(), 2);
    EXPECT_TRUE(b.messages.texts[0].startsWith("CAMReadImage ReadFile failure "));
    EXPECT_EQ(b.messages.texts[1], "I/O Error Type[10010] Board [1]");
}

TEST(BoardLibrary, NoDriverOrNoBoard)
{
    SharedManualClock frames;
    SteppingBoardClock clock;
    // A system with no boards, and a library with no message sink.
    emu::EmulatedBoardSystem none({});
    board::CBoardLibrary lib(none, clock, nullptr);
    int count = -1;
    char driver[16], version[8];
    // The call reports 7, and the version text is filled all the same.
    EXPECT_EQ(lib.CAMInitialize(false, false, &count, driver, version), 7);
    EXPECT_STREQ(version, "4.02");
    EXPECT_EQ(lib.CAMIdle(1), 1) << "nothing works before a board was found";
    char second[8];
    // CAMGetVersion is static and reports another string than the one CAMInitialize filled.
    board::CBoardLibrary::CAMGetVersion(second);
    EXPECT_STREQ(second, "2.20");
}

namespace {

// The emulated boards with a hook where the host starts a command, where it asks for the image and
// where its poll finds the port empty, so a test can move the clocks at that very point, as another
// thread (or a machine that runs the host late) may at any time.
class HookedBoards : public board::IBoardSystem {
public:
    // One field is set per arming. fire() restores the defaults, where command -1 never matches
    // because the count starts at 0.
    struct Point {
        int command = -1;           // before the host starts this command (from 0), or
        bool imageRequest = false;  // before the image request of a transfer, or
        bool emptyPoll = false;     // after a status read showing neither reply nor picture
    };
    HookedBoards(emu::EmulatedBoardSystem& boards, std::function<void()> hook)
        : m_boards(boards), m_hook(std::move(hook))
    {
    }
    // Sets the point to fire at and restarts the command count, so command numbers count from the
    // first write after arming.
    void Arm(Point at)
    {
        m_at = at;
        m_commands = 0;
    }

    // Wraps each opened device so image requests can fire the hook; a failed open still returns
    // null.
    std::unique_ptr<board::IBoardDevice> open(const std::string& name) override
    {
        std::unique_ptr<board::IBoardDevice> device = m_boards.open(name);
        return device ? std::make_unique<Device>(*this, std::move(device)) : nullptr;
    }
    // Keeps the real window for the token last asked for and hands out the hooked port over it; a
    // null window stays null.
    board::IRegisterWindow* window(uint32_t token) override
    {
        m_port = m_boards.window(token);
        return m_port ? &m_hookedPort : nullptr;
    }

private:
    // Forwards every call to the wrapped device; only control checks the code first.
    struct Device : board::IBoardDevice {
        Device(HookedBoards& o, std::unique_ptr<board::IBoardDevice> d) : owner(o), inner(std::move(d)) {}
        bool control(uint32_t code, const void* in, size_t inSize, void* out, size_t outSize, size_t* got) override
        {
            // Fires before the image request is passed on, so the hook's clock moves happen before
            // the board answers it.
            if (code == board::ctl::ImageRequest && owner.m_at.imageRequest)
                owner.fire();
            return inner->control(code, in, inSize, out, outSize, got);
        }
        bool read(void* dst, size_t n, size_t* got) override { return inner->read(dst, n, got); }
        bool readRows(uint8_t* first, size_t rowBytes, size_t rows, ptrdiff_t stride, size_t* got) override
        {
            return inner->readRows(first, rowBytes, rows, stride, got);
        }
        HookedBoards& owner;
        std::unique_ptr<board::IBoardDevice> inner;
    };
    struct Port : board::IRegisterWindow {
        explicit Port(HookedBoards& o) : owner(o) {}
        uint32_t read32(uint32_t offset) override
        {
            const uint32_t status = owner.m_port->read32(offset);
            // Fires on a read of offset 0 where none of the masked status bits is set, and only
            // while armed for an empty poll.
            if (offset == 0 && !(status & 0x01FF0003u) && owner.m_at.emptyPoll)
                owner.fire();
            return status;
        }
        void write32(uint32_t offset, uint32_t value) override
        {
            // Each write to offset 0 counts as a command start, and the post-increment makes
            // command 0 the first write after Arm. The hook runs before the write reaches the
            // board.
            if (offset == 0 && owner.m_commands++ == owner.m_at.command)
                owner.fire();
            owner.m_port->write32(offset, value);
        }
        size_t readWords(uint32_t offset, uint32_t* dst, size_t n) override
        {
            return owner.m_port->readWords(offset, dst, n);
        }
        void writeWords(uint32_t offset, const uint32_t* src, size_t n) override
        {
            owner.m_port->writeWords(offset, src, n);
        }
        HookedBoards& owner;
    };
    // Disarms before calling the hook, so it fires once per Arm and cannot fire again from inside
    // itself.
    void fire()
    {
        m_at = {};
        m_hook();
    }

    emu::EmulatedBoardSystem& m_boards;
    std::function<void()> m_hook;
    Point m_at;
    int m_commands = 0;
    board::IRegisterWindow* m_port = nullptr;
    // Built with its owner, so it forwards to whatever m_port holds at the time of each call.
    Port m_hookedPort{*this};
};

} // namespace

// An idle head's live picture is the last recording's last frame only while the window is still
// that recording's: a window turned on its side since (the same pixels, other rows) gives none.
TEST(BoardLibrary, AnIdleHeadGivesNoLivePictureOfAnotherShape)
{
    // One board only. The window is set to 640×512 so the later 512×640 has the same pixel count,
    // and one buffer fits both.
    Bench b(1);
    emu::HeadSetup s = b.head().Setup();
    s.width = 640;
    s.height = 512;
    ASSERT_TRUE(b.head().ApplySetup(s));
    b.record();
    ASSERT_EQ(b.head().State(), 0);
    std::vector<uint8_t> picture(640 * 512);
    uint32_t bytes = uint32_t(picture.size());
    EXPECT_EQ(b.lib->CAMDownload(1, 1, 0, picture.data(), &bytes), 0) << "the recording's last frame";

    s = b.head().Setup();
    s.width = 512;
    s.height = 640;
    ASSERT_TRUE(b.head().ApplySetup(s));
    bytes = uint32_t(picture.size());
    // The same capture and buffer must now fail, since the window changed shape after the
    // recording.
    EXPECT_NE(b.lib->CAMDownload(1, 1, 0, picture.data(), &bytes), 0);
}

TEST(BoardLibrary, ARecordingEndingDuringTheLivePictureStillGivesAPicture)
{
    // The live picture of a recording is asked for while the head still records; the recording ends
    // before the transfer command reaches the board, or before the image is fetched.
    struct Case {
        const char* name;
        // {2, false} fires before the third command write after arming, the transfer in the listed
        // order. {-1, true} never matches a command and waits for the image request instead.
        HookedBoards::Point at;
    } cases[] = {
        {"before the transfer command", {2, false}},  // status, geometry, transfer
        {"before the image request", {-1, true}},
    };
    Bench b(1);
    // The hook lets 40 frames pass at 500 fps, twice the recording's length of 20.
    HookedBoards hooked(*b.system, [&] { b.frames.advanceFrames(40, 500); });
    // The library is rebuilt over the hooked system and initialized again, replacing Bench's.
    b.lib = std::make_unique<board::CBoardLibrary>(hooked, b.clock, &b.messages);
    int count = 0;
    char driver[16], version[8];
    ASSERT_EQ(b.lib->CAMInitialize(false, true, &count, driver, version), 0);
    std::vector<uint8_t> picture(1280 * 1024);
    // One Bench serves both cases, so the capture number and the expected capture count go 1, then
    // 2.
    int capture = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++capture;
        emu::HeadSetup s = b.head().Setup();
        s.rate = 500;
        s.length = 20;
        s.delay = 0;
        ASSERT_TRUE(b.head().ApplySetup(s) && b.head().Record());
        b.frames.advanceFrames(20, 500);
        ASSERT_TRUE(b.head().Trigger());
        b.frames.advanceFrames(5, 500);
        ASSERT_GE(b.head().State(), 3) << "still recording";

        // Armed after the setup traffic, so command numbers count from the download's first write.
        hooked.Arm(c.at);
        b.board().ClearLogs();
        std::fill(picture.begin(), picture.end(), 0xEE);
        uint32_t bytes = uint32_t(picture.size());
        EXPECT_EQ(b.lib->CAMDownload(1, uint8_t(capture), 0, picture.data(), &bytes), 0);
        EXPECT_EQ(b.head().State(), 0) << "the recording ended meanwhile";
        EXPECT_EQ(b.head().CaptureCount(), capture);
        EXPECT_TRUE(emu::ReadFrameStamp(picture.data(), 1280)) << "a picture, not a buffer left as it was";
        EXPECT_TRUE(b.board().ProtocolErrors().empty()) << b.board().ProtocolErrors().front();
        EXPECT_TRUE(b.messages.texts.isEmpty()) << b.messages.texts.join('|').toStdString();
    }
}

TEST(BoardLibrary, APictureMadeWhileTheHostWasRunLatePastItsDeadlineIsTaken)
{
    // The host finds no picture yet and is not run again for 1.5 s (a loaded machine) while the
    // head goes on making frames: its next look, past the deadline, finds the picture. A head whose
    // clock stands still makes none, and the host still gives up.
    struct Case {
        const char* name;
        bool clockStopped;
        int code;
    } cases[] = {
        {"the picture came meanwhile", false, 0},
        {"the head's clock stands still", true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(1);
        // How long the host is kept from running; the hook moves both the library's clock and the
        // heads' frames by this amount.
        constexpr int64_t kLate = 1500000000;
        HookedBoards hooked(*b.system, [&] {
            b.clock.sleepNs(kLate);
            b.frames.advanceMs(double(kLate) / 1e6);
        });
        b.lib = std::make_unique<board::CBoardLibrary>(hooked, b.clock, &b.messages);
        int count = 0;
        char driver[16], version[8];
        ASSERT_EQ(b.lib->CAMInitialize(false, true, &count, driver, version), 0);
        // Armed before the head's first frame: the board has no live picture yet.
        emu::HeadSetup s = b.head().Setup();
        s.length = 20;
        ASSERT_TRUE(b.head().ApplySetup(s) && b.head().Record());
        // With the board clock stopped, the head makes no frames during the late run, so no
        // picture can appear.
        b.board().SetClockStopped(c.clockStopped);
        // Fires at the first status read that shows neither reply nor picture.
        hooked.Arm({-1, false, true});
        std::vector<uint8_t> picture(1280 * 1024);
        uint32_t bytes = uint32_t(picture.size());
        const int64_t before = b.clock.nowNs();
        EXPECT_EQ(b.lib->CAMDownload(1, 1, 0, picture.data(), &bytes), c.code);
        // The bound allows the late run plus 1.1 s of the library's own waiting.
        EXPECT_LE(b.clock.nowNs() - before, kLate + 1100000000) << "no wait beyond the deadline and the late run";
        if (c.code == 0) {
            EXPECT_TRUE(emu::ReadFrameStamp(picture.data(), 1280)) << "a picture, not a buffer left as it was";
        }
    }
}
