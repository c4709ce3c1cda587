// The tracking export workbook: header, headings and the table from row 25, read back by our own
// reader and once by an independent one (openpyxl), and the exporter's way through the user's
// choice of file.
#include "analysis/TrackingExport.h"

#include "analysis/AnalysisBasicDoc.h"
#include "analysis/TrackExport.h"
#include "FakeTrackedVideo.h"

#include "common/TestFiles.h"

#include "platform/framework/RecordingPrompt.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookLimits.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

TrackingExportRequest thirteenPoints()
{
    TrackingExportRequest r;
    // The table is two rows of 2 + 2 × 13 = 28 columns, so row 2's last cell, AB26, holds index 55
    // × 0.5 = 27.5, and Track Point 13's pair starts at column 1 + 2 × 13 = 27, which is AA.
    r.header = {"05/06/2024", "2:03:04 PM", "shot.avi", "12.5", "Pixels/meter", 0.5, "meters"};
    r.trackPoints = 13;
    r.rows = 2;
    r.columns = 2 + 2 * 13;
    for (int i = 0; i < r.rows * r.columns; ++i)
        r.values.push_back(i * 0.5);
    // Calibrated positions are kept as floats: the sheet gets them as they read.
    r.values[4] = double(-0.3f);
    r.values[5] = double(1234.56f);
    return r;
}

QString exported(const TestDir& dir)
{
    // The launcher callback only records the path it is given, so an empty result means the
    // exporter never got to opening the file.
    QString opened;
    WorkbookTrackingExport exporter([&](const QString&) { return dir.file("track.xlsx"); },
                                    [&](const QString& path) { opened = path; });
    EXPECT_TRUE(exporter.exportTracking(thirteenPoints()));
    return opened;
}

TEST(TrackingExport, WorkbookReadsBackWithHeaderHeadingsAndTable)
{
    TestDir dir;
    const QString path = exported(dir);
    ASSERT_EQ(path, dir.file("track.xlsx"));
    wb::Workbook book;
    ASSERT_TRUE(book.load(path));
    const wb::Sheet& s = *book.sheet(0);
    const std::pair<const char*, const char*> cells[] = {
        {"A1", "Analysis Data Sheet"}, {"A7", "Test Data"},       {"A13", "Calibration"},  {"A21", "Tracking Data"},
        {"B9", "05/06/2024"},          {"B11", "shot.avi"},       {"B15", "12.5"},         {"C15", "Pixels/meter"},
        {"C16", "Degrees"},        {"B17", "meters"},       {"A23", "Frame"},
        {"B23", "Time"},               {"C23", "Track Point 1"},  {"Y23", "Track Point 12"}, {"AA23", "Track Point 13"},
        {"AA24", "x"},                 {"AB24", "y"},             {"A25", "0"},            {"AB26", "27.5"},
        {"E25", "-0.3"},               {"F25", "1234.56"}};
    for (auto [cell, value] : cells)
        EXPECT_EQ(s.cell(QString::fromLatin1(cell)).toText(), QLatin1String(value)) << cell;
    // The clock time is read back as a fraction of a day: 2:03:04 PM is 50584 s, about 0.58546 of
    // 86400.
    EXPECT_NEAR(s.cell(QStringLiteral("B10")).number(), (14 * 3600 + 3 * 60 + 4) / 86400.0, 1e-12);
    // The header's 0.5 is turned into degrees with this factor, about 28.648, with "Degrees"
    // beside it in C16.
    EXPECT_DOUBLE_EQ(s.cell(QStringLiteral("B16")).number(), 0.5 * 57.29579143313326);
    // Two table rows fill rows 25 and 26, so the row below stays empty.
    EXPECT_TRUE(s.cell(QStringLiteral("A27")).isEmpty());
    // Read as zero-based row 22 and column 26, this is AA23, where the last heading is merged over
    // its x and y columns.
    EXPECT_TRUE(s.mergeAt(22, 26).has_value());
}

TEST(TrackingExport, AnIndependentReaderSeesTheFormats)
{
    const QString python = OpenpyxlPython();
    // Without an interpreter that has openpyxl, the check is skipped rather than failed.
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    TestDir dir;
    const QString path = exported(dir);
    const char* script = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
merged = {str(r) for r in ws.merged_cells.ranges}
for r in ("A1:J1", "A7:J7", "A13:J13", "A21:J21", "C23:D23", "AA23:AB23"):
    assert r in merged, r
assert ws["A1"].font.b and ws["A1"].font.sz == 16
for c in ("A7", "J13", "E21"):
    assert ws[c].border.bottom.style == "double", c
assert ws["A13"].font.b
assert ws["B10"].number_format == "h:mm:ss AM/PM", ws["B10"].number_format
assert ws["AA23"].value == "Track Point 13" and ws["AB24"].value == "y"
assert ws["A24"].value is None and ws["A25"].value == 0 and ws["C25"].value == 1
assert ws["E25"].value == -0.3 and ws["F25"].value == 1234.56, (ws["E25"].value, ws["F25"].value)
print("ok")
)";
    QProcess py;
    py.start(python, {"-c", script, path});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), "ok");
}

// Positions worked out in float arithmetic (calibrated, turned, converted) reach the workbook as
// the shortest decimal that reads back as the float, and the text export prints that number:
// openpyxl reads back every value of the table, in units and in pixels.
TEST(TrackingExport, CalibratedPositionsReachTheWorkbookAsTheirFloatsRead)
{
    const QString python = OpenpyxlPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    FakeTrackedVideo video;
    video.frames = 40;
    CAnalysisBasicDoc doc;
    doc.AttachVideo(&video);
    doc.RebuildFeatureSets(3);
    for (int f = 0; f < 40; ++f)
        for (int j = 0; j < 3; ++j) {
            CFeaturePoint p;
            // Each point moves by a fixed step per frame, and the three points are offset from one
            // another, so every cell of the table holds a different number.
            p.x = 3145 + 37 * f - 501 * j, p.y = 2210 - 13 * f + 77 * j, p.state = 1;
            doc.SetPointAndRegion(f, j, true, p, false, CFeatureRegion{});
        }
    CCalibrationRecord calibration;
    // The origin offset, the tilt of 0.05 rad and the flipped handedness make every position pass
    // through float arithmetic before export.
    calibration.origin.x = 17, calibration.origin.y = 9, calibration.alpha = 0.05, calibration.coordNature = 1;
    calibration.scale = 1000.0, calibration.units = units::kMeters, calibration.type = 1;
    doc.SetCalibrationRecord(calibration);

    // Millimetres exercises the conversion into units; -1 turns calibration off, so the same table
    // is checked in pixels.
    for (const int units : {int(units::kMillimeters), -1}) {
        SCOPED_TRACE(units);
        TrackingExportRequest r;
        r.trackPoints = 3;
        ASSERT_TRUE(doc.FillPositionTable(5, 250.0, true, units != -1, units, r.values, r.rows, r.columns));
        TestDir dir;
        QBuffer text;
        text.open(QIODevice::WriteOnly);
        // The text export, written with an empty header, is the reference: the script compares
        // each workbook cell, rounded to seven significant digits, against the number in the text.
        ASSERT_TRUE(trackexport::Write(text, trackexport::Header{}, r.values, r.rows, r.columns));
        writeAll(dir.file("track.txt"), text.data());
        WorkbookTrackingExport exporter([&](const QString&) { return dir.file("track.xlsx"); }, [](const QString&) {});
        ASSERT_TRUE(exporter.exportTracking(r));
        const char* script = R"(
import struct, sys, openpyxl
single = lambda v: struct.unpack("f", struct.pack("f", v))[0]
# The first precision whose correctly rounded decimal reads back as the same float.
shortest = lambda v: next(t for t in (float("%.*g" % (p, v)) for p in range(1, 10)) if single(t) == single(v))
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[float(v) for v in l.split(",")] for l in open(sys.argv[2]) if not l.startswith("#")]
noisy = 0
for i, shown in enumerate(rows):
    for c, value in enumerate(shown):
        cell = ws.cell(row=25 + i, column=1 + c).value
        assert float("%.6e" % cell) == value, (i, c, cell, value)
        noisy += c >= 2 and shortest(cell) != cell
assert noisy == 0, noisy
assert ws.cell(row=25 + len(rows), column=1).value is None
print(len(rows) * len(rows[0]))
)";
        QProcess py;
        // The script gets the workbook first and the text file second, matching its sys.argv[1]
        // and sys.argv[2].
        py.start(python, {"-c", script, dir.file("track.xlsx"), dir.file("track.txt")});
        ASSERT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        // 40 frames of 2 + 2 × 3 = 8 columns, so 320 values are compared.
        EXPECT_EQ(py.readAllStandardOutput().trimmed().toInt(), 40 * 8);
    }
}

TEST(TrackingExport, CancelOrAMissingTemplateExportsNothing)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    int opened = 0;
    // A chooser that returns an empty path stands for Cancel: the export returns false and no
    // message box is shown.
    WorkbookTrackingExport cancelled([](const QString&) { return QString(); }, [&](const QString&) { ++opened; });
    EXPECT_FALSE(cancelled.exportTracking(thirteenPoints()));
    EXPECT_TRUE(prompt.calls().empty());

    TestDir dir;
    TrackingExportRequest r = thirteenPoints();
    // With a template that does not exist, the export stops after a message, and the launcher is
    // not called.
    r.templatePath = dir.file("missing.xls");
    WorkbookTrackingExport exporter([&](const QString&) { return dir.file("t.xlsx"); }, [&](const QString&) { ++opened; });
    EXPECT_FALSE(exporter.exportTracking(r));
    EXPECT_TRUE(prompt.lastText().startsWith("Couldn't open the template"));
    EXPECT_EQ(opened, 0);
}

// A table of more rows than a worksheet holds below its header is refused before the user is asked
// where to save: nothing is written and nothing opened.
TEST(TrackingExport, ATableLongerThanAWorksheetIsRefusedBeforeAnythingIsAsked)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    TrackingExportRequest r = thirteenPoints();
    r.trackPoints = 1;
    r.columns = 4;
    // The table starts at row 25, so kMaxRows - 24 rows fit below the header; one row more must be
    // refused.
    r.rows = wb::kMaxRows - 24 + 1;
    r.values.assign(size_t(r.rows) * size_t(r.columns), 1.0);
    int asked = 0, opened = 0;
    // Both callbacks count their calls, so the check can prove that neither the file chooser nor
    // the launcher was reached.
    WorkbookTrackingExport exporter(
        [&](const QString&) {
            ++asked;
            return QString();
        },
        [&](const QString&) { ++opened; });
    EXPECT_FALSE(exporter.exportTracking(r));
    EXPECT_EQ(prompt.texts(), QStringList{"The tracking table does not fit into a worksheet."});
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(opened, 0);
}

} // namespace

// Without a launcher on the system the exported file is left where it was saved, and nothing is
// printed on the terminal.
TEST(TrackingExport, NoLauncherMeansNothingOnTheTerminal)
{
    TestDir dir;
    writeAll(dir.file("track.txt"), "1 2\n");
    const QByteArray path = qgetenv("PATH");
    // With PATH pointing only at the empty temporary folder, no launcher program can be found.
    qputenv("PATH", dir.path().toLocal8Bit());
    // The list is static because the handler is a lambda without captures, converted to a plain
    // function pointer, and so it cannot capture a local.
    static QStringList said;
    said.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { said << text; });
    OpenExportedFile(dir.file("track.txt"));
    // The previous handler and PATH are put back before the check, so a failure here does not
    // change the environment for later tests.
    qInstallMessageHandler(previous);
    qputenv("PATH", path);
    EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
}
