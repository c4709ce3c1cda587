// Channel data on a worksheet and back: the layout's cells, round trips raw and scaled, channels
// renumbered by position, the zero point from A11, and sheets that must be refused.
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/SheetLayout.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/workbook/Workbook.h"
#include "common/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Channels in the given slotList, n scans; sample i of array j = j * 1000 + i - 3.25 (not a round
// number, so scaling shows); slot s has scale 0.5 + s and offset -s and label "Sensor <s>".
CChannelData channels(const std::vector<int>& slotList, int n, int zp = 0)
{
    CChannelData d;
    std::array<int, 64> present{};
    for (int s : slotList)
        present[size_t(s)] = 1;
    d.setChannels(present, n);
    d.m_scanRate = 2000;
    d.m_scansPerFrame = 10;
    d.m_zeroScan = zp;
    for (int s : slotList) {
        d.m_scale[size_t(s)] = 0.5f + float(s);
        d.m_offset[size_t(s)] = -float(s);
        d.m_labels[size_t(s)] = QStringLiteral("Sensor %1").arg(s);
        d.m_units[size_t(s)] = QStringLiteral("N");
    }
    for (size_t j = 0; j < d.m_channelArrays.size(); ++j)
        for (int i = 0; i < n; ++i)
            d.m_channelArrays[j][size_t(i)] = float(j) * 1000.0f + float(i) - 3.25f;
    return d;
}

void exportTo(wb::Sheet& sheet, const CChannelData& d, bool scaled)
{
    datasheet::ExportSheetHeader(sheet, d, QStringLiteral("RunData"), scaled);
    ASSERT_TRUE(datasheet::ExportSheetScans(sheet, d, scaled));
}

class SheetLayout : public ::testing::Test {
protected:
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    wb::Workbook book;
    wb::Sheet& sheet = *book.activeSheet();
};

} // namespace

TEST_F(SheetLayout, HeaderCellsAndColumnsBeyondZ)
{
    const CChannelData d = channels([] {
        std::vector<int> all;
        for (int s = 0; s < 25; ++s)
            all.push_back(s);
        return all;
    }(), 3, 1);
    exportTo(sheet, d, false);
    EXPECT_EQ(sheet.cell(u"A1").text(), "RunData");
    EXPECT_EQ(sheet.cell(u"A2").text(), "Scan Rate:");
    EXPECT_EQ(sheet.cell(u"B2").number(), 2000);
    EXPECT_EQ(sheet.cell(u"B3").number(), 10);
    EXPECT_EQ(sheet.cell(u"B4").number(), 3);
    EXPECT_EQ(sheet.cell(u"B5").text(), "No");
    EXPECT_EQ(sheet.cell(u"B10").text(), "Time:");
    EXPECT_EQ(sheet.cell(u"C10").text(), "Ch0:");
    // The 25th channel goes to AA, not past Z into an invalid name.
    EXPECT_EQ(sheet.cell(u"AA10").text(), "Ch24:");
    EXPECT_EQ(sheet.cell(u"AA8").text(), "Sensor 24");
    // Scan index from ZP and time rounded to 7 decimals.
    EXPECT_EQ(sheet.cell(u"A11").number(), -1);
    EXPECT_DOUBLE_EQ(sheet.cell(u"B13").number(), 0.0005);
    // A label longer than its column widens it.
    EXPECT_GE(sheet.columnWidth(2), QStringLiteral("Sensor 0").size());
}

// Samples, scales and offsets are floats: the cells hold the decimals they read as, and a scaled
// value is worked out from those (0.3 x 0.1 = 0.03, not 0.030000000894069672).
TEST_F(SheetLayout, FloatsGoInAsTheDecimalsTheyReadAs)
{
    CChannelData d = channels({0}, 2);
    d.m_channelArrays[0] = {0.3f, -3.384999f};
    d.m_scale[0] = 0.1f;
    d.m_offset[0] = 0.7f;
    for (const bool scaled : {false, true}) {
        wb::Workbook fresh;
        exportTo(*fresh.activeSheet(), d, scaled);
        const wb::Sheet& s = *fresh.activeSheet();
        EXPECT_EQ(s.cell(u"C6").number(), 0.1);
        EXPECT_EQ(s.cell(u"C7").number(), 0.7);
        EXPECT_EQ(s.cell(u"C11").number(), scaled ? 0.73 : 0.3) << scaled;
        EXPECT_EQ(s.cell(u"C12").number(), scaled ? 0.3615001 : -3.384999) << scaled;
    }
}

TEST_F(SheetLayout, RoundTripsRawAndScaledWithChannelsRenumberedByPosition)
{
    struct Case {
        std::vector<int> slotList;
        bool scaled;
        float scaleOfFirst;  // 0: as made
    };
    const Case cases[] = {
        {{0, 1}, false, 0}, {{0, 1}, true, 0}, {{4, 9}, true, 0}, {{4, 9}, false, 0},
        // A scale far below the four decimals shown still comes back.
        {{2}, true, 1e-5f},
    };
    for (const Case& c : cases) {
        CChannelData d = channels(c.slotList, 40, 5);
        if (c.scaleOfFirst != 0)
            d.m_scale[size_t(c.slotList[0])] = c.scaleOfFirst;
        wb::Workbook fresh;
        exportTo(*fresh.activeSheet(), d, c.scaled);
        // Stale slotList in the target must not survive the import.
        CChannelData back = channels({0, 1, 2, 3, 5, 7}, 2);
        datasheet::SheetVideo video{4, 0};
        ASSERT_TRUE(datasheet::ImportSheet(*fresh.activeSheet(), back, video));
        ASSERT_EQ(back.GetChannelCount(), int(c.slotList.size()));
        EXPECT_EQ(back.m_totalScans, 40);
        EXPECT_EQ(back.m_zeroScan, 5);
        EXPECT_EQ(back.m_frameCount, 4);
        for (size_t k = 0; k < c.slotList.size(); ++k) {
            const size_t from = size_t(c.slotList[k]);
            EXPECT_TRUE(back.m_channelPresent[k]);
            EXPECT_FLOAT_EQ(back.m_scale[k], d.m_scale[from]);
            EXPECT_FLOAT_EQ(back.m_offset[k], d.m_offset[from]);
            EXPECT_EQ(back.m_labels[k], d.m_labels[from]);
            EXPECT_EQ(back.m_units[k], d.m_units[from]);
            for (int i = 0; i < 40; i += 13)
                EXPECT_NEAR(back.m_channelArrays[k][size_t(i)], d.m_channelArrays[k][size_t(i)],
                            std::fabs(d.m_channelArrays[k][size_t(i)]) * 1e-5 + 1e-4)
                    << "slot " << from << " scaled " << c.scaled << " scan " << i;
        }
    }
}

// The zero point is A11's, whatever the video's zero frame: data that start before the video (a
// synchronised recording's) or after its zero frame keep their place. Only a video whose zero frame
// is 0 and came with nothing (no configuration file, no recording) takes its zero frame from it,
// and never one below 0.
TEST_F(SheetLayout, ZeroPointFromA11WhateverTheVideosZeroFrame)
{
    struct Case {
        int zp, videoZero;
        bool known;
        int zeroFrame;  // the video's after the import
    };
    const Case cases[] = {{250, 0, false, 25}, {250, 7, true, 7},  {130, 10, true, 10},
                          {-20, 0, false, 0},  {30, 0, true, 0},   {-20, 0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ZP " << c.zp << ", video zero frame " << c.videoZero
                                        << (c.known ? " known" : ""));
        wb::Workbook book;
        wb::Sheet& sheet = *book.activeSheet();
        exportTo(sheet, channels({0}, 600, c.zp), false);
        ASSERT_EQ(sheet.cell(u"A11").number(), -c.zp);
        CChannelData d;
        datasheet::SheetVideo video{60, c.videoZero, c.known};
        ASSERT_TRUE(datasheet::ImportSheet(sheet, d, video));
        EXPECT_EQ(d.m_zeroScan, c.zp);
        EXPECT_EQ(video.zeroFrame, c.zeroFrame);
        // Frame 20 is scan ZP + (20 - zero frame) x 10: with zero frame 0 and ZP 30 scan 230, the
        // exported ramp's 226.75, not scan 200's.
        const int scan = d.GetScanIndexForFrame(20, video.zeroFrame);
        EXPECT_EQ(scan, c.zp + (20 - c.zeroFrame) * 10);
        EXPECT_FLOAT_EQ(d.sample(0, scan), float(scan) - 3.25f);
    }
}

// A workbook whose first sheet holds notes and whose second the export: the export's sheet is the
// one read. A sheet without the counts is refused, not read as rate 0 and no scans.
TEST_F(SheetLayout, TheExportsSheetIsFoundAndOneWithoutCountsRefused)
{
    wb::Sheet& notes = sheet;
    notes.setText(0, 0, QStringLiteral("Run 12, wind from the west"));
    notes.setText(2, 0, QStringLiteral("Total Scans: see second sheet"));
    wb::Sheet& data = *book.addSheet(QStringLiteral("Data"));
    exportTo(data, channels({0, 1}, 30, 4), false);
    ASSERT_EQ(book.activeSheet(), &notes);
    EXPECT_FALSE(datasheet::HoldsExportLayout(notes));
    EXPECT_EQ(&datasheet::DataSheetOf(book), &data);
    book.setActiveSheet(1);
    EXPECT_EQ(&datasheet::DataSheetOf(book), &data);

    // Read on its own, the notes sheet is refused with the sheet's message; so are counts of 0.
    wb::Workbook zeroRate;
    exportTo(*zeroRate.activeSheet(), channels({0}, 30), false);
    zeroRate.activeSheet()->setNumber(u"B2", 0);
    wb::Workbook zeroPerFrame;
    exportTo(*zeroPerFrame.activeSheet(), channels({0}, 30), false);
    zeroPerFrame.activeSheet()->setNumber(u"B3", 0);
    for (const wb::Sheet* refused : {&notes, zeroRate.activeSheet(), zeroPerFrame.activeSheet()}) {
        CChannelData d = channels({3}, 7);
        datasheet::SheetVideo video{1, 0};
        rec.clear();
        EXPECT_FALSE(datasheet::ImportSheet(*refused, d, video));
        EXPECT_EQ(rec.texts(), QStringList{"Error reading from sheet."});
        EXPECT_EQ(d.m_totalScans, 7);
    }
    CChannelData d;
    datasheet::SheetVideo video{3, 0};
    ASSERT_TRUE(datasheet::ImportSheet(datasheet::DataSheetOf(book), d, video));
    EXPECT_EQ(d.GetChannelCount(), 2);
    EXPECT_EQ(d.m_totalScans, 30);
}

// The data are the video's when they cover its frames: as many whole frames, or the last one
// short of scans as a recording timed by the card ends.
TEST(SheetScans, FitTheFramesTheyCover)
{
    struct Case {
        int scans, perFrame, frames;
        bool fit;
    };
    const Case cases[] = {{1000, 10, 100, true}, {991, 10, 100, true}, {999, 10, 100, true}, {990, 10, 100, false},
                          {1005, 10, 100, true}, {1010, 10, 100, false}, {0, 10, 0, true}, {100, 0, 10, false}};
    for (const Case& c : cases)
        EXPECT_EQ(datasheet::ScansFitFrames(c.scans, c.perFrame, c.frames), c.fit)
            << c.scans << " scans, " << c.perFrame << " a frame, " << c.frames << " frames";
}

TEST_F(SheetLayout, ReadsOnlyTheScansB4Counts)
{
    exportTo(sheet, channels({0}, 30), false);
    sheet.setNumber(u"B4", 12);
    CChannelData d;
    datasheet::SheetVideo video;
    ASSERT_TRUE(datasheet::ImportSheet(sheet, d, video));
    EXPECT_EQ(d.m_totalScans, 12);
    EXPECT_EQ(d.m_channelArrays[0].size(), 12u);
    EXPECT_FLOAT_EQ(d.m_channelArrays[0][11], 11 - 3.25f);
}

TEST_F(SheetLayout, RefusedSheetsLeaveTheDataAsItWas)
{
    struct Case {
        const char* cell;
        const char* text;  // written as typed
    };
    const Case cases[] = {
        {"D10", "Ch64:"},     // no such slot
        {"D10", "Ch0:"},      // a slot twice
        {"D10", "Chx:"},      // no number
        {"B4", "5000000"},    // more scans than rows present: no allocation on its word
        {"B4", "-1"},
        {"B3", "ten"},
    };
    for (const Case& c : cases) {
        wb::Workbook fresh;
        wb::Sheet& s = *fresh.activeSheet();
        exportTo(s, channels({0, 1}, 20), false);
        s.setCellAuto(QString::fromLatin1(c.cell), QString::fromLatin1(c.text));
        CChannelData d = channels({3}, 7);
        datasheet::SheetVideo video{1, 0};
        rec.clear();
        EXPECT_FALSE(datasheet::ImportSheet(s, d, video)) << c.cell << "=" << c.text;
        EXPECT_EQ(rec.texts(), QStringList{"Error reading from sheet."});
        EXPECT_EQ(rec.calls().back().caption, "Read Aborted");
        EXPECT_EQ(d.GetChannelCount(), 1);
        EXPECT_TRUE(d.m_channelPresent[3]);
        EXPECT_EQ(d.m_totalScans, 7);
        EXPECT_EQ(video.zeroFrame, 0);
    }
}

TEST_F(SheetLayout, TheSavedWorkbookReadsBack)
{
    TestDir dir;
    const CChannelData d = channels({1, 6}, 50, 10);
    exportTo(sheet, d, true);
    QString written;
    ASSERT_TRUE(book.save(dir.file("RunData.xlsx"), nullptr, &written));
    wb::Workbook reread;
    ASSERT_TRUE(reread.load(written));
    CChannelData back;
    datasheet::SheetVideo video{5, 1};
    ASSERT_TRUE(datasheet::ImportSheet(*reread.activeSheet(), back, video));
    EXPECT_EQ(back.GetChannelCount(), 2);
    EXPECT_EQ(back.m_labels[1], "Sensor 6");
    EXPECT_FLOAT_EQ(back.m_scale[1], 6.5f);
    EXPECT_NEAR(back.m_channelArrays[1][49], d.m_channelArrays[1][49], 1e-3);
}

TEST_F(SheetLayout, ExportCancelledOrTooLong)
{
    const CChannelData d = channels({0}, 40000);
    int calls = 0;
    EXPECT_FALSE(datasheet::ExportSheetScans(sheet, d, false, [&](int) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    CChannelData tooLong = channels({0}, 1);
    tooLong.m_channelArrays[0].resize(size_t(datasheet::kMaxScans) + 1);
    wb::Workbook other;
    EXPECT_FALSE(datasheet::ExportSheetScans(*other.activeSheet(), tooLong, false));
    EXPECT_EQ(other.activeSheet()->cellCount(), 0);
}

TEST_F(SheetLayout, AnImportCancelledWithinItsOneColumnLeavesTheDataAsItWas)
{
    exportTo(sheet, channels({0}, 70000), false);
    CChannelData d = channels({3}, 7);
    datasheet::SheetVideo video{1, 0};
    std::vector<int> steps;
    EXPECT_FALSE(datasheet::ImportSheet(sheet, d, video, [&](int percent) {
        steps.push_back(percent);
        return steps.size() < 2;
    }));
    EXPECT_EQ(steps, (std::vector<int>{0, 93})) << "a step comes within a long column";
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_TRUE(d.m_channelPresent[3]);
    EXPECT_EQ(d.m_totalScans, 7);
    EXPECT_EQ(video.zeroFrame, 0);
}

namespace {

// Data sheets of 3 scans of one channel as another program writes them: for each pair of
// arguments (path, replacement) one file with a cell replaced ("C11==1+1" a formula, "C12=abc" a
// text). openpyxl stores no value with a formula: nothing computed it.
const char* kWriteSheets = R"(
import sys, openpyxl
for path, replacement in zip(sys.argv[1::2], sys.argv[2::2]):
    book = openpyxl.Workbook()
    ws = book.active
    for cell, value in [("A1", "RunData"), ("A2", "Scan Rate:"), ("B2", 2000), ("A3", "Scans/Frame:"), ("B3", 10),
                        ("A4", "Total Scans:"), ("B4", 3), ("A5", "Scaled"), ("B5", "No"), ("C6", 1.0), ("C7", 0.0),
                        ("C8", "Force"), ("C9", "N"), ("A10", "Scan:"), ("B10", "Time:"), ("C10", "Ch0:")]:
        ws[cell] = value
    for i in range(3):
        ws.cell(row=11 + i, column=1, value=i - 1)
        ws.cell(row=11 + i, column=2, value=(i - 1) / 2000)
        ws.cell(row=11 + i, column=3, value=0.5 * i)
    cell, value = replacement.split("=", 1)
    ws[cell] = value
    book.save(path)
)";

} // namespace

// A cell read that holds a formula nobody computed, or a text for a number, ends the import with
// a message naming the cell, instead of reading as 0.
TEST_F(SheetLayout, FormulasWithoutValuesAndTextsForNumbersAreRefused)
{
    const QString python = OpenpyxlPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const QString formula = QString::fromLatin1(datasheet::kUncomputedText);
    struct Case {
        const char* replace;
        QString text;  // empty: imported
    };
    const Case cases[] = {
        {"C11=0", {}},
        {"C12==1+1", formula.arg("C12")},
        {"B4==1+2", formula.arg("B4")},
        {"C6==2/2", formula.arg("C6")},
        {"C10==\"Ch0:\"", formula.arg("C10")},
        {"C13=abc", QStringLiteral("Cell C13 holds no number: \"abc\".")},
    };
    TestDir dir;
    QStringList arguments{"-c", kWriteSheets};
    for (size_t i = 0; i < std::size(cases); ++i)
        arguments << dir.file(QStringLiteral("Sheet%1.xlsx").arg(i)) << QString::fromLatin1(cases[i].replace);
    QProcess py;
    py.start(python, arguments);
    ASSERT_TRUE(py.waitForFinished(-1));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.replace);
        wb::Workbook book;
        ASSERT_TRUE(book.load(dir.file(QStringLiteral("Sheet%1.xlsx").arg(i))));
        CChannelData d = channels({3}, 7);
        datasheet::SheetVideo video{1, 0};
        rec.clear();
        EXPECT_EQ(datasheet::ImportSheet(*book.activeSheet(), d, video), c.text.isEmpty());
        if (c.text.isEmpty()) {
            EXPECT_TRUE(rec.calls().empty());
            EXPECT_EQ(d.m_totalScans, 3);
            EXPECT_EQ(d.m_zeroScan, 1);
            EXPECT_EQ(d.m_channelArrays[0], (std::vector<float>{0.0f, 0.5f, 1.0f}));
            continue;
        }
        EXPECT_EQ(rec.texts(), QStringList{c.text});
        EXPECT_EQ(rec.calls().back().caption, "Read Aborted");
        EXPECT_TRUE(d.m_channelPresent[3]);
        EXPECT_EQ(d.m_totalScans, 7);
    }
}
