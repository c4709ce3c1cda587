// Data acquisition in the program as it ships, on the emulated board: Acquisition Settings refused
// while data acquisition is off and editing the channel table once on, the channel flags of the
// frame following it; the acquisition window's start, the camera's first frame and a trigger
// ending in a graph of the run.
#include "emulators/daq/EmulatedBoard.h"
#include "externaldata/acquisition/AcquisitionSettings.h"
#include "externaldata/acquisition/DataAcquisitionSettingsDlg.h"
#include "externaldata/acquisition/StandAloneDataDlg.h"
#include "platform/framework/ControlMap.h"
#include "shell/ModalAnswerer.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

class StartedAcquisitionTest : public StartedAppTest {
protected:
    StartedAcquisitionTest() { withSubsystems = true; }
};

} // namespace

TEST_F(StartedAcquisitionTest, AcquisitionSettingsEditTheChannelsTheFrameSees)
{
    frame->recordOptions().useTavro = 0;
    frame->commandAction(ids::ID_ACQUISITION_SETTINGS)->trigger();
    EXPECT_EQ(rec.lastText(), "Data acquisition is not currently enabled. Enable from Record Options.");

    frame->recordOptions().useTavro = 1;
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) {
        // Channel 5 on, then OK.
        auto* channel = fw::control<QComboBox>(d, CDataAcquisitionSettingsDlg::IDC_CHANNEL);
        channel->setCurrentIndex(channel->findText("5"));
        emit channel->activated(channel->currentIndex());
        fw::control<QCheckBox>(d, CDataAcquisitionSettingsDlg::IDC_ON)->click();
        fw::control<QPushButton>(d, CDataAcquisitionSettingsDlg::IDC_OK)->click();
    };
    frame->commandAction(ids::ID_ACQUISITION_SETTINGS)->trigger();
    EXPECT_EQ(modal.titles, QStringList{"Data Acquisition Settings"});
    EXPECT_TRUE(frame->acquisitionChannelOn(5));
    EXPECT_FALSE(frame->acquisitionChannelOn(4));
    EXPECT_EQ(frame->acquisitionSettings().GetEnabledChannelCount(), 1);
}

TEST_F(StartedAcquisitionTest, TheAcquisitionWindowsRunEndsInAGraph)
{
    AcquisitionSettings& settings = frame->acquisitionSettings();
    settings.channelOn[0] = settings.channelOn[3] = 1;
    frame->commandAction(ids::ID_SHOW_ACQUISITION_WINDOWS)->trigger();
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    auto* board = dynamic_cast<daq::EmulatedDriver&>(frame->daqDriver()).emulated(1);
    ASSERT_TRUE(board);

    // 20 frames of 10 scans at 100 frames/s: two tenths of a second of scans.
    const std::pair<int, const char*> fields[] = {{CStandAloneDataDlg::IDC_FRAME_RATE, "100"},
                                                  {CStandAloneDataDlg::IDC_SPF, "10"},
                                                  {CStandAloneDataDlg::IDC_FRAMES, "20"},
                                                  {CStandAloneDataDlg::IDC_TRIGGER_POSITION, "50"}};
    for (const auto& [id, text] : fields)
        fw::control<QLineEdit>(window, id)->setText(QString::fromLatin1(text));
    QSignalSpy finished(window, &CStandAloneDataDlg::sensorsFinished);
    fw::control<QPushButton>(window, CStandAloneDataDlg::IDC_START)->click();
    ASSERT_TRUE(window->acquisition().IsAcquiring()) << rec.texts().join("; ").toStdString();
    board->cameraStart();
    board->triggerAtScan(55);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(window->acquisition().IsAcquiring());
    const CChannelData& data = window->acquisition().data();
    // 90 scans follow the trigger.
    EXPECT_EQ(data.m_totalScans, 145);
    EXPECT_EQ(data.GetChannelCount(), 2);
    EXPECT_EQ(data.m_triggerScan, 55);
    ASSERT_TRUE(window->dataGraph());
    EXPECT_TRUE(window->dataGraph()->isVisible());

    // The test panel's other buttons once: by hand, a stop ends a second run.
    fw::control<QPushButton>(window, CStandAloneDataDlg::IDC_START)->click();
    board->cameraStart();
    for (int id : {int(CStandAloneDataDlg::IDC_TRIGGER_STOP), int(CStandAloneDataDlg::IDC_SET_TICKS),
                   int(CStandAloneDataDlg::IDC_SET_EDGE), int(CStandAloneDataDlg::IDC_CORRECTION), 1476, 1477, 1478,
                   1520})
        fw::control<QPushButton>(window, id)->click();
    ASSERT_TRUE(finished.wait(5000));
    fw::control<QPushButton>(window, CStandAloneDataDlg::IDC_STOP)->click();
    EXPECT_TRUE(window->acquisition().triggerActivated());
}
