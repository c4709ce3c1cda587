// Windows the user closes while another window's long work holds its progress window: they let
// go at once, and what they held opens again at once.
#include "camera/StartedCameraProgram.h"
#include "common/VideoSaveSupport.h"
#include "platform/framework/WindowLifetime.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace {

class StartedCloseUnderWorkTest : public StartedCameraProgram {
protected:
    StartedCloseUnderWorkTest() { cameras = "board"; }
};

} // namespace

// A camera window and a video closed while another video's save holds its progress window (the
// program takes clicks meanwhile) let go at once: the camera opens again from its menu, the file
// opens in a fresh window, and both work.
TEST_F(StartedCloseUnderWorkTest, ACameraAndAVideoClosedUnderASaveOpenAgainAtOnce)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), dir.file("closed.avi")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), dir.file("saved.avi")));
    QPointer<CCameraView> camera = open(0);
    ASSERT_TRUE(camera);
    QPointer<fw::Document> closed = app->OpenDocumentFile(dir.file("closed.avi"));
    fw::Document* savedDoc = app->OpenDocumentFile(dir.file("saved.avi"));
    settle();
    ASSERT_TRUE(closed && savedDoc);
    auto* saved = qobject_cast<CAVIView*>(savedDoc->views().value(0));
    ASSERT_TRUE(saved);
    ChoiceAsker asker;
    asker.choice.path = dir.file("copy.avi");
    asker.choice.type = SaveFormat::Avi;
    saved->GetDocument()->setSaveAsker(&asker);

    bool underTheSave = false;
    QPointer<CCameraView> again;
    QPointer<fw::Document> reopened;
    // The first turn of the save's loop: the user closes both, then opens them again.
    QTimer::singleShot(0, frame, [&] {
        underTheSave = fw::boxIsUp() && saved->isSavingVideo();
        EXPECT_TRUE(camera->parentFrame()->closeWindow());
        EXPECT_TRUE(closed->frames().first()->closeWindow());
        again = open(0);
        reopened = app->OpenDocumentFile(dir.file("closed.avi"));
    });
    makeActive(saved);
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    settle();
    ASSERT_TRUE(underTheSave);
    EXPECT_TRUE(QFileInfo::exists(dir.file("copy.avi")));
    EXPECT_FALSE(rec.texts().join('|').contains(QStringLiteral("Unable to initialize"))) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(again && again != camera && again->recorder() && again->recorder()->device());
    ASSERT_TRUE(reopened && reopened != closed) << "a closing document is not the one an open finds";
    auto* video = qobject_cast<CAVIView*>(reopened->views().value(0));
    ASSERT_TRUE(video && video->hasSource());
    EXPECT_TRUE(video->parentFrame()->subWindow()->isVisible());
    EXPECT_FALSE(closed) << "the closed one went with the save";
    // The camera opened again records.
    again->SetImageSize(256, 128);
    again->recorder()->device()->SetMaxFrames(10);
    EXPECT_TRUE(recordAndTrigger(again));
}
