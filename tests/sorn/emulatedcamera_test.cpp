// The emulated camera itself, on its bus: what the library's tests rely on it to do.
#include "emulators/camera/CameraHead.h"
#include "emulators/sorncam/EmulatedCamera.h"
#include "emulators/sorncam/EmulatedNetwork.h"
#include "emulators/sorncam/PlcProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

using namespace sorncam;

namespace {

// One emulated camera on virtual time, with a grabber connected to the selected device and port 4
// configured; read empties the answer queue before sending, so only this command's answer is
// received.
struct Bus {
    EmulatedNetwork net;
    std::unique_ptr<ipx::Grabber> grabber;
    Bus()
    {
        net.useVirtualClock(true);
        net.addCamera({});
        grabber = net.makeGrabber();
        ipx::DeviceEntry e;
        net.selectDevice(e);
        grabber->connect(e);
        grabber->device().configPort(4, "N1-0,MODE:TW");
    }
    int send(std::vector<std::uint8_t> bytes, int flags = 7)
    {
        return grabber->device().sendCommand(4, bytes.data(), bytes.size(), flags);
    }
    std::vector<std::uint8_t> read(std::vector<std::uint8_t> command, std::size_t n)
    {
        grabber->device().resetAnswerQueue(4);
        send(command);
        std::vector<std::uint8_t> answer(n);
        EXPECT_EQ(grabber->device().receiveAnswer(4, answer.data(), n, 50), ipx::kOk);
        return answer;
    }
};

// The frame number stamped as the board heads stamp theirs; -1 without a stamp.
std::int64_t stamp(const std::vector<std::uint8_t>& frame)
{
    // A length of 640 is passed whatever the frame size.
    const auto s = emu::ReadFrameStamp(frame.data(), 640);
    return s ? s->frame : -1;
}

}  // namespace

TEST(EmulatedCamera, EepromPageWriteWrapsInsideItsPageAndRefusesDuringTheWriteCycle)
{
    Bus bus;
    // Address 0x50 is 80, offset 16 in the page at 64; the 32 bytes wrap inside the page, so bytes
    // 16..31 land at 64..79 and the read checks (i + 16) % 32.
    std::vector<std::uint8_t> write = {0xA0, 0x00, 0x50};  // 16 bytes into the page at 64
    for (int i = 0; i < 32; ++i)
        write.push_back(std::uint8_t(i));
    ASSERT_EQ(bus.send(write), ipx::kOk);
    // The page write takes 5 ms; until that virtual time passes, a further transfer is refused.
    EXPECT_EQ(bus.send({0xA0, 0x00, 0x40}, 5), ipx::kFailed);  // still writing
    bus.net.advanceMs(5);
    ASSERT_EQ(bus.send({0xA0, 0x00, 0x40}, 5), ipx::kOk);
    std::vector<std::uint8_t> page = bus.read({0xA1, 0x20, 0x00}, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(page[std::size_t(i)], std::uint8_t((i + 16) % 32)) << i;
}

TEST(EmulatedCamera, RegisterPointerAutoIncrementsAndSensorWritesCommitOnRegister33)
{
    Bus bus;
    // One transfer to register 34 fills 34 and 35, so the pointer advances after each byte.
    ASSERT_EQ(bus.send({0xAC, 0x22, 0x7B, 0x19}), ipx::kOk);  // registers 34 and 35 in one transfer
    EXPECT_EQ(bus.net.userRegister(0, 34), 0x7B);
    EXPECT_EQ(bus.net.userRegister(0, 35), 0x19);
    ASSERT_EQ(bus.send({0xAC, 0x20, 0xBC}), ipx::kOk);
    EXPECT_EQ(bus.net.sensorRegister(0, 4), 400);  // not yet: register 33 commits
    // The write to register 33 commits the sensor value: 0xBC from register 32, with 0xA from the
    // low bits of 0x4A as the top digit, gives 0xABC.
    ASSERT_EQ(bus.send({0xAC, 0x21, 0x4A}), ipx::kOk);
    EXPECT_EQ(bus.net.sensorRegister(0, 4), 0xABC);
    ASSERT_EQ(bus.send({0xAC, 0x38}), ipx::kOk);
    EXPECT_EQ(bus.read({0xAD, 0x02, 0x00}, 2), (std::vector<std::uint8_t>{0xBC, 0x0A}));
    EXPECT_EQ(bus.send({0xB0, 0x00}), ipx::kFailed);  // nobody there
}

TEST(EmulatedCamera, LiveStreamOffersEachNewFrameOnce)
{
    Bus bus;
    std::vector<std::uint8_t> frame(640 * 478);
    // No frames while the camera is stopped; after this command the stream delivers.
    EXPECT_EQ(bus.grabber->grab(0, frame.data(), frame.size(), 50), ipx::kTimeout);  // stopped
    ASSERT_EQ(bus.send({0xAC, 0x0F, 0x83}), ipx::kOk);
    bus.net.advanceMs(4 * 10);  // ten frames at 4 ms
    ASSERT_EQ(bus.grabber->grab(0, frame.data(), frame.size(), 50), ipx::kOk);
    EXPECT_EQ(stamp(frame), 9);  // the newest, stamped with its number since the record start
    // The same frame is never offered twice: the grab times out until a new one is written.
    EXPECT_EQ(bus.grabber->grab(0, frame.data(), frame.size(), 50), ipx::kTimeout);
    const std::vector<std::uint8_t> ninth = frame;
    bus.net.advanceMs(4);
    EXPECT_EQ(bus.grabber->grab(0, frame.data(), frame.size(), 50), ipx::kOk);
    EXPECT_EQ(stamp(frame), 10);
    // The picture moves: the next frame differs outside its stamp too.
    EXPECT_FALSE(std::equal(ninth.begin() + 8, ninth.end(), frame.begin() + 8));
}

TEST(EmulatedCamera, ReadoutGateHoldsTheGrabAfterTheCountUntilReleased)
{
    Bus bus;
    std::vector<std::uint8_t> frame(640 * 478);
    ASSERT_EQ(bus.send({0xAC, 0x0F, 0x83}), ipx::kOk);
    bus.net.advanceMs(4 * 10);
    // After one counted readout the next one is held; live-stream grabs do not count.
    bus.net.holdReadouts(0, 1);
    ASSERT_EQ(bus.grabber->grab(0, frame.data(), frame.size(), 50), ipx::kOk);  // the stream passes, uncounted
    auto readSlot = [&](std::uint8_t slot) {
        // Slots are a tenth of a frame's bytes apart; the address goes to register 0x10 low byte
        // first, then the 0F 12 command starts the readout, so slot 2 returns the frame stamped 2.
        const std::uint32_t address = std::uint32_t(slot) * (640 * 478 / 10);
        bus.send({0xAC, 0x10, std::uint8_t(address), std::uint8_t(address >> 8), std::uint8_t(address >> 16), 0});
        bus.send({0xAC, 0x0F, 0x12});
        return bus.grabber->grab(0, frame.data(), frame.size(), 50);
    };
    ASSERT_EQ(readSlot(2), ipx::kOk);
    EXPECT_EQ(stamp(frame), 2);
    // The held readout blocks, so it runs on another thread while the main thread waits, in real
    // time for up to 10 s, for the hold to show.
    auto held = std::async(std::launch::async, [&] { return readSlot(3); });
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!bus.net.readoutHeld(0) && std::chrono::steady_clock::now() < cap)
        std::this_thread::yield();
    ASSERT_TRUE(bus.net.readoutHeld(0));
    EXPECT_FALSE(bus.net.recording(0)) << "the camera answers while a grab is held";
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // On release the held grab completes with the frame from slot 3.
    bus.net.releaseReadouts(0);
    EXPECT_EQ(held.get(), ipx::kOk);
    EXPECT_EQ(stamp(frame), 3);
    EXPECT_FALSE(bus.net.readoutHeld(0));
}

TEST(PlcProgram, ParsesTheLibraryLinesAndRejectsAnythingElse)
{
    // Traced for inputs 0x84, where I2 and I7 are set: Q9 = !I0 gives bit 9; Q2 gets !I3 = 1, !(I7
    // & I0) = 1 and I2 = 1, giving bit 2; Q15 = !I2 is 0. The result is 0x0204. For 0x85, I0
    // clears Q9 and makes I7 & I0 true, so Q2 falls to I4, which is 0.
    auto p = PlcProgram::parse("Q9 = !I0\r\nQ2 =((!I3 & !(I7 & I0)) & I2) | I4\r\nQ15  = !I2\r\n");
    ASSERT_TRUE(p);
    struct Case {
        std::uint8_t inputs;
        std::uint16_t outputs;
    };
    for (Case c : {Case{0x84, 0x0204}, Case{0x85, 0x0000}, Case{0x80, 0x8200}, Case{0x91, 0x8004},
                   Case{0x8C, 0x0200}}) {
        EXPECT_EQ(p->evaluate(c.inputs), c.outputs) << int(c.inputs);
    }
    // Refused inputs include an output index of 16, input I8, an unclosed parenthesis, two
    // operands without an operator, a wrong leading letter and a missing '='.
    for (const char* bad : {"", "Q2 = 1", "Q16 = 1\r\n", "Q2 = I8\r\n", "Q2 = (I1\r\n", "Q2 = I1 I2\r\n",
                            "X2 = 1\r\n", "Q2 1\r\n"})
        EXPECT_FALSE(PlcProgram::parse(bad)) << bad;
    // 200 nested parentheses are refused, so nesting depth is bounded.
    std::string deep = "Q2 = " + std::string(200, '(') + "I1" + std::string(200, ')') + "\r\n";
    EXPECT_FALSE(PlcProgram::parse(deep));
}
