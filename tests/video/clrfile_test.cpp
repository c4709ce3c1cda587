/*
 * Pins the coefficient file format and its helpers. FormatClr, WriteClrFile, ReadClrFile and
 * ParseClr must agree with a hand-built golden image. A refused input must leave the destination
 * rows as they were and give its reason. The name ProposedClrName suggests for a video must be the
 * one CAVIView::ColorCoefficientFile finds again.
 */
#include "video/ClrFile.h"

#include "common/TestFiles.h"
#include "video/AVIView.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Nine distinct values, negatives and fractions among them, so a swapped, reordered or truncated
// row changes the bytes.
const colorlib::Matrix kRows = {{{1.0f, 0.5f, -2.0f}, {0.0f, 1.0f, 0.25f}, {3.0f, 0.0f, 1.0f}}};

// There are 11 signature bytes, the terminating zero included, then 9 floats of 4 bytes, 47 bytes
// in all; the first test checks that size against kClrFileBytes.
QByteArray golden()
{
    // Signature, then 1.0 0.5 -2.0 | 0 1.0 0.25 | 3.0 0 1.0 as little-endian floats.
    return QByteArray("CLRFILEv.1\0", 11) +
           QByteArray::fromHex("0000803f" "0000003f" "000000c0"
                               "00000000" "0000803f" "0000803e"
                               "00004040" "00000000" "0000803f");
}

}  // namespace

TEST(ClrFile, GoldenBytesAndRoundTrip)
{
    ASSERT_EQ(golden().size(), kClrFileBytes);
    EXPECT_EQ(FormatClr(kRows), golden());
    TestDir dir;
    const QString path = dir.file("clip.clr");
    ASSERT_TRUE(WriteClrFile(path, kRows));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), golden());
    colorlib::Matrix back{};
    ASSERT_TRUE(ReadClrFile(path, back));
    EXPECT_EQ(back, kRows);
}

TEST(ClrFile, ABadFileChangesNothingAndSaysWhy)
{
    const float nan = std::nanf("");
    QByteArray withNan = golden();
    // Offset 11 + 4 x 4 = 27 is the fifth float, the 1.0 in the middle row. Signature and length
    // stay right, so only the value check can refuse it.
    std::memcpy(withNan.data() + 11 + 4 * 4, &nan, 4);
    QByteArray otherSignature = golden();
    otherSignature[10] = 'x';  // the terminating zero counts too
    struct Case {
        QByteArray bytes;
        const char* why;
    };
    // Every case starts from kRows, so the equality check below shows that a failed parse writes
    // nothing. The 46-byte case keeps the signature but is one byte short of the last float, while
    // an empty array is already refused for its signature.
    for (const Case& c : {Case{otherSignature, "it is not a color coefficient file"},
                          Case{QByteArray("LUTFILEv.1\0", 11) + golden().mid(11), "it is not a color coefficient file"},
                          Case{golden().left(46), "it ends before its three coefficient rows"},
                          Case{QByteArray(), "it is not a color coefficient file"},
                          Case{withNan, "it holds a coefficient that is not a number"}}) {
        colorlib::Matrix rows = kRows;
        QString why;
        EXPECT_FALSE(ParseClr(c.bytes, rows, &why));
        EXPECT_EQ(why, QString::fromLatin1(c.why));
        EXPECT_EQ(rows, kRows);
    }
    // Bytes past the rows are not read.
    colorlib::Matrix rows{};
    EXPECT_TRUE(ParseClr(golden() + "tail", rows));

    TestDir dir;
    QString why;
    // Only a non-empty reason is required here, not any particular wording.
    EXPECT_FALSE(ReadClrFile(dir.file("missing.clr"), rows, &why));
    EXPECT_FALSE(why.isEmpty());
    // A file that cannot be written leaves nothing behind.
    EXPECT_FALSE(WriteClrFile(dir.file("no/such/folder/x.clr"), kRows, &why));
    EXPECT_FALSE(why.isEmpty());
}

// Save Settings proposes the name the video's open reads its colours from: a sequence is named for
// the sequence, not for the frame file it was opened by.
TEST(ClrFile, ProposedNamesAreTheOnesTheVideoReadsBack)
{
    struct Case {
        const char* video;
        const char* clr;
    };
    // A trailing frame counter is dropped whether or not an underscore or hyphen comes before it.
    // A bracketed part or a wildcard is dropped too, the extension's case does not matter, a dot
    // in a folder name is no extension, and a bare name just gains .clr.
    for (const Case& c : {Case{"/d/clip.AVI", "/d/clip.clr"}, Case{"/d/take2.avi", "/d/take2.clr"},
                          Case{"/d/run[1of3].pvi", "/d/run.clr"}, Case{"/d/shot_0001.bmp", "/d/shot.clr"},
                          Case{"/d/m_0000.tif", "/d/m.clr"}, Case{"/d/mosaic0007.bmp", "/d/mosaic.clr"},
                          Case{"/d/neg-0002.jpg", "/d/neg.clr"}, Case{"/d/shot_*.bmp", "/d/shot.clr"},
                          Case{"/d.x/noext", "/d.x/noext.clr"}, Case{"Camera 1", "Camera 1.clr"}})
        EXPECT_EQ(ProposedClrName(QString::fromLatin1(c.video)), QString::fromLatin1(c.clr)) << c.video;

    TestDir dir;
    for (const char* name : {"clip.avi", "shot_0001.bmp", "m_0000.tif", "mosaic0007.bmp", "neg-0002.jpg"}) {
        const QString video = dir.file(QString::fromLatin1(name));
        const QString proposed = ProposedClrName(video);
        ASSERT_TRUE(WriteClrFile(proposed, kRows));
        // The reader must find exactly the proposed file, so the two naming rules stay in step.
        // Removing it keeps each name to its own file.
        EXPECT_EQ(CAVIView::ColorCoefficientFile(video), proposed) << name;
        QFile::remove(proposed);
    }
}
