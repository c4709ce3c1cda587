// The tracking-mount reader on a pseudo-terminal at 38 400 baud against the emulated mount: the
// time per packet (request to stored sample) against a plain write() and read() of the same
// exchange, and the processor time the reader takes while the mount stays silent.
#include "emulators/mount/EmuMount.h"
#include "externaldata/timing/MountReader.h"
#include "platform/serial/SerialPort.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

emu::EmuMount& mountDevice()
{
    static emu::EmuMount device;
    static const bool opened = device.open();
    (void)opened;
    return device;
}

void BM_ReaderPacket(benchmark::State& state)
{
    emu::EmuMount& device = mountDevice();
    device.setScript({});
    mount::ReaderSettings s;
    s.path = device.devicePath();
    s.baud = 38400;
    s.packets = 1000;
    mount::MountReader reader(s, nullptr);
    reader.start();
    uint64_t seen = 0;
    for (auto _ : state) {
        // One more stored sample.
        while (reader.counters().packets <= seen)
            std::this_thread::yield();
        seen = reader.counters().packets;
    }
    reader.stop();
    reader.join();
}
BENCHMARK(BM_ReaderPacket)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainWriteRead(benchmark::State& state)
{
    emu::EmuMount& device = mountDevice();
    device.setScript({});
    SerialPort port;
    if (!port.open(device.devicePath(), 38400)) {
        state.SkipWithError("no line");
        return;
    }
    const auto request = mount::command(mount::kStatusRequest);
    uint8_t packet[mount::kPacketBytes];
    for (auto _ : state) {
        port.writeAll(request.data(), request.size(), 1000);
        size_t got = 0;
        while (got < sizeof packet) {
            const long n = port.readSome(packet + got, sizeof packet - got, 1000);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    }
}
BENCHMARK(BM_PlainWriteRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A second with a silent mount: the share of one core the process takes while the reader waits.
void BM_ReaderIdleCpu(benchmark::State& state)
{
    emu::EmuMount& device = mountDevice();
    device.setScript({.silent = true});
    mount::ReaderSettings s;
    s.path = device.devicePath();
    s.baud = 38400;
    s.packets = 10;
    s.timeoutMs = 200;
    for (auto _ : state) {
        mount::MountReader reader(s, nullptr);
        const double cpu0 = processCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        reader.start();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        reader.stop();
        reader.join();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["core_percent"] = 100.0 * (processCpuSeconds() - cpu0) / wall;
    }
    device.setScript({});
}
BENCHMARK(BM_ReaderIdleCpu)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
