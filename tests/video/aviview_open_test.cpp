// What the video view takes in while it opens a file: the title and zero frame of a numbered
// sequence, the pixel scale sidecar of an AVI, the frame times it starts from, and the camera
// header some TIFF sequences carry.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/SequenceFrameReader.h"
#include "video/StreamFixtures.h"
#include "common/CommaLocale.h"
#include "common/TestFiles.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Frame is declared before docs, so it is built first and the document manager can take its
// address as it is constructed.
struct OpenFixture {
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    OpenFixture()
    {
        // Registers the video template, with fw::ChildFrame windows, for the three extensions
        // these tests open, then shows a sized main frame to hold the views.
        addVideoTemplate<fw::ChildFrame>(docs, nullptr, {"avi", "bmp", "tif"});
        frame.resize(1000, 800);
        frame.show();
    }
    CAVIView* open(const QString& path)
    {
        fw::Document* doc = docs.openDocumentFile(path);
        // Yields null when the file fails to open, when the document has no view (value(0) then
        // gives null) or when its first view is not a CAVIView.
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
};

void writeGreyAvi(const QString& path)
{
    // Two frames of 32 bytes each, every byte set to 90.
    std::vector<avitest::Bytes> frames(2, avitest::Bytes(8 * 4, uint8_t(90)));
    ASSERT_EQ(avitest::writeAvi(path, 8, 4, 8, frames, 1000, avitest::greyPalette()), avi::AVIERR_OK);
}

// A camera header as the view reads it: 136 bytes, 'E' first.
std::vector<uint8_t> cameraHeader()
{
    // All other bytes stay zero, so each test sets only the fields it checks.
    std::vector<uint8_t> h(kCameraHeaderBytes, 0);
    h[0] = 'E';
    return h;
}

} // namespace

TEST(AVIViewOpen, NumberedSequencesAreTitledByTheirBaseAndStartAtTheFileNumberedZero)
{
    struct Case {
        const char* first;
        const char* second;
        const char* title;
        int zeroFrame;
    };
    // The file numbered 1 is frame 0, so the file numbered zero would sit at -1; a first file
    // carrying -2 puts zero two frames on, at 2, and its title still joins base and number with an
    // underscore.
    const Case cases[] = {
        {"a_0001.bmp", "a_0002.bmp", "a_*.bmp", -1},
        {"a0003.bmp", "a0004.bmp", "a*.bmp", -3},
        {"run_b-0002.bmp", "run_b0000.bmp", "run_b_*.bmp", 2},
    };
    for (const Case& c : cases) {
        // A fresh directory and fixture per case keep one sequence's files and documents away from
        // the next.
        TestDir dir;
        fixtures::writeGreyBmp(dir.file(c.first), 4, 2, 10);
        fixtures::writeGreyBmp(dir.file(c.second), 4, 2, 20);
        OpenFixture f;
        CAVIView* view = f.open(dir.file(c.first));
        ASSERT_TRUE(view && view->hasSource()) << c.first;
        EXPECT_EQ(view->GetDocument()->title(), QString::fromLatin1(c.title)) << c.first;
        EXPECT_EQ(view->playbackState().zeroFrame, c.zeroFrame) << c.first;
    }
}

TEST(AVIViewOpen, PixelScaleLinesAreReadByTheirFirstCharacter)
{
    struct Case {
        const char* text;
        double scale;
        double offset;
        const char* label;
    };
    // A file with no usable line keeps the defaults of scale 1, offset 0 and label Scaled; CRLF
    // endings and spaces around a label are stripped, and an empty L: empties the label.
    const Case cases[] = {
        {"S:2.5\n", 2.5, 0.0, "Scaled"},
        {"S:2.5\r\nB:-4\r\nL:  Volts \r\n", 2.5, -4.0, "Volts"},
        {":S:7\nS 3\nB\nX:1\ns:9\n", 1.0, 0.0, "Scaled"},  // leading colon, no colon, unknown keys
        {"S:abc\nB:1.5mm\nL:\n", 1.0, 1.5, ""},           // no number keeps the value
        {"L:Gr\xe4" "de\n", 1.0, 0.0, "Gr\xc3\xa4" "de"},    // Windows-1252 text
    };
    // The where text goes into each failure message, so a failure shows which locale pass it came
    // from.
    const auto readAll = [&](const char* where) {
        for (const Case& c : cases) {
            PixelScale p;
            CAVIView::ParsePixelScaleText(QByteArray(c.text), p);
            EXPECT_DOUBLE_EQ(p.scale, c.scale) << c.text << where;
            EXPECT_DOUBLE_EQ(p.offset, c.offset) << c.text << where;
            EXPECT_EQ(p.label, QString::fromUtf8(c.label)) << c.text << where;
        }
    };
    // First pass under the process's current locale.
    readAll("");
    // The file's '.' is the point whatever the user's locale.
    CommaLocale comma;
    ASSERT_TRUE(comma.ok()) << "no decimal-comma locale can be made here";
    readAll(" (decimal-comma locale)");
}

TEST(AVIViewOpen, AnAviFindsItsPixelScaleSidecarWhateverItsCase)
{
    TestDir dir;
    // The upper-case AVI pairs with a lower-case sidecar of the same base, so the lookup must
    // ignore case.
    writeGreyAvi(dir.file("CLIP.AVI"));
    writeAll(dir.file("clip.trbs"), "S:2.5\nB:0.25\nL: mV\n");
    writeGreyAvi(dir.file("plain.avi"));
    OpenFixture f;
    CAVIView* view = f.open(dir.file("CLIP.AVI"));
    ASSERT_TRUE(view && view->hasSource());
    EXPECT_DOUBLE_EQ(view->pixelScale(), 2.5);
    EXPECT_DOUBLE_EQ(view->pixelOffset(), 0.25);
    EXPECT_EQ(view->pixelLabel(), "mV");

    // Opened as a second document in the same fixture; with no sidecar the view keeps the parser's
    // defaults.
    CAVIView* plain = f.open(dir.file("plain.avi"));
    ASSERT_TRUE(plain && plain->hasSource());
    EXPECT_DOUBLE_EQ(plain->pixelScale(), 1.0);
    EXPECT_DOUBLE_EQ(plain->pixelOffset(), 0.0);
    EXPECT_EQ(plain->pixelLabel(), "Scaled");
}

TEST(AVIViewOpen, FrameTimesStartFromTheFileTimeUntilTheBinaryDataFileSaysOtherwise)
{
    TestDir dir;
    writeGreyAvi(dir.file("clip.avi"));
    writeGreyAvi(dir.file("timed.avi"));
    {
        // The section is declared before data, so it outlives the file object that holds its
        // address.
        CFrameTimeInfo stored;
        stored.SetTimeSource(3);
        stored.SetFirstFrameTime(FileTimeFromCalendar(2011, 3, 7, 9, 5, 3));
        FrameTimeSection section(stored);
        BinaryDataFile data{nullptr};
        data.addSection(&section);
        // Two video frames, matching the two-frame AVI the data is written for.
        data.setVideoCounts(2, 0);
        ASSERT_TRUE(data.WriteBinaryDataFile(dir.file("timed.avi"), FrameRange::whole(2)));
    }
    OpenFixture f;
    CAVIView* view = f.open(dir.file("clip.avi"));
    ASSERT_TRUE(view && view->hasSource());
    const CFrameTimeInfo& times = view->frameTimes();
    // Without stored data the view uses source 1, a single start time and its own playback rate.
    EXPECT_EQ(times.GetTimeSource(), 1);
    EXPECT_FALSE(times.HasPerFrameTimes());
    EXPECT_EQ(times.GetFrameRate(), float(view->playbackState().frameRate));
    // The start time comes from the clip's file, written moments ago, so it is compared with now:
    // the window allows 2 s of clock skew and 120 s of slow run, and signed arithmetic keeps a
    // negative age.
    FileTime now = 0;
    UnixTimeToFileTime(QDateTime::currentSecsSinceEpoch(), 0, now);
    const int64_t age = int64_t(now) - int64_t(times.GetFirstFrameTime());
    EXPECT_GE(age, -2 * kTicksPerSecond);
    EXPECT_LE(age, 120 * kTicksPerSecond);

    CAVIView* timed = f.open(dir.file("timed.avi"));
    ASSERT_TRUE(timed && timed->hasSource());
    EXPECT_EQ(timed->frameTimes().GetTimeSource(), 3);
    EXPECT_EQ(timed->frameTimes().GetFirstFrameTime(), FileTimeFromCalendar(2011, 3, 7, 9, 5, 3));
}

TEST(AVIViewOpen, ATiffSequenceTakesRateShutterZeroFrameAndTimeFromItsCameraHeader)
{
    TestDir dir;
    std::vector<uint8_t> h = cameraHeader();
    h[13] = 5;                     // 500 fps
    h[126] = 20;                   // shutter 20
    h[35] = 0x30, h[36] = 0x15, h[37] = 0x09;  // BCD seconds, minutes, hours
    h[38] = 0x07, h[39] = 0x03, h[40] = 0x99;  // BCD day, month, year - 1900
    // The header sits at offset 20 of a zeroed 1024-byte block that the TIFF carries.
    QByteArray block(1024, '\0');
    for (int k = 0; k < kCameraHeaderBytes; ++k)
        block[20 + k] = char(h[size_t(k)]);
    fixtures::TiffSpec spec = fixtures::tiffSpec(4, 2, 8, 1, 1, QByteArray(8, char(50)));
    spec.cameraBlock = block;
    writeAll(dir.file("shot_0005.tif"), fixtures::makeTiff(spec));
    writeAll(dir.file("shot_0006.tif"), fixtures::makeTiff(spec));

    OpenFixture f;
    CAVIView* view = f.open(dir.file("shot_0005.tif"));
    ASSERT_TRUE(view && view->hasSource());
    EXPECT_EQ(view->GetDocument()->title(), "shot_*.tif");
    EXPECT_EQ(view->playbackState().frameRate, 500);
    // The header's shutter byte of 20 comes out as 20000 in the view.
    EXPECT_EQ(view->shutter(), 20000);
    // shot_0005 is frame 0, so the frame numbered zero lies five frames before it.
    EXPECT_EQ(view->playbackState().zeroFrame, -5);
    const CFrameTimeInfo& times = view->frameTimes();
    EXPECT_EQ(times.GetTimeSource(), 2);
    // BCD 0x30, 0x15, 0x09 read as 30 s, 15 min, 9 h and 0x07, 0x03, 0x99 as 7 March 1999; the
    // trigger is five frames of 1/500 s earlier, one hundredth of a second.
    const FileTime first = FileTimeFromCalendar(1999, 3, 7, 9, 15, 30);
    EXPECT_EQ(times.GetFirstFrameTime(), first);
    EXPECT_EQ(times.GetTriggerTime(), first - 5 * kTicksPerSecond / 500);
    EXPECT_EQ(times.GetFrameRate(), 500.0f);
}

TEST(AVIViewOpen, CameraHeaderTimesThatAreNoTimeLeaveTheFileTime)
{
    // External synch: digits one per byte, tens first.
    std::vector<uint8_t> ext = cameraHeader();
    ext[19] = 1;
    // Hour 23, minute 59, second 08.
    const uint8_t digits[] = {2, 3, 5, 9, 0, 8};
    std::copy(std::begin(digits), std::end(digits), ext.begin() + 44);
    ext[52] = 0;  // no sub-second part
    // Under external synch the date bytes are plain binary: 31, 12 and 120 give 31 December 2020.
    ext[38] = 31, ext[39] = 12, ext[40] = 120;
    ext[13] = 9;  // an unknown rate code leaves the rate

    struct Case {
        const char* name;
        std::vector<uint8_t> header;
        int source;
        FileTime first;
    };
    // Every broken header must leave this time and source 1 untouched.
    const FileTime fileTime = 123456789;
    std::vector<Case> cases = {{"external", ext, 4, FileTimeFromCalendar(2020, 12, 31, 23, 59, 8)}};
    // Each broken case is the valid external header with one byte replaced.
    auto broken = [&](const char* name, int at, uint8_t value) {
        Case c{name, ext, 1, fileTime};
        c.header[size_t(at)] = value;
        cases.push_back(c);
    };
    broken("digit above 9", 45, 10);
    // The comma runs both steps: byte 44 becomes 2 and byte 45 of that same case becomes 4, so the
    // hour reads 24.
    broken("hour 24", 44, 2), cases.back().header[45] = 4;
    broken("minute 60", 46, 6);
    broken("month 13", 39, 13);
    broken("month 0", 39, 0);
    broken("day 0", 38, 0);
    broken("day 32", 38, 32);
    std::vector<uint8_t> local = ext;
    // A synch byte of 0 takes the local path, where the time bytes are read as BCD.
    local[19] = 0;
    local[35] = 61, local[36] = 0, local[37] = 0;  // seconds 61 after BCD conversion of garbage
    cases.push_back({"local seconds 61", local, 1, fileTime});

    for (const Case& c : cases) {
        CFrameTimeInfo times;
        times.SetTimeSource(1);
        times.SetFirstFrameTime(fileTime);
        // Rate, zero frame and shutter are out-parameters; the rate must stay 250 in every case
        // because rate code 9 is unknown.
        int rate = 250, zero = 0, shutter = -1;
        CAVIView::ApplyTiffCameraHeader(c.header.data(), rate, zero, shutter, times);
        EXPECT_EQ(rate, 250) << c.name;
        EXPECT_EQ(times.GetTimeSource(), c.source) << c.name;
        EXPECT_EQ(times.GetFirstFrameTime(), c.first) << c.name;
        EXPECT_EQ(times.GetFrameRate(), 250.0f) << c.name;
    }
}
