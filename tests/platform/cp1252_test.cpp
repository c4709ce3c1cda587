/*
 * Checks the cp1252 codec, whose functions map all 256 bytes both ways and write '?' for other
 * characters, while a LossRecorder in scope collects each text that lost characters for
 * lossMessage. BinaryFile is checked for short reads and for throwing FileError on misuse.
 */
#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"
#include "common/TestFiles.h"

#include <QBuffer>
#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Bytes 0x80 to 0x9F are where cp1252 differs from Latin-1, so these checks tell the two
    // apart.
    const QString text = cp1252::toUnicode(all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    EXPECT_EQ(text[0xE9], QChar(0x00E9));
    EXPECT_EQ(cp1252::fromUnicode(text), all);
    EXPECT_EQ(cp1252::fromUnicode(QString::fromUtf8("\u4e2d")), QByteArray("?"));
}

// Only a character written as '?' that was not one counts; nested recorders pass theirs outward,
// and nothing is noted once the last recorder has gone.
TEST(Cp1252, LossRecorderSeesEveryTextThatTurnedIntoQuestionMarks)
{
    const QString greek = QString::fromUtf8("\u0394t");
    const QString emoji = QString::fromUtf8("ok \U0001F600");
    cp1252::LossRecorder outer;
    // A real '?' and characters cp1252 has lose nothing, so the outer recorder notes nothing here.
    cp1252::fromUnicode(QStringLiteral("why? \u00e9\u20ac"));
    {
        cp1252::LossRecorder inner;
        cp1252::fromUnicode(greek);
        // The same text twice is recorded once.
        cp1252::fromUnicode(greek);
        EXPECT_EQ(inner.texts(), QStringList{greek});
    }
    EXPECT_EQ(cp1252::fromUnicode(emoji), QByteArray("ok ??"));
    EXPECT_EQ(outer.texts(), (QStringList{greek, emoji}));
    EXPECT_TRUE(cp1252::lossMessage(outer, QStringLiteral("/x/run 1.au3")).startsWith("run 1.au3 was saved"));
    EXPECT_TRUE(cp1252::lossMessage(cp1252::LossRecorder{}, QStringLiteral("a")).isEmpty());
}

TEST(BinaryFile, ShortReadReturnsCountAndMisuseThrows)
{
    TestDir dir;
    writeAll(dir.file("f.bin"), "abcdef");
    BinaryFile f;
    ASSERT_TRUE(f.open(dir.file("f.bin"), BinaryFile::ReadOnly));
    EXPECT_EQ(f.length(), 6);
    f.seek(4);
    char buf[8] = {};
    // From position 4 of six bytes only two remain, so the read returns 2, not the 8 asked.
    EXPECT_EQ(f.read(buf, 8), 2);
    EXPECT_EQ(QByteArray(buf, 2), "ef");
    EXPECT_EQ(f.read(buf, 8), 0);
    EXPECT_THROW(f.seek(-1), FileError);
    EXPECT_THROW(f.write("x", 1), FileError);  // read-only
    f.close();
    EXPECT_THROW(f.position(), FileError);
    EXPECT_FALSE(f.open(dir.file("missing/none.bin"), BinaryFile::ReadOnly));
}
