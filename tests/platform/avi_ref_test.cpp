// The holder of one stream reference: each way out gives back exactly the reference it holds.
#include "platform/avi/AviRef.h"

#include <gtest/gtest.h>

#include <utility>

using namespace avi;

namespace {

// A stream whose count the test reads by adding a reference and taking it back.
uint32_t refsOf(PAVISTREAM s)
{
    const uint32_t n = AVIStreamAddRef(s);
    AVIStreamRelease(s);
    return n - 1;
}

PAVISTREAM newStream()
{
    PAVISTREAM s = nullptr;
    EXPECT_EQ(CreateEditableStream(&s, nullptr), AVIERR_OK);
    return s;
}

} // namespace

TEST(AviRef, EachWayOutGivesBackOnlyWhatIsHeld)
{
    PAVISTREAM s = newStream();
    ASSERT_NE(s, nullptr);
    AVIStreamAddRef(s);  // the test's own, so the stream outlives every holder below
    ASSERT_EQ(refsOf(s), 2u);

    {
        StreamRef a(s);  // takes over one reference
        EXPECT_EQ(refsOf(s), 2u);
        StreamRef b = StreamRef::share(s);
        EXPECT_EQ(refsOf(s), 3u);
        StreamRef c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(c.get(), s);
        EXPECT_EQ(refsOf(s), 3u) << "a move hands the reference on";
        c = std::move(a);
        EXPECT_EQ(refsOf(s), 2u) << "the reference c held goes back when it takes a's";
        EXPECT_FALSE(a);
    }
    EXPECT_EQ(refsOf(s), 1u) << "the holders gave back theirs, the test's stays";

    StreamRef d = StreamRef::share(s);
    PAVISTREAM handed = d.release();
    EXPECT_FALSE(d);
    EXPECT_EQ(refsOf(s), 2u) << "release hands the reference to the caller";
    AVIStreamRelease(handed);

    // put() gives back what was held before the library call fills it.
    StreamRef e = StreamRef::share(s);
    ASSERT_EQ(CreateEditableStream(e.put(), nullptr), AVIERR_OK);
    EXPECT_NE(e.get(), s);
    EXPECT_EQ(refsOf(s), 1u);
    EXPECT_EQ(AVIStreamRelease(s), 0u);
}
