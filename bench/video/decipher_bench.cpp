// Deciphering one 1280 x 1024 8-bit frame of an old enciphered video, against Nettle's DES over the
// same bytes with no tweak (ECB). Items/s are frames per second.
#include "video/FrameDecipher.h"

#include <benchmark/benchmark.h>
#include <nettle/des.h>

#include <vector>

namespace {

constexpr size_t kBytes = size_t(1280) * 1024;

// Gives the same bytes on every run. For example, i = 512 gives 3584 + 1 = 3585, which wraps to 1.
std::vector<uint8_t> frameBytes()
{
    std::vector<uint8_t> v(kBytes);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint8_t(i * 7 + (i >> 9));
    return v;
}

// Deciphers the frame in place, so each iteration works on the previous iteration's output. The
// index changes on every call, as successive frames of a video would.
void BM_Decipher(benchmark::State& state)
{
    std::vector<uint8_t> frame = frameBytes();
    PassPhraseKeyRecord record;
    // The key record is built once, before timing, so its set-up is not counted.
    BuildPassPhraseKeyRecord("benchmark", record);
    uint32_t index = 0;
    for (auto _ : state) {
        DecipherFrame(frame.data(), frame.size(), index++, record);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_NettleEcb(benchmark::State& state)
{
    std::vector<uint8_t> frame = frameBytes();
    const uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
    for (auto _ : state) {
        // Here the key is set inside the loop, so its cost is counted in every frame. 1280 x 1024
        // = 1310720 bytes, which is exactly 163840 DES blocks of 8 bytes.
        des_ctx ctx;
        des_set_key(&ctx, key);
        des_decrypt(&ctx, frame.size(), frame.data(), frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

} // namespace

BENCHMARK(BM_Decipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NettleEcb)->Unit(benchmark::kMillisecond);
