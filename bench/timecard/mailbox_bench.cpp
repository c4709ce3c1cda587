// A mailbox command's round trip through the library against the emulated card answering at once,
// beside the bare minimum: one doorbell write and one acknowledge read on the same window. The
// library must not sleep when the card has already answered.
#include "emulators/timecard/EmuCard.h"
#include "timecard/zqcard/zqcard.h"

#include <benchmark/benchmark.h>

namespace {

void setUp()
{
    zqStopPCI();
    zq::emu::EmuCard::instance().reset();
    zqStartPCI(0);
}

void BM_BareDoorbell(benchmark::State& state)
{
    setUp();
    auto& card = zq::emu::EmuCard::instance();
    auto handle = card.open(0);
    auto regs = handle->map(zq::emu::kRegisterAddress, zq::kWindowBytes);
    auto dp = handle->map(zq::emu::kDpRamAddress, zq::kWindowBytes);
    for (auto _ : state) {
        dp->write8(zq::emu::kInputAt, 0x10);
        dp->write8(zq::emu::kInputAt + 1, 1);
        regs->write32(zq::emu::kAck, 0x81);
        benchmark::DoNotOptimize(regs->read32(zq::emu::kAck) & 1);
        if ((state.iterations() & 0xFFF) == 0)
            card.clearLogs();
    }
    handle->close();
}

void BM_CommandRoundTrip(benchmark::State& state)
{
    setUp();
    auto& card = zq::emu::EmuCard::instance();
    for (auto _ : state) {
        if (zqSetMode(1) != 0)
            state.SkipWithError("command failed");
        if ((state.iterations() & 0xFFF) == 0)
            card.clearLogs();
    }
}

BENCHMARK(BM_BareDoorbell);
BENCHMARK(BM_CommandRoundTrip);

} // namespace

BENCHMARK_MAIN();
