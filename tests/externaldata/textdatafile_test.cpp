// The analog-data text file: exact bytes, round trips, old files, and files that must be refused
// without a crash or a change to the data already held.
#include "common/CommaLocale.h"
#include "common/FakeFrameLink.h"
#include "common/FileSizeLimit.h"
#include "common/TestFiles.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/NumberText.h"
#include "externaldata/analog/TextDataFile.h"
#include "platform/framework/RecordingPrompt.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Two channels in slots 2 and 17, ZP 100, a label of two words.
CChannelData twoChannels()
{
    CChannelData d;
    std::array<int, 64> present{};
    present[2] = present[17] = 1;
    // The second argument sizes each array to 2 scans, which the golden header reads back as Total
    // Scans 2; both arrays are then filled below.
    d.setChannels(present, 2);
    d.m_scanRate = 1000;
    d.m_scansPerFrame = 10;
    d.m_frameCount = 0;
    // At 1000 scans/s a zero point of 100 makes the first row index 0 - 100 = -100 at time -0.1 s,
    // and the second -99 at -0.099 s.
    d.m_zeroScan = 100;
    d.m_triggerScan = 150;
    // Only slot 2 gets a scale and offset; slot 17 keeps the values the golden header prints as 1
    // and 0.
    d.m_scale[2] = 2.5f;
    d.m_offset[2] = -1.0f;
    d.m_labels[2] = QStringLiteral("Left Foot");
    d.m_units[2] = QStringLiteral("V");
    d.m_labels[17] = QStringLiteral("Right");
    d.m_units[17] = QStringLiteral("mV");
    d.m_channelArrays[0] = {1.5f, -0.25f};
    d.m_channelArrays[1] = {1000.0f, 0.0f};
    return d;
}

std::string written(const CChannelData& d, bool scaled, int threads = 0)
{
    // Writes into an in-memory buffer and returns its bytes; a failed write marks the test failed
    // without stopping it, and threads is passed to the writer as given.
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteChannelDataText(b, d, scaled, {}, threads));
    return b.data().toStdString();
}

} // namespace

TEST(TextDataFile, GoldenBytesUnderADecimalCommaLocale)
{
    // Switches to a decimal-comma locale while this object lives; the expected text still uses
    // decimal points, so the writer's numbers must not follow the locale.
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no decimal-comma locale can be made here";
    // Every line ends in CR LF, label cells are padded to 16 characters and unit cells to 10, and
    // the samples are raw because scaled is false.
    const std::string expected =
        "Scan Rate:  1000\r\n"
        "Scans Per Frame:  10\r\n"
        "Total Scans:  2\r\n"
        "ZP: 100 \t TP: 150 \r\n"
        "Number of Channels:  2\r\n"
        "Scaled:  No\r\n"
        "Scale Factor:     \t2.500000e+00\t1.000000e+00\t\r\n"
        "Offset:           \t-1.000000e+00\t0.000000e+00\t\r\n"
        "Label:            \tLeft Foot       \tRight           \t\r\n"
        "Units:            \tV         \tmV        \t\r\n"
        "Index      Time   \tCh.02  \tCh.17  \t\r\n"
        "-100   \t-0.1000000\t1.500000e+00\t1.000000e+03\t\r\n"
        "-99    \t-0.0990000\t-2.500000e-01\t0.000000e+00\t\r\n";
    EXPECT_EQ(written(twoChannels(), false), expected);

    // Read back under the same locale: slots, numbers and the whole label.
    CChannelData back;
    // Reading the same bytes under the comma locale must give back the slots, the ZP and TP values
    // and the whole two-word label.
    ASSERT_TRUE(ReadChannelDataText(expected, back));
    EXPECT_EQ(back.GetChannelCount(), 2);
    EXPECT_EQ(back.slotOfArray(0), 2);
    EXPECT_EQ(back.slotOfArray(1), 17);
    EXPECT_EQ(back.m_zeroScan, 100);
    EXPECT_EQ(back.m_triggerScan, 150);
    EXPECT_EQ(back.m_scale[2], 2.5f);
    EXPECT_EQ(back.m_offset[2], -1.0f);
    EXPECT_EQ(back.m_labels[2], QStringLiteral("Left Foot"));
    EXPECT_EQ(back.m_units[17], QStringLiteral("mV"));
    EXPECT_EQ(back.m_channelArrays[0], (std::vector<float>{1.5f, -0.25f}));
    EXPECT_EQ(back.m_frameCount, 0);  // 2 scans / 10 per frame
}

TEST(TextDataFile, RawAndScaledRoundTrips)
{
    CChannelData d = twoChannels();
    // Values of very different sizes, down to 1e-7, check that the seven significant digits
    // written are enough to read back.
    d.m_channelArrays[0] = {1.5f, -0.25f, 3.14159f, 1e-7f};
    d.m_channelArrays[1] = {1000.0f, 0.0f, -7.5e4f, 12.0f};
    // The arrays were replaced by hand, so the scan count is set to match them.
    d.m_totalScans = 4;
    for (bool scaled : {false, true}) {
        SCOPED_TRACE(scaled ? "scaled" : "raw");
        const std::string text = written(d, scaled);
        EXPECT_NE(text.find(scaled ? "Scaled:  Yes\r\n" : "Scaled:  No\r\n"), std::string::npos);
        CChannelData back;
        ASSERT_TRUE(ReadChannelDataText(text, back));
        ASSERT_EQ(back.m_totalScans, 4);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 4; ++i) {
                const float want = d.m_channelArrays[size_t(j)][size_t(i)];
                // The tolerance is 1e-5 relative, or 1e-5 absolute for values below 1; a raw file
                // and a scaled file must both read back to the raw samples.
                EXPECT_NEAR(back.sample(j, i), want, 1e-5 * std::max(1.0f, std::fabs(want))) << j << "," << i;
            }
    }
}

TEST(TextDataFile, OldFileWithoutTheZeroLineAndAZeroScale)
{
    // No line 4: ZP from the first row's index; TP left as it was. A zero scale in a scaled file
    // reads as 0.
    const std::string text =
        "Scan Rate:  500\r\nScans Per Frame:  5\r\nTotal Scans:  2\r\nNumber of Channels:  1\r\nScaled:  Yes\r\n"
        "Scale Factor:     \t0.000000e+00\t\r\nOffset:           \t1.000000e+00\t\r\n"
        "Label:            \tA               \t\r\nUnits:            \tV         \t\r\n"
        "Index      Time   \tCh.00  \t\r\n"
        "-20    \t-0.0400000\t3.000000e+00\t\r\n-19    \t-0.0380000\t4.000000e+00\t\r\n";
    CChannelData d;
    d.m_triggerScan = 7;
    ASSERT_TRUE(ReadChannelDataText(text, d));
    // The first row's index is -20, so the zero point is taken as 20 scans in.
    EXPECT_EQ(d.m_zeroScan, 20);
    EXPECT_EQ(d.m_triggerScan, 7);
    EXPECT_EQ(d.m_channelArrays[0], (std::vector<float>{0.0f, 0.0f}));
    // A lone "\n" per line reads the same.
    std::string lf = text;
    // Each pass erases the CR of the first remaining CR LF and searches again from the start.
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;)
        lf.erase(p, 1);
    CChannelData e;
    ASSERT_TRUE(ReadChannelDataText(lf, e));
    EXPECT_EQ(e.m_zeroScan, 20);
}

TEST(TextDataFile, RefusedFilesLeaveTheDataAsItWas)
{
    const std::string good = written(twoChannels(), false);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        // Replaces only the first occurrence; each case's from-string must occur in the good text.
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* name;
        std::string text;
        QString message;  // empty: refused silently as an unreadable header
    };
    // Header errors are refused with no message; a row error names the zero-based scan of the
    // first bad row, so an error in the second row (index -99) reports scan 1.
    const std::vector<Case> cases = {
        {"not a data file", "Hello\r\n", {}},
        {"scans per frame 0", replaced("Scans Per Frame:  10", "Scans Per Frame:  0"), {}},
        {"slot 64", replaced("Ch.17", "Ch.64"), {}},
        {"slot named twice", replaced("Ch.17", "Ch.02"), {}},
        {"heads fewer than channels", replaced("Number of Channels:  2", "Number of Channels:  3"), {}},
        {"scans without channels", replaced("Number of Channels:  2", "Number of Channels:  0"), {}},
        {"a short row", replaced("-2.500000e-01\t0.000000e+00\t", "-2.500000e-01\t"), QStringLiteral("Error reading scan 1")},
        {"a row cut off", good.substr(0, good.size() - 30), QStringLiteral("Error reading scan 1")},
        {"a field not a number", replaced("-2.500000e-01", "x"), QStringLiteral("Error reading scan 1")},
        // A number with more after it is no number: a decimal comma would read 1,5 as 1.
        {"a sample with a decimal comma", replaced("-2.500000e-01", "-2,500000e-01"), QStringLiteral("Error reading scan 1")},
        {"a sample with a unit after it", replaced("-2.500000e-01", "-2.500000e-01 V"), QStringLiteral("Error reading scan 1")},
        {"a time with a decimal comma", replaced("-0.0990000", "-0,0990000"), QStringLiteral("Error reading scan 1")},
        // The header's scales and offsets likewise: "2,5" is not 2, nor "-1,0" -1.
        {"a scale with a decimal comma", replaced("2.500000e+00", "2,500000e+00"),
         QStringLiteral("Error reading the Scale Factor of Ch.02: \"2,500000e+00\" is not a number.")},
        {"an offset with a decimal comma", replaced("-1.000000e+00", "-1,5"),
         QStringLiteral("Error reading the Offset of Ch.02: \"-1,5\" is not a number.")},
        {"a scale that is no number", replaced("\t1.000000e+00\t\r\n", "\tone\t\r\n"),
         QStringLiteral("Error reading the Scale Factor of Ch.17: \"one\" is not a number.")},
        {"an index with a letter", replaced("-99    ", "-99a   "), QStringLiteral("Error reading scan 1")},
        {"every row written with decimal commas", [&] {
             std::string s = good;
             // Starts at the first row, whose -100 is the first such text in the file, so the
             // header keeps its points; row 0 is then the first to fail.
             for (size_t p = s.find("-100"); p < s.size(); ++p)
                 if (s[p] == '.')
                     s[p] = ',';
             return s;
         }(), QStringLiteral("Error reading scan 0")},
        // More scans announced than the file holds: the first missing row is named, and nothing
        // is set aside for the rows that are not there.
        {"3 scans announced, 2 held", replaced("Total Scans:  2", "Total Scans:  3"), QStringLiteral("Error reading scan 2")},
        {"10^9 scans in 200 bytes", replaced("Total Scans:  2", "Total Scans:  1000000000"), QStringLiteral("Error reading scan 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped(rec);
        CChannelData d;
        // A scan rate of 42 marks the held data, so any field the read wrote before refusing would
        // show.
        d.m_scanRate = 42;
        EXPECT_FALSE(ReadChannelDataText(c.text, d));
        EXPECT_EQ(d.m_scanRate, 42);
        EXPECT_EQ(d.GetChannelCount(), 0);
        // A case with an empty expected message must show no prompt at all.
        EXPECT_EQ(rec.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

TEST(TextDataFile, AppendAddsScansAndABadAppendChangesNothing)
{
    const std::string second = written(twoChannels(), false);
    CChannelData d = twoChannels();
    d.m_frameCount = 0;
    FakeFrameLink frame;
    d.setFrameLink(&frame);
    // Appending the same two scans doubles the count to 4 and keeps the held zero point of 100.
    ASSERT_TRUE(AppendChannelDataText(second, d));
    // The status line shows the append notice and is then cleared with an empty text.
    EXPECT_EQ(frame.statusTexts, (QStringList{"Appending Data.", QString()}));
    EXPECT_EQ(frame.statusBusy, (QList<bool>{true, false})) << "the busy notice shows while it appends";
    EXPECT_EQ(d.m_totalScans, 4);
    EXPECT_EQ(d.m_channelArrays[1], (std::vector<float>{1000.0f, 0.0f, 1000.0f, 0.0f}));
    EXPECT_EQ(d.m_zeroScan, 100);

    CChannelData other = twoChannels();
    other.m_scanRate = 2000;
    std::string badRow = second;
    // 13 is the length of "-2.500000e-01", so the second row's first sample becomes "?".
    badRow.replace(badRow.find("-2.500000e-01"), 13, "?");
    struct Case {
        const char* name;
        std::string text;
        QString message;
    };
    const std::vector<Case> cases = {
        {"other rate", written(other, false), QString::fromLatin1(kAppendMismatchText)},
        {"a scale with a decimal comma", std::string(second).replace(second.find("2.500000e+00"), 12, "2,500000e+00"),
         QStringLiteral("Error reading the Scale Factor of Ch.02: \"2,500000e+00\" is not a number.")},
        {"bad row", badRow, QStringLiteral("Error reading scan 1")},
        {"10^9 scans in 200 bytes", std::string(second).replace(second.find("Total Scans:  2"), 15, "Total Scans:  1000000000"),
         QStringLiteral("Error reading scan 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped(rec);
        // A copy taken before each append shows that neither the scan count nor any array changed.
        CChannelData before = d;
        EXPECT_FALSE(AppendChannelDataText(c.text, d));
        EXPECT_EQ(rec.texts(), QStringList{c.message});
        EXPECT_EQ(d.m_totalScans, before.m_totalScans);
        EXPECT_EQ(d.m_channelArrays, before.m_channelArrays);
    }
}

TEST(TextDataFile, FileWritesScaledAsTheFrameSaysAndNotWithoutDiskSpace)
{
    TestDir dir;
    FakeFrameLink frame;
    CChannelData d = twoChannels();
    d.setFrameLink(&frame);
    const QString path = dir.file(QStringLiteral("a.au2"));
    // With the frame asking for scaled data, the file is written with the scale and offset
    // applied.
    frame.scaleData = true;
    ASSERT_EQ(d.writeText(path), DataFileWrite::Written);
    EXPECT_TRUE(readAll(path).contains("Scaled:  Yes"));
    EXPECT_TRUE(readAll(path).contains("\t2.750000e+00\t"));  // 1.5 x 2.5 - 1

    // Refused for space: the old file stays whole.
    frame.freeKB = 0;
    const QByteArray before = readAll(path);
    EXPECT_EQ(d.writeText(path), DataFileWrite::NoRoom);
    EXPECT_EQ(readAll(path), before);

    CChannelData back(&frame);
    // The file holds 2.75 for the first sample; reading undoes scale and offset, (2.75 + 1) / 2.5
    // = 1.5.
    ASSERT_TRUE(back.readText(path, false));
    EXPECT_NEAR(back.sample(0, 0), 1.5f, 1e-6);
}

// A file the disk takes only in part (its last bytes refused as the file is closed) is not written:
// the earlier file of that name stays, and the export says it failed.
TEST(TextDataFile, AFileTheDiskTakesOnlyInPartIsNotWritten)
{
    TestDir dir;
    const QString path = dir.file("run.au2");
    writeAll(path, "an earlier export");
    DataFileWrite result = DataFileWrite::Written;
    // Caps files written inside the callback at 64 bytes, far below the export's size, so its last
    // bytes are refused.
    withFileSizeLimit(64, [&] { result = WriteChannelDataTextFile(path, twoChannels()); });
    EXPECT_EQ(result, DataFileWrite::Failed);
    // Compared with == rather than EXPECT_EQ so a failure reports the size instead of the bytes.
    EXPECT_TRUE(readAll(path) == "an earlier export") << readAll(path).size() << " bytes";
}

TEST(TextDataFile, NumberTextsAreThoseOfTheCLibrary)
{
    // Random floats of every exponent, ties, zeros, extremes and times of long runs.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 9.9999995, 9.9999994, 12345675.0, 12345665.0, 0.5,
                                  1e-45, 3.4028235e38, 1.2345675e-5, 0.0999999, -0.099, 1e-7, 5e-8, 4.9999999e-8,
                                  123.45678949999999, 99999999.99999999, 1e8, 2.5e15};
    // A linear congruential sequence; its 32 bits are reused as a float's bits, so every sign and
    // exponent turns up, and NaN and infinity are skipped.
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1664525u + 1013904223u;
        float f;
        std::memcpy(&f, &x, sizeof f);
        if (std::isfinite(f))
            values.push_back(f);
        // Also a multiple of 1/78125 between -12.8 and 12.8, a value of the kind the Time column
        // prints.
        values.push_back(double(int(x % 2000001) - 1000000) * (1.0 / 78125));  // a time column
    }
    int wrong = 0;
    for (double v : values) {
        char ours[400], libc[400];
        *numbertext::exp6(ours, v) = 0;
        std::snprintf(libc, sizeof libc, "%e", v);
        // Every mismatch is counted, but only the first four are reported, so a systematic
        // difference does not flood the log.
        if (std::strcmp(ours, libc) != 0 && ++wrong < 5)
            ADD_FAILURE() << ours << " vs " << libc;
        *numbertext::fixed7(ours, v) = 0;
        std::snprintf(libc, sizeof libc, "%.7f", v);
        if (std::strcmp(ours, libc) != 0 && ++wrong < 5)
            ADD_FAILURE() << ours << " vs " << libc;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TextDataFile, RowsFormattedOnSeveralWorkersAreTheBytesOfOneThread)
{
    // Many chunks and a short last one; values of every size and sign, some that round on a tie.
    constexpr size_t kScans = 30001;
    CChannelData d = twoChannels();
    d.setChannels(d.m_channelPresent, int(kScans));
    unsigned x = 12345;
    for (size_t i = 0; i < kScans; ++i) {
        x = x * 1664525u + 1013904223u;
        // A signed 24-bit mantissa scaled by 2^-40 up to 2^39 gives samples of both signs and
        // widely varied size.
        d.m_channelArrays[0][i] = std::ldexp(float(int(x >> 8) - (1 << 23)), int(x % 80) - 40);
        d.m_channelArrays[1][i] = float(i) * 0.125f - 7.0f;
    }
    for (const bool scaled : {false, true}) {
        const std::string one = written(d, scaled, 1);
        // Eleven header lines plus one row per scan.
        EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 11 + long(kScans));
        // Each worker count, 0 included, must give exactly the single-threaded bytes.
        for (const int threads : {2, 3, 8, 0})
            EXPECT_TRUE(written(d, scaled, threads) == one) << "threads " << threads << " scaled " << scaled;
    }
}

TEST(TextDataFile, ACancelledWriteOrReadChangesNothingAndSaysNothing)
{
    TestDir dir;
    FakeFrameLink frame;
    // Enough scans for several steps.
    CChannelData d = twoChannels();
    d.setFrameLink(&frame);
    std::array<int, 64> present = d.m_channelPresent;
    // Resizes the arrays to 20000 scans in the same slots; channel 0 then holds its own scan
    // number.
    d.setChannels(present, 20000);
    for (size_t i = 0; i < 20000; ++i)
        d.m_channelArrays[0][i] = float(i);
    const QString path = dir.file(QStringLiteral("a.au2"));
    // The older file on disk is the short two-scan export.
    ASSERT_EQ(WriteChannelDataTextFile(path, twoChannels()), DataFileWrite::Written);
    const QByteArray older = readAll(path);

    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    std::vector<int> steps;
    // Records each step and returns true to go on; once three steps are recorded it returns false,
    // so the run stops at the 40 % step.
    const auto cancelAtThird = [&](int percent) {
        steps.push_back(percent);
        return steps.size() < 3;
    };
    EXPECT_EQ(WriteChannelDataTextFile(path, d, cancelAtThird), DataFileWrite::Failed);
    EXPECT_EQ(readAll(path), older) << "the older file stays whole";
    EXPECT_EQ(steps, (std::vector<int>{0, 20, 40}));

    // With the long file now in place, the read is cancelled the same way and must leave the held
    // two scans untouched.
    ASSERT_EQ(WriteChannelDataTextFile(path, d), DataFileWrite::Written);
    CChannelData held = twoChannels();
    held.setFrameLink(&frame);
    steps.clear();
    EXPECT_FALSE(ReadChannelDataTextFile(path, held, cancelAtThird));
    EXPECT_EQ(held.m_totalScans, 2);
    EXPECT_EQ(held.m_channelArrays, twoChannels().m_channelArrays);
    EXPECT_TRUE(rec.calls().empty()) << "a cancel is no read error";
    ASSERT_GE(frame.statusTexts.size(), 2);
    EXPECT_EQ(frame.statusTexts.mid(frame.statusTexts.size() - 2), (QStringList{"Importing Data.", QString()}))
        << "the status line is cleared";
    EXPECT_EQ(frame.statusBusy.mid(frame.statusBusy.size() - 2), (QList<bool>{true, false}))
        << "the busy notice shows while it reads";

    // A callback that always goes on reads all 20000 scans, and the last sample equals its scan
    // number.
    ASSERT_TRUE(ReadChannelDataTextFile(path, held, [](int) { return true; }));
    EXPECT_EQ(held.m_totalScans, 20000);
    EXPECT_EQ(held.sample(0, 19999), 19999.0f);
}
