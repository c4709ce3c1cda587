// The video document: opening by path, the companions it finds beside the video whatever the case
// of their names, the binary data file and the analog text data of spanned recordings.
#include "platform/framework/RecordingPrompt.h"
#include "video/AVIDoc.h"
#include "video/BinaryDataFile.h"
#include "video/CfgFile.h"
#include "video/VideoFileWriter.h"
#include "common/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

CAVIDoc* openDoc(const QString& path)
{
    auto* doc = new CAVIDoc(DiskVideoWriter());
    doc->setPathName(path);
    return doc;
}

} // namespace

TEST(AVIDoc, OpeningChecksTheFileAndBaseTitleCutsCameraBuffers)
{
    TestDir dir;
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    CAVIDoc doc(DiskVideoWriter());
    EXPECT_FALSE(doc.onOpenDocument(dir.file("missing.avi")));
    EXPECT_EQ(rec.lastText(), "Failed to open document.\n" + dir.file("missing.avi") + "\nThe file does not exist.");
    QDir().mkpath(dir.file("folder.avi"));
    EXPECT_FALSE(doc.onOpenDocument(dir.file("folder.avi")));
    EXPECT_EQ(rec.lastText(), "Failed to open document.\n" + dir.file("folder.avi") + "\nIt is a folder, not a file.");
    if (geteuid() != 0) {  // permissions do not hold the superuser back
        writeAll(dir.file("locked.avi"), "RIFF");
        QFile::setPermissions(dir.file("locked.avi"), QFile::WriteOwner);
        EXPECT_FALSE(doc.onOpenDocument(dir.file("locked.avi")));
        EXPECT_EQ(rec.lastText(),
                  "Failed to open document.\n" + dir.file("locked.avi") + "\nYou do not have permission to read it.");
    }
    writeAll(dir.file("clip.avi"), "RIFF");
    EXPECT_TRUE(doc.onOpenDocument(dir.file("clip.avi")));
    EXPECT_FALSE(doc.isModified());

    doc.setTitle("Cam1 Playback [From Video Memory (Buffer 2)]");
    EXPECT_EQ(doc.GetBaseTitle(), doc.title());
    doc.setPlaysCameraMemory(true);
    EXPECT_EQ(doc.GetBaseTitle(), "Cam1 Playback ");
}

TEST(AVIDoc, CompanionsAreFoundWhateverTheCaseOfTheirNames)
{
    TestDir dir;
    const QString folder = dir.file("Rec Day");
    QDir().mkpath(folder);
    writeAll(folder + "/clip.avi", "RIFF");
    CCfgFileInfo written;
    written.FrameRate = 2000;
    written.ZeroFrame = 123;
    written.ExposureNs = 50000;
    written.Decimation = 3;
    writeAll(folder + "/CLIP.CFG", written.toBytes());
    // A valid record stops the chain even with an event file beside it.
    writeAll(folder + "/clip.evt", "garbage");

    std::unique_ptr<CAVIDoc> doc(openDoc(folder + "/clip.avi"));
    CCfgFileInfo record;
    VideoPlaybackState state;
    const CompanionRecordSource source = doc->LoadCompanionFiles(record, state);
    EXPECT_EQ(source.source, CompanionSource::ConfigFile);
    EXPECT_EQ(QFileInfo(source.path).fileName(), "CLIP.CFG");
    EXPECT_EQ(state.frameRate, 2000);
    EXPECT_EQ(state.zeroFrame, 123);
    EXPECT_EQ(state.exposureNs, 50000);
    EXPECT_EQ(state.decimation, 3);

    // Nothing beside the video: the state keeps its defaults.
    writeAll(dir.file("other.avi"), "RIFF");
    std::unique_ptr<CAVIDoc> bare(openDoc(dir.file("other.avi")));
    CCfgFileInfo none;
    VideoPlaybackState defaults;
    EXPECT_EQ(bare->LoadCompanionFiles(none, defaults).source, CompanionSource::None);
    EXPECT_EQ(defaults.frameRate, -1);
    EXPECT_EQ(defaults.exposureNs, -1);
}

TEST(AVIDoc, BinaryDataFileIsReadFromTheSequenceBase)
{
    TestDir dir;
    BinaryDataFile out{nullptr};
    out.setComment("range 7, second shot");
    ASSERT_TRUE(out.WriteBinaryDataFile(dir.file("A.avi"), FrameRange::whole(10)));
    ASSERT_TRUE(QFile::rename(dir.file("A.au3"), dir.file("a.AU3")));
    writeAll(dir.file("a_0001.tif"), "II*");

    std::unique_ptr<CAVIDoc> doc(openDoc(dir.file("a_0001.tif")));
    BinaryDataFile in{nullptr};
    in.setVideoCounts(10, 0);
    EXPECT_TRUE(doc->LoadBinaryDataFile(in));
    EXPECT_EQ(in.comment(), "range 7, second shot");

    std::unique_ptr<CAVIDoc> unpadded(openDoc(dir.file("a0001.tif")));
    BinaryDataFile none{nullptr};
    EXPECT_FALSE(unpadded->LoadBinaryDataFile(none));  // would be a0001.au3
}

// The first span's data are imported and each later one appended. A span that is missing or
// cannot be read ends the data there, said when later spans are left out: appended after the gap,
// their scans would sit a span early against the frames.
TEST(AVIDoc, SpannedTextDataAreImportedSpanBySpanAndStopAtAGap)
{
    struct Case {
        const char* name;
        QList<int> present;
        int failing;  // span whose import fails, 0 for none
        QStringList calls;
        bool any;
        bool said;
        int of = 4;
    };
    const QList<int> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Case cases[] = {
        {"whole", {1, 2, 3, 4}, 0, {"1 =", "2 +", "3 +", "4 +"}, true, false},
        // In order of their numbers, not their names: 10 after 9, not before 2.
        {"twelve", twelve, 0, {"1 =", "2 +", "3 +", "4 +", "5 +", "6 +", "7 +", "8 +", "9 +", "10 +", "11 +", "12 +"}, true,
         false, 12},
        {"first unreadable", {1, 2, 3, 4}, 1, {"1 ="}, false, true},
        {"second missing", {1, 3, 4}, 0, {"1 ="}, true, true},
        {"third unreadable", {1, 2, 3, 4}, 3, {"1 =", "2 +", "3 +"}, true, true},
        {"last unreadable", {1, 2, 3, 4}, 4, {"1 =", "2 +", "3 +", "4 +"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        for (int i : c.present)
            writeAll(dir.file(QStringLiteral("run[%1of%2].au2").arg(i).arg(c.of)), "data");
        std::unique_ptr<CAVIDoc> doc(openDoc(dir.file(QStringLiteral("run[3of%1].pvi").arg(c.of))));
        QStringList calls;
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped(rec);
        const bool any = doc->LoadTextDataFile([&](const QString& path, bool append) {
            const QString name = QFileInfo(path).fileName();
            const int span = name.mid(4, name.indexOf("of") - 4).toInt();
            calls << QStringLiteral("%1 %2").arg(span).arg(append ? "+" : "=");
            return span != c.failing;
        });
        EXPECT_EQ(any, c.any);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(rec.texts().size(), c.said ? 1 : 0) << rec.texts().join("; ").toStdString();
    }
}
