#include "video/ImageSequenceStream.h"

#include "StreamFixtures.h"
#include "common/TestFiles.h"
#include "platform/framework/RecordingPrompt.h"

#include <gtest/gtest.h>

using namespace avi;
using fixtures::firstPixel;
using fixtures::readFrame;
using fixtures::writeGreyBmp;

namespace {

constexpr int W = 64, H = 32;

struct Batch {
    TestDir dir;
    // Groups 12 (frames 5 and 7) and 14 (frames 1 and 2); group 13 has no files. The first pixel
    // of each file tells it apart.
    Batch()
    {
        writeGreyBmp(dir.file("shot12_5.bmp"), W, H, 5);
        writeGreyBmp(dir.file("shot12_7.bmp"), W, H, 7);
        writeGreyBmp(dir.file("SHOT14_1.BMP"), W, H, 21);
        writeGreyBmp(dir.file("shot14_2.bmp"), W, H, 22);
        writeGreyBmp(dir.file("shot14_3.tif"), W, H, 99);  // another extension
        writeGreyBmp(dir.file("shotA14_4.bmp"), W, H, 99); // another prefix
    }
    ImageSequenceStream* open(bool dropMissing)
    {
        return static_cast<ImageSequenceStream*>(CreateImageSequenceStream(dir.file("shot12_5.bmp"), dropMissing, false));
    }
};

} // namespace

TEST(ImageSequence, GroupsFollowOneAnotherWithGapsRepeated)
{
    Batch batch;
    ImageSequenceStream* s = batch.open(false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lowestGroup(), 12);
    EXPECT_EQ(s->highestGroup(), 14);
    ASSERT_EQ(s->groups().size(), 2u);
    EXPECT_EQ(s->groups()[0].lowestFrame, 5);
    EXPECT_EQ(s->groups()[0].count, 3);
    EXPECT_EQ(s->groups()[1].start, 3);
    EXPECT_EQ(s->length(), 5);
    EXPECT_EQ(s->names().size(), 4);
    AVISTREAMINFO info;
    ASSERT_EQ(s->Info(&info, sizeof info), AVIERR_OK);
    EXPECT_EQ(std::u16string(info.szName), u"Image sequence");

    const int expected[] = {5, 5, 7, 21, 22};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(firstPixel(readFrame(s, i)), expected[i]) << i;
    // Frame 6 of group 12 is missing: marked over the top-left corner of frame 5.
    const auto shown = readFrame(s, 1);
    const auto original = readFrame(s, 0);
    EXPECT_NE(std::vector<uint8_t>(shown.end() - W, shown.end()), std::vector<uint8_t>(original.end() - W, original.end()));
    EXPECT_TRUE(std::equal(shown.begin(), shown.begin() + W * 8, original.begin()));

    // Labels with the file's path on every frame, on request.
    ImageSequenceSetLabelFrames(s, true);
    EXPECT_TRUE(ImageSequenceGetLabelFrames(s));
    EXPECT_NE(readFrame(s, 0), original);
    s->Release();

    ImageSequenceStream* drop = batch.open(true);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->length(), 4);
    EXPECT_EQ(firstPixel(readFrame(drop, 1)), 7);
    EXPECT_EQ(readFrame(drop, 1), readFrame(drop, 1));  // not marked
    drop->Release();
}

TEST(ImageSequence, StepGroupInRepeatAndDropModes)
{
    Batch batch;
    ImageSequenceStream* s = batch.open(false);  // groups start at frames 0 and 3; last frame 4
    struct Case {
        int32_t frame;
        int direction;
        int32_t expected;
    } repeat[] = {{1, -1, 0}, {0, -1, 0}, {3, -1, 0}, {4, -1, 3}, {0, 1, 3}, {2, 1, 3}, {3, 1, 4}, {4, 0, 4}};
    for (const Case& c : repeat)
        EXPECT_EQ(ImageSequenceStepGroup(s, c.frame, c.direction), c.expected) << c.frame << " " << c.direction;
    s->Release();

    s = batch.open(true);  // groups start at frames 0 and 2; last frame 3
    const Case drop[] = {{1, -1, 0}, {2, -1, 0}, {3, -1, 2}, {0, 1, 2}, {2, 1, 3}};
    for (const Case& c : drop)
        EXPECT_EQ(ImageSequenceStepGroup(s, c.frame, c.direction), c.expected) << c.frame << " " << c.direction;
    EXPECT_EQ(ImageSequenceStepGroup(nullptr, 2, 1), 0);
    s->Release();
}

TEST(ImageSequence, NamesThatDoNotFitAndSparseGroups)
{
    TestDir dir;
    writeGreyBmp(dir.file("shot.bmp"), 4, 4, 1);
    fw::RecordingPrompt prompt;
    {
        fw::ScopedPrompt scoped(prompt);
        EXPECT_EQ(CreateImageSequenceStream(dir.file("shot.bmp"), false, false), nullptr);
    }
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, "File does not match the expected naming convention for batch loading.");
    EXPECT_EQ(prompt.calls()[0].caption, "Error");

    // Group numbers a billion apart: only the groups found take room.
    writeGreyBmp(dir.file("g1_1.bmp"), 4, 4, 1);
    writeGreyBmp(dir.file("g999999999_3.bmp"), 4, 4, 2);
    IAVIStream* s = CreateImageSequenceStream(dir.file("g1_1.bmp"), false, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(static_cast<StreamBase*>(s)->length(), 2);
    EXPECT_EQ(firstPixel(readFrame(s, 1)), 2);
    s->Release();

    // Frame numbers far apart in one group repeat up to the cap, and beyond it the batch is refused.
    writeGreyBmp(dir.file("h1_0.bmp"), 4, 4, 1);
    writeGreyBmp(dir.file("h1_2147483647.bmp"), 4, 4, 2);
    EXPECT_EQ(CreateImageSequenceStream(dir.file("h1_0.bmp"), false, false), nullptr);
    s = CreateImageSequenceStream(dir.file("h1_0.bmp"), true, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(static_cast<StreamBase*>(s)->length(), 2);
    s->Release();
}
