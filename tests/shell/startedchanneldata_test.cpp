// The analog data that comes with the sample video, in the program as it ships: read as the video
// opens when "AutoLoad Data" is on, and melded into an integrated video.
#include "platform/framework/ControlMap.h"
#include "shell/MainFrm.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "shell/SystemConfigDlg.h"
#include "video/AVIView.h"
#include "video/MeldVideoDlg.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace {

// Opens the sample video in the program started with its subsystems, with its config and data
// files copied beside it, and reads whether a main-frame command is enabled. One test checks the
// data read with the video and melds it into a new video file; the other turns "AutoLoad Data"
// off, opens the same sample and finds no data frames and the stamp command disabled, then turns
// the option back on.
class StartedChannelDataTest : public StartedAppTest {
protected:
    StartedChannelDataTest() { withSubsystems = true; }
    CAVIView* openSample()
    {
        // All three files are copied before the open, so the data file is already beside the video
        // when it opens.
        for (const char* name : {"sample.avi", "sample.cfg", "sample.au2"})
            QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/") + QLatin1String(name), dir.file(QLatin1String(name)));
        fw::Document* doc = app->OpenDocumentFile(dir.file(QStringLiteral("sample.avi")));
        QApplication::processEvents();
        // Null when the open fails or its first view is not a video view.
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    bool enabled(int id)
    {
        QAction* action = frame->commandAction(id);
        // The action's state is brought up to date before it is read, so it matches the frame as
        // it is now.
        frame->updateAction(action);
        return action->isEnabled();
    }
};

} // namespace

TEST_F(StartedChannelDataTest, TheSampleOpensWithItsDataAndMeldsIt)
{
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    const ChannelDataLink* data = view->channelData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->dataFrames(), view->frameCount());
    EXPECT_EQ(data->channelCount(), 2);
    EXPECT_EQ(data->scansPerFrame(), 10);
    // Ten scans per frame over every frame of the video.
    EXPECT_EQ(data->totalScans(), 10 * view->frameCount());
    EXPECT_NEAR(data->sample(1, 300), 2.0f, 1e-6);
    ASSERT_TRUE(enabled(ids::ID_STAMP_DATA));

    frame->commandAction(ids::ID_STAMP_DATA)->trigger();
    QPointer<CMeldVideoDlg> dlg = frame->meldVideoDialog();
    ASSERT_TRUE(dlg);
    fw::control<QPushButton>(dlg, CMeldVideoDlg::IDC_MELD)->click();
    // Runs the deferred deletes that are still queued before the messages and the output file are
    // checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    // The melded video is written beside the sample, named with the "_srb" suffix.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("sample_srb.avi"))));
}

TEST_F(StartedChannelDataTest, WithoutAutoLoadTheDataStaysUnread)
{
    frame->systemConfig().SetAutoLoadData(false);
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_TRUE(view->channelData());
    EXPECT_EQ(view->channelData()->dataFrames(), 0);
    EXPECT_FALSE(enabled(ids::ID_STAMP_DATA));
    // Turned back on, as the other test expects the data to be read when the video opens.
    frame->systemConfig().SetAutoLoadData(true);
}
