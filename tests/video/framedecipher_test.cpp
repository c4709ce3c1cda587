#include "video/FrameDecipher.h"

#include "CipherFixtures.h"
#include "StreamFixtures.h"
#include "platform/framework/RecordingPrompt.h"

#include <gtest/gtest.h>
#include <nettle/des.h>
#include <nettle/md5.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace avi;
using fixtures::FakeStream;
using cipherfixtures::encipher;

namespace {

std::vector<uint8_t> hex(const char* text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2)
        out.push_back(uint8_t(std::stoi(std::string(text + i, 2), nullptr, 16)));
    return out;
}

std::vector<uint8_t> noise(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(gen());
    return v;
}

} // namespace

// RFC 1321's test suite: the record keeps d[8..15] and d[0..7] enciphered under it.
TEST(FrameDecipher, KeyRecordHoldsTheDigestOfThePassPhrase)
{
    const struct {
        const char* phrase;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        const auto d = hex(c.digest);
        PassPhraseKeyRecord record;
        BuildPassPhraseKeyRecord(c.phrase, record);
        EXPECT_EQ(0, std::memcmp(record.keyHalf, d.data() + 8, 8));
        des_ctx ctx;
        des_set_key(&ctx, d.data() + 8);
        uint8_t unwrapped[8];
        des_decrypt(&ctx, 8, unwrapped, record.wrappedKey);
        EXPECT_EQ(0, std::memcmp(unwrapped, d.data(), 8));
        WipePassPhraseKeyRecord(record);
        EXPECT_EQ(record.keyHalf[0] | record.wrappedKey[7], 0);
    }
}

// Classic DES vectors: a one-block frame at index 0 has tweak 0, so it deciphers to the plain
// block. The weak key all-01 still deciphers.
TEST(FrameDecipher, OneBlockAtIndexZeroIsPlainDes)
{
    const struct {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
        {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
        {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto frame = hex(c.cipher);
        DecipherFrameWithKey(frame.data(), frame.size(), 0, hex(c.key).data());
        EXPECT_EQ(frame, hex(c.plain));
    }
}

// 16 bytes under "tavro" at index 5: the two equal plain blocks encipher differently (tweaks 5 and
// 13) and read back only at their own index.
TEST(FrameDecipher, GoldenSixteenByteFrame)
{
    const std::vector<uint8_t> plain = hex("00112233445566770011223344556677");
    const std::vector<uint8_t> stored = encipher(plain, 5, "tavro");
    EXPECT_NE(std::vector<uint8_t>(stored.begin(), stored.begin() + 8),
              std::vector<uint8_t>(stored.begin() + 8, stored.end()));
    PassPhraseKeyRecord record;
    BuildPassPhraseKeyRecord("tavro", record);

    auto frame = stored;
    DecipherFrame(frame.data(), frame.size(), 5, record);
    EXPECT_EQ(frame, plain);
    frame = stored;
    DecipherFrame(frame.data(), frame.size(), 6, record);
    EXPECT_NE(frame, plain);
}

// A 640 x 480 frame, tweaks wrapping past 2^32 included.
TEST(FrameDecipher, FullFrameRoundTrip)
{
    const std::vector<uint8_t> plain = noise(640 * 480, 7);
    PassPhraseKeyRecord record;
    BuildPassPhraseKeyRecord("Pass Phrase", record);
    for (uint32_t index : {0u, 1234u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(index);
        auto frame = encipher(plain, index, "Pass Phrase");
        ASSERT_NE(frame, plain);
        DecipherFrame(frame.data(), frame.size(), index, record);
        EXPECT_EQ(frame, plain);
    }
}

// 13 bytes in an allocation of exactly 13: the block is deciphered, the 5-byte tail stays as read
// and nothing past the end is touched (the address sanitizer build sees any stray byte).
TEST(FrameDecipher, PartialTailStaysPlain)
{
    const std::vector<uint8_t> plain = noise(13, 3);
    const auto stored = encipher(plain, 9, "tail");
    ASSERT_TRUE(std::equal(stored.begin() + 8, stored.end(), plain.begin() + 8));
    auto frame = std::make_unique<uint8_t[]>(13);
    std::memcpy(frame.get(), stored.data(), 13);
    PassPhraseKeyRecord record;
    BuildPassPhraseKeyRecord("tail", record);
    DecipherFrame(frame.get(), 13, 9, record);
    EXPECT_EQ(std::vector<uint8_t>(frame.get(), frame.get() + 13), plain);
}

// The product's encipher step against the fixture's independent one, both ways: a full frame, a
// 13-byte frame whose 5-byte tail stays plain (allocation of exactly 13 for the address sanitizer),
// and a frame read back at the wrong index turning into noise.
TEST(FrameEncipher, MatchesTheIndependentWriterBothWays)
{
    const struct {
        size_t bytes;
        uint32_t index;
    } cases[] = {{640 * 480, 0}, {640 * 480, 0xFFFFFFF0u}, {13, 9}, {16, 5}};
    PassPhraseKeyRecord record;
    BuildPassPhraseKeyRecord("Pass Phrase", record);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes at " << c.index);
        const std::vector<uint8_t> plain = noise(c.bytes, c.index);
        auto frame = std::make_unique<uint8_t[]>(c.bytes);
        std::memcpy(frame.get(), plain.data(), c.bytes);
        EncipherFrame(frame.get(), c.bytes, c.index, record);
        const std::vector<uint8_t> stored(frame.get(), frame.get() + c.bytes);
        EXPECT_EQ(stored, encipher(plain, c.index, "Pass Phrase"));
        EXPECT_TRUE(std::equal(stored.begin() + (c.bytes & ~size_t(7)), stored.end(),
                               plain.begin() + (c.bytes & ~size_t(7))));

        DecipherFrame(frame.get(), c.bytes, c.index, record);
        EXPECT_EQ(std::vector<uint8_t>(frame.get(), frame.get() + c.bytes), plain);
        EncipherFrame(frame.get(), c.bytes, c.index + 1, record);
        EXPECT_NE(std::vector<uint8_t>(frame.get(), frame.get() + c.bytes), stored);
    }
}

// Through a save's stream: frames numbered by their place in the file; without a key the frame
// stays as read and the box comes once.
TEST(FrameEncipher, SaveStreamEnciphersByOutputIndexOrSaysTheKeyIsMissingOnce)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    FrameCipherSettings settings;
    FrameEncipher step(settings);
    IAVIStream* proxy = CreateFrameCallbackStream(FakeStream::make(20, 8, 2, nullptr), 0, &settings,
                                                  step.callback(), {});
    std::vector<uint8_t> frame(16);

    settings.flags = FrameCipherSettings::kEncipherWritten;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(proxy->Read(4, 1, frame.data(), 16, nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(frame, std::vector<uint8_t>(16, 4));
    EXPECT_EQ(prompt.texts(), QStringList{"Key not initialized."});
    EXPECT_EQ(settings.flags, 0u);

    step.setPassPhrase("abc");
    EXPECT_EQ(settings.encipherKeyRecord, 1u);
    EXPECT_EQ(settings.decipherKeyRecord, 0u);
    settings.flags = FrameCipherSettings::kEncipherWritten;
    SetFrameCallbackDecimation(proxy, 1, 3, 1);
    ASSERT_EQ(proxy->Read(7, 1, frame.data(), 16, nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(frame, encipher(std::vector<uint8_t>(16, 7), 2, "abc"));
    EXPECT_EQ(prompt.calls().size(), 1u);
    proxy->Release();
}

// Through a view's stream: frames read deciphered at their own index; without a key the frame
// stays as read, the box comes once and the decipher bit goes.
TEST(FrameDecipher, ViewStreamDeciphersOrSaysTheKeyIsMissingOnce)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    FrameCipherSettings settings;
    FrameDecipher decipher(settings);
    IAVIStream* proxy = CreateFrameCallbackStream(FakeStream::make(20, 8, 2, nullptr), 0, &settings, {},
                                                  decipher.callback());
    std::vector<uint8_t> frame(16);

    settings.flags = FrameCipherSettings::kDecipherRead;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(proxy->Read(4, 1, frame.data(), 16, nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(frame, std::vector<uint8_t>(16, 4));
    EXPECT_EQ(prompt.texts(), QStringList{"Key not initialized."});
    EXPECT_EQ(prompt.calls().at(0).caption, "Error");
    EXPECT_EQ(prompt.calls().at(0).icon, fw::Prompt::Icon::None);
    EXPECT_EQ(settings.flags, 0u);

    decipher.setPassPhrase("abc");
    settings.flags = FrameCipherSettings::kDecipherRead;
    ASSERT_EQ(proxy->Read(4, 1, frame.data(), 16, nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(encipher(frame, 4, "abc"), std::vector<uint8_t>(16, 4));
    EXPECT_EQ(prompt.calls().size(), 1u);

    decipher.clear();
    EXPECT_EQ(settings.decipherKeyRecord, 0u);
    EXPECT_FALSE(decipher.hasKey());
    proxy->Release();
}
