// The camera view against a fake main frame: what each camera type makes, the title, the chain
// rules, and the settings it keeps for the next time.
#include "camera/CameraDoc.h"
#include "camera/CameraMenuModel.h"
#include "camera/CameraThreads.h"
#include "camera/CameraView.h"
#include "platform/framework/RecordingPrompt.h"
#include "common/FakeFrameLink.h"
#include "CameraTestSupport.h"
#include "DataAcquisition.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

struct CameraViewTest : ::testing::Test {
    // Points QSettings' user-scope INI files into the rig's directory before any view opens. The
    // settings each view keeps on destroy therefore land there, and the title test reads them back
    // through LoadCameraTypeSettings.
    void SetUp() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, rig.dir.file("settings")); }
    // A view opened for a camera entry, without a window around it.
    std::unique_ptr<CCameraView> open(int type, int number, int position = 0, QString label = QStringLiteral("Cam"))
    {
        // Builds the camera entry from the arguments: type, number, label and chain position. The
        // first field is always 0 here, so each test varies only what it passes to open.
        return OpenCameraView(link, recording.session, rig.rig, doc, {0, type, number, label, position});
    }
    TestRig rig;
    FakeFrameLink link;
    // Declared after link, since members are built in declaration order and the session is built
    // from link.
    TestSession recording{link};
    CCameraDoc doc;
    fw::RecordingPrompt rec;
    // Sends the views' prompts to rec, which every test reads through texts() or calls() in place
    // of a shown message box.
    fw::ScopedPrompt scoped{rec};
};

} // namespace

TEST_F(CameraViewTest, EachCameraTypeMakesItsCameraOrSaysWhyNot)
{
    // Each case pairs a camera type with whether a device should exist and the exact prompt texts
    // expected. Types 3 and 9 are accepted as types but fail to create, while 0 and 10 are refused
    // as unknown.
    struct Case {
        int type;
        bool camera;
        QStringList texts;
    } cases[] = {
        {2, true, {}},
        {1, true, {}},
        {3, false, {"Error opening camera.  Creation failed."}},
        {9, false, {"Error opening camera.  Creation failed."}},
        {0, false, {"Error: Unknown camera type requested."}},
        {10, false, {"Error: Unknown camera type requested."}},
    };
    for (const Case& c : cases) {
        // Cleared per case so each case's texts are compared on their own.
        rec.clear();
        auto view = open(c.type, 0);
        // A failed creation still returns a view, one that reports creationFailed and is already
        // closing. That is why OnDestroy runs for every case, not only the ones with a device.
        EXPECT_EQ(view->recorder()->device() != nullptr, c.camera) << c.type;
        EXPECT_EQ(view->creationFailed(), !c.camera) << c.type;
        EXPECT_EQ(view->isClosing(), !c.camera) << c.type;
        EXPECT_EQ(rec.texts(), c.texts) << c.type;
        view->OnDestroy();
    }
}

TEST_F(CameraViewTest, CapabilitiesByType)
{
    using C = CCameraView::Capabilities;
    // Builds an expected Capabilities from eight flags in this order: general[0] to general[3],
    // trigger position, level record, multi buffer and max frames. The 0 and 1 arguments convert
    // to bool.
    const auto caps = [](bool g0, bool g1, bool g2, bool g3, bool t, bool l, bool m, bool frames) {
        C c;
        c.general[0] = g0, c.general[1] = g1, c.general[2] = g2, c.general[3] = g3;
        c.triggerPosition = t, c.levelRecord = l, c.multiBuffer = m, c.maxFrames = frames;
        return c;
    };
    // Type 1 has none of the capabilities, types 2, 7 and 9 have all of them, and types 3, 4, 5
    // and 8 keep only general[0], general[1], trigger position and max frames.
    EXPECT_EQ(CCameraView::CapabilitiesOfType(1), caps(0, 0, 0, 0, 0, 0, 0, 0));
    for (int type : {2, 7, 9})
        EXPECT_EQ(CCameraView::CapabilitiesOfType(type), caps(1, 1, 1, 1, 1, 1, 1, 1)) << type;
    for (int type : {3, 4, 5, 8})
        EXPECT_EQ(CCameraView::CapabilitiesOfType(type), caps(1, 1, 0, 0, 1, 0, 0, 1)) << type;
}

TEST_F(CameraViewTest, TitleLiveAndTheSettingsKeptForTheNextOpen)
{
    {
        // Opened at chain position 1 with a label containing '&'. The title shows the '&' as it is
        // and numbers positions from 1, so position 1 reads "Chain Position 2".
        auto view = open(2, 0, 1, QStringLiteral("Bay & Dock"));
        ASSERT_TRUE(view->recorder()->device());
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        EXPECT_EQ(doc.title(), QStringLiteral("Bay & Dock, Chain Position 2 [LIVE]"));
        EXPECT_TRUE(view->isLive());
        EXPECT_EQ(view->orientedImageSize(), QSize(1280, 1024));
        // A camera later in the chain takes the chain's rate, 60, and does not offer a trigger
        // position.
        EXPECT_EQ(view->recorder()->recordRate(), 60) << "the chain's rate";
        EXPECT_FALSE(view->capabilities().triggerPosition) << "a slave records on the trigger alone";
        EXPECT_GE(link.settingsChanges, 1);
        // SetRecordRate returns the rate actually set: 500 is taken, and 61 falls back to 60. 500
        // is then set again so that it is the rate the view keeps when destroyed.
        EXPECT_EQ(view->recorder()->SetRecordRate(500), 500);
        EXPECT_EQ(view->recorder()->SetRecordRate(61), 60) << "a rate the camera does not have falls back to 60";
        view->recorder()->SetRecordRate(500);
        view->OnDestroy();
        // The last open flag the link recorded is camera 0, now closed.
        EXPECT_EQ(link.cameraOpenFlags.back(), std::make_pair(0, false));
    }
    // A fresh CRecordOptions loaded for type 2, number 0 reads back the rate and label the
    // destroyed view kept, through the settings path set in SetUp.
    CRecordOptions stored;
    stored.LoadCameraTypeSettings(2, 0);
    EXPECT_EQ(stored.camera.rate_fps, 500);
    EXPECT_EQ(stored.camera.label, QStringLiteral("Bay & Dock"));
}

TEST_F(CameraViewTest, ClosingACameraClosesTheNextOfTheChainAndTheSecondGivesTheMasterItsOwnCapabilities)
{
    // Three views in one chain at positions 0, 1 and 2. The third is type 1, so its closing can be
    // told apart.
    auto master = open(2, 0, 0);
    auto second = open(2, 1, 1);
    auto third = open(1, 0, 2);
    // Destroying position 1 makes the link record exactly one closed camera, 2, the one at the
    // next position. The master is then left with type 2's own capabilities, multi buffer among
    // them.
    second->OnDestroy();
    EXPECT_EQ(link.camerasClosed, std::vector<int>{2});
    EXPECT_TRUE(master->capabilities().multiBuffer);
    third->OnDestroy();
    master->OnDestroy();
}

TEST_F(CameraViewTest, WithSynchronisedDataAControlCameraAt50IsDrivenAt60AndShows50)
{
    // With this link option set, the type 1 control camera runs in its 50 Hz mode.
    link.options.useTavro = 1;
    auto view = open(1, 0);
    ASSERT_TRUE(view->recorder()->device());
    EXPECT_TRUE(view->recorder()->is50Hz());
    // Asked for 50, the recorder reports 50 but drives the device at 60, and recordRate reads 50
    // again.
    EXPECT_EQ(view->recorder()->SetRecordRate(50), 50);
    int sent = 0;
    view->recorder()->device()->GetRecordRate(&sent);
    EXPECT_EQ(sent, 60);
    EXPECT_EQ(view->recorder()->recordRate(), 50);
    EXPECT_TRUE(view->recorder()->usesDataBox()) << "the master of a synchronised recording owns the data";
    // The context menu offers the rate in force, 60 read as 50, beside the Record page's list.
    const std::vector<CameraMenuEntry> menu = BuildCameraContextMenu(view->menuState());
    const CameraMenuEntry* fifty = nullptr;
    // Walks the rate command range and stops at the first entry whose text is "50". That entry
    // must be the checked one, the rate in force.
    for (int id = cameracmd::ID_RATE_FIRST; id <= cameracmd::ID_RATE_LAST && !fifty; ++id)
        if (const CameraMenuEntry* e = FindCameraMenuEntry(menu, id); e && e->text == QStringLiteral("50"))
            fifty = e;
    ASSERT_TRUE(fifty) << "no 50 among the menu's rates";
    EXPECT_TRUE(fifty->checked);
    view->OnDestroy();
}

TEST_F(CameraViewTest, ACameraThatIsNotThereIsSaidOnceAndItsWindowGoes)
{
    // Head 2,0 of the bench is marked absent before the view opens, so creation fails inside the
    // board's driver.
    emu::HeadFaults absent;
    absent.absent = true;
    rig.bench->Head(2, 0)->SetFaults(absent);
    auto view = open(2, 0);
    EXPECT_TRUE(view->creationFailed());
    EXPECT_TRUE(view->isClosing());
    // The board's driver says what it found, then that it gave up; nothing more.
    EXPECT_EQ(rec.texts(), (QStringList{"Could not detect camera head.", "Unable to initialize the camera"}));
    view->OnDestroy();
    // Either the link never recorded an open, or the last open it recorded is now closed.
    EXPECT_TRUE(link.cameraOpenFlags.empty() || link.cameraOpenFlags.back().second == false);
}

TEST_F(CameraViewTest, LivePicturesAreDoubleBufferedAsReduceLiveFlickerSays)
{
    // Runs with the option on, then off. The option is set before each open, and each view's live
    // thread double-buffers only when it was 1.
    for (int reduce : {1, 0}) {
        link.setSystemOption(SystemOption::ReduceLiveFlicker, reduce);
        auto view = open(2, 0);
        ASSERT_TRUE(view->recorder()->device() && view->recorder()->device()->liveThread());
        EXPECT_EQ(view->recorder()->device()->liveThread()->Display().doubleBuffered, reduce == 1);
        view->OnDestroy();
    }
}

// The master that owns the data keeps its trigger position beside the stand-alone acquisition, so
// that it records on until the acquisition's end stops it; only data clocked by the camera itself
// put the trigger at the end of the recording.
TEST_F(CameraViewTest, TheDataOwnerArmsWithItsTriggerPositionBesideTheStandAloneAcquisition)
{
    // Outlives the fixture's link, which keeps its address.
    static DataAcquisition acquisition;
    // Sets the same link option and acquisition for both passes; only standAlone changes between
    // them.
    link.options.useTavro = 1;
    link.acquisition = &acquisition;
    for (const bool standAlone : {true, false}) {
        acquisition.standAlone = standAlone;
        auto view = open(2, 0);
        ASSERT_TRUE(view->recorder()->usesDataBox());
        // 100 frames with the trigger at 30 percent, set before StartRecording arms the head.
        view->recorder()->device()->SetMaxFrames(100);
        view->recorder()->setTriggerPosition(30);
        ASSERT_TRUE(view->StartRecording());
        const emu::HeadSetup armed = rig.bench->Head(2, 0)->Setup();
        // Stand-alone, the head is armed with delay -30, the negated trigger position. Otherwise
        // the delay is 2 minus the armed length: for a length of 100 that is -98, which puts the
        // trigger at the end.
        EXPECT_EQ(armed.delay, standAlone ? -30 : 2 - armed.length) << standAlone;
        view->StopRecording();
        view->OnDestroy();
    }
}

// Data the camera clocked that took no scans: the stop itself warns, under its own title, and an
// automatic download, which would go on recording without data, disengages.
TEST_F(CameraViewTest, CameraClockedDataWithoutScansWarnsAtTheStopAndDisengagesTheAutomaticDownload)
{
    // Static for the same reason as the acquisition above: the fixture's link keeps its address.
    static DataAcquisition acquisition;
    // Camera-clocked data, with an automatic download that is engaged while recording starts.
    acquisition.standAlone = false;
    link.options.useTavro = 1;
    link.acquisition = &acquisition;
    link.autoDownloadMode = true;
    link.autoDownloadValues.engaged = true;
    auto view = open(2, 0);
    view->recorder()->device()->SetMaxFrames(100);
    ASSERT_TRUE(view->StartRecording());
    ASSERT_TRUE(view->recordsSyncData());
    // Advances the manual clock by 10 frames at the record rate, during which the acquisition
    // takes no scans.
    rig.manual.advanceFrames(10, view->recorder()->recordRate());
    view->setManualStop(true);
    view->StopRecording();
    EXPECT_FALSE(view->isRecording());
    // Exactly one prompt: the warning raised by the stop, with its own caption and icon.
    ASSERT_EQ(rec.calls().size(), 1u);
    const fw::RecordingPrompt::Call& warning = rec.calls().front();
    EXPECT_EQ(warning.text, QStringLiteral("Please check the cable and jumper connections. \n\rYou may need to Disable "
                                           "Live Data Graphing."));
    EXPECT_EQ(warning.caption, QStringLiteral("Warning: Data can not be acquired."));
    EXPECT_EQ(warning.icon, fw::Prompt::Icon::Warning);
    // The stop clears the engaged flag, so the automatic download does not start another
    // recording.
    EXPECT_FALSE(link.autoDownloadValues.engaged);
    view->OnDestroy();
}
