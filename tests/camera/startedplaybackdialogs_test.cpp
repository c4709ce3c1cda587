// A camera's memory playback closed by the next Record while one of its dialogs or boxes is up, as
// the automatic download records again while the user saves the recording before, in the program
// as it ships: the window is hidden at once and goes once the box is answered; a save whose video
// was not written yet ends without writing or reporting anything more, one whose video was written
// writes the rest and names what it could not write; and the new recording goes on.
#include "StartedCameraProgram.h"
#include "common/ActingPrompt.h"
#include "common/VideoSaveSupport.h"
#include "platform/avi/AviSaveOptionsDialog.h"
#include "platform/framework/ControlMap.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ViewCommandIds.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// The save dialog's "Save frames" choice.
constexpr int kSaveFrames = 1016;

enum class Save {
    None,          // not a save
    Dialogs,       // the program's own dialogs, answered as a user answers them
    FullDisk,      // saved.avi chosen; the disk reads as full
    BlockedData,   // saved.avi chosen; its data file cannot be created
};

struct DialogCase {
    const char* name;
    int command;
    Save save;
    const char* closedUnder;   // the dialog's title or the box's text
    const char* seen;          // the dialogs that came up, '|' between them
    const char* box;           // the save's own box, if any
    const char* written;       // the files the save leaves, '|' between them
    const char* unwritten;     // named in the save's last box
};

const DialogCase kCases[] = {
    {"SaveDialog", ids::ID_FILE_SAVE_AS, Save::Dialogs, "Save Video and Data", "Save Video and Data", "", "", ""},
    {"CompressionDialog", ids::ID_FILE_SAVE_AS, Save::Dialogs, "Video Compression",
     "Save Video and Data|Video Compression", "", "", ""},
    {"DiskSpaceBox", ids::ID_FILE_SAVE_AS, Save::FullDisk, "Insufficient Disk Space.", "", "Insufficient Disk Space.",
     "", ""},
    {"BoxAfterTheVideo", ids::ID_FILE_SAVE_AS, Save::BlockedData, "Could not create binary file.", "",
     "Could not create binary file.", "saved.avi|saved.cfg|saved.clr", "saved.au3"},
    {"GreyCurveNumber", vcmd::ID_GRAY_LOG, Save::None, "Logarithmic Settings", "Logarithmic Settings", "", "", ""},
    {"JumpToFrame", vcmd::ID_JUMP_TO_FRAME, Save::None, "Jump to Frame", "Jump to Frame", "", "", ""},
};

class StartedPlaybackDialogsTest : public StartedCameraProgram, public ::testing::WithParamInterface<DialogCase> {
protected:
    StartedPlaybackDialogsTest() { cameras = "board-colour"; }

    // Record and Trigger Stop on the Record page; the playback the end of the recording opened.
    CAVIView* recordAndTrigger() { return StartedCameraProgram::recordAndTrigger(camera); }
    // The next Record, which closes the playback, run under the box: the playback's window is
    // hidden at once, and it and its document stay whole while the box is up.
    void recordOverPlayback()
    {
        if (!document)
            return;
        QPointer<QMdiSubWindow> sub = playback ? playback->parentFrame()->subWindow() : nullptr;
        makeActive(camera);
        auto* record = recordControl<QPushButton>(CRecordPanel::IDC_RECORD);
        recordsAgain = record->isEnabled();
        record->click();
        for (int i = 0; i < 3; ++i)
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closedWhole = sub && sub->isHidden() && playback && document && playback->document() == document;
    }

    CCameraView* camera = nullptr;
    QPointer<CAVIView> playback;
    QPointer<CAVIDoc> document;
    bool recordsAgain = false;
    bool closedWhole = false;
};

} // namespace

TEST_P(StartedPlaybackDialogsTest, ThePlaybackClosedByTheNextRecordWhileItsDialogIsUpIsLeftAlone)
{
    const DialogCase& c = GetParam();
    camera = open(0);
    ASSERT_TRUE(camera);
    camera->recorder()->device()->SetMaxFrames(12);
    playback = recordAndTrigger();
    ASSERT_TRUE(playback && playback->hasSource()) << rec.texts().join('|').toStdString();
    document = playback->GetDocument();
    const QString title = document->title();
    ASSERT_TRUE(playback->hasColorState()) << "the save offers the Bayer choice";

    ActingPrompt boxes;
    boxes.setDefaultAnswer(fw::Answer::Yes);
    boxes.whileShown = [&](const QString& text) {
        if (text == QLatin1String(c.closedUnder))
            recordOverPlayback();
    };
    fw::ScopedPrompt scoped(boxes);

    ChoiceAsker asker;
    asker.choice.path = dir.file("saved.avi");
    asker.choice.saveBayer = true;
    if (c.save == Save::FullDisk || c.save == Save::BlockedData)
        document->setSaveAsker(&asker);
    app->emulatedFullDisk = c.save == Save::FullDisk;
    if (c.save == Save::BlockedData) {
        ASSERT_TRUE(QDir().mkpath(dir.file("saved.au3")));
    }

    QStringList seen;
    QPointer<QDialog> handled;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == handled)
            return;
        handled = dialog;
        seen << dialog->windowTitle();
        if (dialog->windowTitle() == QLatin1String(c.closedUnder))
            recordOverPlayback();
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            // The range choice asks for the size estimate again.
            fw::control<QRadioButton>(files, kSaveFrames)->click();
            files->findChild<QLineEdit*>("fileNameEdit")->setText(dir.file("saved.avi"));
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto* options = qobject_cast<avi::AviSaveOptionsDialog*>(dialog)) {
            options->findChild<QComboBox*>("compressor")->setCurrentIndex(0);
            options->accept();
        } else {
            dialog->accept();
        }
    });
    driver.start(5);
    makeActive(playback);
    frame->commandAction(c.command)->trigger();
    driver.stop();
    app->emulatedFullDisk = false;

    EXPECT_TRUE(closedWhole);
    EXPECT_TRUE(waitUntil([&] { return !playback && !document; }));
    EXPECT_TRUE(recordsAgain);
    EXPECT_EQ(seen.join('|'), QLatin1String(c.seen));
    // After the save's own box the Record's question, then the save's word that it stopped before
    // writing anything, or only the names of what was not written; the new recording runs.
    QStringList asked = *c.box ? QStringList{c.box} : QStringList();
    asked << "Changing camera settings or mode will erase the current playback and analysis. Continue?";
    if (c.save == Save::Dialogs)
        asked << title + QStringLiteral(" was closed before it could be saved. Nothing was written.");
    if (*c.unwritten)
        asked << QStringLiteral("%1 was saved, but these files that go with it were not written:\n%2")
                     .arg(QDir::toNativeSeparators(dir.file("saved.avi")),
                          QDir::toNativeSeparators(dir.file(QString::fromLatin1(c.unwritten))));
    EXPECT_EQ(boxes.texts(), asked) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(waitUntil([&] { return camera->isRecording(); }));
    const QStringList written = QDir(dir.path()).entryList({"saved*"}, QDir::Files, QDir::Name);
    EXPECT_EQ(written.join('|'), QLatin1String(c.written)) << c.name;
    // Reported as saved only once its video is whole.
    bool listed = false;
    for (const QString& recent : app->recentFiles().files())
        listed = listed || recent.contains(QLatin1String("saved.avi"));
    EXPECT_EQ(listed, *c.written != 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, StartedPlaybackDialogsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });


namespace {

class StartedPlaybackRefusalTest : public StartedCameraProgram {
protected:
    StartedPlaybackRefusalTest() { cameras = "board"; }
};

} // namespace

// A playback being saved whose close box says "Saving still in progress": the next Record that
// comes meanwhile (the automatic download's) cannot take it. The window stays, the save keeps its
// video and memory, and nothing records over them; once the save is done the next Record goes on.
TEST_F(StartedPlaybackRefusalTest, ThePlaybackOfASaveUnderWayIsNotTakenByTheNextRecordUnderItsNotice)
{
    CCameraView* camera = open(0);
    ASSERT_TRUE(camera);
    camera->recorder()->device()->SetMaxFrames(12);
    QPointer<CAVIView> playback = recordAndTrigger(camera);
    ASSERT_TRUE(playback) << rec.texts().join('|').toStdString();
    QPointer<CAVIDoc> document = playback->GetDocument();
    QPointer<QMdiSubWindow> sub = playback->parentFrame()->subWindow();
    document->setSaving(true);

    ActingPrompt boxes;
    boxes.setDefaultAnswer(fw::Answer::Yes);
    bool recordedUnder = true, hiddenUnder = true;
    boxes.whileShown = [&](const QString& text) {
        if (!text.startsWith(QLatin1String("Saving still")))
            return;
        makeActive(camera);
        recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        recordedUnder = camera->isRecording();
        hiddenUnder = sub->isHidden();
    };
    fw::ScopedPrompt scoped(boxes);
    sub->close();
    for (int i = 0; i < 3; ++i)
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    // The Record asks before it closes the playback, then goes no further.
    EXPECT_EQ(boxes.texts(), (QStringList{"Saving still in progress.\nYou must complete or cancel the save before "
                                          "closing the playback window.",
                                          "Changing camera settings or mode will erase the current playback and "
                                          "analysis. Continue?"}));
    EXPECT_FALSE(recordedUnder);
    EXPECT_FALSE(hiddenUnder);
    ASSERT_TRUE(sub && playback && document);
    EXPECT_FALSE(sub->isHidden());
    EXPECT_FALSE(camera->isRecording());

    document->setSaving(false);
    boxes.clear();
    makeActive(camera);
    recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    EXPECT_TRUE(waitUntil([&] { return camera->isRecording(); })) << boxes.texts().join('|').toStdString();
}
