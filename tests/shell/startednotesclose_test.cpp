// Notes typed in the notes window are the user's work: closing their video asks before they go,
// and the answer decides what the next open finds in the video's data file.
#include "shell/StartedAppTest.h"
#include "video/NotesData.h"
#include "video/NotesFormView.h"
#include "video/NotesRules.h"
#include "video/ViewCommandIds.h"
#include "shell/ModalAnswerer.h"
#include "shell/TextDescriptionDlg.h"
#include "platform/framework/ControlMap.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPointer>
#include <QTest>

namespace {

class StartedNotesCloseTest : public StartedAppTest {
protected:
    StartedNotesCloseTest() { withSubsystems = true; }

    void SetUp() override
    {
        StartedAppTest::SetUp();
        // The sample with its analog data, so that data notes can be typed too.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), dir.file("sample.avi")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    }
    CAVIView* open()
    {
        fw::Document* doc = app->OpenDocumentFile(dir.file("sample.avi"));
        settle();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    // A frame's note, a scan's at the graph's cursor and the global one, typed as a user types them.
    void typeNotes(CAVIView* view, const QString& word)
    {
        view->ShowNotesWindow();
        settle();
        CNotesFormView* notes = view->notesWindow();
        ASSERT_TRUE(notes);
        view->showFrame(7);
        QTest::keyClicks(notes->edit(kVideoPane), QStringLiteral("impact ") + word);
        ASSERT_EQ(view->SetGraphCursor(kScan), kScan);
        view->RefreshNotesWindow();
        QTest::keyClicks(notes->edit(kDataPane), QStringLiteral("peak ") + word);
        QTest::keyClicks(notes->edit(kGlobalPane), QStringLiteral("run ") + word);
    }
    // The video's window closed as its close button closes it.
    void closeWindow(CAVIView* view)
    {
        view->parentFrame()->subWindow()->close();
        settle();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Yes to the one question the close asks; the video opened again has the description kept.
    void closeWithYesAndReopenFinds(QPointer<CAVIView>& view, const QString& description)
    {
        rec.script(fw::Answer::Yes);
        closeWindow(view);
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("Save notes before closing?")});
        EXPECT_FALSE(view);
        view = open();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->binaryData().comment(), description);
    }
    static constexpr int kScan = 9;
};

} // namespace

TEST_F(StartedNotesCloseTest, ClosingAVideoWhoseNotesChangedAsksToSaveThem)
{
    const QString au3 = dir.file("sample.au3");
    const QString question = QStringLiteral("Save notes before closing?");
    QPointer<CAVIView> view = open();
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_TRUE(view->channelData() && view->channelData()->totalScans() > kScan);
    typeNotes(view, QStringLiteral("1"));
    ASSERT_FALSE(HasFatalFailure());

    // Cancel keeps the window with what was typed.
    rec.script(fw::Answer::Cancel);
    closeWindow(view);
    ASSERT_EQ(rec.texts(), QStringList{question});
    EXPECT_EQ(rec.calls().back().caption, QStringLiteral("Tavro"));
    EXPECT_EQ(rec.calls().back().buttons, fw::Prompt::Buttons::YesNoCancel);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->notesWindow());
    EXPECT_EQ(view->notesWindow()->edit(kGlobalPane)->toPlainText(), QStringLiteral("run 1"));
    EXPECT_FALSE(QFileInfo::exists(au3));

    // No drops them: nothing written, the next open finds none.
    rec.clear();
    rec.script(fw::Answer::No);
    closeWindow(view);
    EXPECT_EQ(rec.texts(), QStringList{question});
    EXPECT_FALSE(view);
    EXPECT_FALSE(QFileInfo::exists(au3));
    view = open();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->notes().HasNotes());

    // Yes writes the data file, as Save Tavro Binary File does; the next open finds all three.
    typeNotes(view, QStringLiteral("2"));
    ASSERT_FALSE(HasFatalFailure());
    rec.clear();
    rec.script(fw::Answer::Yes);
    frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
    frame->commandAction(ids::ID_FILE_CLOSE)->trigger();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rec.texts(), QStringList{question});
    EXPECT_FALSE(view);
    ASSERT_TRUE(QFileInfo::exists(au3));
    view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->notes().GetFrameNote(7), QStringLiteral("impact 2"));
    EXPECT_EQ(view->notes().GetDataNote(kScan), QStringLiteral("peak 2"));
    EXPECT_EQ(view->notes().GetGlobalNote(), QStringLiteral("run 2"));

    // Notes as they were written, even with the window open, close without a question.
    rec.clear();
    view->ShowNotesWindow();
    settle();
    closeWindow(view);
    EXPECT_FALSE(view);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('\n').toStdString();

    // Save Tavro Binary File writes them, so Close All has nothing to ask; a change made after it,
    // Close All asks about too.
    view = open();
    ASSERT_TRUE(view);
    view->ShowNotesWindow();
    settle();
    view->notesWindow()->edit(kGlobalPane)->moveCursor(QTextCursor::End);
    QTest::keyClicks(view->notesWindow()->edit(kGlobalPane), QStringLiteral(" and 3"));
    frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
    frame->commandAction(ids::ID_SAVE_BINARY_FILE)->trigger();
    settle();
    rec.clear();
    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('\n').toStdString();
    EXPECT_FALSE(view);
    view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->notes().GetGlobalNote(), QStringLiteral("run 2 and 3"));
    view->ShowNotesWindow();
    settle();
    view->notesWindow()->edit(kGlobalPane)->moveCursor(QTextCursor::End);
    QTest::keyClicks(view->notesWindow()->edit(kGlobalPane), QStringLiteral(" and 4"));
    rec.script(fw::Answer::Yes);
    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rec.texts(), QStringList{question});
    EXPECT_FALSE(view);
    view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->notes().GetGlobalNote(), QStringLiteral("run 2 and 3 and 4"));
}

// The video's description goes into the same data file as the notes: typed, it is asked about and
// kept the same way.
TEST_F(StartedNotesCloseTest, ATypedDescriptionIsAskedAboutAndKeptLikeTheNotes)
{
    QPointer<CAVIView> view = open();
    ASSERT_TRUE(view && view->hasSource());
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) {
        auto* text = fw::control<QLineEdit>(d, CTextDescriptionDlg::IDC_TEXT);
        ASSERT_TRUE(text);
        QTest::keyClicks(text, QStringLiteral("bench run 4"));
        d->accept();
    };
    ASSERT_TRUE(frame->routeCommand(vcmd::ID_DESCRIPTION));
    settle();
    ASSERT_EQ(view->binaryData().comment(), QStringLiteral("bench run 4"));

    closeWithYesAndReopenFinds(view, QStringLiteral("bench run 4"));
}

// A description with a character its data file cannot hold: Yes to the close's question writes
// the file, says what was lost and keeps the window, so that the text can be changed there; the
// changed text closes and opens again as typed.
TEST_F(StartedNotesCloseTest, ADescriptionItsFileCannotHoldKeepsTheWindowToChangeIt)
{
    QPointer<CAVIView> view = open();
    ASSERT_TRUE(view && view->hasSource());
    QString typed;
    ModalAnswerer modal;
    modal.handle = [&](QDialog* d) {
        auto* text = fw::control<QLineEdit>(d, CTextDescriptionDlg::IDC_TEXT);
        ASSERT_TRUE(text);
        // Over what is there, as a paste puts it (the dialog keeps only edited text).
        text->selectAll();
        text->insert(typed);
        d->accept();
    };
    const auto describe = [&](const QString& text) {
        typed = text;
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        ASSERT_TRUE(frame->routeCommand(vcmd::ID_DESCRIPTION));
        settle();
        ASSERT_EQ(view->binaryData().comment(), text);
    };
    describe(QStringLiteral("\u0394v run 4"));
    rec.script(fw::Answer::Yes);
    closeWindow(view);
    ASSERT_EQ(rec.calls().size(), 2u) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("Save notes before closing?"));
    EXPECT_EQ(rec.calls()[1].caption, QStringLiteral("Characters Not Saved"));
    EXPECT_TRUE(rec.calls()[1].text.contains(QStringLiteral("\"\u0394v run 4\"")));
    ASSERT_TRUE(view && !view->parentFrame()->isClosed());

    describe(QStringLiteral("dv run 4"));
    rec.clear();
    closeWithYesAndReopenFinds(view, QStringLiteral("dv run 4"));
}
