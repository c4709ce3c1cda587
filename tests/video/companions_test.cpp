/*
 * Tests how a video's companion files are found and read: how a companion's path is derived from
 * the video's name, how spanned parts named like run[NofM] are matched by their literal prefix and
 * ordered by span number, how a companion is found whatever the case of its name, and the order in
 * which LoadCompanionRecord tries a config record, an event file, a camera header and an
 * acquisition settings file. Each test writes its own files into a fresh TestDir, so the results
 * rest only on what it writes.
 */
#include "video/CompanionFiles.h"

#include "SidecarFixtures.h"
#include "common/TestFiles.h"
#include "video/CfgFile.h"

#include <QDir>
#include <gtest/gtest.h>

using fixtures::EvtFile;

namespace {

// Only the exposure varies: a positive one makes the record usable, while -1 makes the chain test
// pass on to the event file.
CCfgFileInfo configRecord(int32_t exposureNs)
{
    CCfgFileInfo r;
    r.FileName = QStringLiteral("clip.avi");
    r.FrameRate = 3000;
    r.TriggerPosition = 100;
    r.ZeroFrame = 900;
    r.ExposureNs = exposureNs;
    r.CameraSetting2 = 4;
    r.Decimation = 2;
    return r;
}

// The chain test expects rate 2000 and zero frame 5 from this header, so its start frame of -5
// yields a zero frame of 5.
const QByteArray kHeaderText = "Record Rate(fps) : 2000\r\nTrigger Mode : Random 8\r\nStart Frame : -5\r\n";
// Expected to load as rate 750, zero frame 3 (from StartIdx -3) and exposure 1000.
const QByteArray kSettingsText = "[Acquisition]\nRate=750\nExposureNs=1000\nStartIdx=-3\n";

} // namespace

TEST(CompanionFiles, NamesFollowTheVideo)
{
    // Each case pairs a video path with the expected cfg path: a_0001.tif drops "_0001" and gives
    // a.cfg, while a0001.tif keeps its digits.
    struct Case {
        const char* video;
        const char* cfg;
    } cases[] = {
        {"/v/shot.avi", "/v/shot.cfg"},
        {"/v/shot.raw", "/v/shot.cfg"},
        {"/v/a_0001.tif", "/v/a.cfg"},
        {"/v/a0001.tif", "/v/a0001.cfg"},
        {"/v/A_01.JPEG", "/v/A.cfg"},
        {"/v/shot_000123.bmp", "/v/shot.cfg"},
        {"/v/shot_.bmp", "/v/shot.cfg"},
        {"/v/b__12.jpeg", "/v/b_.cfg"},     // one underscore goes with the digits
        {"/v/c_12.avi", "/v/c_12.cfg"},     // only image sequences lose their digits
        {"/v/run_5/0001.bmp", "/v/run_5/0001.cfg"},
        {"/v/x.y/file", "/v/x.y/file.cfg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompanionFilePath(QString::fromUtf8(c.video), QStringLiteral("cfg")), QString::fromUtf8(c.cfg))
            << c.video;
    EXPECT_EQ(GetSequenceBaseName(QStringLiteral("/v/a_0001.tif")), QStringLiteral("/v/a"));
}

TEST(CompanionFiles, SpannedPartsMatchByNameNotPattern)
{
    TestDir dir;
    QDir(dir.path()).mkdir("take[1]");
    const QString folder = dir.file("take[1]");
    // Besides the four cfg spans, the list holds near misses: another extension, a ".bak" suffix,
    // "[12]" without "of", and the longer prefix "runs".
    for (const char* name : {"run[3of4].cfg", "run[1of4].cfg", "run[4of4].cfg", "run[2of4].cfg", "run[1of4].au2",
                             "run[2of4].AU2", "run[12].cfg", "runs[1of4].cfg", "run[1of4].cfg.bak", "a*[1of2].cfg",
                             "ab[1of2].cfg", "[OF].cfg"})
        writeAll(folder + "/" + name, "x");

    // Starts non-empty to show that FindSpanFile replaces the list rather than appending to it.
    QStringList list{"stale"};
    // Part 3 asks for its cfg, and span 1's file comes back, with all four spans listed in span
    // order.
    EXPECT_EQ(FindSpanFile(folder + "/run[3of4].pvi", "cfg", &list), folder + "/run[1of4].cfg");
    EXPECT_EQ(list, (QStringList{folder + "/run[1of4].cfg", folder + "/run[2of4].cfg", folder + "/run[3of4].cfg",
                                 folder + "/run[4of4].cfg"}));
    EXPECT_EQ(CompanionFilePath(folder + "/run[3of4].pvi", "cfg"), folder + "/run[1of4].cfg");

    // Case is ignored.
    EXPECT_EQ(FindSpanFile(folder + "/run[1of4].pvi", "au2", &list), folder + "/run[1of4].au2");
    EXPECT_EQ(list, (QStringList{folder + "/run[1of4].au2", folder + "/run[2of4].AU2"}));

    // '*' in the user's name is a character, not a wildcard; a name without '[' is its own prefix.
    EXPECT_EQ(FindSpanFile(folder + "/a*[2of2].pvi", "cfg", &list), folder + "/a*[1of2].cfg");
    EXPECT_EQ(list.size(), 1);
    // A name with nothing before its extension gives no match; x.pvi has no '[', so its prefix "x"
    // matches no file and the list is emptied.
    EXPECT_EQ(FindSpanFile(folder + "/.pvi", "cfg"), QString());
    EXPECT_EQ(FindSpanFile(folder + "/x.pvi", "cfg", &list), QString());
    EXPECT_TRUE(list.isEmpty());
    // With an empty prefix, the expected match is "[OF].cfg", whose brackets hold no span number.
    EXPECT_EQ(FindSpanFile(folder + "/[2of2].pvi", "cfg"), folder + "/[OF].cfg");
}

// A recording of ten spans or more: run[10of12] is the tenth part, not the second, and the
// companions are span 1's.
TEST(CompanionFiles, SpansGoInOrderOfTheirNumbers)
{
    TestDir dir;
    // Written from 12 down to 1, so the expected order cannot come from the order the files were
    // written in.
    for (int i = 12; i >= 1; --i)
        writeAll(dir.file(QStringLiteral("run[%1of12].cfg").arg(i)), "x");
    // Has no span number and is expected last, after all twelve numbered spans.
    writeAll(dir.file("run[xof12].cfg"), "x");
    QStringList list;
    EXPECT_EQ(FindSpanFile(dir.file("run[10of12].pvi"), "cfg", &list), dir.file("run[1of12].cfg"));
    EXPECT_EQ(CompanionFilePath(dir.file("run[10of12].pvi"), "cfg"), dir.file("run[1of12].cfg"));
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << dir.file(QStringLiteral("run[%1of12].cfg").arg(i));
    expected << dir.file("run[xof12].cfg");  // no number: last
    EXPECT_EQ(list, expected);
}

TEST(CompanionFiles, FoundWhateverTheCaseOfTheName)
{
    TestDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Rec Day/Shots"));
    const QString folder = dir.file("Rec Day/Shots");
    writeAll(folder + "/CLIP.CFG", "x");
    writeAll(folder + "/Clip.Evt", "x");
    writeAll(folder + "/clip.evt", "x");
    writeAll(folder + "/Take.CIH", "x");
    writeAll(folder + "/TAKE.cih", "x");

    EXPECT_EQ(FindCompanionFile(folder + "/clip.cfg"), folder + "/CLIP.CFG");
    EXPECT_EQ(FindCompanionFile(folder + "/clip.evt"), folder + "/clip.evt");  // the exact spelling wins
    // TAKE.cih sorts before Take.CIH byte-wise because 'A' (0x41) comes before 'a' (0x61).
    EXPECT_EQ(FindCompanionFile(folder + "/take.cih"), folder + "/TAKE.cih");  // else the byte-wise first
    EXPECT_EQ(FindCompanionFile(folder + "/clip.au3"), QString());
    // The folders are taken as written: lower-casing them would name a folder that does not exist.
    EXPECT_EQ(FindCompanionFile(dir.file("rec day/shots/clip.cfg")), QString());
    // '*' and '?' in the asked-for name are not expanded, so neither finds CLIP.CFG.
    EXPECT_EQ(FindCompanionFile(folder + "/c*.cfg"), QString());
    EXPECT_EQ(FindCompanionFile(folder + "/clip.c?g"), QString());
}

TEST(CompanionFiles, ChainTakesTheFirstReadableInOrder)
{
    QByteArray truncatedEvt = EvtFile().bytes();
    // Dropping the final byte makes the event file unreadable, so the chain must move past it.
    truncatedEvt.chop(1);
    const QByteArray goodEvt = EvtFile().bytes();
    const QByteArray usableCfg = configRecord(250000).toBytes();
    const QByteArray unknownExposureCfg = configRecord(-1).toBytes();
    // The first 30 bytes of a usable record, which the chain expects it to pass over.
    const QByteArray truncatedCfg = usableCfg.left(30);

    // Each case lists the files beside clip.avi, the source and file expected to be used, and the
    // four record fields expected afterwards.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QByteArray>> files;
        CompanionSource source;
        const char* used;
        int32_t rate, zero, exposure, cameraSetting2;
    } cases[] = {
        {"a record stops the chain", {{"clip.cfg", usableCfg}, {"clip.evt", goodEvt}},
         CompanionSource::ConfigFile, "clip.cfg", 3000, 900, 250000, 4},
        {"unknown exposure passes on", {{"clip.cfg", unknownExposureCfg}, {"clip.evt", goodEvt}},
         CompanionSource::EventFile, "clip.evt", 500, 120, 4000000, 4},
        {"broken record and event file", {{"clip.cfg", truncatedCfg}, {"clip.evt", truncatedEvt}, {"clip.cih", kHeaderText}},
         CompanionSource::CameraHeader, "clip.cih", 2000, 5, -1, 0},
        {"header without keys", {{"clip.evt", truncatedEvt}, {"clip.cih", "nothing\n"}, {"_config.kvs", kSettingsText}},
         CompanionSource::AcquisitionSettings, "_config.kvs", 750, 3, 1000, 0},
        {"settings without a rate", {{"_config.kvs", "[Acquisition]\nExposureNs=9\n"}},
         CompanionSource::None, "", -1, 0, -1, 0},
        {"nothing beside it", {}, CompanionSource::None, "", -1, 0, -1, 0},
        {"capitalised names", {{"CLIP.EVT", goodEvt}, {"_Config.KVS", kSettingsText}},
         CompanionSource::EventFile, "CLIP.EVT", 500, 120, 4000000, 0},
        {"another video's record", {{"clip2.cfg", usableCfg}, {"Clip.Cih", kHeaderText}},
         CompanionSource::CameraHeader, "Clip.Cih", 2000, 5, -1, 0},
    };
    // Each case gets its own folder holding clip.avi and only that case's files, so files from
    // earlier cases cannot be found.
    for (const Case& c : cases) {
        TestDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("Shots"));
        const QString folder = dir.file("Shots");
        writeAll(folder + "/clip.avi", "RIFF");
        for (const auto& [name, bytes] : c.files)
            writeAll(folder + "/" + name, bytes);

        // The None cases expect -1, 0, -1 and 0 in these fields when no companion supplied a
        // record.
        CCfgFileInfo record;
        const CompanionRecordSource found = LoadCompanionRecord(folder + "/clip.avi", record);
        EXPECT_EQ(found.source, c.source) << c.what;
        EXPECT_EQ(found.path, *c.used ? folder + "/" + c.used : QString()) << c.what;
        EXPECT_EQ(record.FrameRate, c.rate) << c.what;
        EXPECT_EQ(record.ZeroFrame, c.zero) << c.what;
        EXPECT_EQ(record.ExposureNs, c.exposure) << c.what;
        EXPECT_EQ(record.CameraSetting2, c.cameraSetting2) << c.what;  // what a passed-over record left
    }
}

TEST(CompanionFiles, SequenceFramesShareOneRecord)
{
    TestDir dir;
    // a_0001.tif shares a.cfg through its sequence base name; A0001.EVT is in capitals to be found
    // only regardless of case.
    writeAll(dir.file("a.cfg"), configRecord(1000).toBytes());
    writeAll(dir.file("A0001.EVT"), EvtFile().bytes());
    CCfgFileInfo record;
    EXPECT_EQ(LoadCompanionRecord(dir.file("a_0001.tif"), record).source, CompanionSource::ConfigFile);
    EXPECT_EQ(record.FrameRate, 3000);

    CCfgFileInfo other;
    // a0001.tif has no underscore, so it keeps its digits, misses a.cfg and falls through to
    // A0001.EVT.
    const CompanionRecordSource found = LoadCompanionRecord(dir.file("a0001.tif"), other);
    EXPECT_EQ(found.source, CompanionSource::EventFile);
    EXPECT_EQ(found.path, dir.file("A0001.EVT"));
}
