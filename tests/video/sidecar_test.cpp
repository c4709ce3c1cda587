/*
 * Drives three sidecar readers over in-memory bytes or files on disk and checks which CCfgFileInfo
 * fields each one sets: the binary event file, the camera header text and the acquisition ini.
 * Every read starts from sentinelRecord, so any field a reader leaves alone keeps its sentinel
 * value and compares equal to kUntouched. While a RecordingPrompt is held by fw::ScopedPrompt, the
 * tests read back the warnings that a non-quiet read raises.
 */
#include "video/SidecarFiles.h"

#include "SidecarFixtures.h"
#include "common/TestFiles.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/CfgFile.h"
#include "video/EvtInfo.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>

using fixtures::EvtFile;
using fixtures::sentinelRecord;

namespace {

// Runs a device reader over bytes, starting from the sentinel record.
int readBytes(const std::function<int(QIODevice*, CCfgFileInfo&)>& reader, const QByteArray& bytes,
              CCfgFileInfo& record)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Resetting to the sentinel before each read makes the record after a failed read comparable
    // to kUntouched.
    record = sentinelRecord();
    return reader(&buffer, record);
}

int readEvt(const QByteArray& bytes, CCfgFileInfo& record, bool quiet = true)
{
    return readBytes([quiet](QIODevice* d, CCfgFileInfo& r) { return ReadEventInfoFile(d, r, quiet); }, bytes, record);
}

int readCih(const QByteArray& bytes, CCfgFileInfo& record, bool quiet = true)
{
    return readBytes([quiet](QIODevice* d, CCfgFileInfo& r) { return ReadCameraInfoHeaderFile(d, r, quiet); }, bytes,
                     record);
}

int readKvs(const QByteArray& bytes, CCfgFileInfo& record)
{
    return readBytes([](QIODevice* d, CCfgFileInfo& r) { return ReadAcquisitionIniFile(d, r); }, bytes, record);
}

// The fields the sidecars may set, in one comparable value.
struct Taken {
    int32_t rate, trigger, zero, exposure, burst;
    bool operator==(const Taken&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Taken& t)
{
    return os << "rate " << t.rate << " trigger " << t.trigger << " zero " << t.zero << " exposure " << t.exposure
              << " burst " << t.burst;
}

Taken taken(const CCfgFileInfo& r) { return {r.FrameRate, r.TriggerPosition, r.ZeroFrame, r.ExposureNs, r.BurstFrames}; }

// As the acquisition cases show, the sentinel holds trigger 22, zero frame 33, exposure 44 and
// burst 55.
const Taken kUntouched = taken(sentinelRecord());

} // namespace

TEST(EventInfoFile, ReadsTheFiveValues)
{
    CCfgFileInfo r;
    ASSERT_EQ(readEvt(EvtFile().bytes(), r), 1);
    // 1e9 / 500 fps x 2 periods; burst frames are not the event file's business.
    EXPECT_EQ(taken(r), (Taken{500, 50, 120, 4000000, 55}));
    // FileName keeps the sentinel's "before", so the reader does not write it.
    EXPECT_EQ(r.FileName, QStringLiteral("before"));

    // A file that ends early still yields the same values and returns 1, and it raises no prompt
    // even with quiet off.
    EvtFile early;
    early.earlyEnd = true;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    ASSERT_EQ(readEvt(early.bytes(), r, false), 1);
    EXPECT_EQ(taken(r), (Taken{500, 50, 120, 4000000, 55}));
    EXPECT_TRUE(prompt.calls().empty());

    // A file with zero entries still counts as read.
    EvtFile none;
    none.count = 0;
    EXPECT_EQ(readEvt(none.bytes(), r), 1);
}

TEST(EventInfoFile, WrongEndMarkerWarnsAndStillReads)
{
    EvtFile f;
    f.marker = 0xABCE;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);

    CCfgFileInfo r;
    // A wrong end marker is only reported. Quiet suppresses the "Error" prompt, and in both cases
    // the values are taken and 1 is returned.
    EXPECT_EQ(readEvt(f.bytes(), r, true), 1);
    EXPECT_TRUE(prompt.calls().empty());

    EXPECT_EQ(readEvt(f.bytes(), r, false), 1);
    EXPECT_EQ(r.FrameRate, 500);
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("End of file marker doesn't match"));
    EXPECT_EQ(prompt.calls()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.calls()[0].icon, fw::Prompt::Icon::None);
}

TEST(EventInfoFile, TruncatedOrOvercountedFilesAreNotRead)
{
    // Every cut short of the whole file, with and without the early end.
    for (bool early : {false, true}) {
        EvtFile f;
        f.earlyEnd = early;
        const QByteArray whole = f.bytes();
        // Every prefix of the file, from empty to one byte short, must return 0 and leave the
        // record untouched, so no field is written before the whole file has been checked.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            CCfgFileInfo r;
            EXPECT_EQ(readEvt(whole.left(n), r), 0) << n;
            EXPECT_EQ(taken(r), kUntouched) << n;
        }
    }
    // Counts no file of this size can hold, and a negative one.
    for (int32_t count : {INT32_MAX, 3, -1, INT32_MIN}) {
        EvtFile f;
        f.count = 2;
        QByteArray bytes = f.bytes();
        // The expression steps back 52 bytes from the end of a two-entry file, past both 12-byte
        // entries and the fixed-size fields, to the 4-byte count word. Writing 3 there claims one
        // entry more than the bytes hold.
        const qsizetype at = bytes.size() - 2 * 12 - 4 - 16 - 4 - 4;
        QByteArray word;
        fixtures::putInt32(word, count);
        bytes.replace(at, 4, word);
        CCfgFileInfo r;
        EXPECT_EQ(readEvt(bytes, r), 0) << count;
        EXPECT_EQ(taken(r), kUntouched) << count;
    }
}

TEST(EventInfoFile, ExposureFollowsTheRate)
{
    struct Case {
        int32_t rate, shutter, exposure;
    } cases[] = {
        {500, 2, 4000000},
        {3, 1, 333333333},      // truncated
        {0, 5, 55},             // unknown rate: the exposure is left as it was
        {-30, 5, 55},
        {1, 3, INT32_MAX},      // three seconds do not fit the field
        {1, -3, INT32_MIN},
    };
    // CopyToConfig sets the exposure to shutter × 1e9 / rate nanoseconds: 2 × 1e9 / 500 = 4000000,
    // and 1e9 / 3 drops its fraction. A rate of zero or below keeps the old 55, results outside
    // int32 clamp to its limits, and the rate is copied in every case.
    for (const Case& c : cases) {
        CEvtInfo info;
        info.FrameRate = c.rate;
        info.Shutter = c.shutter;
        CCfgFileInfo r = sentinelRecord();
        r.ExposureNs = 55;
        info.CopyToConfig(r);
        EXPECT_EQ(r.ExposureNs, c.exposure) << c.rate << " " << c.shutter;
        EXPECT_EQ(r.FrameRate, c.rate);
    }
}

TEST(EventInfoFile, MissingFile)
{
    TestDir dir;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    CCfgFileInfo r = sentinelRecord();
    // A missing path returns 0 and leaves the record untouched; only a non-quiet read shows the
    // warning.
    EXPECT_EQ(ReadEventInfoFile(dir.file("none.evt"), r, true), 0);
    EXPECT_TRUE(prompt.calls().empty());
    EXPECT_EQ(ReadEventInfoFile(dir.file("none.evt"), r, false), 0);
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("Could not open file for reading."));
    EXPECT_EQ(prompt.calls()[0].caption, QStringLiteral("Tavro"));
    EXPECT_EQ(prompt.calls()[0].icon, fw::Prompt::Icon::Warning);
    EXPECT_EQ(taken(r), kUntouched);

    writeAll(dir.file("a.evt"), EvtFile().bytes());
    EXPECT_EQ(ReadEventInfoFile(dir.file("a.evt"), r, true), 1);
    EXPECT_EQ(r.ZeroFrame, 120);
}

TEST(CameraInfoHeaderFile, ReadsTheHeaderExample)
{
    // Each line is a key and a value around a colon. 1/10000 s becomes 100000 ns, Center gives
    // trigger 50, and Start Frame -500 is negated into zero frame 500.
    const QByteArray text = "#Camera header\r\n"
                            "Record Rate(fps) : 2000\r\n"
                            "Shutter Speed(s) : 1/10000\r\n"
                            "Trigger Mode : Center\r\n"
                            "Start Frame : -500\r\n"
                            "Original Total Frame : 5000\r\n";
    CCfgFileInfo r;
    ASSERT_EQ(readCih(text, r), 1);
    EXPECT_EQ(taken(r), (Taken{2000, 50, 500, 100000, -1}));
    EXPECT_EQ(r.FileName, QStringLiteral("before"));
    EXPECT_EQ(r.CameraSetting1, 66);
}

TEST(CameraInfoHeaderFile, LineTable)
{
    // Each text alone; what the record holds afterwards. Values the file does not give go to their
    // unknowns: rate -1, exposure -1, zero frame 0.
    struct Case {
        const char* text;
        int result;
        Taken after;
    } cases[] = {
        {"Trigger Mode : Random 8", 1, {-1, 0, 0, -1, 8}},
        {"Trigger Mode :   Random    12\n", 1, {-1, 0, 0, -1, 12}},
        {"Trigger Mode : Random", 1, {-1, 0, 0, -1, 0}},
        {"Trigger Mode : Start", 1, {-1, 0, 0, -1, -1}},
        {"Trigger Mode : End", 1, {-1, 100, 0, -1, -1}},
        {"Trigger Mode : Manual", 1, {-1, 0, 0, -1, -1}},
        {"Trigger Mode : Random 8\nTrigger Mode : End", 1, {-1, 100, 0, -1, -1}},
        {"Trigger Mode : Pulse", 0, kUntouched},
        {"Shutter Speed(s) : 1/0", 1, {-1, 0, 0, 0, -1}},
        {"Shutter Speed(s) : 1/3", 1, {-1, 0, 0, 333333333, -1}},
        {"Shutter Speed(s) : 0.001", 0, kUntouched},  // no fraction to take the speed from
        {"Record Rate(fps) : 99999999999", 1, {INT32_MAX, 0, 0, -1, -1}},
        {"Record Rate(fps) : fast", 1, {0, 0, 0, -1, -1}},
        {"Start Frame : 20", 1, {-1, 0, -20, -1, -1}},
        {"Start Frame : -2147483648", 1, {-1, 0, INT32_MAX, -1, -1}},
        {"Save Step : 1", 1, {-1, 0, 0, -1, -1}},
        {"record rate(fps) : 2000", 0, kUntouched},  // keys are case-sensitive
        {"Record Rate(fps) 2000\nShutter Speed 1/100", 0, kUntouched},
        {"Reco:", 1, {0, 0, 0, -1, -1}},
        {"", 0, kUntouched},
    };
    // A successful read first resets the fields to their unknowns, with trigger 0 and burst -1,
    // then applies the lines in order, so a later Trigger Mode replaces an earlier one. Random
    // takes the following number as the burst, or 0 when none follows, and End sets trigger 100.
    // An unrecognised mode, or a shutter with no fraction, fails the whole read and leaves the
    // record untouched. Out-of-range rates clamp, and the negation of INT32_MIN clamps to
    // INT32_MAX.
    for (const Case& c : cases) {
        CCfgFileInfo r;
        EXPECT_EQ(readCih(QByteArray(c.text), r), c.result) << c.text;
        EXPECT_EQ(taken(r), c.after) << c.text;
    }
}

TEST(CameraInfoHeaderFile, NothingReadWarnsUnlessQuiet)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    CCfgFileInfo r;
    // The "Nothing read" warning appears only when quiet is off.
    EXPECT_EQ(readCih("no colons here\n", r, true), 0);
    EXPECT_TRUE(prompt.calls().empty());
    EXPECT_EQ(readCih("no colons here\n", r, false), 0);
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, QStringLiteral("Nothing read from file, possibly badly formatted."));
    EXPECT_EQ(prompt.calls()[0].caption, QStringLiteral("Tavro"));
    EXPECT_EQ(prompt.calls()[0].icon, fw::Prompt::Icon::Warning);
}

TEST(CameraInfoHeaderFile, OversizedFileIsRefused)
{
    QByteArray text = "Record Rate(fps) : 2000\n";
    // Text longer than kMaxSidecarTextBytes is refused as a whole, even though its first line
    // alone would be read.
    text += QByteArray(kMaxSidecarTextBytes, 'x');
    CCfgFileInfo r;
    EXPECT_EQ(readCih(text, r), 0);
    EXPECT_EQ(taken(r), kUntouched);
}

TEST(AcquisitionIniFile, KeyTable)
{
    struct Case {
        const char* what;
        const char* text;
        int result;
        Taken after;
    } cases[] = {
        {"all keys", "[Acquisition]\nRate=5000\nExposureNs=20000\nStartIdx=-100\n", 1, {5000, 22, 100, 20000, 55}},
        {"profile spelling", "\xEF\xBB\xBF; written by hand\r\n[ACQUISITION]\r\n rate = \"250\" \r\nexposurens=4000\r\n"
                             "STARTIDX = '7'\r\n",
         1, {250, 22, -7, 4000, 55}},
        {"first key wins", "[Acquisition]\nRate=10\nRate=20\n[acquisition]\nExposureNs=30\n", 1, {10, 22, 33, 30, 55}},
        {"no rate", "[Acquisition]\nExposureNs=20000\nStartIdx=3\n", 0, kUntouched},
        {"commented rate", "[Acquisition]\n;Rate=5000\n", 0, kUntouched},
        {"rate elsewhere", "[Camera]\nRate=5000\n[Acquisition]\nExposureNs=1\n", 0, kUntouched},
        {"rate before any section", "Rate=5000\n[Acquisition]\n", 0, kUntouched},
        {"rate only", "[Acquisition]\nRate=5000\n", 1, {5000, 22, 33, 44, 55}},
        {"empty rate", "[Acquisition]\nRate=\nExposureNs=5\n", 0, kUntouched},
        {"empty exposure stops", "[Acquisition]\nRate=60\nExposureNs=\nStartIdx=4\n", 0, {60, 22, 33, 44, 55}},
        {"empty file", "", 0, kUntouched},
    };
    // Only the Acquisition section counts, and its header and keys match regardless of case.
    // Values are trimmed and lose their quotes, and a leading UTF-8 byte order mark and ; comments
    // are skipped. StartIdx is negated into the zero frame, the first of a repeated key wins, and
    // trigger and burst stay at 22 and 55. Rate is required, and an empty ExposureNs returns 0
    // after the rate has already been stored.
    for (const Case& c : cases) {
        CCfgFileInfo r;
        EXPECT_EQ(readKvs(QByteArray(c.text), r), c.result) << c.what;
        EXPECT_EQ(taken(r), c.after) << c.what;
    }
}

TEST(AcquisitionIniFile, FromDisk)
{
    TestDir dir;
    CCfgFileInfo r = sentinelRecord();
    // A missing file returns 0; once the file is written, StartIdx 0 gives zero frame 0.
    EXPECT_EQ(ReadAcquisitionIniFile(dir.file("_config.kvs"), r), 0);
    writeAll(dir.file("_config.kvs"), "[Acquisition]\r\nRate=1000\r\nExposureNs=500000\r\nStartIdx=0\r\n");
    EXPECT_EQ(ReadAcquisitionIniFile(dir.file("_config.kvs"), r), 1);
    EXPECT_EQ(taken(r), (Taken{1000, 22, 0, 500000, 55}));
}
