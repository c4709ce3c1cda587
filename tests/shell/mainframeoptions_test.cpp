// Options switched from the main menu: check marks follow the options, the record options stay
// fixed while camera windows are open, and the recording modes exclude each other.
#include "PlaybackFakes.h"
#include "SystemConfigOwner.h"
#include "platform/framework/CmdUI.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "shell/SystemConfigDlg.h"

namespace {

class MainFrameOptionsTest : public StartedAppTest {
protected:
    // Routes a fresh update object for the command through the frame's handlers, so the returned
    // check and enabled flags are what the menu would show at this moment.
    fw::StateCmdUI state(int id)
    {
        fw::StateCmdUI ui(id);
        frame->routeUpdate(ui);
        return ui;
    }
    // Fires the frame's action for the command just as a menu click would.
    void run(int id) { frame->commandAction(id)->trigger(); }
    // Adds a fake camera window of the given type to the frame; position 1, for example, passes
    // 101 as the first constructor argument.
    FakeCameraView* camera(int position, int type)
    {
        auto* view = new FakeCameraView(100 + position, position);
        view->type = type;
        addCamera(*frame, view);
        return view;
    }
};

} // namespace

TEST_F(MainFrameOptionsTest, SystemTogglesInvertTheirOptionAndCheckFollows)
{
    const bool overwrite = frame->systemConfig().PromptBeforeOverwrite();
    // With the prompt on, the item is expected unchecked (0); with it off, checked (1).
    EXPECT_EQ(state(ids::ID_OPT_OVERWRITE_FILES).check, overwrite ? 0 : 1) << "checked when no prompt is asked";
    run(ids::ID_OPT_OVERWRITE_FILES);
    EXPECT_NE(frame->systemConfig().PromptBeforeOverwrite(), overwrite);
    EXPECT_EQ(state(ids::ID_OPT_OVERWRITE_FILES).check, overwrite ? 1 : 0);

    // One export format at a time, and the choice is stored.
    run(ids::ID_EXPORT_TO_TEMPLATE);
    EXPECT_EQ(state(ids::ID_EXPORT_TO_TEMPLATE).check, 1);
    EXPECT_EQ(state(ids::ID_EXPORT_TO_EXCEL).check, 0);
    EXPECT_EQ(state(ids::ID_EXPORT_TO_TEXT).check, 0);
    // A new dialog over its own config owner reads the settings back, so this checks what was
    // stored rather than the frame's copy.
    SystemConfigOwner owner;
    CSystemConfigDlg stored(owner);
    EXPECT_EQ(stored.ExportToExcel(), 2);
}

TEST_F(MainFrameOptionsTest, RecordOptionsWaitForTheCameraWindowsToClose)
{
    CRecordOptions& options = frame->recordOptions();
    const int liveVideo = options.liveVideoOption;
    // One open camera window is enough to lock the record options.
    camera(0, 2);
    run(ids::ID_REC_LIVE_VIDEO);
    EXPECT_EQ(rec.texts(), QStringList{"You must close all live camera windows before changing Record Options."});
    EXPECT_EQ(options.liveVideoOption, liveVideo);
    EXPECT_EQ(state(ids::ID_REC_LIVE_VIDEO).check, liveVideo);
    // Data recording is a record option too, so it is refused while the window is open and
    // useTavro keeps its 0.
    run(ids::ID_TOGGLE_DATA_RECORDING);
    EXPECT_EQ(options.useTavro, 0);

    // Setting all cameras at once needs cameras of one type.
    camera(1, 1);
    // Drops the earlier refusal so only the message from this command is compared.
    rec.clear();
    run(ids::ID_REC_SET_ALL_CAMERAS);
    EXPECT_EQ(rec.texts(), QStringList{"Cameras of different types have been opened.\nCannot enable simultaneous "
                                       "setting of all cameras."});
    EXPECT_EQ(options.setAllCameras, 0);
}

TEST_F(MainFrameOptionsTest, TheRecordingModesExcludeEachOther)
{
    CRecordOptions& options = frame->recordOptions();
    options.firstSlave = 1;
    // Turning on time sync clears the first-slave setting that was set to 1 above.
    run(ids::ID_TOGGLE_TIME_SYNC);
    EXPECT_EQ(options.useGpsIrig, 1);
    EXPECT_EQ(options.firstSlave, 0);
    // Data recording switches time sync back off.
    run(ids::ID_TOGGLE_DATA_RECORDING);
    EXPECT_EQ(options.useTavro, 1);
    EXPECT_EQ(options.useGpsIrig, 0);
    EXPECT_EQ(state(ids::ID_TOGGLE_DATA_RECORDING).check, 1);
    // While data recording is on, the video-and-data mode item is disabled.
    EXPECT_FALSE(state(ids::ID_MODE_VIDEO_AND_DATA).enabled);
    run(ids::ID_SYNCHRONIZED_DATA);
    EXPECT_TRUE(rec.texts().isEmpty());
    // Switching data recording off again makes the synchronized-data command refuse with a
    // message.
    run(ids::ID_TOGGLE_DATA_RECORDING);
    run(ids::ID_SYNCHRONIZED_DATA);
    EXPECT_EQ(rec.texts(), QStringList{"Data acquisition is not currently enabled. Enable from Record Options."});
    // The record options were stored with each change.
    CRecordOptions stored;
    // Both fields read 0 here because the last toggles turned data recording off and had already
    // cleared time sync.
    stored.LoadRecordingSettings();
    EXPECT_EQ(stored.useTavro, 0);
    EXPECT_EQ(stored.useGpsIrig, 0);
}
