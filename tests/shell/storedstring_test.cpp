/*
 * Tests the stored string: a 4-byte little-endian count, the text as Windows-1252 bytes, then a
 * closing zero, with the count covering text and zero, as the golden bytes 04000000 616263 00 for
 * "abc" show. WriteStringToFile writes at the current position and throws above the character cap.
 * ReadStringFromFile and ReadStringFromFileAndCompare check in stages, and each failure leaves one
 * trace line and a set text and position. FindBinaryStoredStringInFile scans forward for a tag
 * preceded by its own count word, restoring the position on a hit and leaving it at the end on a
 * miss, and is checked against a byte-by-byte search.
 */
#include "core/StoredString.h"
#include "core/SectionMarker.h"
#include "core/SectionNames.h"

#include "platform/io/BinaryFile.h"
#include "common/TestFiles.h"
#include "StoredBytes.h"

#include <QBuffer>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Sets the search's block size for one scope; SetFindBlockSize hands back the size it replaces,
// and the destructor puts that back so later tests search with it.
struct BlockSize {
    explicit BlockSize(int64_t bytes) : previous(SetFindBlockSize(bytes)) {}
    ~BlockSize() { SetFindBlockSize(previous); }
    int64_t previous;
};

// The search done the slow, obvious way: at every byte offset seek and read tag length + 1 bytes;
// a hit counts when the 4 bytes before it hold the count tag length + 1.
bool literalFind(BinaryFile& f, const QByteArray& tag, int64_t startAt, int64_t& offset)
{
    const QByteArray want = tag + '\0';
    QByteArray got(want.size(), '\0');
    // The loop ends only when a read comes up short, that is once tag plus zero no longer fits
    // before the end of the file.
    for (int64_t p = 0;; ++p) {
        f.seek(p);
        if (f.read(got.data(), got.size()) < got.size())
            return false;
        // An offset below 4 has no room for a count word before it, and offsets before startAt are
        // not wanted.
        if (got != want || p < 4 || p < startAt)
            continue;
        QByteArray word(4, '\0');
        f.seek(p - 4);
        f.read(word.data(), 4);
        // For the tag "AB" the count word wanted is 03000000: two characters plus the zero.
        if (word == le32(uint32_t(tag.size() + 1))) {
            offset = p;
            return true;
        }
    }
}

const QString kTime = QStringLiteral("!SECTION=TIME");

} // namespace

TEST(StoredString, WritesGoldenBytesAtThePosition)
{
    struct Case {
        QString text;
        const char* hex;
    };
    // The euro sign and é become the Windows-1252 bytes 80 and e9. An embedded zero cuts the text,
    // so "ab", zero, "c" is stored as "ab" with count 3. An empty string is count 1 with a lone
    // zero.
    const Case cases[] = {
        {QStringLiteral("abc"), "04000000 616263 00"},
        {QString(), "01000000 00"},
        {QString::fromUtf8("\u20ac\u00e9"), "03000000 80e9 00"},  // Windows-1252 bytes
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("c"), "03000000 6162 00"},
    };
    for (const Case& c : cases) {
        // Starting two bytes into existing data shows the string goes at the current position, not
        // the start, and the position ends just after it.
        MemFile m(QByteArray("xy"));
        m.file.seek(2);
        WriteStringToFile(&m.file, c.text);
        EXPECT_EQ(m.bytes(), QByteArray("xy") + hexBytes(c.hex)) << qPrintable(c.text);
        EXPECT_EQ(m.file.position(), m.bytes().size());
    }
}

TEST(StoredString, WrittenStringsReadBackInSequence)
{
    TestDir dir;
    const QString path = dir.file("data.bin");
    // Includes an empty string, a euro sign and a marker text; each reads back equal and in order,
    // and nothing is traced.
    const QStringList texts = {QStringLiteral("Tavro Binary File 1."), QString(),
                               QString::fromUtf8("Zur\u00fcck \u20ac"), SectionMarker::open("TIME")};
    {
        BinaryFile out;
        ASSERT_TRUE(out.open(path, BinaryFile::WriteNew));
        for (const QString& t : texts)
            WriteStringToFile(&out, t);
    }
    BinaryFile in;
    ASSERT_TRUE(in.open(path, BinaryFile::ReadOnly));
    TraceLog log;
    for (const QString& t : texts) {
        QString got = QStringLiteral("old");
        ASSERT_TRUE(ReadStringFromFile(&in, got));
        EXPECT_EQ(got, t);
    }
    EXPECT_EQ(in.position(), in.length());
    EXPECT_TRUE(log.texts.isEmpty());
}

TEST(StoredString, WritingATextOverTheCapThrows)
{
    MemFile m;
    // One character over kStoredStringMaxChars throws FileError before anything is written, the
    // count word included.
    EXPECT_THROW(WriteStringToFile(&m.file, QString(kStoredStringMaxChars + 1, QLatin1Char('a'))),
                 FileError);
    EXPECT_TRUE(m.bytes().isEmpty());
}

TEST(StoredString, ReadFailures)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
        const char* trace;  // nullptr: none
        QString text;       // the output text afterwards; it starts as "old"
        int64_t position;
    };
    const QString old = QStringLiteral("old");
    // Error1 covers a missing, partial or zero count word; it clears the text and stops after the
    // bytes read. Error1a rejects a count above the file's length after the count word alone and
    // keeps "old". Error2 covers content without its single final zero and clears the text.
    // "06000000 6162" passes the length check because the file is 6 bytes long, then reads only 2
    // bytes, ending at 6. A good "abc" ends at 4 + 3 + 1 = 8, with the "z" left unread.
    const Case cases[] = {
        {"string", stored("abc") + "z", true, nullptr, "abc", 8},
        {"empty string", stored(""), true, nullptr, "", 5},
        {"1252 text", hexBytes("03000000 80e9 00"), true, nullptr, QString::fromUtf8("\u20ac\u00e9"), 7},
        {"empty file", {}, false, "Error1 in ReadStringFromFile", "", 0},
        {"half a count", hexBytes("0100"), false, "Error1 in ReadStringFromFile", "", 2},
        {"count 0", hexBytes("00000000 61"), false, "Error1 in ReadStringFromFile", "", 4},
        {"count above file length", hexBytes("10000000 6162"), false,
         "Error1a in ReadStringFromFile", old, 4},
        {"count 0xFFFFFFFF", hexBytes("ffffffff 6162"), false, "Error1a in ReadStringFromFile", old, 4},
        {"zero in the middle", hexBytes("04000000 610063 00"), false, "Error2 in ReadStringFromFile",
         "", 8},
        {"no zero at the end", hexBytes("04000000 61626364"), false, "Error2 in ReadStringFromFile",
         "", 8},
        {"short read", hexBytes("06000000 6162"), false, "Error2 in ReadStringFromFile", "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemFile m(c.bytes);
        TraceLog log;
        QString text = old;
        EXPECT_EQ(ReadStringFromFile(&m.file, text), c.ok);
        EXPECT_EQ(log.texts, c.trace ? QStringList{QString::fromLatin1(c.trace)} : QStringList{});
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(m.file.position(), c.position);
    }
}

TEST(StoredString, ReadCapsTheLengthBeforeAllocating)
{
    // A file long enough that only the cap stops a count one above it.
    const int64_t n = kStoredStringMaxChars;
    QByteArray chars(n, 'a');
    MemFile atCap(stored(chars) + QByteArray(16, 'x'));
    QString text;
    ASSERT_TRUE(ReadStringFromFile(&atCap.file, text));
    EXPECT_EQ(text.size(), n);

    // The count n + 2 is n + 1 characters plus the zero, one character over the cap.
    MemFile overCap(le32(uint32_t(n + 2)) + chars + "a" + '\0' + QByteArray(16, 'x'));
    TraceLog log;
    text = QStringLiteral("old");
    EXPECT_FALSE(ReadStringFromFile(&overCap.file, text));
    EXPECT_EQ(log.texts, QStringList{"Error1a in ReadStringFromFile"});
    EXPECT_EQ(text, QStringLiteral("old"));
    EXPECT_EQ(overCap.file.position(), 4);
}

TEST(StoredString, ReadAndCompare)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
        const char* trace;
        QString text;  // starts as "old"
        int64_t position;
    };
    // The marker's count word must be 14, its 13 characters plus zero, for 18 bytes in all; any
    // other count fails as Error1 after the count word alone. A right count with wrong content
    // fails as Error2 and leaves in the text what was read up to its first zero. The compare is
    // case-sensitive, and a short read stops at 4 + 5 = 9.
    const Case cases[] = {
        {"the marker", stored("!SECTION=TIME") + "rest", true, nullptr, kTime, 18},
        {"count 13: only the count word is read", stored("!SECTION=TIM") + "E", false,
         "Error1 in ReadStringFromFileAndCompare", "", 4},
        {"count 15", stored("!SECTION=TIMES"), false, "Error1 in ReadStringFromFileAndCompare", "", 4},
        {"empty file", {}, false, "Error1 in ReadStringFromFileAndCompare", "", 0},
        {"other text", stored("!SECTION=TIMX"), false, "Error2 in ReadStringFromFileAndCompare",
         "!SECTION=TIMX", 18},
        {"other case", stored("!section=time"), false, "Error2 in ReadStringFromFileAndCompare",
         "!section=time", 18},
        {"zero in the middle", le32(14) + QByteArray("!SECTION\0TIME\0", 14), false,
         "Error2 in ReadStringFromFileAndCompare", "!SECTION", 18},
        {"no zero at the end", le32(14) + "!SECTION=TIMEX", false,
         "Error2 in ReadStringFromFileAndCompare", "!SECTION=TIMEX", 18},
        {"short read", le32(14) + "!SECT", false, "Error2 in ReadStringFromFileAndCompare", "!SECT", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemFile m(c.bytes);
        TraceLog log;
        QString text = QStringLiteral("old");
        EXPECT_EQ(ReadStringFromFileAndCompare(&m.file, text, kTime), c.ok);
        EXPECT_EQ(log.texts, c.trace ? QStringList{QString::fromLatin1(c.trace)} : QStringList{});
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(m.file.position(), c.position);
    }
}

TEST(StoredString, Search)
{
    const QByteArray tag = "!SECTION=TIME";
    const QByteArray marker = stored(tag);
    const QByteArray filler = "0123456789";
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray tag;
        int64_t startAt;
        int64_t offset;  // -1: not found
    };
    // Offsets point at the text, after its count word: a marker after the 10-byte filler is found
    // at 10 + 4 = 14, a second one at 10 + 18 + 10 + 4 = 42. startAt is compared with that text
    // offset, so 14 still finds the first. "see !SECTION=TIME" has count 18 where 14 is wanted, so
    // it is passed over.
    const Case cases[] = {
        {"stored string at the start", marker + filler, tag, 0, 4},
        {"text at offset 0 has no count word", tag + '\0' + filler, tag, 0, -1},
        {"first of two wins", filler + marker + filler + marker, tag, 0, 14},
        {"start past the first", filler + marker + filler + marker, tag, 15, 42},
        {"start at the first", filler + marker + filler + marker, tag, 14, 14},
        {"start past the last", filler + marker, tag, 15, -1},
        {"last byte without its zero", filler + marker.chopped(1), tag, 0, -1},
        {"text inside other data skipped", filler + tag + '\0' + marker, tag, 0, 28},
        {"note ending with the marker text", filler + stored("see " + tag), tag, 0, -1},
        {"note ending with the marker text, then the marker",
         stored("see " + tag) + filler + marker, tag, 0, 36},
        {"wrong count word", le32(15) + tag + '\0', tag, 0, -1},
        {"longer marker is another section", stored(tag + "_TIMES"), tag, 0, -1},
        {"the longer marker itself", stored(tag + "_TIMES"), tag + "_TIMES", 0, 4},
        {"empty tag", stored(""), "", 0, -1},
        {"empty file", {}, tag, 0, -1},
        {"file shorter than the tag", "!SEC", tag, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemFile m(c.bytes);
        // Moving off the start lets the test see that a hit restores the caller's position, while
        // a miss leaves it at the end of the file and the offset untouched.
        if (m.file.length() > 3)
            m.file.seek(3);
        const int64_t before = m.file.position();
        TraceLog log;
        int64_t offset = -7;
        const bool found = FindBinaryStoredStringInFile(&m.file, QString::fromLatin1(c.tag), offset,
                                                        c.startAt);
        EXPECT_EQ(found, c.offset >= 0);
        if (found) {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(m.file.position(), before);
            EXPECT_TRUE(log.texts.isEmpty());
        } else {
            EXPECT_EQ(offset, -7);  // untouched
            EXPECT_EQ(m.file.position(), m.file.length());
            EXPECT_EQ(log.texts, QStringList{"Error1 in FindBinaryStoredStringInFile"});
        }
        // Without startAt the search behaves as with 0.
        if (c.startAt == 0) {
            int64_t plain = -7;
            EXPECT_EQ(FindBinaryStoredStringInFile(&m.file, QString::fromLatin1(c.tag), plain), found);
            EXPECT_EQ(plain, found ? c.offset : -7);
        }
    }
}

TEST(StoredString, MarkerTextStoredAsANoteIsFoundFirstAndTheReaderMovesOn)
{
    // A frame note whose text is exactly "!SECTION=TIME" has the marker's bytes, count word included.
    // The reader's own parse rejects it and asks for the next candidate.
    MemFile m;
    WriteStringToFile(&m.file, QStringLiteral("Tavro Binary File 1."));
    WriteStringToFile(&m.file, SectionMarker::open(SectionName::kFrameNotesItems));
    // The note's text starts after the open marker just written plus the note's own 4-byte count
    // word.
    const int64_t noteAt = m.file.position() + 4;
    WriteStringToFile(&m.file, kTime);
    WriteStringToFile(&m.file, SectionMarker::close(SectionName::kFrameNotesItems));
    const int64_t sectionAt = m.file.position() + 4;
    WriteStringToFile(&m.file, SectionMarker::open(SectionName::kTime));
    WriteStringToFile(&m.file, QStringLiteral("fields"));
    WriteStringToFile(&m.file, SectionMarker::close(SectionName::kTime));

    int64_t offset = 0;
    ASSERT_TRUE(FindBinaryStoredStringInFile(&m.file, kTime, offset));
    EXPECT_EQ(offset, noteAt);
    // Back to the count word, so the compare reads the whole stored string.
    m.file.seek(offset - 4);
    QString text;
    EXPECT_TRUE(ReadStringFromFileAndCompare(&m.file, text, kTime));
    ASSERT_TRUE(ReadStringFromFile(&m.file, text));
    EXPECT_EQ(text, SectionMarker::close(SectionName::kFrameNotesItems));  // not a TIME field

    // Starting one byte past the note's text skips it and reaches the real section.
    ASSERT_TRUE(FindBinaryStoredStringInFile(&m.file, kTime, offset, offset + 1));
    EXPECT_EQ(offset, sectionAt);
    m.file.seek(offset - 4);
    EXPECT_TRUE(ReadStringFromFileAndCompare(&m.file, text, kTime));
    ASSERT_TRUE(ReadStringFromFile(&m.file, text));
    EXPECT_EQ(text, QStringLiteral("fields"));

    TraceLog log;
    EXPECT_FALSE(FindBinaryStoredStringInFile(&m.file, kTime, offset, offset + 1));
}

TEST(StoredString, SearchMatchesAcrossEveryBlockBoundary)
{
    const QByteArray tag = "!SECTION=TIME";
    const QByteArray marker = stored(tag);  // 18 bytes
    // Block sizes below, at and above the marker's 18 bytes, with the marker placed at every
    // offset from 0 to 100, so it crosses block boundaries at many different points.
    for (int64_t block : {1, 17, 18, 19, 32}) {
        BlockSize size(block);
        for (int at = 0; at <= 100; ++at) {
            QByteArray bytes(at, 'x');
            bytes += marker + QByteArray(7, 'y');
            MemFile m(bytes);
            int64_t offset = -1;
            ASSERT_TRUE(FindBinaryStoredStringInFile(&m.file, QString::fromLatin1(tag), offset))
                << "block " << block << " at " << at;
            EXPECT_EQ(offset, at + 4) << "block " << block;
        }
    }
}

TEST(StoredString, SearchAgreesWithTheLiteralSearchOnRandomFiles)
{
    // A tiny alphabet around a short tag makes near misses, stray tags and wrong count words common.
    const QByteArray tag = "AB";
    // A true stored "AB", the tag and zero with no count word, a stored "xAB" whose text ends in
    // the tag behind count 4, a lone count word 3 that may land before a stray tag, and single
    // letters and zeros.
    const QByteArray fragments[] = {stored(tag), tag + '\0', stored("xAB"), le32(3),
                                    "A",         "B",         QByteArray(1, '\0')};
    // The sizes run from one byte to 1 << 20, far larger than any file here, which is under 600
    // bytes plus one fragment.
    const int64_t blocks[] = {1, 2, 3, 7, 8, 64, 1 << 20};
    std::mt19937 rng(1234);
    int foundCount = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        const int size = int(rng() % 600);
        while (bytes.size() < size) {
            if (rng() % 8 == 0)
                bytes += fragments[rng() % std::size(fragments)];
            else
                bytes += "\0\3ABC"[rng() % 5];
        }
        BlockSize block(blocks[rng() % std::size(blocks)]);
        MemFile m(bytes);
        // A random start that may lie past the end, then 3, 4 and 5 around 4, the first offset
        // where a hit can lie.
        const int64_t starts[] = {0, int64_t(rng() % (size + 8)), 3, 4, 5};
        for (int64_t startAt : starts) {
            int64_t want = -1, got = -1;
            const bool wantFound = literalFind(m.file, tag, startAt, want);
            // Starting from the middle checks the position: it is back there after a hit and at
            // the end after a miss.
            m.file.seek(bytes.size() / 2);
            TraceLog log;
            const bool gotFound = FindBinaryStoredStringInFile(&m.file, QString::fromLatin1(tag), got,
                                                               startAt);
            ASSERT_EQ(gotFound, wantFound) << "round " << round << " start " << startAt;
            EXPECT_EQ(got, want);
            EXPECT_EQ(m.file.position(), gotFound ? bytes.size() / 2 : bytes.size());
            foundCount += gotFound;
        }
    }
    // 400 rounds of 5 starts make 2000 searches, of which more than 200 must hit.
    EXPECT_GT(foundCount, 200);  // the cases are not all misses
}

// Open markers put "!SECTION=" and close markers "?SECTION=" before the name; the GLOBALNOTES
// names carry their own closing "!" or "?".
TEST(SectionMarker, BuildsOpeningAndClosingTexts)
{
    EXPECT_EQ(SectionMarker::open(SectionName::kFrameNotesList), QStringLiteral("!SECTION=FRAMENOTES_LIST"));
    EXPECT_EQ(SectionMarker::close(SectionName::kFrameNotesList), QStringLiteral("?SECTION=FRAMENOTES_LIST"));
    EXPECT_EQ(SectionMarker::open(SectionName::kGlobalNotesOpen), QStringLiteral("!SECTION=GLOBALNOTES!"));
    EXPECT_EQ(SectionMarker::close(SectionName::kGlobalNotesClose), QStringLiteral("?SECTION=GLOBALNOTES?"));
    EXPECT_EQ(SectionMarker::open(QStringLiteral("TIME")), kTime);
}
