// The per-frame data set: element access rules, the block's exact bytes, renumbered saves, and
// loads of damaged blocks that must end consistent.
#include "analysis/ElementRecords.h"
#include "analysis/FrameDataSet.h"

#include "core/SectionIndex.h"
#include "video/BasicLut.h"
#include "video/SectionBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sectionbytes;

namespace {

CFeaturePoint pt(int x, int y, int state = 1)
{
    CFeaturePoint p;
    p.x = x, p.y = y, p.state = state;
    return p;
}

QByteArray pointBytes(int x, int y, int state)
{
    return le32(0) + le32(x) + le32(y) + le32(state) + le32(0) + le32(0) + le32(0);
}

template <class T>
QByteArray saved(const CFrameDataSet<T>& set, int first, int last, int skip)
{
    MemFile f;
    set.Save(&f.file, first, last, skip);
    return f.bytes();
}

template <class T>
QByteArray savedWhole(const CFrameDataSet<T>& set)
{
    return saved(set, 0, set.GetFrameCount() - 1, 0);
}

// Counts and arrays agree: every in-range element can be read and written back.
template <class T>
void expectConsistent(CFrameDataSet<T>& set, const char* what)
{
    ASSERT_TRUE(set.GetMode() >= -1 && set.GetMode() <= 1) << what;
    ASSERT_GE(set.GetItemCount(), 0) << what;
    for (int i = 0; i < set.GetItemCount(); ++i)
        for (int f : {0, set.GetFrameCount() - 1}) {
            const T v = set.GetAt(f, i);
            set.SetAt(f, i, v);
        }
    // Saving walks every array; a mismatch would read past one.
    (void)savedWhole(set);
}

CFrameDataSet<CFeaturePoint> fcFixture()
{
    // 2 features, 100 frames, 3 points over 2 frames.
    CFrameDataSet<CFeaturePoint> set;
    set.SetName("FC");
    set.Init(1, 100, 2, CFeaturePoint{});
    set.SetAt(5, 0, pt(100, 200));
    set.SetAt(5, 1, pt(300, 400));
    set.SetAt(7, 1, pt(-10, 20, 2));
    return set;
}

} // namespace

TEST(FrameDataSet, AccessRules)
{
    CFrameDataSet<CFeaturePoint> never;
    EXPECT_EQ(never.GetAt(0, 0), CFeaturePoint{}) << "never initialised: a constructed element";

    CFrameDataSet<CFeaturePoint> single;
    single.Init(1, 1, 3, pt(1, 1, 0));
    EXPECT_EQ(single.GetMode(), 0) << "one frame gives mode 0";
    single.SetAt(0, 2, pt(7, 7));
    EXPECT_EQ(single.GetAt(50, 2), pt(7, 7)) << "mode 0 ignores the frame";

    CFrameDataSet<CFeaturePoint> s;
    s.Init(1, 10, 3, CFeaturePoint{});
    s.SetAt(0, 1, pt(1, 2));
    s.SetAt(9, 2, pt(3, 4));
    s.SetAt(0, 3, pt(5, 6));    // item past the list: nothing at all
    s.SetAt(-1, 0, pt(5, 6));   // negative: refused
    s.SetAt(4, -1, pt(5, 6));
    struct Case {
        int frame, item;
        CFeaturePoint expected;
    };
    const Case cases[] = {
        {0, 1, pt(1, 2)},          // frame 0 written through SetAt
        {50, 2, pt(3, 4)},         // frame beyond the count: the last frame
        {9, 7, pt(3, 4)},          // item beyond the count: the last item
        {-1, 1, CFeaturePoint{}},  // negative frame: the default
        {0, -2, CFeaturePoint{}},  // negative item: the default
        {4, 0, CFeaturePoint{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.GetAt(c.frame, c.item), c.expected) << c.frame << "," << c.item;
    // Frame 0 in mode 1 mirrors into the single list (saved as such).
    CFrameDataSet<CFeaturePoint> copy;
    copy = s;
    EXPECT_EQ(copy.GetAt(0, 1), pt(1, 2));

    CFrameDataSet<CFeaturePoint> empty;
    empty.Init(1, 10, 0, pt(9, 9, 0));
    EXPECT_EQ(empty.GetAt(0, 0), pt(9, 9, 0)) << "no items: the default";
    empty.RemoveItem(0);
    EXPECT_EQ(empty.GetItemCount(), 0);
    empty.InsertFrame(0);
    EXPECT_EQ(empty.GetFrameCount(), 10) << "no items: no frame inserted";
}

TEST(FrameDataSet, ItemAndFrameEditing)
{
    CFrameDataSet<CFeaturePoint> s;
    s.Init(1, 600, 3, CFeaturePoint{});
    for (int i = 0; i < 3; ++i)
        for (int f = 0; f < 600; ++f)
            s.SetAt(f, i, pt(i + 1, f + 1));
    s.RemoveItem(1);
    EXPECT_EQ(s.GetItemCount(), 2);
    EXPECT_EQ(s.GetAt(599, 1), pt(3, 600)) << "later items move down";
    s.RemoveItem(99);  // clamped to the last
    EXPECT_EQ(s.GetItemCount(), 1);

    s.FillFrameRange(-5, 300, 0, CFeaturePoint{});
    EXPECT_EQ(s.GetAt(299, 0), CFeaturePoint{});
    EXPECT_EQ(s.GetAt(300, 0), pt(1, 301)) << "the end is exclusive";
    s.FillFrameRange(10, 700, 0, pt(9, 9));  // end past the frames: no effect
    EXPECT_EQ(s.GetAt(400, 0), pt(1, 401));

    s.InsertFrame(300);
    EXPECT_EQ(s.GetFrameCount(), 601);
    EXPECT_EQ(s.GetAt(300, 0), CFeaturePoint{});
    EXPECT_EQ(s.GetAt(301, 0), pt(1, 301)) << "later frames move up";
    EXPECT_EQ(s.GetAt(600, 0), pt(1, 600));

    // Growing keeps what was there and extends the old items with the default.
    s.Resize(1, 1000, 2, CFeaturePoint{});
    EXPECT_EQ(s.GetAt(600, 0), pt(1, 600));
    EXPECT_EQ(s.GetAt(999, 0), CFeaturePoint{});
    EXPECT_EQ(s.GetAt(999, 1), CFeaturePoint{});
    s.SetAt(150, 0, pt(7, 7));
    s.Resize(1, 200, 2, CFeaturePoint{});
    s.Resize(1, 400, 2, CFeaturePoint{});
    EXPECT_EQ(s.GetAt(350, 0), CFeaturePoint{}) << "frames dropped by a shrink do not come back";
    EXPECT_EQ(s.GetAt(150, 0), pt(7, 7));

    s.FillAllFrames(CFeaturePoint{});
    EXPECT_FALSE(s.HoldsData(150, 0));

    // One element per item grown to frames: that element is frame 0's, as the list mirrors it.
    CFrameDataSet<CFeaturePoint> one;
    one.Init(1, 1, 2, CFeaturePoint{});
    ASSERT_EQ(one.GetMode(), 0);
    one.SetAt(0, 1, pt(4, 4));
    one.Resize(1, 50, 3, CFeaturePoint{});
    EXPECT_EQ(one.GetMode(), 1);
    EXPECT_EQ(one.GetAt(0, 1), pt(4, 4));
    EXPECT_EQ(one.GetAt(1, 1), CFeaturePoint{});
    EXPECT_EQ(one.GetAt(0, 0), CFeaturePoint{});
    EXPECT_EQ(one.GetAt(0, 2), CFeaturePoint{});
}

TEST(FrameDataSet, GoldenFeaturePointBlock)
{
    const CFrameDataSet<CFeaturePoint> set = fcFixture();
    QByteArray list;
    for (int i = 0; i < 2; ++i)
        list += le32(i) + pointBytes(0, 0, 0);
    const QByteArray expected = open("FC!") + le32(0) + le32(1) + le32(2) + open("FC_SINGLEITEM") + list
        + close("FC_SINGLEITEM") + open("FC_SECONDARYITEM") + list + close("FC_SECONDARYITEM") + open("FC_LIST")
        + le32(2) + le32(100) + le32(2) + le32(3) + open("FC_ITEMS") + le32(5) + le32(0) + pointBytes(100, 200, 1)
        + le32(5) + le32(1) + pointBytes(300, 400, 1) + le32(7) + le32(1) + pointBytes(-10, 20, 2) + le32(-1)
        + le32(-1) + pointBytes(0, 0, 0) + close("FC_ITEMS") + close("FC_LIST") + close("FC?");
    const QByteArray bytes = savedWhole(set);
    EXPECT_EQ(bytes.size(), 534);
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    CFrameDataSet<CFeaturePoint> back;
    back.SetName("FC");
    MemFile f(bytes);
    ASSERT_TRUE(back.Load(&f.file));
    EXPECT_EQ(back.GetFrameCount(), 100);
    EXPECT_EQ(back.GetAt(7, 1), pt(-10, 20, 2));
    EXPECT_EQ(savedWhole(back), bytes);
}

TEST(FrameDataSet, GoldenListBlocks)
{
    // Two feature definitions in mode 0.
    CFrameDataSet<CFeatureDef> fo;
    fo.SetName("FO");
    fo.Init(1, 1, 2, CFeatureDef{});
    CFeatureDef d;
    d.visible = 1, d.shape = 2, d.colour = CFeatureDef::rgb(0, 255, 0), d.secondBlock[0] = 0x5A;
    fo.SetAt(0, 1, d);
    const QByteArray foBytes = savedWhole(fo);
    ASSERT_EQ(foBytes.size(), 1840);
    const QByteArray secondDef = foBytes.mid(17 + 12 + 27 + 4 + 416 + 4, 416);
    EXPECT_EQ(secondDef.mid(8, 8).toHex(), (le32(1) + le32(2)).toHex());
    EXPECT_EQ(secondDef.mid(24, 4).toHex(), le32(0x00FF00).toHex());
    EXPECT_EQ(uint8_t(secondDef[208]), 0x5A);
    EXPECT_EQ(foBytes.right(17), close("FO?"));

    // The calibration file's one record.
    CFrameDataSet<CCalibrationRecord> ci;
    ci.SetName("CI");
    ci.Init(0, 1, 1, CCalibrationRecord{});
    const QByteArray ciBytes = savedWhole(ci);
    EXPECT_EQ(ciBytes.size(), 552);
    EXPECT_EQ(ciBytes.left(29 + 27 + 4).toHex(),
              (open("CI!") + le32(0) + le32(0) + le32(1) + open("CI_SINGLEITEM") + le32(0)).toHex());

    // The location set as the binary data file writes it.
    CFrameDataSet<CFrameLocation> gp;
    gp.SetName("GP");
    gp.SetHeaderWord(2);
    gp.Init(0, 1, 1, CFrameLocation{});
    gp.SetAt(0, 0, CFrameLocation{1.5f, 2.0f, -3.0f});
    const QByteArray loc = le32(0) + le32(0x3FC00000) + le32(0x40000000) + le32(int32_t(0xC0400000u));
    const QByteArray zero = le32(0) + le32(0) + le32(0) + le32(0);
    const QByteArray expected = open("GP!") + le32(2) + le32(0) + le32(1) + open("GP_SINGLEITEM") + le32(0) + loc
        + close("GP_SINGLEITEM") + open("GP_SECONDARYITEM") + le32(0) + zero + close("GP_SECONDARYITEM")
        + close("GP?");
    const QByteArray gpBytes = savedWhole(gp);
    EXPECT_EQ(gpBytes.size(), 200);
    EXPECT_EQ(gpBytes.toHex(), expected.toHex());

    CFrameDataSet<CFrameLocation> back;
    back.SetName("GP");
    back.Init(1, 5, 3, CFrameLocation{});
    MemFile f(gpBytes);
    ASSERT_TRUE(back.Load(&f.file));
    EXPECT_EQ(back.GetMode(), 0);
    EXPECT_EQ(back.GetFrameCount(), 1);
    EXPECT_EQ(back.GetItemCount(), 1);
    EXPECT_EQ(back.GetHeaderWord(), 2);
    EXPECT_EQ(back.GetAt(0, 0), (CFrameLocation{1.5f, 2.0f, -3.0f}));
}

TEST(FrameDataSet, RangeAndSkipRenumberFrames)
{
    CFrameDataSet<CFeaturePoint> set;
    set.SetName("FC");
    set.Init(1, 30, 1, CFeaturePoint{});
    for (int f = 0; f < 30; ++f)
        set.SetAt(f, 0, pt(f + 1, 1));
    struct Case {
        int first, last, skip;
        std::vector<int> sourceFrames;
    };
    const Case cases[] = {
        {10, 20, 4, {10, 15, 20}},
        {10, 22, 4, {10, 15, 20}},
        {25, 99, 0, {25, 26, 27, 28, 29}},  // last beyond the frames is clamped
        {-3, 2, 0, {0, 1, 2}},             // negative first taken as 0
    };
    for (const Case& c : cases) {
        const QByteArray bytes = saved(set, c.first, c.last, c.skip);
        CFrameDataSet<CFeaturePoint> back;
        back.SetName("FC");
        MemFile f(bytes);
        ASSERT_TRUE(back.Load(&f.file));
        ASSERT_EQ(back.GetFrameCount(), int(c.sourceFrames.size())) << c.first << ".." << c.last;
        for (int k = 0; k < int(c.sourceFrames.size()); ++k)
            EXPECT_EQ(back.GetAt(k, 0).x, c.sourceFrames[size_t(k)] + 1) << "saved frame " << k;
    }
    // The items records carry 0, 1, 2 for frames 10, 15, 20.
    const QByteArray bytes = saved(set, 10, 20, 4);
    const int items = bytes.indexOf("!SECTION=FC_ITEMS") + 18;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(bytes.mid(items + k * 36, 8).toHex(), (le32(k) + le32(0)).toHex());
}

TEST(FrameDataSet, LongBlocksSaveRecordForRecord)
{
    // Blocks of several megabytes go to the file in pieces; every byte must still be where the
    // block's layout puts it: records in saved-frame order, items in order within a frame.
    constexpr int kFrames = 40000;
    const auto marked = [](int f, int i) {
        switch (i) {
        case 0: return f > 0;                       // every frame but the first
        case 1: return f % 7 == 3;                  // scattered
        default: return f >= 20000 && f < 20600;    // one stretch across chunk edges
        }
    };
    const auto pointOf = [](int f, int i) { return pt(f + 1, i - f, 1 + i % 2); };
    CFrameDataSet<CFeaturePoint> set;
    set.SetName("FC");
    set.Init(1, kFrames, 3, CFeaturePoint{});
    for (int i = 0; i < 3; ++i)
        for (int f = 0; f < kFrames; ++f)
            if (marked(f, i))
                set.SetAt(f, i, pointOf(f, i));

    struct Case {
        int first, last, skip;
    };
    for (const Case& c : {Case{0, kFrames - 1, 0}, Case{5, 39990, 2}, Case{300, 30000, 999}, Case{19990, 20700, 0}}) {
        QByteArray list;
        for (int i = 0; i < 3; ++i)
            list += le32(i) + pointBytes(0, 0, 0);
        QByteArray records;
        int savedFrames = 0, withData = 0, count = 0;
        for (int f = c.first; f <= c.last; f += c.skip + 1, ++savedFrames) {
            bool any = false;
            for (int i = 0; i < 3; ++i)
                if (marked(f, i)) {
                    const CFeaturePoint p = pointOf(f, i);
                    records += le32(savedFrames) + le32(i) + pointBytes(p.x, p.y, p.state);
                    any = true;
                    ++count;
                }
            withData += any ? 1 : 0;
        }
        const QByteArray expected = open("FC!") + le32(0) + le32(1) + le32(3) + open("FC_SINGLEITEM") + list
            + close("FC_SINGLEITEM") + open("FC_SECONDARYITEM") + list + close("FC_SECONDARYITEM") + open("FC_LIST")
            + le32(3) + le32(savedFrames) + le32(withData) + le32(count) + open("FC_ITEMS") + records + le32(-1) + le32(-1)
            + pointBytes(0, 0, 0) + close("FC_ITEMS") + close("FC_LIST") + close("FC?");
        const QByteArray bytes = saved(set, c.first, c.last, c.skip);
        ASSERT_EQ(bytes.size(), expected.size()) << c.first << ".." << c.last << " skip " << c.skip;
        EXPECT_TRUE(bytes == expected) << "first differing byte at "
                                       << std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first - bytes.begin();
    }
}

TEST(FrameDataSet, AllDefaultBlockHasNoItemsAndLoads)
{
    CFrameDataSet<CFeaturePoint> set;
    set.SetName("FC");
    set.Init(1, 50, 2, CFeaturePoint{});
    const QByteArray bytes = savedWhole(set);
    EXPECT_EQ(bytes.indexOf("FC_ITEMS"), -1);
    EXPECT_NE(bytes.indexOf(le32(2) + le32(50) + le32(0) + le32(0) + close("FC_LIST")), -1);

    CFrameDataSet<CFeaturePoint> back;
    back.SetName("FC");
    back.Init(1, 3, 5, pt(1, 1));
    MemFile f(bytes);
    ASSERT_TRUE(back.Load(&f.file));
    EXPECT_EQ(back.GetFrameCount(), 50);
    EXPECT_EQ(back.GetItemCount(), 2);
    EXPECT_EQ(back.GetAt(49, 1), pt(1, 1)) << "the set keeps its own default";
}

TEST(FrameDataSet, FirstRealBlockOfANameWins)
{
    CFrameDataSet<CFeaturePoint> a = fcFixture();
    CFrameDataSet<CFeaturePoint> b;
    b.SetName("FC");
    b.Init(1, 4, 1, CFeaturePoint{});
    // A note whose text is the marker, then two blocks of the name.
    const QByteArray decoy = open("FC!") + stored("a note");
    const QByteArray file = decoy + savedWhole(b) + savedWhole(a);
    for (const bool indexed : {false, true}) {
        CFrameDataSet<CFeaturePoint> back;
        back.SetName("FC");
        MemFile f(file);
        SectionIndex index(&f.file);
        ASSERT_TRUE(back.Load(&f.file, indexed ? &index : nullptr));
        EXPECT_EQ(back.GetFrameCount(), 4);
        EXPECT_EQ(back.GetItemCount(), 1);
    }
    CFrameDataSet<CFeaturePoint> untouched = fcFixture();
    MemFile f(decoy);
    EXPECT_FALSE(untouched.Load(&f.file));
    EXPECT_EQ(untouched.GetAt(7, 1), pt(-10, 20, 2));
}

TEST(FrameDataSet, DamagedBlocksLoadConsistent)
{
    const QByteArray good = savedWhole(fcFixture());
    const int listAt = good.indexOf("!SECTION=FC_LIST") - 4;
    const int listInts = listAt + 21;
    const int itemsAt = good.indexOf("!SECTION=FC_ITEMS") + 18;
    struct Patch {
        const char* what;
        int at;
        int32_t value;
    };
    const Patch patches[] = {
        {"negative items", 25, -1},
        {"huge items", 25, 0x7FFFFFFF},
        {"mode 7", 21, 7},
        {"negative frames", listInts + 4, -5},
        {"huge frames", listInts + 4, 0x7FFFFFFF},
        {"negative records", listInts + 12, -1},
        {"huge records", listInts + 12, 0x10000000},
        {"frame -2 in a record", itemsAt, -2},
        {"item -2 in a record", itemsAt + 4, -2},
        {"frame past the count", itemsAt + 36, 100},
        {"item past the count", itemsAt + 36 + 4, 2},
        {"single index", 29 + 27, 0x7FFFFFFF},
    };
    for (const Patch& p : patches) {
        QByteArray bytes = good;
        bytes.replace(p.at, 4, le32(p.value));
        CFrameDataSet<CFeaturePoint> set;
        set.SetName("FC");
        set.Init(1, 10, 3, CFeaturePoint{});
        MemFile f(bytes);
        set.Load(&f.file);
        expectConsistent(set, p.what);
    }
    // Every truncation of a valid block.
    for (int n = 0; n < good.size(); ++n) {
        CFrameDataSet<CFeaturePoint> set;
        set.SetName("FC");
        set.Init(1, 10, 3, CFeaturePoint{});
        MemFile f(good.left(n));
        set.Load(&f.file);
        expectConsistent(set, "truncated");
        if (HasFatalFailure())
            FAIL() << "at " << n;
    }
}

TEST(FrameDataSet, LutPairsKeepEveryField)
{
    // Regions' LUT pairs are appended as frames; a field the equality leaves out still survives.
    CFrameDataSet<CBasicLutParams> pairs;
    pairs.Init(1, 2, 2, CBasicLutParams{});
    CBasicLutParams gray;
    gray.grayDisplay = 1;
    pairs.InsertFrame(2);
    pairs.SetAt(2, 1, gray);
    EXPECT_EQ(pairs.GetFrameCount(), 3);
    EXPECT_EQ(pairs.GetAt(2, 1).grayDisplay, 1);
}

TEST(FrameDataSet, LoadRestoresEveryElement)
{
    // Dense blocks are read in pieces; sparse ones must leave untouched chunks unallocated and
    // read them as the set's own default.
    struct Layout {
        const char* what;
        int frames, items;
        CFeaturePoint def;
        std::vector<int> marked;  // frames with a point; empty: every frame
    };
    const Layout layouts[] = {
        {"dense, several pieces", 3000, 3, CFeaturePoint{}, {}},
        {"sparse across chunk edges", 900, 2, CFeaturePoint{}, {0, 255, 256, 511, 899}},
        {"sparse, non-empty default", 900, 2, pt(1, 1), {3, 256, 700}},
    };
    for (const Layout& l : layouts) {
        CFrameDataSet<CFeaturePoint> set;
        set.SetName("FC");
        set.Init(1, l.frames, l.items, l.def);
        const auto isMarked = [&](int f) {
            return l.marked.empty() || std::find(l.marked.begin(), l.marked.end(), f) != l.marked.end();
        };
        const auto pointOf = [](int f, int i) { return pt(f * 3 + i - 50, -f, i); };
        for (int i = 0; i < l.items; ++i)
            for (int f = 0; f < l.frames; ++f)
                if (isMarked(f))
                    set.SetAt(f, i, pointOf(f, i));

        CFrameDataSet<CFeaturePoint> back;
        back.SetName("FC");
        back.Init(1, 5, 1, l.def);
        MemFile f(savedWhole(set));
        ASSERT_TRUE(back.Load(&f.file)) << l.what;
        ASSERT_EQ(back.GetFrameCount(), l.frames) << l.what;
        ASSERT_EQ(back.GetItemCount(), l.items) << l.what;
        for (int i = 0; i < l.items; ++i)
            for (int fr = 0; fr < l.frames; ++fr) {
                ASSERT_EQ(back.GetAt(fr, i), isMarked(fr) ? pointOf(fr, i) : l.def)
                    << l.what << " frame " << fr << " item " << i;
                ASSERT_EQ(back.HoldsData(fr, i), isMarked(fr)) << l.what << " frame " << fr;
            }
        EXPECT_EQ(back.AllocatedBytes(), set.AllocatedBytes()) << l.what;
    }
}

TEST(FrameDataSet, LoadedSetsEditLikeBuiltOnes)
{
    // A loaded set's chunks share one block of memory; edits that drop, add, copy and move chunks
    // must act as on a set built by hand, and memory dropped from the block is still counted.
    const auto pointOf = [](int f, int i) { return pt(f + 1, i + 1); };
    CFrameDataSet<CFeaturePoint> built;
    built.SetName("FC");
    built.Init(1, 2000, 3, CFeaturePoint{});
    for (int i = 0; i < 3; ++i)
        for (int f = 0; f < 2000; f += i + 1)
            built.SetAt(f, i, pointOf(f, i));
    CFrameDataSet<CFeaturePoint> loaded;
    loaded.SetName("FC");
    MemFile f(savedWhole(built));
    ASSERT_TRUE(loaded.Load(&f.file));
    ASSERT_EQ(loaded.AllocatedBytes(), built.AllocatedBytes());

    // A whole chunk's worth of frames back to the default: the chunk goes, its memory stays held.
    for (CFrameDataSet<CFeaturePoint>* s : {&built, &loaded}) {
        s->FillFrameRange(256, 512, 1, CFeaturePoint{});
        s->SetAt(300, 2, pt(-4, -5));
        s->InsertFrame(10);
        s->RemoveItem(0);
    }
    EXPECT_GE(loaded.AllocatedBytes(), built.AllocatedBytes());
    const CFrameDataSet<CFeaturePoint> copy = loaded;
    CFrameDataSet<CFeaturePoint> outlived;  // a copy of a loaded set that is gone
    {
        CFrameDataSet<CFeaturePoint> scratch;
        scratch.SetName("FC");
        MemFile again(savedWhole(built));
        ASSERT_TRUE(scratch.Load(&again.file));
        outlived = scratch;
    }
    for (const CFrameDataSet<CFeaturePoint>* s : std::initializer_list<const CFrameDataSet<CFeaturePoint>*>{&loaded, &copy, &outlived}) {
        ASSERT_EQ(s->GetFrameCount(), 2001);
        ASSERT_EQ(s->GetItemCount(), 2);
        for (int i = 0; i < 2; ++i)
            for (int fr = 0; fr < 2001; ++fr)
                ASSERT_EQ(s->GetAt(fr, i), built.GetAt(fr, i)) << "frame " << fr << " item " << i;
    }
    EXPECT_EQ(savedWhole(loaded), savedWhole(built));
}

TEST(FrameDataSet, RecordsOfTheDefaultLoadAsEmpty)
{
    // Two points, at frames 3 and 300; the second record is then rewritten with the empty point's
    // bytes, at its own frame (a chunk nothing else touches) or repeating frame 3 (the later wins).
    CFrameDataSet<CFeaturePoint> set;
    set.SetName("FC");
    set.Init(1, 600, 1, CFeaturePoint{});
    set.SetAt(3, 0, pt(7, 8));
    set.SetAt(300, 0, pt(9, 10));
    const QByteArray good = savedWhole(set);
    const int second = good.indexOf("!SECTION=FC_ITEMS") + 18 + 36;

    CFrameDataSet<CFeaturePoint> onlyFrame3;
    onlyFrame3.Init(1, 600, 1, CFeaturePoint{});
    onlyFrame3.SetAt(3, 0, pt(7, 8));

    struct Case {
        int frame;
        CFeaturePoint atFrame3;
    };
    for (const Case& c : {Case{300, pt(7, 8)}, Case{3, CFeaturePoint{}}}) {
        QByteArray bytes = good;
        bytes.replace(second, 36, le32(c.frame) + le32(0) + pointBytes(0, 0, 0));
        CFrameDataSet<CFeaturePoint> back;
        back.SetName("FC");
        MemFile f(bytes);
        ASSERT_TRUE(back.Load(&f.file));
        EXPECT_EQ(back.GetAt(3, 0), c.atFrame3) << c.frame;
        EXPECT_EQ(back.HoldsData(3, 0), c.frame == 300) << c.frame;
        EXPECT_FALSE(back.HoldsData(300, 0)) << c.frame;
        if (c.frame == 300) {
            EXPECT_EQ(back.AllocatedBytes(), onlyFrame3.AllocatedBytes()) << "the empty record allocates nothing";
        }
    }
}

TEST(FrameDataSet, AFrameCountFromTheFileCostsNothingUntilFramesHoldData)
{
    // A block may name a long video's frame count with nothing in it: loading, reading and saving
    // it costs what it holds, not its frame count (the damaged file's count stays refused).
    CFrameDataSet<CFeaturePoint> empty;
    empty.SetName("FC");
    empty.Init(1, 2, 3, CFeaturePoint{});
    QByteArray bytes = savedWhole(empty);
    const int list = bytes.indexOf("!SECTION=FC_LIST") + 17;
    ASSERT_GT(list, 17);
    constexpr int kFrames = 1 << 28;  // 3 items x 2^28 frames: under the element limit
    bytes.replace(list + 4, 4, le32(kFrames));

    CFrameDataSet<CFeaturePoint> back;
    back.SetName("FC");
    MemFile f(bytes);
    ASSERT_TRUE(back.Load(&f.file));
    ASSERT_EQ(back.GetFrameCount(), kFrames);
    EXPECT_LT(back.AllocatedBytes(), size_t(4096));
    EXPECT_EQ(back.GetAt(kFrames - 1, 2), CFeaturePoint{});
    EXPECT_FALSE(back.HoldsData(kFrames - 1, 2));
    EXPECT_EQ(back.FindLastBefore(1, kFrames, [](const CFeaturePoint&) { return true; }), -1);
    EXPECT_EQ(savedWhole(back), bytes);

    // A point near the end: the arrays reach that far and no further, and it saves and loads back.
    back.SetAt(kFrames - 2, 1, pt(5, 6));
    EXPECT_EQ(back.FindLastBefore(1, kFrames, [](const CFeaturePoint&) { return true; }), kFrames - 2);
    EXPECT_EQ(back.FindLastBefore(1, kFrames - 2, [](const CFeaturePoint&) { return true; }), -1);
    CFrameDataSet<CFeaturePoint> again;
    again.SetName("FC");
    MemFile g(savedWhole(back));
    ASSERT_TRUE(again.Load(&g.file));
    EXPECT_EQ(again.GetAt(kFrames - 2, 1), pt(5, 6));
    EXPECT_EQ(again.GetAt(kFrames - 1, 1), CFeaturePoint{});
    EXPECT_EQ(savedWhole(again), savedWhole(back));
}
