// The notes window of a video: its panes laid out by the panes shown, its texts following the
// video, what is typed kept for the frame it was typed at whatever closes or moves next, the step
// buttons, and its life tied to the video's.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/PostedMessage.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/io/BinaryFile.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/NotesData.h"
#include "video/NotesDoc.h"
#include "video/NotesFormView.h"
#include "video/NotesFrame.h"
#include "video/NotesRules.h"
#include "common/FakeFrameLink.h"
#include "core/ChannelDataLink.h"
#include "core/VideoOptions.h"
#include "common/TestFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <optional>

namespace {

using Rect = std::optional<QRect>;

// Client 320 by 410 with a margin of 10 gives width 300. The last edit ends 20 above the bottom:
// 410 - 20 = 390. A hidden pane has no rectangle, shown as an empty optional.
TEST(NotesLayout, PanesStackInTheClientAreaByTheOnesShown)
{
    const struct {
        QSize client;
        NotesShown shown;
        Rect edits[3];
        Rect labels[3];
    } cases[] = {
        // Video and global in 320 x 410: W 300, H 400, h 195.
        {{320, 410}, {true, false, true, false},
         {QRect(10, 20, 300, 165), {}, QRect(10, 205, 300, 185)},
         {QRect(10, 5, 300, 15), {}, QRect(10, 190, 300, 15)}},
        // All three: t = 130.
        {{320, 410}, {true, true, true, false},
         {QRect(10, 20, 300, 100), QRect(10, 140, 300, 110), QRect(10, 270, 300, 120)},
         {QRect(10, 5, 300, 15), QRect(10, 125, 300, 15), QRect(10, 255, 300, 15)}},
        {{320, 410}, {false, true, false, false}, {{}, QRect(10, 20, 300, 370), {}}, {{}, QRect(10, 5, 300, 15), {}}},
        {{320, 410}, {false, false, false, false}, {}, {}},
        // Summary: the global edit alone, whatever else is shown, and no labels.
        {{320, 410}, {true, true, false, true}, {{}, {}, QRect(10, 20, 300, 370)}, {}},
        // A tiny client counts as 110 high; no negative widths.
        {{10, 50}, {true, false, true, false},
         {QRect(10, 20, 0, 15), {}, QRect(10, 55, 0, 35)},
         {QRect(10, 5, 0, 15), {}, QRect(10, 40, 0, 15)}},
    };
    // Each pane's edit and label rectangle are compared one by one, so a failure names the pane
    // and the client size.
    for (const auto& c : cases) {
        const NotesLayout l = LayoutNotes(c.client, c.shown);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(l.edits[p], c.edits[p]) << "pane " << p << " of " << c.client.width() << "x" << c.client.height();
            EXPECT_EQ(l.labels[p], c.labels[p]) << "pane " << p;
        }
    }
}

// PlanNoteStep takes the notes, the current frame, whether data notes are in use, the graph
// cursor's scan (-1 for none) and a direction. It gives an optional scan for the graph cursor and
// an optional frame.
TEST(NoteStep, FrameNotesAndDataNotesTakeTurnsByWhereTheyLie)
{
    CNotesData notes;
    notes.Reset(100, 1000);
    notes.SetScansPerFrame(10);
    notes.SetFrameNote(10, "a");
    notes.SetFrameNote(40, "b");
    notes.SetDataNote(120, "x");
    notes.SetDataNote(450, "y");
    CNotesData framesOnly;
    framesOnly.Reset(100, 0);
    framesOnly.SetFrameNote(10, "a");
    framesOnly.SetFrameNote(40, "b");
    CNotesData noSpf;
    noSpf.Reset(100, 1000);
    noSpf.SetFrameNote(40, "b");
    noSpf.SetDataNote(450, "y");
    CNotesData dataOnly;
    dataOnly.Reset(100, 1000);
    dataOnly.SetScansPerFrame(10);
    dataOnly.SetDataNote(450, "y");

    const struct {
        const char* what;
        const CNotesData& notes;
        int frame;
        bool data;
        int cursor;
        bool backward;
        // Each case holds a reference to one of the stores above, all of which outlive the loop.
        std::optional<int> graphCursor, frameTo;
    } cases[] = {
        {"back from 50", framesOnly, 50, false, -1, true, {}, 40},
        {"back from 10: no earlier note", framesOnly, 10, false, -1, true, {}, {}},
        {"forward from 10", framesOnly, 10, false, -1, false, {}, 40},
        {"forward from 50: no later note", framesOnly, 50, false, -1, false, {}, {}},
        {"data note at frame 45 comes before frame 40", notes, 50, true, 500, true, 450, 40},
        {"data note at frame 12 lies past frame 40", notes, 50, true, 300, true, {}, 40},
        {"no graph cursor", notes, 50, true, -1, true, {}, 40},
        {"data unavailable ignores data notes", notes, 50, false, 500, true, {}, 40},
        {"no frame note that way: the data note", dataOnly, 50, true, 500, true, 450, 50},
        {"no scans per frame: the frame note", noSpf, 50, true, 500, true, {}, 40},
    };
    for (const auto& c : cases) {
        const NoteStep step = PlanNoteStep(c.notes, c.frame, c.data, c.cursor, c.backward);
        EXPECT_EQ(step.graphCursor, c.graphCursor) << c.what;
        EXPECT_EQ(step.frame, c.frameTo) << c.what;
    }
}

// A main window with the video and notes templates; the fake frame opens notes documents there.
struct NotesFixture {
    FakeFrameLink link;  // first: the views report to it until they go
    TestDir dir;
    fw::MainFrame frame;
    // Document manager and templates live under the main window the views open in.
    fw::DocManager docs{&frame};
    fw::DocTemplate* notesTemplate = nullptr;
    CAVIView* view = nullptr;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};

    NotesFixture()
    {
        // Settings go to a file in the test directory, so window positions written by the tests
        // stay out of the user's settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
        addVideoTemplate(docs, &link);
        notesTemplate = new fw::DocTemplate(CNotesDoc::kTemplateId, "", {},
                                            {[] { return new CNotesDoc; }, [] { return new CNotesFrame; },
                                             [] { return new CNotesFormView; }});
        docs.addTemplate(notesTemplate);
        link.mdi = &frame;
        // The fake frame asks for documents by template id. Only the notes id gives one; the fake
        // records each request in newDocuments.
        link.makeDocument = [this](int id) {
            return id == CNotesDoc::kTemplateId ? notesTemplate->openDocumentFile(QString()) : nullptr;
        };
        frame.resize(1000, 800);
        // The main window is shown, so isVisible() on the panes reflects the layout rather than an
        // unshown parent.
        frame.show();
        view = open("clip.avi");
    }
    CAVIView* open(const QString& name)
    {
        // 100 frames of 8 * 4 bytes, frame k filled with the value k.
        std::vector<avitest::Bytes> data;
        for (int k = 0; k < 100; ++k)
            data.push_back(avitest::Bytes(size_t(8 * 4), uint8_t(k)));
        const QString path = dir.file(name);
        if (avitest::writeAvi(path, 8, 4, 8, data, 1000, avitest::greyPalette()) != avi::AVIERR_OK)
            return nullptr;
        fw::Document* doc = docs.openDocumentFile(path);
        QApplication::processEvents();
        // The document's first view; null when writing or opening failed or that view is not a
        // CAVIView.
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    CNotesFormView* showNotes()
    {
        view->ShowNotesWindow();
        // Events are processed so the queued opening of the notes window completes before it is
        // asked for.
        QApplication::processEvents();
        return view->notesWindow();
    }
    static QMdiSubWindow* windowOf(fw::View* v) { return v->parentFrame()->subWindow(); }
    static void type(QPlainTextEdit* edit, const QString& text)
    {
        // Selecting all first makes the typing replace any note already shown, as a user
        // overtyping it would.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

} // namespace

TEST(NotesWindow, OpensBesideTheVideoWithItsNotesAndStandsForIt)
{
    NotesFixture f;
    ASSERT_TRUE(f.view);
    f.view->notes().SetFrameNote(0, "first frame");
    f.view->notes().SetGlobalNote("whole run");
    CNotesFormView* form = f.showNotes();
    ASSERT_TRUE(form);
    // Showing the window requested exactly one notes document.
    EXPECT_EQ(f.link.newDocuments, std::vector<int>{CNotesDoc::kTemplateId});
    EXPECT_EQ(form->document()->title(), "clip.avi - Notes");
    // The notes window takes a fixed 300 by 400 rectangle at 200, 0.
    EXPECT_EQ(NotesFixture::windowOf(form)->geometry(), QRect(200, 0, 300, 400));
    EXPECT_EQ(form->edit(kVideoPane)->toPlainText(), "first frame");
    EXPECT_EQ(form->edit(kGlobalPane)->toPlainText(), "whole run");

    // No analog data: the data pane is hidden and its button greyed; summary greys all three.
    auto* frame = qobject_cast<CNotesFrame*>(form->parentFrame());
    ASSERT_TRUE(frame);
    // The clip has no analog data, so the data pane stays hidden and its button disabled.
    EXPECT_FALSE(form->edit(kDataPane)->isVisible());
    EXPECT_FALSE(frame->button(CNotesFrame::IDC_SHOW_DATA)->isEnabled());
    EXPECT_TRUE(frame->button(CNotesFrame::IDC_SHOW_VIDEO)->isEnabled());
    // Summary mode disables the show buttons and leaves only the global edit shown; edit mode
    // brings the video pane back.
    frame->button(CNotesFrame::IDC_SUMMARY_MODE)->click();
    EXPECT_FALSE(frame->button(CNotesFrame::IDC_SHOW_VIDEO)->isEnabled());
    EXPECT_FALSE(frame->button(CNotesFrame::IDC_SHOW_GLOBAL)->isEnabled());
    EXPECT_FALSE(form->edit(kVideoPane)->isVisible());
    EXPECT_TRUE(form->edit(kGlobalPane)->isVisible());
    frame->button(CNotesFrame::IDC_EDIT_MODE)->click();
    EXPECT_TRUE(form->edit(kVideoPane)->isVisible());

    // The notes window active, the frame still finds the video: the Play page keeps driving it.
    EXPECT_EQ(f.frame.activeView(), form);
    // With the notes view active, the link still reports the video as the view that playback
    // drives.
    EXPECT_EQ(f.link.activePlaybackView(), static_cast<PlaybackViewLink*>(f.view));

    // Asked again, the one window comes forward.
    f.view->ShowNotesWindow();
    // A second call brings back the same window and asks for no new document.
    EXPECT_EQ(f.view->notesWindow(), form);
    EXPECT_EQ(f.link.newDocuments.size(), 1u);
}

TEST(NotesWindow, LaysOutThe320By410ClientWithoutTheDataPane)
{
    NotesFixture f;
    ASSERT_TRUE(f.view);
    CNotesFormView* form = f.showNotes();
    ASSERT_TRUE(form);
    form->resize(320, 410);
    // The same rectangles as the first LayoutNotes case: the view lays out its panes by that rule.
    EXPECT_EQ(form->edit(kVideoPane)->geometry(), QRect(10, 20, 300, 165));
    EXPECT_EQ(form->edit(kGlobalPane)->geometry(), QRect(10, 205, 300, 185));
    EXPECT_EQ(form->label(kVideoPane)->text(), "Video Notes:");
    EXPECT_EQ(form->label(kGlobalPane)->geometry(), QRect(10, 190, 300, 15));
    EXPECT_FALSE(form->label(kDataPane)->isVisible());
}

TEST(NotesWindow, TypedNotesStayWithTheFrameTheyWereTypedAt)
{
    NotesFixture f;
    ASSERT_TRUE(f.view);
    f.view->notes().SetFrameNote(20, "old");
    CNotesFormView* form = f.showNotes();
    ASSERT_TRUE(form);
    QPlainTextEdit* edit = form->edit(kVideoPane);

    // Typed at frame 5, then the video moves on (playback) before the edit loses the focus.
    f.view->showFrame(5);
    // Text typed at frame 5 is still pending in the edit when the video moves.
    NotesFixture::type(edit, "impact");
    // Moving to frame 20 stores the pending text on frame 5, then shows frame 20's note.
    f.view->showFrame(20);
    EXPECT_EQ(f.view->notes().GetFrameNote(5), "impact");
    EXPECT_EQ(f.view->notes().GetFrameNote(20), "old");
    EXPECT_EQ(edit->toPlainText(), "old");

    // Cleared and left: the note goes.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Deleting the text alone stores nothing; the note goes only when the edit loses the focus.
    EXPECT_TRUE(f.view->notes().HasFrameNote(20));
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(edit, &leave);
    EXPECT_FALSE(f.view->notes().HasFrameNote(20));

    // Before a save the pending global text goes in.
    NotesFixture::type(form->edit(kGlobalPane), "run 12");
    // StoreNotesEdits takes in text still pending in the global edit.
    f.view->StoreNotesEdits();
    EXPECT_EQ(f.view->notes().GetGlobalNote(), "run 12");

    // A refresh posted to the video shows notes changed behind the window's back.
    f.view->notes().SetFrameNote(20, "from elsewhere");
    // The store was changed directly; the posted message makes the window reload from it.
    fw::postMessage(f.view, CAVIView::WM_SHOW_NOTES);
    QApplication::processEvents();
    EXPECT_EQ(edit->toPlainText(), "from elsewhere");
}

TEST(NotesWindow, NothingIsStoredBeforeTheNotesAreShown)
{
    CAVIView video;
    video.notes().Reset(10, 0);
    video.notes().SetGlobalNote("kept");
    CNotesFormView form;
    // The form is linked but never shown. StoreEdits must leave the notes alone even with a
    // modified, empty edit; otherwise "kept" would be wiped.
    form.LinkVideo(&video);
    form.edit(kGlobalPane)->setPlainText("");
    form.edit(kGlobalPane)->document()->setModified(true);
    form.StoreEdits();
    EXPECT_EQ(video.notes().GetGlobalNote(), "kept");
}

TEST(NotesWindow, StepButtonsMoveTheVideoToTheNextNote)
{
    NotesFixture f;
    ASSERT_TRUE(f.view);
    f.view->notes().SetFrameNote(10, "a");
    f.view->notes().SetFrameNote(40, "b");
    CNotesFormView* form = f.showNotes();
    ASSERT_TRUE(form);
    auto* frame = qobject_cast<CNotesFrame*>(form->parentFrame());
    f.view->showFrame(50);
    // From frame 50 back goes to 40 and shows its note. Two more steps back reach 10, the second
    // finding no earlier note and staying there.
    frame->button(CNotesFrame::IDC_STEP_BACK)->click();
    EXPECT_EQ(f.view->currentFrame(), 40);
    EXPECT_EQ(form->edit(kVideoPane)->toPlainText(), "b");
    frame->button(CNotesFrame::IDC_STEP_BACK)->click();
    frame->button(CNotesFrame::IDC_STEP_BACK)->click();
    EXPECT_EQ(f.view->currentFrame(), 10);
    // Forward from 10 goes to the next note, on 40.
    frame->button(CNotesFrame::IDC_STEP_FORWARD)->click();
    EXPECT_EQ(f.view->currentFrame(), 40);
}

TEST(NotesWindow, ClosingKeepsWhatWasTypedAndWritesWhereTheWindowWas)
{
    NotesFixture f;
    ASSERT_TRUE(f.view);
    CNotesFormView* form = f.showNotes();
    ASSERT_TRUE(form);
    QMdiSubWindow* sub = NotesFixture::windowOf(form);
    sub->move(230, 40);
    f.view->showFrame(7);
    NotesFixture::type(form->edit(kVideoPane), "typed then closed");
    // Closing the sub-window stores the typed note on frame 7 and writes the window's position and
    // size to the settings.
    sub->close();
    QApplication::processEvents();
    EXPECT_FALSE(f.view->notesWindow());
    EXPECT_EQ(f.view->notes().GetFrameNote(7), "typed then closed");

    namespace k = fw::keys::Notes;
    const fw::Settings settings = fw::Settings::tavro();
    EXPECT_EQ(settings.readInt(k::Group, k::XPos, -1), 230);
    EXPECT_EQ(settings.readInt(k::Group, k::YPos, -1), 40);
    EXPECT_EQ(settings.readInt(k::Group, k::Width, -1), 300);
    EXPECT_EQ(settings.readInt(k::Group, k::Height, -1), 400);

    // Not read back: the next window opens at the same place as ever.
    CNotesFormView* again = f.showNotes();
    ASSERT_TRUE(again);
    // The stored position is not used: the next window opens at 200, 0 again.
    EXPECT_EQ(NotesFixture::windowOf(again)->geometry(), QRect(200, 0, 300, 400));
}

TEST(NotesWindow, ClosingTheVideoClosesItsNotesWindowOnce)
{
    const struct {
        const char* what;
        bool notesFirst;  // the user closes the notes window before the video
    } cases[] = {{"video closed", false}, {"notes closed, then the video", true}};
    for (const auto& c : cases) {
        NotesFixture f;
        ASSERT_TRUE(f.view);
        CNotesFormView* form = f.showNotes();
        ASSERT_TRUE(form);
        QPointer<QMdiSubWindow> notes = NotesFixture::windowOf(form);
        QPointer<fw::Document> notesDoc = form->document();
        // Counts Close events reaching the notes sub-window, so a second close of it shows up as a
        // count of 2.
        EventCounter counter{QEvent::Close};
        notes->installEventFilter(&counter);
        NotesFixture::type(form->edit(kVideoPane), "last words");
        if (c.notesFirst) {
            notes->close();
            QApplication::processEvents();
        }
        NotesFixture::windowOf(f.view)->close();
        // Windows and documents go by deferred deletes, each posting the next.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(counter.count, 1) << c.what;
        EXPECT_FALSE(notes) << c.what;
        // QPointer clears itself on deletion: false means the window and its document were
        // deleted.
        EXPECT_FALSE(notesDoc) << c.what;
        EXPECT_TRUE(f.frame.childFrames().isEmpty()) << c.what;
    }
}

TEST(NotesWindow, TheMainWindowGoingWithBothOpenTakesEachOnce)
{
    NotesFixture f;
    ASSERT_TRUE(f.view);
    ASSERT_TRUE(f.showNotes());
    // The main frame deletes its children in list order: the video first, its notes window after.
    for (QMdiSubWindow* sub : f.frame.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        delete sub;
    // Flushes the deletes the sub-windows deferred; both windows must be gone without being taken
    // twice.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.frame.mdiArea()->subWindowList().isEmpty());
}

namespace {

class NotesStartedProgramTest : public StartedAppTest {
protected:
    // Runs the started program with its subsystems, so menu commands and file saving work as in
    // use.
    NotesStartedProgramTest() { withSubsystems = true; }

    CAVIView* openSample()
    {
        // The sample is copied into the test directory, so the files saved beside it are written
        // there.
        if (!QFileInfo::exists(samplePath) &&
            !QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + QStringLiteral("/sample.avi"), samplePath))
            return nullptr;
        fw::Document* doc = app->OpenDocumentFile(samplePath);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    // The video's notes window as its Annotation command opens it, with its bar; null when it did
    // not come up.
    static CNotesFormView* showNotes(CAVIView* view, CNotesFrame** bar)
    {
        view->ShowNotesWindow();
        QApplication::processEvents();
        CNotesFormView* form = view->notesWindow();
        *bar = form ? qobject_cast<CNotesFrame*>(form->parentFrame()) : nullptr;
        return *bar ? form : nullptr;
    }
    QString samplePath = dir.file("sample.avi");
};

} // namespace

TEST_F(NotesStartedProgramTest, ANoteTypedAndItsWindowClosedAtOnceReachesTheSavedBinaryFile)
{
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    view->showFrame(3);
    view->ShowNotesWindow();
    QApplication::processEvents();
    CNotesFormView* form = view->notesWindow();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->document()->title(), "sample.avi - Notes");
    QTest::keyClicks(form->edit(kVideoPane), "bird enters left");
    NotesFixture::windowOf(form)->close();
    QApplication::processEvents();

    // Save Binary File writes sample.au3 beside the video, and the notes are read back from it.
    frame->commandAction(ids::ID_SAVE_BINARY_FILE)->trigger();
    BinaryFile file;
    ASSERT_TRUE(file.open(dir.file("sample.au3"), BinaryFile::ReadOnly));
    CNotesData back;
    // Only the frame notes flag is tested; other sections may set other flags.
    EXPECT_EQ(back.Read(&file) & CNotesData::kFrameNotesRead, CNotesData::kFrameNotesRead);
    EXPECT_EQ(back.GetFrameNote(3), "bird enters left");
    EXPECT_EQ(back.GetFrameNoteCount(), 1);
    file.close();

    // Opened again, a video with notes shows them at once.
    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    QApplication::processEvents();
    CAVIView* again = openSample();
    ASSERT_TRUE(again);
    // Reopening a video with saved notes opens its notes window without being asked.
    ASSERT_TRUE(again->notesWindow());
    again->showFrame(3);
    EXPECT_EQ(again->notesWindow()->edit(kVideoPane)->toPlainText(), "bird enters left");
    // No prompt came up on the way.
    EXPECT_TRUE(rec.texts().isEmpty());
}

TEST_F(NotesStartedProgramTest, DataNotesTypedAtTheGraphCursorComeBackAfterSaveBinaryFileAndReopen)
{
    // The sample's analog data beside it, loaded with the video; no binary data file yet.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    const ChannelDataLink* data = view->channelData();
    ASSERT_TRUE(data && data->scansPerFrame() > 0 && data->totalScans() > 4 * data->scansPerFrame());
    CNotesFrame* notesFrame = nullptr;
    CNotesFormView* form = showNotes(view, &notesFrame);
    ASSERT_TRUE(form);
    EXPECT_TRUE(notesFrame->button(CNotesFrame::IDC_SHOW_DATA)->isEnabled());
    EXPECT_TRUE(form->edit(kDataPane)->isVisible());

    // Typed at the last scan of frame 3, where the data graph's cursor stands.
    const int scan = 4 * data->scansPerFrame() - 1;
    ASSERT_EQ(view->SetGraphCursor(scan), scan);
    // The window is refreshed so the data pane belongs to the new cursor before the typing.
    view->RefreshNotesWindow();
    QTest::keyClicks(form->edit(kDataPane), "peak force");
    frame->commandAction(ids::ID_SAVE_BINARY_FILE)->trigger();
    ASSERT_TRUE(QFileInfo::exists(dir.file("sample.au3")));

    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    QApplication::processEvents();
    CAVIView* again = openSample();
    ASSERT_TRUE(again && again->channelData());
    // After reopening, the data notes cover every scan of the loaded data.
    EXPECT_EQ(again->notes().GetDataCount(), again->channelData()->totalScans());
    EXPECT_EQ(again->notes().GetDataNote(scan), "peak force");
    EXPECT_EQ(again->notes().GetDataNoteCount(), 1);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join("; ").toStdString();
}

// Data notes of the data file wait for the data when it comes after the video (File Open of the
// .au2 with "AutoLoad Data" off): the note read is kept, and one typed at the graph's cursor then
// is the user's work like any other, asked about on closing and read back with the video.
TEST_F(NotesStartedProgramTest, DataNotesOfTheDataFileWaitForDataOpenedAfterTheVideo)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->channelData());
    const int scans = view->channelData()->totalScans();
    ASSERT_GT(scans, 9);
    view->notes().SetDataNote(7, "spike");
    frame->commandAction(ids::ID_SAVE_BINARY_FILE)->trigger();
    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    QApplication::processEvents();

    const auto openDataLater = [&] {
        // AutoLoadData is off only while the video opens and is switched back on afterwards. The
        // data file is then opened on its own; the video counts only if it came up without data.
        frame->setSystemOption(SystemOption::AutoLoadData, 0);
        CAVIView* video = openSample();
        frame->setSystemOption(SystemOption::AutoLoadData, 1);
        if (!video || video->channelData()->totalScans() != 0)
            return static_cast<CAVIView*>(nullptr);
        app->OpenDocumentFile(dir.file("sample.au2"));
        QApplication::processEvents();
        return video;
    };
    view = openDataLater();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->channelData()->totalScans(), scans);
    // The note read with the video waited and now lies on the data that arrived later.
    EXPECT_EQ(view->notes().GetDataCount(), scans);
    EXPECT_EQ(view->notes().GetDataNote(7), "spike");

    CNotesFrame* notesFrame = nullptr;
    CNotesFormView* form = showNotes(view, &notesFrame);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->dataNotesAvailable());
    ASSERT_EQ(view->SetGraphCursor(9), 9);
    QTest::keyClicks(form->edit(kDataPane), "dip");
    // The prompt's answer is Yes, so the typed data note is saved before closing; exactly that one
    // question is asked.
    rec.script(fw::Answer::Yes);
    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(rec.texts(), QStringList{"Save notes before closing?"});

    view = openDataLater();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->notes().GetDataNote(7), "spike");
    // Both the note read earlier and the one typed at the cursor come back.
    EXPECT_EQ(view->notes().GetDataNote(9), "dip");
}

// Note Step to a data note moves the graph's cursor there: the window shows that note, and what is
// typed next belongs to it.
TEST_F(NotesStartedProgramTest, NoteStepToADataNoteShowsItAndTakesWhatIsTypedThere)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->channelData() && view->channelData()->scansPerFrame() == 10);
    view->notes().SetDataNote(3, "first");
    view->notes().SetDataNote(25, "second");
    CNotesFrame* notesFrame = nullptr;
    CNotesFormView* form = showNotes(view, &notesFrame);
    ASSERT_TRUE(form);
    ASSERT_EQ(view->SetGraphCursor(3), 3);
    // The cursor on scan 3 makes the data pane show that scan's note.
    EXPECT_EQ(form->edit(kDataPane)->toPlainText(), "first");

    // Forward from the cursor on scan 3 goes to the data note on 25, and the pane shows it.
    notesFrame->button(CNotesFrame::IDC_STEP_FORWARD)->click();
    ASSERT_EQ(view->GetGraphCursor(), 25);
    EXPECT_EQ(form->edit(kDataPane)->toPlainText(), "second");
    form->edit(kDataPane)->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->edit(kDataPane), " peak");
    // What was typed goes to scan 25, where the cursor now stands; the note on 3 is unchanged.
    form->StoreEdits();
    EXPECT_EQ(view->notes().GetDataNote(25), "second peak");
    EXPECT_EQ(view->notes().GetDataNote(3), "first");

    // Back from 25 returns the cursor to scan 3 and its note.
    notesFrame->button(CNotesFrame::IDC_STEP_BACK)->click();
    EXPECT_EQ(view->GetGraphCursor(), 3);
    EXPECT_EQ(form->edit(kDataPane)->toPlainText(), "first");
}
