/*
 * Tests what RefCountedStream gives every subclass: reference counting, interface lookup, default
 * results for the optional methods, and the rules of the format copy. It does this through
 * BareStream, which adds only stream info, sample search and a five-byte format. BareStream also
 * sets a flag when it is destroyed, so the tests can see the moment the last Release frees it.
 */
#include "platform/avi/RefCountedStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace avi;

namespace {

// The least a stream must add: information, sample search and a stored format.
class BareStream final : public RefCountedStream {
public:
    // The starting count is a constructor argument, so a stream can begin at 0 as well as 1; the
    // format is the bytes 1 to 5.
    explicit BareStream(bool* freed, uint32_t refs = 1) : RefCountedStream(refs), m_freed(freed)
    {
        for (uint8_t b = 1; b <= 5; ++b)
            m_format.push_back(b);
    }
    HRESULT Info(AVISTREAMINFO*, int32_t) override { return AVIERR_OK; }
    int32_t FindSample(int32_t position, int32_t) override { return position; }
    HRESULT ReadFormat(int32_t, void* format, int32_t* size) override
    {
        return copyFormat(m_format, format, size);
    }

private:
    // The destructor is private, so the stream can only go away through Release, which ends by
    // setting the flag.
    ~BareStream() override { *m_freed = true; }
    bool* m_freed;
    std::vector<uint8_t> m_format;
};

} // namespace

TEST(RefCountedStream, InterfacesAndReferences)
{
    bool freed = false;
    auto* s = new BareStream(&freed);
    EXPECT_EQ(s->QueryInterface(IID::IAVIStream, nullptr), AVIERR_BADPARAM);
    EXPECT_EQ(s->refCount(), 1u);

    void* out = nullptr;
    ASSERT_EQ(s->QueryInterface(IID::IAVIStream, &out), AVIERR_OK);
    EXPECT_EQ(out, static_cast<IAVIStream*>(s));
    out = nullptr;
    ASSERT_EQ(s->QueryInterface(IID::IUnknown, &out), AVIERR_OK);
    EXPECT_EQ(out, static_cast<IAVIStream*>(s));
    out = s;
    // out is set to a non-null value first, to show that a failed lookup clears it.
    EXPECT_EQ(s->QueryInterface(IID(7), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    // The count starts at 1, and each of the two successful QueryInterface calls above added one
    // reference, so AddRef returns 4.
    EXPECT_EQ(s->AddRef(), 4u);
    EXPECT_EQ(s->Release(), 3u);
    EXPECT_EQ(s->Release(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_FALSE(freed);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_TRUE(freed);

    // A stream whose count never left 0 is freed, not wrapped round to a huge count.
    bool unusedFreed = false;
    EXPECT_EQ((new BareStream(&unusedFreed, 0))->Release(), 0u);
    EXPECT_TRUE(unusedFreed);
}

TEST(RefCountedStream, DefaultsAndFormatContract)
{
    bool freed = false;
    auto* s = new BareStream(&freed);
    uint8_t byte = 0;
    int32_t size = 1;
    AVISTREAMINFO info;
    EXPECT_EQ(s->Create(3, 4), AVIERR_OK);
    EXPECT_EQ(s->SetFormat(0, &byte, 1), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->Read(0, 1, &byte, 1, nullptr, nullptr), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->Write(0, 1, &byte, 1, 0, nullptr, nullptr), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->Delete(0, 1), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->ReadData(0, &byte, &size), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->WriteData(0, &byte, 1), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->SetInfo(&info, int32_t(sizeof info)), AVIERR_UNSUPPORTED);
    // None of the default methods above changed the count.
    EXPECT_EQ(s->refCount(), 1u);

    EXPECT_EQ(s->ReadFormat(0, nullptr, nullptr), AVIERR_BADPARAM);
    size = 0;
    uint8_t buffer[8] = {};
    // A *size of 0 reports the size and copies nothing, so buffer[0] stays 0.
    ASSERT_EQ(s->ReadFormat(0, buffer, &size), AVIERR_OK) << "a size of 0 asks for the size";
    EXPECT_EQ(size, 5);
    EXPECT_EQ(buffer[0], 0);
    size = 4;
    // 4 is less than the 5 bytes needed, so the call is refused and the buffer is left untouched.
    EXPECT_EQ(s->ReadFormat(0, buffer, &size), AVIERR_BUFFERTOOSMALL);
    EXPECT_EQ(buffer[0], 0);
    size = 8;
    ASSERT_EQ(s->ReadFormat(0, buffer, &size), AVIERR_OK);
    // An 8-byte buffer receives the 5 bytes, and *size becomes the format's size; the bytes past
    // it stay zero.
    EXPECT_EQ(size, 5);
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0);
    s->Release();
    EXPECT_TRUE(freed);
}
