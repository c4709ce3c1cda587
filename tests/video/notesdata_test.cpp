/*
 * Tests of CNotesData, which keeps notes per frame, per data index and for the whole video. It
 * writes them as sections renumbered to a saved range of frames and reads them back. The helpers
 * below turn a store into written bytes or into ordered maps, so each case compares a whole
 * result. Expected bytes are built with the SectionBytes helpers. Read's result is checked as a
 * set of flags: 0x400 means the frame list was taken; 0 means the store was left as it was.
 */
#include "video/NotesData.h"

#include "SectionBytes.h"
#include "common/TestFiles.h"

#include "core/SectionIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace sectionbytes;

namespace {

// Writes frames first..last, keeping every (skip + 1)th frame from first, into an in-memory file
// and returns the bytes. With skip 2, frames 0-9 keep 0, 3, 6 and 9.
QByteArray written(const CNotesData& notes, int first, int last, int skip)
{
    MemFile m;
    notes.Write(&m.file, first, last, skip);
    return m.bytes();
}

// Frame notes as a map, for comparisons.
std::map<int, QString> frameNotes(const CNotesData& n)
{
    // Ordered by index, so EXPECT_EQ compares the set of notes whatever order the store holds them
    // in. Only indexes for which HasFrameNote is true appear.
    std::map<int, QString> out;
    for (int f = 0; f < n.GetFrameCount(); ++f)
        if (n.HasFrameNote(f))
            out[f] = n.GetFrameNote(f);
    return out;
}

// Same as frameNotes, over the data indexes 0..GetDataCount()-1.
std::map<int, QString> dataNotes(const CNotesData& n)
{
    std::map<int, QString> out;
    for (int d = 0; d < n.GetDataCount(); ++d)
        if (n.HasDataNote(d))
            out[d] = n.GetDataNote(d);
    return out;
}

} // namespace

TEST(NotesData, SetNoteRule)
{
    CNotesData n;
    // Reset alone counts as a change to the frame notes.
    n.Reset(10, 0);
    EXPECT_TRUE(n.IsFrameNotesModified());
    n.SetFrameNote(5, "five");
    n.SetFrameNote(2, "two");     // inserted before five
    n.SetFrameNote(7, "seven");
    n.SetFrameNote(5, "FIVE");    // replaced
    n.SetFrameNote(3, QString()); // no note: nothing happens
    n.SetFrameNote(10, "out");    // outside: nothing happens
    n.SetFrameNote(-1, "out");
    EXPECT_EQ(frameNotes(n), (std::map<int, QString>{{2, "two"}, {5, "FIVE"}, {7, "seven"}}));
    n.SetFrameNote(2, QString());  // removed; the others keep their texts
    EXPECT_EQ(frameNotes(n), (std::map<int, QString>{{5, "FIVE"}, {7, "seven"}}));
    EXPECT_EQ(n.GetFrameNoteCount(), 2);

    // Next note after 5 going forward is 7. From 7 forward there is none, so 7 itself comes back.
    // From 7 backward it is 5.
    EXPECT_EQ(n.NextFrameNote(5, false), 7);
    EXPECT_EQ(n.NextFrameNote(7, false), 7);  // none after: the frame itself
    EXPECT_EQ(n.NextFrameNote(7, true), 5);
    EXPECT_EQ(n.NextFrameNote(5, true), 5);
    EXPECT_EQ(n.NextDataNote(3, false), -1);  // no data indexes
    CNotesData empty;
    // A store never reset has no frames; the answer is 0, not the frame asked from.
    EXPECT_EQ(empty.NextFrameNote(4, false), 0);
    EXPECT_FALSE(empty.HasNotes());
    empty.SetGlobalNote("g");
    EXPECT_TRUE(empty.HasNotes());
    EXPECT_TRUE(n.HasNotes());
}

TEST(NotesData, WritesRenumberedSections)
{
    CNotesData n;
    n.Reset(30, 0);
    // The notes on 25 and 5 lie outside the range 10-20 written next, so they must not show up in
    // the bytes.
    n.SetFrameNote(12, "twelve");
    n.SetFrameNote(15, "fifteen");
    n.SetFrameNote(25, "after");
    n.SetFrameNote(5, "before");

    // Frames 10-20: count 11, the notes of 12 and 15 as saved frames 2 and 5.
    const QByteArray tenToTwenty = list("FRAMENOTES", 11, {item(2, "twelve"), item(5, "fifteen")})
        + list("DATANOTES", 0, {}) + noGlobal();
    EXPECT_EQ(written(n, 10, 20, 0), tenToTwenty);

    // The same by hand, byte for byte, for the list head and the first item.
    EXPECT_TRUE(tenToTwenty.startsWith(hexBytes("19000000 2153454354494f4e3d4652414d454e4f5445535f4c49535400"
                                                "01000000 0b000000 02000000 02000000"
                                                "1a000000 2153454354494f4e3d4652414d454e4f5445535f4954454d5300"
                                                "02000000 00000000 07000000 7477656c766500")));

    // Frames 0-9 with skip 2 keep 0, 3, 6, 9: count 4; the note on 4 is left out, 5 is not kept.
    CNotesData s;
    // Skip 2 from frame 0 gives saved index (f - 0) / 3 where the remainder is 0. Frame 3 becomes
    // 1 and 9 becomes 3; 4 has a note but is not a kept frame.
    s.Reset(10, 0);
    s.SetFrameNote(3, "three");
    s.SetFrameNote(4, "four");
    s.SetFrameNote(9, "nine");
    s.SetGlobalNote("whole video");
    // A global note adds a GLOBALNOTES section holding a le32 and the text; without one,
    // noGlobal() is written instead.
    EXPECT_EQ(written(s, 0, 9, 2), list("FRAMENOTES", 4, {item(1, "three"), item(3, "nine")})
                                       + list("DATANOTES", 0, {}) + open("GLOBALNOTES!") + le32(1)
                                       + stored("whole video") + close("GLOBALNOTES?"));

    // No note in the range: no item section at all.
    EXPECT_EQ(written(s, 5, 8, 0), list("FRAMENOTES", 4, {}) + list("DATANOTES", 0, {}) + open("GLOBALNOTES!")
                                       + le32(1) + stored("whole video") + close("GLOBALNOTES?"));
}

// Data index d belongs to frame d / 3. Renumbered, 7 is in frame 2, the first saved frame, at
// offset 1, giving 1. 16 is in frame 5, the second, giving 3 + 1 = 4. 24 is in frame 8, the third,
// giving 6 + 0 = 6.
TEST(NotesData, WritesDataNotesOfTheSavedFrames)
{
    // 3 scans per frame and 25 scans: frame 8 has one scan (24). Frames 2, 5 and 8 are saved,
    // so the saved scans are 6-8, 15-17 and 24: 7 of them.
    CNotesData n;
    n.Reset(9, 25);
    n.SetScansPerFrame(3);
    n.SetDataNote(7, "seven");
    n.SetDataNote(9, "nine");  // frame 3: not saved
    n.SetDataNote(16, "sixteen");
    n.SetDataNote(24, "last");
    EXPECT_EQ(written(n, 2, 8, 2), list("FRAMENOTES", 3, {})
                                       + list("DATANOTES", 7, {item(1, "seven"), item(4, "sixteen"), item(6, "last")})
                                       + noGlobal());
    // Without scans per frame no data index belongs to a frame of a range.
    n.SetScansPerFrame(0);
    // With scans per frame 0 the data list is written with count 0, whatever data notes exist.
    EXPECT_EQ(written(n, 0, 7, 0), list("FRAMENOTES", 8, {}) + list("DATANOTES", 0, {}) + noGlobal());
}

TEST(NotesData, DataNotesFollowTheDataSavedWithTheFrames)
{
    // 6 frames of 3 scans, and data running on past them to 25 scans.
    CNotesData n;
    n.Reset(6, 25);
    n.SetScansPerFrame(3);
    n.SetDataNote(0, "first");
    n.SetDataNote(10, "ten");
    n.SetDataNote(24, "last");
    // Builds a range that names its data scans explicitly. Data indexes are then renumbered from
    // scanFrom, and the count is the span's length.
    const auto withScans = [](int first, int last, int scanFrom, int scans) {
        FrameRange r(first, last, 0);
        r.dataScans = ScanSpan{scanFrom, scans};
        return r;
    };
    struct Case {
        const char* name;
        FrameRange range;
        QByteArray dataNotes;
    };
    const Case cases[] = {
        // Every frame: every scan, those past the last frame too.
        {"whole", FrameRange(0, 5, 0), list("DATANOTES", 25, {item(0, "first"), item(10, "ten"), item(24, "last")})},
        {"whole, its scans named", withScans(0, 5, 0, 25),
         list("DATANOTES", 25, {item(0, "first"), item(10, "ten"), item(24, "last")})},
        // The scans of the data file saved with it, wherever its zero scan put them.
        {"frames 2-3 at scans 8-13", withScans(2, 3, 8, 6), list("DATANOTES", 6, {item(2, "ten")})},
        {"a span running past the notes", withScans(4, 5, 20, 10), list("DATANOTES", 10, {item(4, "last")})},
        {"no scans", withScans(2, 3, 25, 0), list("DATANOTES", 0, {})},
    };
    // No frame note is set, so the frame list is always empty with count equal to the range's
    // frame count. Only the data list differs per case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemFile m;
        n.Write(&m.file, c.range);
        EXPECT_EQ(m.bytes(), list("FRAMENOTES", c.range.count(), {}) + c.dataNotes + noGlobal());
    }
}

TEST(NotesData, RoundTripsARenumberedSubset)
{
    // Fixed seed, so a failing case comes out the same on every run. Repeated random indexes
    // simply replace the earlier note.
    std::mt19937 rng(7);
    CNotesData n;
    n.Reset(500, 1000);
    n.SetScansPerFrame(2);
    for (int i = 0; i < 60; ++i) {
        // The accented character checks that non-ASCII text survives the write and read.
        n.SetFrameNote(int(rng() % 500), QStringLiteral("frame %1 \u00e9").arg(i));
        n.SetDataNote(int(rng() % 1000), QStringLiteral("data %1").arg(i));
    }
    n.SetGlobalNote("global");

    for (const FrameRange r : {FrameRange{0, 499, 0}, FrameRange{37, 411, 0}, FrameRange{3, 480, 6}}) {
        // The trace label packs first and skip into one number, telling the three ranges apart.
        SCOPED_TRACE(r.first * 1000 + r.skip);
        const QByteArray bytes = written(n, r.first, r.last, r.skip);
        MemFile m(bytes);
        CNotesData back;
        // The global note is not among the flags expected here; it is checked on its own below.
        EXPECT_EQ(back.Read(&m.file), CNotesData::kFrameNotesRead | CNotesData::kDataNotesRead);
        EXPECT_EQ(back.GetFrameCount(), r.count());
        // Two scans per frame, so the data count is twice the number of saved frames.
        EXPECT_EQ(back.GetDataCount(), r.count() * 2);
        std::map<int, QString> wantFrames, wantData;
        for (const auto& [f, t] : frameNotes(n))
            if (r.savedIndex(f) >= 0)
                wantFrames[r.savedIndex(f)] = t;
        for (const auto& [d, t] : dataNotes(n))
            if (r.savedIndex(d / 2) >= 0)
                wantData[r.savedIndex(d / 2) * 2 + d % 2] = t;
        EXPECT_EQ(frameNotes(back), wantFrames);
        EXPECT_EQ(dataNotes(back), wantData);
        EXPECT_EQ(back.GetGlobalNote(), "global");
        // Writing drops data notes when scans per frame is 0, so it is set before writing the
        // read-back store whole. The result must equal the subset's bytes exactly.
        back.SetScansPerFrame(2);
        EXPECT_EQ(written(back, 0, r.count() - 1, 0), bytes);
    }
}

TEST(NotesData, ReadPlacesItemsByNumberAndRefusesBadCounts)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int found;
        int frames;  // frame count afterwards (the store starts with 3 frames, a note on 1)
        std::map<int, QString> notes;
    };
    // Builds a frame list head with the given count, then the items marker, then the items as
    // given; no end item is added unless the case adds one.
    const auto frames = [](int count, const QByteArray& items) {
        return open("FRAMENOTES_LIST") + le32(1) + le32(count) + le32(2) + le32(2) + open("FRAMENOTES_ITEMS")
            + items;
    };
    const std::map<int, QString> before{{1, "old"}};
    // Where a list is taken, its count replaces the frame count and the items go by their numbers.
    // Where found is 0, the starting state of 3 frames and the note "old" on 1 must remain.
    const Case cases[] = {
        {"out of order", frames(8, item(6, "six") + item(2, "two") + endItem()), 0x400, 8, {{2, "two"}, {6, "six"}}},
        {"duplicate: the first wins", frames(8, item(4, "a") + item(4, "b") + endItem()), 0x400, 8, {{4, "a"}}},
        {"number beyond the count ends the list", frames(8, item(1, "one") + item(8, "x") + item(2, "two")),
         0x400, 8, {{1, "one"}}},
        {"at most count items", frames(2, item(0, "a") + item(1, "b") + item(1, "c")), 0x400, 2,
         {{0, "a"}, {1, "b"}}},
        {"empty text is no note", frames(8, item(3, "") + endItem()), 0x400, 8, {}},
        {"text cut short", frames(8, item(3, "three") + le32(5) + le32(0) + le32(40) + "abc"), 0x400, 8,
         {{3, "three"}}},
        {"negative count", frames(-1, endItem()), 0, 3, before},
        {"huge count", frames(0x7fffffff, item(1, "x")), 0, 3, before},
        {"count above the cap", frames(CNotesData::kMaxNoteIndexes + 1, endItem()), 0, 3, before},
        {"header cut short", open("FRAMENOTES_LIST") + le32(1) + le32(4), 0, 3, before},
        {"items marker missing", open("FRAMENOTES_LIST") + le32(1) + le32(4) + le32(1) + le32(1) + item(1, "x"),
         0, 3, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNotesData n;
        // Every case starts from the same store, so a refused read shows as this state unchanged.
        n.Reset(3, 0);
        n.SetFrameNote(1, "old");
        MemFile m(c.bytes);
        EXPECT_EQ(n.Read(&m.file), c.found);
        EXPECT_EQ(n.GetFrameCount(), c.frames);
        EXPECT_EQ(frameNotes(n), c.notes);
        // The note counter must agree with the notes actually held after every kind of list.
        EXPECT_EQ(n.GetFrameNoteCount(), int(c.notes.size()));
    }

    // Limits from the video: a count above them is refused like a damaged one.
    CNotesData n;
    MemFile m(frames(120, item(1, "x") + endItem()));
    // The third argument limits what Read accepts: 120 frames against a limit of 100 is refused.
    // Under a limit of 120 the same bytes are taken.
    EXPECT_EQ(n.Read(&m.file, nullptr, {100, 0}), 0);
    EXPECT_EQ(n.GetFrameCount(), 0);
    EXPECT_EQ(n.Read(&m.file, nullptr, {120, 0}), 0x400);
    EXPECT_EQ(n.GetFrameCount(), 120);
}

// Note texts that look like section markers must be read as text, both when Read scans the bytes
// and when it is given a SectionIndex.
TEST(NotesData, NotesHoldingMarkerTextsDoNotBreakReading)
{
    CNotesData n;
    n.Reset(6, 4);
    n.SetScansPerFrame(1);
    n.SetFrameNote(0, "!SECTION=DATANOTES_LIST");
    n.SetFrameNote(1, "!SECTION=GLOBALNOTES!");
    n.SetFrameNote(2, "!SECTION=DATANOTES_ITEMS");
    n.SetFrameNote(5, "!SECTION=GLOBALNOTES!");  // the last item: the end item follows it
    n.SetDataNote(3, "!SECTION=GLOBALNOTES!");
    n.SetGlobalNote("!SECTION=FRAMENOTES_LIST");
    const QByteArray bytes = written(n, 0, 5, 0);

    for (bool indexed : {false, true}) {
        MemFile m(bytes);
        SectionIndex index(&m.file);
        CNotesData back;
        // 0xC00 is expected: both the frame list and the data list are taken.
        EXPECT_EQ(back.Read(&m.file, indexed ? &index : nullptr), 0xC00);
        EXPECT_EQ(frameNotes(back), frameNotes(n));
        EXPECT_EQ(dataNotes(back), dataNotes(n));
        EXPECT_EQ(back.GetGlobalNote(), n.GetGlobalNote());
    }
}

TEST(NotesData, EveryTruncationReadsCleanly)
{
    CNotesData n;
    n.Reset(8, 8);
    n.SetScansPerFrame(1);
    n.SetFrameNote(1, "one");
    n.SetFrameNote(6, "six");
    n.SetDataNote(2, "two");
    n.SetGlobalNote("all");
    const QByteArray bytes = written(n, 0, 7, 0);
    // Cuts at every length short of the whole, so each field is in turn the last and partial one.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        MemFile m(bytes.left(cut));
        CNotesData back;
        back.SetGlobalNote("before");
        const int found = back.Read(&m.file);
        // A section either reads whole or leaves the store as it was; an item list may end early.
        if (found & 0x400) {
            EXPECT_EQ(back.GetFrameCount(), 8);
            for (const auto& [f, t] : frameNotes(back))
                EXPECT_EQ(t, n.GetFrameNote(f));
        } else {
            EXPECT_EQ(back.GetFrameCount(), 0);
        }
        EXPECT_EQ(back.GetFrameNoteCount(), int(frameNotes(back).size()));
        // The global note is either taken whole or left as it was; never a piece of it.
        EXPECT_TRUE(back.GetGlobalNote() == "before" || back.GetGlobalNote() == "all");
    }
}
