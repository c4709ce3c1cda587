// The channel table of the acquisition board and what the board's name tells of it.
#include "common/TestFiles.h"
#include "emulators/daq/EmulatedBoard.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/Settings.h"

#include <gtest/gtest.h>

// Unknown names and the empty name fall back to 8 channels and 100000 samples per second; the
// emulated board's name matches the PCI-6071E row.
TEST(CAcquisitionSettingsDlg, BoardNameGivesChannelsAndRate)
{
    struct Case {
        const char* name;
        int channels, rate;
    };
    const Case cases[] = {
        {"PCI-6025E", 8, 200000},    {"PCI-6024E", 8, 200000},    {"DAQCard-6023E", 8, 200000},
        {"PCI-MIO-16E-10", 8, 100000}, {"PCI-6031E", 8, 100000}, {"PCI-6032E", 8, 100000},
        {"PCI-6033E", 32, 100000},   {"AT-AI-16E-4", 8, 250000}, {"PCI-MIO-16E-4", 8, 333000},
        {"PCI-MIO-16E-2", 8, 500000}, {"PCI-MIO-64E-3", 32, 500000}, {"PCI-MIO-16E-1", 8, 1250000},
        {"PCI-6071E", 32, 1250000},  {"EMU-6071E", 32, 1250000}, {"Something else", 8, 100000},
        {"", 8, 100000},
    };
    for (const Case& c : cases) {
        const BoardLimits b = BoardLimitsForName(QString::fromLatin1(c.name));
        EXPECT_EQ(b.differentialChannels, c.channels) << c.name;
        EXPECT_EQ(b.maxAggregateRate, c.rate) << c.name;
    }
}

TEST(CAcquisitionSettingsDlg, LimitRangeAndChannelRate)
{
    TestDir dir;
    fw::Settings none(dir.file(QStringLiteral("none.ini")));
    // With an empty settings file the table still has 16 entries and, with no channel on, the
    // range is -10000 to 10000.
    CAcquisitionSettingsDlg s;
    s.AllocateChannelTables(none);
    ASSERT_EQ(s.tableSize(), 16);
    int low = 0, high = 0;
    s.GetLimitRange(low, high);
    EXPECT_EQ(std::pair(low, high), std::pair(-10000, 10000));
    s.maxAggregateRate = 200000;
    // With no channel enabled the whole aggregate rate goes to a channel.
    EXPECT_EQ(s.UpdateMaxChannelRate(), 200000);

    s.channelOn[0] = s.channelOn[4] = s.channelOn[9] = 1;
    s.lowerLimit[0] = -0.5;
    s.upperLimit[0] = 4.2;
    s.lowerLimit[4] = 0;
    s.upperLimit[4] = 10;
    s.lowerLimit[9] = 0;
    s.upperLimit[9] = 1;
    s.GetLimitRange(low, high);
    // The lowest limit, -0.5, gives -1 and the highest, 10, gives 10; 4.2 and 1 change neither
    // end.
    EXPECT_EQ(std::pair(low, high), std::pair(-1, 10));
    EXPECT_EQ(s.GetEnabledChannelCount(), 3);
    // 200000 shared by 3 enabled channels gives 66666, the fraction dropped.
    EXPECT_EQ(s.UpdateMaxChannelRate(), 66666);
}

TEST(CAcquisitionSettingsDlg, StoredTableRoundTrip)
{
    TestDir dir;
    const QString ini = dir.file(QStringLiteral("t.ini"));
    {
        fw::Settings st(ini);
        CAcquisitionSettingsDlg s;
        s.AllocateChannelTables(st);
        s.channelOn[0] = 1;
        s.inputMode[3] = CAcquisitionSettingsDlg::Nrse;
        s.lowerLimit[0] = -2.5;
        s.upperLimit[15] = 7.125;
        s.deviceIndex = 2;
        s.daqConnector = 1;
        s.SaveSettings(st);
        // Flushed so the second Settings object reads what was saved.
        st.sync();
    }
    fw::Settings st(ini);
    // Entry 0 is "Channel 1"; limits are "%.4f" texts.
    EXPECT_EQ(st.readString(QStringLiteral("Acquisition/Lower Limit"), QStringLiteral("Channel 1"), {}),
              QStringLiteral("-2.5000"));
    // deviceIndex 2 is stored as 3.
    EXPECT_EQ(st.readInt(QStringLiteral("Acquisition"), QStringLiteral("Device"), 0), 3);
    st.writeString(QStringLiteral("Acquisition/Upper Limit"), QStringLiteral("Channel 2"), QStringLiteral("2.5000"));
    // Channel 3 is entry 2; its stored mode 9 reads back as Diff, while entry 3 keeps Nrse.
    st.writeInt(QStringLiteral("Acquisition/Input Mode"), QStringLiteral("Channel 3"), 9);  // no such mode
    CAcquisitionSettingsDlg back;
    back.AllocateChannelTables(st);
    EXPECT_EQ(back.channelOn[0], 1);
    EXPECT_EQ(back.inputMode[3], CAcquisitionSettingsDlg::Nrse);
    EXPECT_EQ(back.inputMode[2], CAcquisitionSettingsDlg::Diff);
    EXPECT_EQ(back.lowerLimit[0], -2.5);
    EXPECT_EQ(back.upperLimit[1], 2.5);
    EXPECT_EQ(back.upperLimit[15], 7.125);
    EXPECT_EQ(back.deviceIndex, 2);
    EXPECT_EQ(back.daqConnector, 1);
}

TEST(CAcquisitionSettingsDlg, DetectionReadsTheBoardOrReportsItMissing)
{
    TestDir dir;
    fw::Settings st(dir.file(QStringLiteral("d.ini")));
    ManualClock clock;
    daq::EmulatedDriver driver(clock);
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);

    CAcquisitionSettingsDlg s;
    // The emulated driver's own board reports 32 differential channels, giving a 64-entry table
    // and a channel rate of 1250000.
    ASSERT_TRUE(DetectDaqHardware(s, driver, st));
    EXPECT_EQ(s.differentialChannels, 32);
    EXPECT_EQ(s.tableSize(), 64);
    EXPECT_EQ(s.maxChannelRate, 1250000);

    driver.addBoard(2, QStringLiteral("PCI-6024E"));
    s.deviceIndex = 1;
    // deviceIndex 1 reaches the board added as number 2, the same plus one seen in the stored
    // Device entry.
    ASSERT_TRUE(DetectDaqHardware(s, driver, st));
    EXPECT_EQ(s.tableSize(), 16);
    EXPECT_EQ(s.maxAggregateRate, 200000);
    EXPECT_TRUE(rec.texts().isEmpty());

    // Gone from its slot: the message, and the table as it was.
    s.deviceIndex = 2;
    // No board answers as number 3, so detection fails and the table keeps its 16 entries.
    EXPECT_FALSE(DetectDaqHardware(s, driver, st));
    EXPECT_EQ(rec.texts(), QStringList{QString::fromLatin1(kNoDaqHardwareText)});
    EXPECT_EQ(s.tableSize(), 16);
    // A board that vanishes answers the same way; an unknown backend has no boards at all.
    driver.emulated(1)->setFault(QStringLiteral("name"), daq::Fault::Gone);
    s.deviceIndex = 0;
    EXPECT_FALSE(DetectDaqHardware(s, driver, st));
    EXPECT_FALSE(DetectDaqHardware(s, *daq::openDriver(QStringLiteral("nonesuch")), st));
    // One message for each of the three failed detections.
    EXPECT_EQ(rec.texts().size(), 3);
}
