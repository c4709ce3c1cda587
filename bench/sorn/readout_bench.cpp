// Reading one recorded 640 x 478 frame from camera memory with VANTGetFrame, on the emulator's
// virtual clock so its 1 ms pause between readouts costs nothing, against the emulator alone making
// the same frame (one readout command and a grab) and copying it out.
#include "emulators/sorncam/EmulatedNetwork.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// One frame is 640 x 478 = 305,920 bytes, one byte per pixel.
constexpr std::size_t kBytes = 640 * 478;

void SornGetFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string config = dir.filePath("sorn.xml").toStdString();
    // The library loads this minimal configuration before opening the link.
    std::ofstream(config) << "<sorn/>";
    sorncam::Control& emu = SornEmulator();
    // The emulator is shared by the process, so it is reset here and again after the loop.
    emu.resetAll();
    emu.useVirtualClock(true);
    emu.addCamera({});
    if (VANTLoadConfigFile(config.c_str()) != VANT_OK || VANTOpenSetupLink(nullptr, nullptr) != VANT_OK) {
        state.SkipWithError("no camera");
        return;
    }
    VANTSetCameraMode(VANT_MODE_RECORD);
    // The camera records for 800 ms of virtual time, then stops, so that frames are waiting in its
    // memory.
    emu.advanceMs(200 * 4);
    VANTSetCameraMode(VANT_MODE_STOP);
    std::vector<unsigned char> frame(kBytes);
    long f = 0;
    for (auto _ : state) {
        // The frame argument is -f, where f cycles through 0 to 149; after 150 calls it starts
        // again at 0.
        if (VANTGetFrame(-f, frame.data()) != VANT_OK)
            state.SkipWithError("readout failed");
        f = (f + 1) % 150;
        benchmark::DoNotOptimize(frame.data());
    }
    // Disconnecting and resetting leaves the shared emulator as it was found.
    VANTDisconnect();
    emu.resetAll();
}

void EmulatorFrame(benchmark::State& state)
{
    // This network is private to the benchmark, apart from the shared SornEmulator.
    sorncam::EmulatedNetwork net;
    net.useVirtualClock(true);
    net.addCamera({});
    std::vector<ipx::DeviceEntry> found;
    net.find(found, 1000);
    auto grabber = net.makeGrabber();
    if (found.empty() || grabber->connect(found.front()) != ipx::kOk) {
        state.SkipWithError("no camera");
        return;
    }
    ipx::Device& device = grabber->device();
    device.configPort(4, "N1-0,MODE:TW");
    const std::uint8_t record[] = {0xAC, 0x0F, 0x83}, stop[] = {0xAC, 0x0F, 0x02}, readout[] = {0xAC, 0x0F, 0x12};
    // The same record, wait 800 ms and stop sequence as the library side runs, sent straight to
    // port 4.
    device.sendCommand(4, record, 3, 7);
    net.advanceMs(200 * 4);
    device.sendCommand(4, stop, 3, 7);
    std::vector<unsigned char> grabbed(kBytes), frame(kBytes);
    for (auto _ : state) {
        // Each pass sends one readout command, grabs the frame and copies it into a buffer of its
        // own, as VANTGetFrame fills the caller's buffer.
        device.sendCommand(4, readout, 3, 7);
        if (grabber->grab(0, grabbed.data(), kBytes, 50) != ipx::kOk)
            state.SkipWithError("grab failed");
        std::memcpy(frame.data(), grabbed.data(), kBytes);
        benchmark::DoNotOptimize(frame.data());
    }
}

}  // namespace

BENCHMARK(SornGetFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(EmulatorFrame)->Unit(benchmark::kMicrosecond);
