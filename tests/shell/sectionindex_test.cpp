#include "core/SectionCandidates.h"
#include "core/SectionIndex.h"
#include "core/StoredString.h"

#include "platform/io/BinaryFile.h"
#include "StoredBytes.h"

#include <QBuffer>
#include <QStringList>
#include <gtest/gtest.h>

#include <random>

namespace {

// Every place of tag at or above each start, as the plain search and the index answer them.
std::vector<int64_t> walk(SectionLocator& locator, BinaryFile& file, const QString& tag)
{
    std::vector<int64_t> places;
    int64_t startAt = 0;
    int64_t offset = -1;
    while (locator.find(&file, tag, offset, startAt)) {
        places.push_back(offset);
        startAt = offset + 1;
    }
    return places;
}

// Random bytes with real markers, decoys and near misses planted in them.
QByteArray plantedFile(uint32_t seed)
{
    std::mt19937 rng(seed);
    QByteArray bytes;
    const QByteArray pieces[] = {
        stored("!SECTION=TIME"),
        stored("?SECTION=TIME"),
        stored("!SECTION=GLOBALNOTES!"),
        stored("!SECTION="),                                  // a data set without a name
        le32(99) + "!SECTION=TIME" + '\0',                    // wrong count word
        stored("x!SECTION=TIME"),                             // a longer text that ends with the tag
        le32(14) + "!SECTION=TIM" + '\0' + '\0',              // zero inside
        stored("!SECTION=" + QByteArray(300, 'L')),           // longer than the index lists
        "SECTION=SECTION=",
    };
    for (int i = 0; i < 60; ++i) {
        const int noise = int(rng() % 40);
        for (int j = 0; j < noise; ++j)
            bytes.append(char(rng() % 4 == 0 ? 0 : rng()));
        bytes.append(pieces[rng() % std::size(pieces)]);
    }
    return bytes;
}

} // namespace

TEST(SectionIndex, AnswersWhatThePlainSearchAnswers)
{
    const QStringList tags = {"!SECTION=TIME", "?SECTION=TIME", "!SECTION=GLOBALNOTES!", "!SECTION=",
                              "!SECTION=" + QString(300, 'L'), "SECTION=", "!SECTION=TI"};
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        // The last file is scanned without the wide vector instructions.
        const bool wide = SectionIndex::useWideScan(seed != 4);
        QByteArray bytes = plantedFile(seed);
        bytes.prepend(stored("!SECTION=TIME").mid(2));  // a marker whose count word would stand before 0
        MemFile m(bytes);
        SectionLocator plain;
        for (int64_t block : {1, 5, 64, 1 << 20}) {
            SCOPED_TRACE(block);
            SectionIndex index(&m.file, block);
            EXPECT_TRUE(index.complete());
            for (const QString& tag : tags)
                EXPECT_EQ(walk(index, m.file, tag), walk(plain, m.file, tag)) << qPrintable(tag.left(20));
        }
        SectionIndex::useWideScan(wide);
    }
}

TEST(SectionIndex, ListsMarkersInFileOrderAndKeepsThePosition)
{
    const QByteArray bytes = QByteArray("head") + stored("!SECTION=A_LIST") + le32(7) + stored("?SECTION=A_LIST")
        + stored("!SECTION=GP!");
    MemFile m(bytes);
    m.file.seek(3);
    SectionIndex index(&m.file);
    EXPECT_EQ(m.file.position(), 3);
    ASSERT_EQ(index.markers().size(), 3u);
    EXPECT_EQ(index.markers()[0].offset, 8);
    EXPECT_TRUE(index.markers()[0].opening);
    EXPECT_EQ(index.markers()[0].name, "A_LIST");
    EXPECT_EQ(index.markers()[0].end(), 4 + 4 + 16);
    EXPECT_FALSE(index.markers()[1].opening);
    EXPECT_EQ(index.markers()[2].name, "GP!");

    // Found: the position is untouched. Not found: end of file and the search's trace.
    int64_t offset = -1;
    EXPECT_TRUE(index.find(&m.file, "!SECTION=GP!", offset));
    EXPECT_EQ(offset, bytes.size() - 13);
    EXPECT_EQ(m.file.position(), 3);
    TraceLog log;
    offset = -1;
    EXPECT_FALSE(index.find(&m.file, "!SECTION=B_LIST", offset));
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(m.file.position(), bytes.size());
    EXPECT_EQ(log.texts, QStringList{"Error1 in FindBinaryStoredStringInFile"});
}

TEST(SectionIndex, AFileWithTooManyMarkersFallsBackBeyondTheList)
{
    QByteArray bytes = "head";
    for (int i = 0; i < SectionIndex::kMaxMarkers + 10; ++i)
        bytes += stored("?SECTION=X");
    const int64_t target = bytes.size() + 4;
    bytes += stored("!SECTION=TIME");
    MemFile m(bytes);
    SectionIndex index(&m.file);
    EXPECT_FALSE(index.complete());
    EXPECT_EQ(index.markers().size(), size_t(SectionIndex::kMaxMarkers));
    int64_t offset = -1;
    ASSERT_TRUE(index.find(&m.file, "!SECTION=TIME", offset));
    EXPECT_EQ(offset, target);
    ASSERT_TRUE(index.find(&m.file, "?SECTION=X", offset, target - 20));
    EXPECT_EQ(offset, target - 15);  // the last one, which the list does not hold
}

TEST(SectionCandidates, VisitsEachPlaceOnceAtItsCountWord)
{
    QByteArray bytes = "head";
    std::vector<int64_t> starts;
    for (int i = 0; i < SectionCandidates::kMaxCandidates + 3; ++i) {
        starts.push_back(bytes.size());
        bytes += stored("!SECTION=TIME") + le32(uint32_t(i));
    }
    MemFile m(bytes);
    SectionIndex index(&m.file);
    SectionCandidates places(&m.file, index, "!SECTION=TIME");
    std::vector<int64_t> seen;
    while (places.next()) {
        EXPECT_EQ(places.offset() - 4, m.file.position());
        seen.push_back(m.file.position());
    }
    starts.resize(SectionCandidates::kMaxCandidates);
    EXPECT_EQ(seen, starts);
}
