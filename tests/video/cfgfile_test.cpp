/*
 * Tests the sequence configuration record CCfgFileInfo and its binary file form against fixed
 * bytes. A record is a length-prefixed file name followed by twelve 32-bit integers. The tests
 * cover the 57-byte golden encoding, every form of the name length, Windows-1252 and UTF-16 names,
 * and damaged input that must fail while fields read before the damage keep their values. They
 * also check how MakeSaveConfig derives the zero frame, rate and decimation of a saved range, and
 * that a failed write prompts at most once and replaces nothing.
 */
#include "video/CfgFile.h"

#include "SidecarFixtures.h"
#include "common/TestFiles.h"
#include "platform/framework/RecordingPrompt.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <array>

namespace {

// Reads from memory through a QBuffer, starting from the given record so a test can see which
// fields a failed read left alone; ok, when given, receives the read's result.
CCfgFileInfo loadBytes(const QByteArray& bytes, bool* ok = nullptr, CCfgFileInfo start = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const bool loaded = ReadSequenceConfigFile(&buffer, start);
    if (ok)
        *ok = loaded;
    // The record comes back even on failure, holding whatever the read had filled.
    return start;
}

// Fields not set here keep CCfgFileInfo's defaults, which the hex below shows as -1 for burst
// frames and camera setting 1.
CCfgFileInfo shotRecord()
{
    CCfgFileInfo r;
    r.FileName = QStringLiteral("shot.avi");
    r.FrameRate = 1000;
    r.TriggerPosition = 50;
    r.ZeroFrame = 250;
    r.ExposureNs = 100000;
    r.BurstOffset = -1;
    r.Decimation = 1;
    return r;
}

// 9 bytes of name and 48 bytes of integers make up the 57-byte record.
const char kShotHex[] =
    "08 73686F742E617669"                    // "shot.avi"
    "E8030000 32000000 FA000000 A0860100"    // rate 1000, trigger 50 %, zero frame 250, 100 us
    "FFFFFFFF FFFFFFFF FFFFFFFF 00000000"    // burst frames, camera setting 1, burst offset, level
    "01000000 00000000 00000000 00000000";   // decimation 1, camera settings 2-4

} // namespace

TEST(CfgFile, ShotRecordIsTheFiftySevenByteGolden)
{
    TestDir dir;
    const QString path = dir.file("shot.cfg");
    ASSERT_TRUE(WriteSequenceConfigFile(path, shotRecord()));
    const QByteArray bytes = readAll(path);
    EXPECT_EQ(bytes.size(), 57);
    // Comparing hex text makes a mismatch print readably.
    EXPECT_EQ(bytes.toHex(' '), hexBytes(kShotHex).toHex(' '));

    CCfgFileInfo back;
    ASSERT_TRUE(ReadSequenceConfigFile(path, back));
    EXPECT_EQ(back, shotRecord());
}

TEST(CfgFile, DefaultsMatchTheFreshRecord)
{
    // What a fresh record writes: -1 for the rate, exposure, burst frames and camera setting 1.
    EXPECT_EQ(CCfgFileInfo().toBytes().toHex(' '),
              hexBytes("00 FFFFFFFF 00000000 00000000 FFFFFFFF FFFFFFFF FFFFFFFF"
                       "00000000 00000000 00000000 00000000 00000000 00000000")
                  .toHex(' '));
    // IsUsableConfig rejects a fresh record; the camera program's record further down, with rate
    // 2000 and decimation 1, passes it.
    EXPECT_FALSE(IsUsableConfig(CCfgFileInfo()));
}

TEST(CfgFile, NameLengthForms)
{
    struct Case {
        int length;
        const char* head;  // bytes before the characters
    } cases[] = {
        {0, "00"},
        {254, "FE"},
        {255, "FF FF00"},
        {300, "FF 2C01"},
        {65533, "FF FDFF"},
        {65534, "FF FFFF FEFF0000"},
        {70000, "FF FFFF 70110100"},
    };
    // By the cases, up to 254 fits one byte; FF announces a 16-bit length (300 is 2C01); a 16-bit
    // FFFF announces a 32-bit length, used from 65534 on.
    for (const Case& c : cases) {
        CCfgFileInfo r = shotRecord();
        r.FileName = QString(c.length, QLatin1Char('n'));
        const QByteArray bytes = r.toBytes();
        const QByteArray head = hexBytes(c.head);
        EXPECT_EQ(bytes.left(head.size()).toHex(' '), head.toHex(' ')) << c.length;
        // Each form is followed by the characters and by the 48 bytes of the twelve integers.
        EXPECT_EQ(bytes.size(), head.size() + c.length + 48) << c.length;
        bool ok = false;
        EXPECT_EQ(loadBytes(bytes, &ok), r) << c.length;
        EXPECT_TRUE(ok) << c.length;
    }
}

TEST(CfgFile, NamesAreWindows1252)
{
    CCfgFileInfo r;
    // Both é and € have one-byte codes, so the length byte 0C counts the 12 characters.
    r.FileName = QStringLiteral(u"Résumé €.avi");
    const QByteArray bytes = r.toBytes();
    EXPECT_EQ(bytes.left(13).toHex(' '), hexBytes("0C 52E973756DE9 2080 2E617669").toHex(' '));
    EXPECT_EQ(loadBytes(bytes).FileName, r.FileName);

    // No 1252 byte for it: the character is written as '?', the record itself stays intact.
    r.FileName = QStringLiteral(u"日.avi");
    EXPECT_EQ(loadBytes(r.toBytes()).FileName, QStringLiteral("?.avi"));
}

TEST(CfgFile, ReadsUtf16Names)
{
    // After the FEFF marker the length counts characters of two bytes each.
    QByteArray bytes = hexBytes("FF FEFF 03 6100 E565 6300");  // "a日c"
    // mid(9) skips the shot record's 9-byte name, leaving its 48 bytes of integers.
    bytes += shotRecord().toBytes().mid(9);
    bool ok = false;
    const CCfgFileInfo r = loadBytes(bytes, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.FileName, QStringLiteral(u"a日c"));
    EXPECT_EQ(r.ExposureNs, 100000);

    // The length after the marker takes the long forms too.
    QByteArray chars(600, '\0');
    chars[0] = 'x';
    // 600 bytes hold 300 two-byte characters, matching the 16-bit length 2C01.
    bytes = hexBytes("FF FEFF FF 2C01") + chars + shotRecord().toBytes().mid(9);
    const CCfgFileInfo longName = loadBytes(bytes, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(longName.FileName.size(), 300);
    EXPECT_EQ(longName.FrameRate, 1000);
}

TEST(CfgFile, DamagedFilesFailWithoutOverreach)
{
    // Each case either announces more bytes than follow or stops short of the twelve integers.
    const QByteArray good = shotRecord().toBytes();
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"length past the end", hexBytes("C8") + "short"},
        {"16-bit length past the end", hexBytes("FF 0010") + "short"},
        {"32-bit length of 2 GB", hexBytes("FF FFFF FFFFFF7F") + good.mid(9)},
        {"64-bit length announced", hexBytes("FF FFFF FFFFFFFF 0800000000000000") + good},
        {"UTF-16 marker twice", hexBytes("FF FEFF FF FEFF 01 6100") + good.mid(9)},
        {"UTF-16 characters cut", hexBytes("FF FEFF 04 6100")},
        {"no integers", good.left(9)},
        {"eleven integers and a half", good.left(55)},
    };
    for (const Case& c : cases) {
        // ok starts true, so only a reported failure clears it.
        bool ok = true;
        loadBytes(c.bytes, &ok);
        EXPECT_FALSE(ok) << c.what;
    }
}

TEST(CfgFile, ValuesReadBeforeAFailureStay)
{
    bool ok = true;
    // The name, the whole rate and half of the trigger position: the read stops inside the second
    // integer.
    const CCfgFileInfo r = loadBytes(shotRecord().toBytes().left(9 + 4 + 2), &ok, fixtures::sentinelRecord());
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.FileName, QStringLiteral("shot.avi"));
    EXPECT_EQ(r.FrameRate, 1000);
    EXPECT_EQ(r.TriggerPosition, 22);  // never reached
    // Fields after the failure point keep the sentinel record's values.
    EXPECT_EQ(r.CameraSetting4, 111);
}

TEST(CfgFile, CameraProgramRecordReadsBack)
{
    // The camera program's record of run_c000001.raw: frames 100.. saved at 2000 fps, trigger at
    // frame 500 of the recording, centre trigger, 250 us shutter, no event index, skip 0.
    QByteArray bytes = hexBytes("0F") + "run_c000001.raw";
    for (int32_t v : {2000, 50, 400, 250000, -1, -1, -1, 0, 1, 0, 0, 0})
        fixtures::putInt32(bytes, v);

    TestDir dir;
    writeAll(dir.file("run_c000001.cfg"), bytes);
    CCfgFileInfo r;
    ASSERT_TRUE(ReadSequenceConfigFile(dir.file("run_c000001.cfg"), r));
    EXPECT_EQ(r.FileName, QStringLiteral("run_c000001.raw"));
    EXPECT_EQ(r.FrameRate, 2000);
    EXPECT_EQ(r.TriggerPosition, 50);
    EXPECT_EQ(r.ZeroFrame, 400);
    EXPECT_EQ(r.ExposureNs, 250000);
    EXPECT_EQ(r.BurstFrames, -1);
    EXPECT_EQ(r.CameraSetting1, -1);
    EXPECT_EQ(r.BurstOffset, -1);
    EXPECT_EQ(r.Decimation, 1);
    EXPECT_TRUE(IsUsableConfig(r));
    // Both programs write the same bytes for the same record.
    EXPECT_EQ(r.toBytes(), bytes);
}

TEST(CfgFile, SaveConfigOfARange)
{
    CCfgFileInfo view = shotRecord();
    view.BurstFrames = 40;
    view.CameraSetting1 = 5;
    view.CameraSetting2 = 6;
    view.CameraSetting3 = 7;
    view.CameraSetting4 = 8;
    view.LevelRecording = 1;

    // The zero frame becomes (zero - first) / (skip + 1) and the rate rate / (skip + 1);
    // decimation is the loaded count, below 1 taken as 1, times (skip + 1). For row one: (250 -
    // 100) / 2 = 75, 1000 / 2 = 500, 3 x 2 = 6.
    struct Case {
        int32_t zero, first, skip, loadedDecimation;
        int32_t expectZero, expectRate, expectDecimation;
    } cases[] = {
        {250, 100, 1, 3, 75, 500, 6},    // frames 100-299 of 1000 fps, every other frame
        {10, 30, 0, 1, -20, 1000, 1},    // a range that starts after the zero frame
        {10, 31, 1, 1, -10, 500, 2},     // -21 / 2 truncates toward zero
        {250, 0, 2, 0, 83, 333, 3},      // opened without a record: each stored frame is one
        {250, 0, 0, -4, 250, 1000, 1},   // a nonsensical loaded count is one as well
    };
    for (const Case& c : cases) {
        view.ZeroFrame = c.zero;
        view.Decimation = c.loadedDecimation;
        // The path reduces to its file name, and 17 becomes BurstOffset.
        const CCfgFileInfo r = MakeSaveConfig(view, QStringLiteral("/v/out/part.avi"), QStringLiteral("title"),
                                              c.first, c.skip, 17);
        EXPECT_EQ(r.ZeroFrame, c.expectZero) << c.first;
        EXPECT_EQ(r.FrameRate, c.expectRate) << c.first;
        EXPECT_EQ(r.Decimation, c.expectDecimation) << c.first;
        EXPECT_EQ(r.FileName, QStringLiteral("part.avi"));
        EXPECT_EQ(r.BurstOffset, 17);
        // Fields not tied to the range pass through from the view unchanged.
        EXPECT_EQ(r.ExposureNs, 100000);
        EXPECT_EQ(r.TriggerPosition, 50);
        EXPECT_EQ(r.BurstFrames, 40);
        EXPECT_EQ(r.LevelRecording, 1);
        EXPECT_EQ((std::array{r.CameraSetting1, r.CameraSetting2, r.CameraSetting3, r.CameraSetting4}),
                  (std::array{5, 6, 7, 8}));
    }

    // With no path the title becomes the name, trailing space included; a backslash path still
    // yields only the file name.
    EXPECT_EQ(MakeSaveConfig(view, {}, QStringLiteral("Cam 1 "), 0, 0, -1).FileName, QStringLiteral("Cam 1 "));
    EXPECT_EQ(MakeSaveConfig(view, QStringLiteral("C:\\v\\shot.avi"), {}, 0, 0, -1).FileName,
              QStringLiteral("shot.avi"));
    // The extension becomes .cfg on the save path, or on the document's path when the save path is
    // empty.
    EXPECT_EQ(SaveConfigPath(QStringLiteral("/v/shot.avi"), QStringLiteral("/d/doc.avi")), QStringLiteral("/v/shot.cfg"));
    EXPECT_EQ(SaveConfigPath({}, QStringLiteral("/d/doc.avi")), QStringLiteral("/d/doc.cfg"));
}

TEST(CfgFile, FailedWriteReportsAndLeavesTheOldFile)
{
    TestDir dir;
    // The recording prompt captures the message instead of showing it.
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);

    // The directory "missing" does not exist, so the write fails and reports once as a warning.
    EXPECT_FALSE(WriteSequenceConfigFile(dir.file("missing/shot.cfg"), shotRecord()));
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("Could not save configuration file."));
    EXPECT_EQ(prompt.calls()[0].caption, QStringLiteral("Write Error"));
    EXPECT_EQ(prompt.calls()[0].icon, fw::Prompt::Icon::Warning);

    // The third argument false suppresses the report, so the count stays at 1.
    EXPECT_FALSE(WriteSequenceConfigFile(dir.file("missing/shot.cfg"), shotRecord(), false));
    EXPECT_EQ(prompt.calls().size(), 1u);

    // A directory stands where the file should go: the write fails and nothing is replaced.
    QDir(dir.path()).mkdir("taken.cfg");
    EXPECT_FALSE(WriteSequenceConfigFile(dir.file("taken.cfg"), shotRecord(), false));
    EXPECT_TRUE(QFileInfo(dir.file("taken.cfg")).isDir());
    // No file is left in the directory, not even a temporary one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}
