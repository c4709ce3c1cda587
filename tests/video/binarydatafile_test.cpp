/*
 * Checks BinaryDataFile, which writes a 29-byte header, then each registered part's sections in
 * the order addSection gave them, then a text comment and any sections carried over from the last
 * read; reading hands each section to the part that names it. Video wires the notes and frame-time
 * parts to a file and a FakeFrameLink, and setVideoCounts gives the file the video's frame and
 * data counts before any read, so loaded data can be fitted to them. FakePart stands for a further
 * part, recording the range it is asked to write and the context it is read with. Expected bytes
 * come from the sectionbytes helpers. Saves to disk go beside the video as an .au3 file and leave
 * the old one in place when writing fails.
 */
#include "video/BinaryDataFile.h"

#include "video/BinaryDataSection.h"
#include "video/FrameTimeInfo.h"
#include "video/FrameTimeSection.h"
#include "video/NotesData.h"
#include "video/NotesDataSection.h"

#include "SectionBytes.h"
#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"

#include "core/StoredString.h"

#include "platform/framework/RecordingPrompt.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace sectionbytes;
using fw::RecordingPrompt;

namespace {

constexpr FileTime kFirst = 129'439'623'030'000'000ULL;      // 2011-03-07 09:05:03
constexpr FileTime kTrigger = 117'243'504'000'000'000ULL;    // 1972-07-13 12:00:00, the default

// The first four bytes are the version word, as the version cases below show by replacing them.
const QByteArray kHeader = hexBytes("01000000 15000000 546176726f 2042696e617279 2046696c65 20312e 00");

// A comment section is the stored text between TEXTCOMMENT markers, the form written after the
// parts.
QByteArray comment(const QByteArray& text)
{
    return open("TEXTCOMMENT") + stored(text) + close("TEXTCOMMENT");
}

// A video's companions as the binary data file sees them: notes, then frame times.
struct Video {
    // The file is told the same counts the notes were reset to, so a file read into it is judged
    // against these lengths.
    Video(int frames, int data = 0)
    {
        notes.Reset(frames, data);
        // Scans per frame is data divided by frames, 240 / 120 = 2; max keeps a zero frame count
        // from dividing by zero.
        notes.SetScansPerFrame(data > 0 ? data / std::max(frames, 1) : 0);
        times.SetFrameRate(1);
        // Parts are written in the order added, notes then times, matching the golden layout
        // below.
        file.addSection(&notesPart);
        file.addSection(&timesPart);
        file.setVideoCounts(frames, data);
    }
    QByteArray write(const FrameRange& range) const
    {
        MemFile m;
        file.WriteBinaryDataSections(&m.file, range);
        return m.bytes();
    }
    // The default save covers every frame the notes hold.
    QByteArray write() const { return write(FrameRange::whole(notes.GetFrameCount())); }
    void read(const QByteArray& bytes)
    {
        MemFile m(bytes);
        file.ReadBinaryDataSections(&m.file);
    }

    // The notes and times come before the parts that refer to them, and frame before file, because
    // members start in declaration order.
    CNotesData notes;
    CFrameTimeInfo times;
    NotesDataSection notesPart{notes};
    FrameTimeSection timesPart{times};
    // FakeFrameLink collects the status texts and busy flags the file reports while reading.
    FakeFrameLink frame;
    BinaryDataFile file{&frame};
};

// A part standing for the analysis data: records what it is given.
struct FakePart : BinaryDataSection {
    QStringList sectionNames() const override { return {"VIDEOPOINTS_LIST"}; }
    void write(BinaryFile* file, const FrameRange& range) override
    {
        // The range is recorded first; with throwOnWrite the FileError leaves this part's markers
        // unwritten.
        written = range;
        if (throwOnWrite)
            throw FileError(FileError::WriteFailed, file->path(), "disk full");
        WriteStringToFile(file, "!SECTION=VIDEOPOINTS_LIST");
        WriteStringToFile(file, "?SECTION=VIDEOPOINTS_LIST");
    }
    int read(BinaryFile* file, const BinaryDataContext& context) override
    {
        seen = context;
        return 8;
    }
    FrameRange written;
    BinaryDataContext seen;
    bool throwOnWrite = false;
};

} // namespace

TEST(BinaryDataFile, WritesGoldenBytesAndRoundTrips)
{
    Video v(5);
    v.notes.SetFrameNote(1, "a");
    v.times.SetTimeSource(2);
    v.times.SetFirstFrameTime(kFirst);
    v.file.setComment("hi");
    // The frame notes cover all 5 frames with one item; data notes and the global note are written
    // empty.
    const QByteArray bytes = v.write();
    EXPECT_EQ(bytes, kHeader + list("FRAMENOTES", 5, {item(1, "a")}) + list("DATANOTES", 0, {}) + noGlobal()
                         + timeSection(2, 0, kFirst, kTrigger) + comment("hi"));
    EXPECT_EQ(kHeader.size(), 29);

    Video back(5);
    back.read(bytes);
    EXPECT_EQ(back.notes.GetFrameNote(1), "a");
    EXPECT_EQ(back.times.GetTimeSource(), 2);
    EXPECT_EQ(back.file.comment(), "hi");
    // Writing what was read gives the same bytes, so nothing is lost or added on the way through.
    EXPECT_EQ(back.write(), bytes);
}

TEST(BinaryDataFile, ARangeSaveIsRenumberedFromItsFirstFrame)
{
    Video v(40);
    for (int f : {9, 10, 12, 29, 30})
        v.notes.SetFrameNote(f, QString::number(f));
    v.times.SetTimeSource(3);
    v.times.SetFirstFrameTime(kFirst);
    v.times.SetFrameRate(10);
    FakePart analysis;
    BinaryDataFile file{nullptr};
    file.addSection(&analysis);
    file.addSection(&v.notesPart);
    file.addSection(&v.timesPart);
    file.setVideoCounts(40, 0);
    MemFile m;
    // The range 10 to 29 with a third field of 0 saves all 20 frames, and the notes at 9 and 30
    // fall outside it.
    file.WriteBinaryDataSections(&m.file, {10, 29, 0});
    EXPECT_EQ(analysis.written.first, 10);
    EXPECT_EQ(analysis.written.last, 29);
    // The parts stand in their order behind the header.
    EXPECT_EQ(m.bytes().indexOf("!SECTION=VIDEOPOINTS_LIST"), kHeader.size() + 4);

    Video back(20);
    back.times.SetFrameRate(10);  // the rate comes with the video, not the file
    back.read(m.bytes());
    EXPECT_EQ(back.notes.GetFrameNoteCount(), 3);
    // Kept notes are renumbered from the range's first frame: 10 to 0, 12 to 2, 29 to 19.
    EXPECT_EQ(back.notes.GetFrameNote(0), "10");
    EXPECT_EQ(back.notes.GetFrameNote(2), "12");
    EXPECT_EQ(back.notes.GetFrameNote(19), "29");
    // Ten frames at 10 fps is one second, which is 10'000'000 ticks, so the first frame's time
    // moves by that; frame 19 is 1.9 s in.
    EXPECT_EQ(back.times.GetFirstFrameTime(), kFirst + 10'000'000);  // frame 10 at 10 fps
    EXPECT_EQ(back.times.GetFrameTicks(19), 19'000'000);

    // A part's reader gets the video's counts and a locator.
    FakePart reader;
    // setVideoCounts, not the file, supplies the counts the reader sees.
    BinaryDataFile readFile{nullptr};
    readFile.addSection(&reader);
    readFile.setVideoCounts(20, 7);
    MemFile again(m.bytes());
    readFile.ReadBinaryDataSections(&again.file);
    EXPECT_EQ(reader.seen.frameCount, 20);
    EXPECT_EQ(reader.seen.dataCount, 7);
    EXPECT_NE(reader.seen.locator, nullptr);
}

TEST(BinaryDataFile, FramesThatDoNotFitTheVideoAreDroppedDataNotesKept)
{
    // Saved from 120 frames with per-frame times and 240 scans; opened with 100 frames and 200 scans.
    Video saved(120, 240);
    saved.notes.SetFrameNote(5, "five");
    saved.notes.SetDataNote(7, "seven");
    saved.times.SetTimeSource(2);
    saved.times.SetPerFrameTimes(true, 120);
    const QByteArray bytes = saved.write();

    RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    Video v(100, 200);
    // A note already in the video is cleared as well, so the frame notes count 0 after the read.
    v.notes.SetFrameNote(3, "mine");
    v.read(bytes);
    EXPECT_EQ(v.notes.GetFrameCount(), 100);
    EXPECT_EQ(v.notes.GetFrameNoteCount(), 0);
    // Data notes stay as taken: the video fits them to its data, keeping those its scans hold.
    EXPECT_EQ(v.notes.GetDataCount(), 240);
    EXPECT_EQ(v.notes.GetDataNote(7), "seven");
    // The mismatch is reported once, and the time source falls back to 0.
    EXPECT_EQ(prompt.texts(), QStringList{"TBF: Mismatch between Video and Time Structure"});
    EXPECT_EQ(v.times.GetTimeSource(), 0);

    // The same file fits a video of its own length.
    prompt.clear();
    // With the counts it was saved with, everything is taken and nothing is reported.
    Video same(120, 240);
    same.read(bytes);
    EXPECT_EQ(same.notes.GetFrameNote(5), "five");
    EXPECT_EQ(same.notes.GetDataNote(7), "seven");
    EXPECT_EQ(same.times.GetTimeSource(), 2);
    EXPECT_TRUE(prompt.texts().isEmpty());
}

// A raw video's data file from an earlier version counts its frames without the last one: the
// notes and per-frame times are taken, the last frame without a note and one step after the one
// before it. Any other count is still dropped.
TEST(BinaryDataFile, DataCountedWithoutARawFilesLastFrameIsTaken)
{
    // Every other frame of 7 at 10 fps kept: 4 frames, 0.2 s apart, each with a per-frame time.
    Video earlier(7);
    earlier.notes.SetFrameNote(6, "last kept");
    earlier.times.SetTimeSource(2);
    earlier.times.SetFrameRate(10);
    // {0, 6, 1} keeps frames 0, 2, 4 and 6, so the file holds 4 frames and the note at 6 lands on
    // frame 3.
    const QByteArray bytes = earlier.write({0, 6, 1});

    struct Case {
        int frames, earlierFrames;
        bool taken;
    };
    // 5 frames with an earlier count of 4 matches the file's 4 frames through the earlier count, 4
    // and 4 matches directly, and 6 frames with an earlier count of 5 matches neither.
    for (const Case& c : {Case{5, 4, true}, Case{4, 4, true}, Case{6, 5, false}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, earlier " << c.earlierFrames);
        RecordingPrompt prompt;
        fw::ScopedPrompt scoped(prompt);
        Video v(c.frames);
        // The video's own note on its last frame must be gone whenever the file is taken, as the
        // note count of 1 shows.
        v.notes.SetFrameNote(c.frames - 1, "mine");
        v.file.setEarlierFrameCount(c.earlierFrames);
        v.read(bytes);
        EXPECT_EQ(v.notes.GetFrameCount(), c.frames);
        EXPECT_EQ(v.notes.GetFrameNote(3), c.taken ? "last kept" : "");
        EXPECT_EQ(v.notes.GetFrameNoteCount(), c.taken ? 1 : 0);
        EXPECT_EQ(prompt.texts(), c.taken ? QStringList() : QStringList{"TBF: Mismatch between Video and Time Structure"});
        EXPECT_EQ(v.times.GetTimeSource(), c.taken ? 2 : 0);
        if (!c.taken)
            continue;
        ASSERT_EQ(v.times.GetPerFrameTimeCount(), c.frames);
        // Steps are 0.2 s, or 2'000'000 ticks; with 5 frames, frame 4 gets 8'000'000, one step
        // past frame 3.
        for (int f = 0; f < c.frames; ++f)
            EXPECT_EQ(v.times.GetFrameTicks(f), f * 2'000'000) << f;
        // Saved again, the file holds every frame.
        Video again(c.frames);
        // Writing the fitted data out again stores a per-frame time for every frame of the video.
        again.read(v.write());
        EXPECT_EQ(again.times.GetPerFrameTimeCount(), c.frames);
        EXPECT_EQ(again.notes.GetFrameNote(3), "last kept");
    }
}

TEST(BinaryDataFile, TimeMessages)
{
    // Cuts the last 18 bytes off a full time section; appending close("TIME") then gives a section
    // whose per-frame block is missing.
    const QByteArray head = timeSection(4, 1, kFirst, kTrigger).chopped(18);
    struct Case {
        const char* name;
        QByteArray sections;
        QStringList messages;
    };
    const Case cases[] = {
        {"no TIME section", {}, {}},
        {"per-frame block missing", head + close("TIME"), {"TBF: Array length mismatch. Individual Frame-Times not loaded."}},
        {"header damaged", open("TIME") + le32(4) + le32(0) + stored("something else"), {"Unable to Find Section Header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrompt prompt;
        fw::ScopedPrompt scoped(prompt);
        Video v(3);
        v.times.SetTimeSource(1);
        v.read(kHeader + c.sections);
        EXPECT_EQ(prompt.texts(), c.messages);
        // Each message offers only an OK button.
        for (const auto& call : prompt.calls())
            EXPECT_EQ(call.buttons, fw::Prompt::Buttons::Ok);
    }
}

TEST(BinaryDataFile, CommentHeaderAndVersion)
{
    // An empty comment is the 5-byte empty string between the markers and reads back empty.
    Video v(2);
    QByteArray bytes = v.write();
    EXPECT_TRUE(bytes.endsWith(open("TEXTCOMMENT") + hexBytes("01000000 00") + close("TEXTCOMMENT")));
    Video back(2);
    back.file.setComment("old");
    back.read(bytes);
    EXPECT_EQ(back.file.comment(), "");

    struct Case {
        const char* name;
        QByteArray bytes;
        bool read;  // false: the file is ignored whole
    };
    // body is frame notes plus a comment; hasBody below tells apart the cases that reach it.
    const QByteArray body = list("FRAMENOTES", 2, {item(0, "n")}) + comment("c");
    const Case cases[] = {
        {"version 0 reads like 1", le32(0) + kHeader.mid(4) + body, true},
        {"header text not compared", le32(1) + stored("Something else") + body, true},
        {"ends after the header", kHeader, true},
        {"version 2", le32(2) + kHeader.mid(4) + body, false},
        {"version -1", le32(-1) + kHeader.mid(4) + body, false},
        {"header unreadable", le32(1) + le32(99) + "Tavro" + body, false},
        {"three bytes", hexBytes("010000"), false},
    };
    // Versions 0 and 1 are read, and the header's text is not compared; versions 2 and -1, a
    // header whose stored length of 99 runs past its five bytes, and a file too short for the
    // version word are ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrompt prompt;
        fw::ScopedPrompt scoped(prompt);
        Video v(2);
        v.notes.SetFrameNote(1, "kept");
        v.file.setComment("old");
        v.read(c.bytes);
        const bool hasBody = c.bytes.contains("TEXTCOMMENT");
        // A comment or note is taken only when the file was read and holds the body.
        EXPECT_EQ(v.file.comment(), c.read && hasBody ? "c" : "old");
        EXPECT_EQ(v.notes.GetFrameNote(0), c.read && hasBody ? "n" : "");
        // Read files size the notes to the video even without a notes section.
        EXPECT_EQ(v.notes.GetFrameNote(1), c.read ? "" : "kept");
        // The loading status and the cleared status are shown even for files that are then
        // ignored.
        EXPECT_EQ(v.frame.statusTexts, (QStringList{"Loading Binary Files.", ""}));
        EXPECT_EQ(v.frame.statusBusy, (QList<bool>{true, false})) << "the busy notice shows while it reads";
        EXPECT_TRUE(prompt.texts().isEmpty());
    }
}

TEST(BinaryDataFile, MarkerTextsInNotesAndCommentDoNotBreakReading)
{
    Video v(4, 4);
    v.notes.SetFrameNote(0, "!SECTION=TEXTCOMMENT");  // followed by item (1, 0, ...): reads as ""
    v.notes.SetFrameNote(1, "!SECTION=TIME");
    v.notes.SetFrameNote(2, "!SECTION=GLOBALNOTES!");
    v.notes.SetDataNote(1, "!SECTION=TIME_TIMES_FIRSTFRAME");
    v.notes.SetGlobalNote("!SECTION=TEXTCOMMENT");
    v.times.SetTimeSource(5);
    v.times.SetFirstFrameTime(kFirst);
    // The comment holds a marker text too.
    v.file.setComment("!SECTION=TIME");
    const QByteArray bytes = v.write();

    RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    Video back(4, 4);
    back.read(bytes);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(back.notes.GetFrameNote(f), v.notes.GetFrameNote(f));
    EXPECT_EQ(back.notes.GetDataNote(1), "!SECTION=TIME_TIMES_FIRSTFRAME");
    EXPECT_EQ(back.notes.GetGlobalNote(), "!SECTION=TEXTCOMMENT");
    EXPECT_EQ(back.times.GetTimeSource(), 5);
    EXPECT_EQ(back.times.GetFirstFrameTime(), kFirst);
    EXPECT_EQ(back.file.comment(), "!SECTION=TIME");
    EXPECT_TRUE(prompt.texts().isEmpty());
    // The read file writes back byte for byte, so no marker text was taken as a section boundary.
    EXPECT_EQ(back.write(), bytes);
}

TEST(BinaryDataFile, UnknownSectionsSurviveWholeSaves)
{
    // A well-formed section with nested items that no part knows.
    const QByteArray future = open("FUTURE_LIST") + le32(3) + open("FUTURE_ITEMS") + le32(1)
        + close("FUTURE_ITEMS") + close("FUTURE_LIST");
    // Its close marker differs from its open one, yet it is carried whole.
    const QByteArray dataSet = open("GP!") + le32(0) + close("GP?");
    // Holds a known part's marker: keeping it would put a second TIME section in the file.
    const QByteArray wrapper = open("WRAP") + timeSection(2, 0, 1, 2) + close("WRAP");
    // A close with no open is dropped.
    const QByteArray stray = close("NEVER_OPENED");
    Video v(3);
    v.file.setComment("c");
    const QByteArray bytes = kHeader + future + list("FRAMENOTES", 3, {}) + dataSet + comment("c") + stray + wrapper;

    RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    v.read(bytes);
    // Only future and dataSet are carried, in file order; the wrapper, the stray close and the
    // known sections are not.
    ASSERT_EQ(v.file.carriedSections().size(), 2u);
    EXPECT_EQ(v.file.carriedSections()[0], future);
    EXPECT_EQ(v.file.carriedSections()[1], dataSet);

    const QByteArray whole = v.write();
    // Carried sections are written after the comment.
    EXPECT_TRUE(whole.endsWith(comment("c") + future + dataSet));
    // Saves of part of the video, {0, 1, 0} cut short or {0, 2, 1} thinned, leave the carried
    // sections out.
    EXPECT_FALSE(v.write({0, 1, 0}).contains("FUTURE"));
    EXPECT_FALSE(v.write({0, 2, 1}).contains("FUTURE"));
    Video again(3);
    again.read(whole);
    // A file read back carries the same sections and writes the same bytes.
    EXPECT_EQ(again.write(), whole);

    // A part that knows the name reads it itself; the file no longer keeps it.
    struct GpPart : FakePart {
        QStringList sectionNames() const override { return {"GP!"}; }
    } gp;
    // Once a part naming GP! is added, reading the same bytes leaves only future carried.
    v.file.addSection(&gp);
    v.read(bytes);
    EXPECT_EQ(v.file.carriedSections().size(), 1u);
}

TEST(BinaryDataFile, EveryTruncationReadsCleanly)
{
    Video v(3, 3);
    v.notes.SetFrameNote(2, "two");
    v.notes.SetDataNote(0, "zero");
    v.notes.SetGlobalNote("g");
    v.times.SetTimeSource(2);
    v.times.SetPerFrameTimes(true, 3);
    v.file.setComment("hi");
    // An unknown section after the comment lets the last cuts reach the carrying of sections too.
    const QByteArray bytes = v.write() + open("X") + close("X");
    RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    // Each prefix, from empty to whole, is read into a fresh video.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Video back(3, 3);
        back.file.setComment("old");
        back.read(bytes.left(cut));
        // The comment is either the old one or the saved one, whatever the cut.
        EXPECT_TRUE(back.file.comment() == "old" || back.file.comment() == "hi");
        // The frame count stays at the video's 3 however much was cut.
        EXPECT_EQ(back.notes.GetFrameCount(), 3);
        EXPECT_TRUE(back.notes.GetFrameNote(2) == "" || back.notes.GetFrameNote(2) == "two");
        EXPECT_EQ(back.notes.GetFrameNoteCount(), back.notes.HasFrameNote(2) ? 1 : 0);
        // Per-frame times are taken for all three frames or for none.
        EXPECT_TRUE(back.times.GetPerFrameTimeCount() == 0 || back.times.GetPerFrameTimeCount() == 3);
    }
    Video whole(3, 3);
    whole.read(bytes);
    EXPECT_EQ(whole.file.comment(), "hi");
    // The whole read carries the trailing X section.
    EXPECT_EQ(whole.file.carriedSections().size(), 1u);
}

TEST(BinaryDataFile, SavesThroughATemporaryFile)
{
    TestDir dir;
    RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    Video v(4);
    v.notes.SetFrameNote(3, "three");
    v.file.setComment("saved");
    // Saving for shot.avi writes shot.au3 beside it, holding exactly what write() builds in
    // memory.
    ASSERT_TRUE(v.file.WriteBinaryDataFile(dir.file("shot.avi"), FrameRange::whole(4)));
    EXPECT_EQ(readAll(dir.file("shot.au3")), v.write());

    Video back(4);
    EXPECT_TRUE(back.file.LoadBinaryDataFile(dir.file("shot.au3")));
    EXPECT_EQ(back.notes.GetFrameNote(3), "three");
    EXPECT_EQ(back.file.comment(), "saved");
    // A missing file fails quietly, with no prompt recorded.
    EXPECT_FALSE(back.file.LoadBinaryDataFile(dir.file("missing.au3")));
    EXPECT_TRUE(prompt.calls().empty());

    // Cannot be created: nothing written, the user told.
    EXPECT_FALSE(v.file.WriteBinaryDataFile(dir.file("no/such/folder/shot.avi"), FrameRange::whole(4)));
    // A path inside a folder that does not exist cannot be created, and one warning is shown.
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, "Could not create binary file.");
    EXPECT_EQ(prompt.calls()[0].caption, "Write Error");
    EXPECT_EQ(prompt.calls()[0].icon, fw::Prompt::Icon::Warning);

    // A part fails half-way: the old file stays whole and no partial file is left.
    prompt.clear();
    const QByteArray old = readAll(dir.file("shot.au3"));
    FakePart failing;
    failing.throwOnWrite = true;
    v.file.addSection(&failing);
    // The failing part throws in the middle of the save.
    EXPECT_FALSE(v.file.WriteBinaryDataFile(dir.file("shot.avi"), FrameRange::whole(4)));
    EXPECT_EQ(prompt.texts(), QStringList{"Could not write binary file."});
    EXPECT_EQ(prompt.calls()[0].caption, "Write Error");
    // The old shot.au3 is unchanged, and it is the only file in the folder.
    EXPECT_EQ(readAll(dir.file("shot.au3")), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"shot.au3"});
}

TEST(BinaryDataFile, ARealWriteFailureLeavesTheOldFile)
{
    TestDir dir;
    writeAll(dir.file("big.au3"), "old contents");
    RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    Video v(1);
    // A 256 KB comment is far larger than the 4 KB limit set below.
    v.file.setComment(QString(256 * 1024, 'x'));

    // Files may not grow past 4 KB: writes fail as on a full disk.
    rlimit previous{};
    // The current limit is saved so it can be restored after the save.
    getrlimit(RLIMIT_FSIZE, &previous);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = v.file.WriteBinaryDataFile(dir.file("big.avi"), FrameRange::whole(1));
    // The limit and the handler are put back right after the save, so only that save runs under
    // them.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(prompt.texts(), QStringList{"Could not write binary file."});
    // The earlier contents survive, and no other file remains beside them.
    EXPECT_EQ(readAll(dir.file("big.au3")), "old contents");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"big.au3"});
}
