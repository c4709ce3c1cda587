#include "video/FrameCallbackStream.h"

#include "StreamFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace avi;
using fixtures::FakeStream;

namespace {

struct Call {
    int32_t bytes, index;
    uint32_t keyRecord, key;
    uint8_t firstByte;
};

// Callbacks that record what they were given and mark the frame, so a test sees both the call and
// its effect on the buffer.
struct Recorder {
    std::vector<Call> enciphered, deciphered;
    FrameCallback encipher()
    {
        return [this](uint8_t* frame, int32_t bytes, int32_t index, uint32_t record, uint32_t key) {
            enciphered.push_back({bytes, index, record, key, frame[0]});
            frame[0] ^= 0x80;
        };
    }
    FrameCallback decipher()
    {
        return [this](uint8_t* frame, int32_t bytes, int32_t index, uint32_t record, uint32_t key) {
            deciphered.push_back({bytes, index, record, key, frame[0]});
            frame[0] ^= 0x40;
        };
    }
};

} // namespace

TEST(FrameCallbackStream, OwnsItsSourceAndNeverOutlivesIt)
{
    // The creator's only reference passes to the proxy: releasing the proxy frees both.
    bool sourceFreed = false;
    IAVIStream* proxy = CreateFrameCallbackStream(FakeStream::make(3, 4, 4, &sourceFreed), 0, nullptr, {}, {});
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->AddRef(), 2u);
    EXPECT_EQ(proxy->Release(), 1u);
    EXPECT_FALSE(sourceFreed);
    EXPECT_EQ(proxy->Release(), 0u);
    EXPECT_TRUE(sourceFreed);

    // A source held elsewhere too: its other holder releasing it leaves the proxy readable, and the
    // source goes with the proxy's last reference.
    sourceFreed = false;
    FakeStream* source = FakeStream::make(3, 4, 4, &sourceFreed);
    source->AddRef();
    proxy = CreateFrameCallbackStream(source, 0, nullptr, {}, {});
    EXPECT_EQ(source->Release(), 1u);
    std::vector<uint8_t> frame(16);
    EXPECT_EQ(proxy->Read(2, 1, frame.data(), 16, nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(frame[0], 2);
    EXPECT_FALSE(sourceFreed);
    proxy->Release();
    EXPECT_TRUE(sourceFreed);

    EXPECT_EQ(CreateFrameCallbackStream(nullptr, 0, nullptr, {}, {}), nullptr);
}

TEST(FrameCallbackStream, ForwardsTheSourcesAnswersAndAnswersForItself)
{
    FakeStream* source = FakeStream::make(5, 8, 2);
    IAVIStream* proxy = CreateFrameCallbackStream(source, 0, nullptr, {}, {});
    AVISTREAMINFO info;
    ASSERT_EQ(proxy->Info(&info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwLength, 5u);
    int32_t size = 0;
    EXPECT_EQ(proxy->ReadFormat(0, nullptr, &size), AVIERR_OK);
    EXPECT_EQ(size, 1064);
    EXPECT_EQ(proxy->FindSample(3, FIND_FORMAT | FIND_NEXT), -1);
    EXPECT_EQ(proxy->Write(0, 1, nullptr, 0, 0, nullptr, nullptr), AVIERR_UNSUPPORTED);
    EXPECT_EQ(proxy->SetInfo(&info, sizeof info), AVIERR_UNSUPPORTED);
    EXPECT_EQ(proxy->Read(5, 1, nullptr, 0, nullptr, nullptr), AVIERR_BADPARAM);

    void* out = nullptr;
    ASSERT_EQ(proxy->QueryInterface(IID::IAVIStream, &out), AVIERR_OK);
    EXPECT_EQ(out, proxy);
    proxy->Release();
    proxy->Release();
}

TEST(FrameCallbackStream, CallbacksFollowTheSettingsOfEachFrame)
{
    FrameCipherSettings settings;
    Recorder rec;
    IAVIStream* proxy = CreateFrameCallbackStream(FakeStream::make(200, 4, 2, nullptr), 0, &settings,
                                                  rec.encipher(), rec.decipher());
    std::vector<uint8_t> frame(8);
    int32_t bytes = 0, samples = 0;

    // Flags 0: frames pass untouched.
    ASSERT_EQ(proxy->Read(7, 1, frame.data(), 8, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(frame[0], 7);
    EXPECT_TRUE(rec.enciphered.empty() && rec.deciphered.empty());

    // Read afresh per frame: both steps, decipher first, by the source index.
    settings = FrameCipherSettings{3, 11, 12, 21, 22};
    ASSERT_EQ(proxy->Read(9, 1, frame.data(), 8, nullptr, nullptr), AVIERR_OK);
    ASSERT_EQ(rec.deciphered.size(), 1u);
    ASSERT_EQ(rec.enciphered.size(), 1u);
    EXPECT_EQ(rec.deciphered[0].bytes, 8);
    EXPECT_EQ(rec.deciphered[0].index, 9);
    EXPECT_EQ(rec.deciphered[0].keyRecord, 11u);
    EXPECT_EQ(rec.deciphered[0].key, 12u);
    EXPECT_EQ(rec.enciphered[0].index, 9);
    EXPECT_EQ(rec.enciphered[0].keyRecord, 21u);
    EXPECT_EQ(rec.enciphered[0].firstByte, 9 ^ 0x40);  // it saw the deciphered frame
    EXPECT_EQ(frame[0], 9 ^ 0x40 ^ 0x80);

    // No key record: both steps still run so they can say the key is missing. A size query or a
    // failed read calls nothing.
    settings.decipherKeyRecord = 0;
    settings.encipherKeyRecord = 0;
    proxy->Read(10, 1, frame.data(), 8, nullptr, nullptr);
    EXPECT_EQ(rec.deciphered.size(), 2u);
    EXPECT_EQ(rec.deciphered.back().keyRecord, 0u);
    ASSERT_EQ(rec.enciphered.size(), 2u);
    EXPECT_EQ(rec.enciphered.back().keyRecord, 0u);
    proxy->Read(10, 1, nullptr, 0, nullptr, nullptr);
    proxy->Read(10, 1, frame.data(), 4, nullptr, nullptr);
    EXPECT_EQ(rec.enciphered.size(), 2u);

    // Decimation numbers enciphered frames by their place in the written file.
    settings.flags = FrameCipherSettings::kEncipherWritten;
    SetFrameCallbackDecimation(proxy, 1, 100, 2);
    proxy->Read(106, 1, frame.data(), 8, nullptr, nullptr);
    EXPECT_EQ(rec.enciphered.back().index, 2);
    proxy->Read(108, 1, frame.data(), 8, nullptr, nullptr);
    EXPECT_EQ(rec.enciphered.back().index, 2);
    proxy->Read(109, 1, frame.data(), 8, nullptr, nullptr);
    EXPECT_EQ(rec.enciphered.back().index, 3);
    // A negative skip means none skipped rather than a division by zero.
    SetFrameCallbackDecimation(proxy, 1, 100, -1);
    proxy->Read(106, 1, frame.data(), 8, nullptr, nullptr);
    EXPECT_EQ(rec.enciphered.back().index, 6);
    // Off clears all three fields.
    SetFrameCallbackDecimation(proxy, 0, 100, 2);
    auto* fc = static_cast<FrameCallbackStream*>(proxy);
    EXPECT_FALSE(fc->decimation());
    EXPECT_EQ(fc->decimationOffset(), 0);
    EXPECT_EQ(fc->decimationSkip(), 0);
    proxy->Read(106, 1, frame.data(), 8, nullptr, nullptr);
    EXPECT_EQ(rec.enciphered.back().index, 106);
    proxy->Release();
}
