// The location and pointing sets inside a video's binary data file.
#include "analysis/FramePositionSets.h"

#include "video/BinaryDataFile.h"
#include "video/FrameTimeInfo.h"
#include "video/FrameTimeSection.h"
#include "video/SectionBytes.h"

#include <gtest/gtest.h>

using namespace sectionbytes;

namespace {

// Wires one time section and one position-set section into a binary data file; the sections are
// added in this order, and the test below relies on that order in the written bytes.
struct Video {
    Video()
    {
        // The time source is set before any write, since the time section is written from this
        // object.
        times.SetTimeSource(2);
        data.addSection(&timeSection);
        data.addSection(&positions);
        // Three video frames, matching the FrameRange::whole(3) ranges the tests write.
        data.setVideoCounts(3, 0);
    }
    QByteArray write(const FrameRange& range)
    {
        MemFile f;
        data.WriteBinaryDataSections(&f.file, range);
        return f.bytes();
    }
    void read(const QByteArray& bytes)
    {
        MemFile f(bytes);
        data.ReadBinaryDataSections(&f.file);
    }
    // Declared in this order because each later member is built from an earlier one: timeSection
    // holds a reference to times.
    CFrameTimeInfo times;
    FrameTimeSection timeSection{times};
    FramePositionSets positions;
    BinaryDataFile data{nullptr};
};

} // namespace

// Fills the location and pointing sets, writes them, and checks that a reopened video restores
// them and writes byte-identical output.
TEST(FramePositionSets, WrittenAfterTheTimesAndReadBackByteEqual)
{
    Video recorded;
    recorded.positions.location().SetHeaderWord(FramePositionSets::kLocationFromReceiver);
    recorded.positions.location().SetAt(0, 0, CFrameLocation{51.5f, -0.5f, 12.0f});
    CFrameDataSet<CFramePointing>& co = recorded.positions.pointing();
    co.SetHeaderWord(FramePositionSets::kPointingRecorded);
    co.Init(1, 3, 1, CFramePointing{});
    co.SetAt(1, 0, CFramePointing{10.0, 20.0, {0.0, 0.0}});
    co.SetAt(2, 0, CFramePointing{11.0, 21.0, {1.0, 2.0}});
    const QByteArray bytes = recorded.write(FrameRange::whole(3));
    // The embedded null ends the C string, so indexOf searches only for the text before it.
    const int time = bytes.indexOf("?SECTION=TIME\0");
    const int gp = bytes.indexOf("!SECTION=GP!");
    const int co_ = bytes.indexOf("!SECTION=CO!");
    ASSERT_GT(time, 0);
    EXPECT_LT(time, gp);
    EXPECT_LT(gp, co_);
    // The position blocks must come after the time section and before the text comment.
    EXPECT_LT(co_, bytes.indexOf("!SECTION=TEXTCOMMENT"));

    Video reopened;
    reopened.read(bytes);
    EXPECT_EQ(reopened.positions.GetLocationText(0), QStringLiteral("Lat: 51.5000, Long: -0.5000, Alt: 12.0000"));
    EXPECT_EQ(reopened.positions.GetPointingText(2), QStringLiteral("Azimuth: 11.0000, Elevation: 21.0000"));
    // Both sets are parsed by their own section, so none is kept as an unknown carried block.
    EXPECT_TRUE(reopened.data.carriedSections().empty()) << "the sets are known, not carried";
    EXPECT_EQ(reopened.write(FrameRange::whole(3)).toHex(), bytes.toHex());

    // A range renumbers the pointing frames.
    Video part;
    // The range starts at frame 1 and covers two frames, so recorded frame 2 (azimuth 11) becomes
    // frame 1.
    part.read(recorded.write(FrameRange{1, 2, 0}));
    EXPECT_EQ(part.positions.pointing().GetFrameCount(), 2);
    EXPECT_EQ(part.positions.pointing().GetAt(1, 0).azimuth, 11.0);
}

TEST(FramePositionSets, PointingOnlyOnceRecorded)
{
    Video plain;
    const QByteArray bytes = plain.write(FrameRange::whole(3));
    // The location block is written even when nothing was set.
    EXPECT_NE(bytes.indexOf("!SECTION=GP!"), -1);
    // No pointing block is written here because no pointing header word was set.
    EXPECT_EQ(bytes.indexOf("SECTION=CO"), -1);

    Video reopened;
    reopened.read(bytes);
    EXPECT_EQ(reopened.positions.pointing().GetMode(), -1) << "a missing block leaves the set as it was";
    // Writing again without a pointing block gives the same bytes.
    EXPECT_EQ(reopened.write(FrameRange::whole(3)), bytes);
}
