/*
 * Checks the sequence-name helpers and the frame map against tables of inputs and expected
 * results. splitNumberedName breaks a name into prefix, signed trailing number, digit count and
 * extension, and formatFrameNumber turns a number and width back into text. splitGroupedName reads
 * a group and a frame around an underscore. The SequenceFrameMap test fills the map with add,
 * calls finish, and only then queries it.
 */
#include "video/SequenceFrameMap.h"
#include "video/SequenceNames.h"

#include <gtest/gtest.h>

using namespace seqnames;

TEST(SequenceNames, NumberedNames)
{
    // The digit run just before the extension is the number, and a minus directly before that run
    // becomes its sign, so "cam-1-3" keeps "cam-1" as the prefix and gives -3. digits counts only
    // the digit characters, leading zeros included. A value outside int32 fails the split, while
    // INT32_MIN itself fits.
    struct Case {
        const char* name;
        bool ok;
        const char* prefix;
        int32_t number;
        int digits;
        const char* ext;
    } cases[] = {
        {"run0007.tif", true, "run", 7, 4, ".tif"},
        {"shot-0002.bmp", true, "shot", -2, 4, ".bmp"},
        {"a10.BMP", true, "a", 10, 2, ".BMP"},
        {"x.y.12.jpg", true, "x.y.", 12, 2, ".jpg"},
        {"42", true, "", 42, 2, ""},
        {"cam-1-3.bmp", true, "cam-1", -3, 1, ".bmp"},
        {"shot.bmp", false, "", 0, 0, ".bmp"},
        {"a2147483647.bmp", true, "a", INT32_MAX, 10, ".bmp"},
        {"a-2147483648.bmp", true, "a", INT32_MIN, 10, ".bmp"},
        {"a2147483648.bmp", false, "", 0, 10, ".bmp"},
        {"a99999999999999999999999.bmp", false, "", 0, 23, ".bmp"},
    };
    for (const Case& c : cases) {
        NumberedName n;
        // The extension is checked in every case, so it is set even when the split fails; the
        // other fields are checked only on success.
        EXPECT_EQ(splitNumberedName(QString::fromLatin1(c.name), n), c.ok) << c.name;
        EXPECT_EQ(n.extension, QString::fromLatin1(c.ext)) << c.name;
        if (c.ok) {
            EXPECT_EQ(n.prefix, QString::fromLatin1(c.prefix)) << c.name;
            EXPECT_EQ(n.number, c.number) << c.name;
            EXPECT_EQ(n.digits, c.digits) << c.name;
        }
    }
    // Zeros are padded after the sign, a number wider than the width is not cut, and width 0 adds
    // no padding.
    EXPECT_EQ(formatFrameNumber(7, 4), "0007");
    EXPECT_EQ(formatFrameNumber(-2, 4), "-0002");
    EXPECT_EQ(formatFrameNumber(12345, 4), "12345");
    EXPECT_EQ(formatFrameNumber(-2, 0), "-2");
    EXPECT_EQ(formatFrameNumber(INT32_MIN, 10), "-2147483648");
}

TEST(SequenceNames, GroupedNames)
{
    struct Case {
        const char* name;
        bool ok;
        const char* prefix;
        int32_t group, frame;
    } cases[] = {
        {"shot12_5.bmp", true, "shot", 12, 5},
        {"IMG_0001_0002.tif", true, "IMG", 0, 1},  // the run starts at the first underscore
        {"cam3_.bmp", true, "cam", 3, 0},
        {"a1_2_3.jpg", true, "a", 1, 2},
        {"shot.bmp", false, "", 0, 0},
        {"shot12.bmp", false, "", 0, 0},
        {"s99999999999_1.bmp", false, "", 0, 0},
    };
    // Only the first two digit runs around an underscore count: "a1_2_3" gives group 1 and frame
    // 2, and an empty run after the underscore gives frame 0. A name with no underscore fails, and
    // so does a group past int32.
    for (const Case& c : cases) {
        GroupedName g;
        EXPECT_EQ(splitGroupedName(QString::fromLatin1(c.name), g), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(g.prefix, QString::fromLatin1(c.prefix)) << c.name;
            EXPECT_EQ(g.group, c.group) << c.name;
            EXPECT_EQ(g.frame, c.frame) << c.name;
        }
    }
}

TEST(SequenceFrameMap, RepeatAndDropLookUps)
{
    SequenceFrameMap map;
    map.add(5, 1);
    map.add(2, 0);
    map.add(9, 2);
    map.add(5, 3);  // the later file at a position wins
    map.finish();
    // Files sit at positions 2, 5 and 9. fileCount counts the distinct positions, span runs from 0
    // through the last position 9, and rankOf(5) is 5's index in sorted order.
    EXPECT_EQ(map.fileCount(), 3);
    EXPECT_EQ(map.span(), 10);
    EXPECT_EQ(map.length(true), 3);
    EXPECT_EQ(map.rankOf(5), 1);

    // Without drop, a frame is a position: an exact hit reports missing false, while a gap or a
    // frame past the end shows the nearest earlier file with missing true. With drop, a frame is a
    // rank from 0 to 2, so 3 fails.
    struct Case {
        int64_t frame;
        bool drop;
        bool ok;
        int file;
        bool missing;
    } cases[] = {
        {0, false, true, 0, true},  // before the first file: the next one
        {2, false, true, 0, false}, {3, false, true, 0, true}, {5, false, true, 3, false},
        {8, false, true, 3, true},  {9, false, true, 2, false}, {10, false, true, 2, true},
        {-1, false, false, -1, false},
        {0, true, true, 0, false},  {1, true, true, 3, false},  {2, true, true, 2, false},
        {3, true, false, -1, false},
    };
    for (const Case& c : cases) {
        // The outputs start at values that no case expects, so a resolve that leaves them unset
        // would be caught.
        int file = -7;
        bool missing = true;
        EXPECT_EQ(map.resolve(c.frame, c.drop, file, missing), c.ok) << c.frame << " drop " << c.drop;
        if (c.ok) {
            EXPECT_EQ(file, c.file) << c.frame << " drop " << c.drop;
            EXPECT_EQ(missing, c.missing) << c.frame << " drop " << c.drop;
        }
    }
    int file = 0;
    bool missing = false;
    // A fresh map with nothing added resolves no frame, not even 0.
    EXPECT_FALSE(SequenceFrameMap().resolve(0, false, file, missing));
}
