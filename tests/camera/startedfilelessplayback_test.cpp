// A recording's playback from camera memory has no file of its own until it is saved: the commands
// that write a companion beside the video write none into whatever folder the program runs in.
#include "StartedCameraProgram.h"
#include "camera/RecordPanel.h"
#include "shell/EditParametersDlg.h"
#include "shell/ModalAnswerer.h"
#include "video/CfgFile.h"

#include <QDir>
#include <QSpinBox>

namespace {

class StartedFilelessPlaybackTest : public StartedCameraProgram {
protected:
    StartedFilelessPlaybackTest() { cameras = "board"; }

    // Files the program left in the folder it runs in, hidden ones too.
    QStringList strayFiles() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(StartedFilelessPlaybackTest, CompanionCommandsWriteNothingBesideAVideoThatHasNoFile)
{
    QDir::setCurrent(dir.path());
    CCameraView* camera = open(0);
    ASSERT_TRUE(camera);
    CAVIView* playback = recordAndTrigger(camera);
    ASSERT_TRUE(playback);
    ASSERT_TRUE(playback->GetDocument()->pathName().isEmpty());
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    makeActive(playback);
    playback->notes().SetGlobalNote(QStringLiteral("run 4"));

    // Save Tavro Binary File says why it cannot, and the notes wait for the recording's save.
    frame->commandAction(ids::ID_SAVE_BINARY_FILE)->trigger();
    settle();
    EXPECT_EQ(rec.texts().join('|').toStdString(),
              QStringLiteral("%1 is held in camera memory and has no file yet: its notes and data are written when "
                             "it is saved (File > Save As).")
                  .arg(playback->GetDocument()->title())
                  .toStdString());
    EXPECT_TRUE(playback->notes().HasUnwrittenChanges());

    // Edit Recorded Parameters changes the playback; its save writes the new rate.
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) {
        auto* dlg = qobject_cast<CEditParametersDlg*>(d);
        ASSERT_TRUE(dlg);
        dlg->rateEdit()->setValue(1234);
        dlg->accept();
    };
    rec.clear();
    frame->commandAction(ids::ID_EDIT_RECORDED_PARAMETERS)->trigger();
    settle();
    EXPECT_EQ(playback->recordedRate(), 1234);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(strayFiles().join('|').toStdString(), "") << "nothing written where no video is";

    ChoiceAsker asker;
    asker.choice.path = dir.file("saved/run.avi");
    asker.choice.type = SaveFormat::Avi;
    ASSERT_TRUE(QDir(dir.path()).mkpath("saved"));
    playback->GetDocument()->setSaveAsker(&asker);
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    settle();
    playback->GetDocument()->setSaveAsker(nullptr);
    CCfgFileInfo written;
    ASSERT_TRUE(ReadSequenceConfigFile(dir.file("saved/run.cfg"), written));
    EXPECT_EQ(written.FrameRate, 1234);
    EXPECT_FALSE(playback->notes().HasUnwrittenChanges());
}

} // namespace
