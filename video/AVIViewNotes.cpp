// The notes window of the video.
#include "video/AVIView.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/text/Cp1252.h"
#include "video/AVIDoc.h"
#include "video/NotesDoc.h"
#include "video/NotesFormView.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

QWidget* windowOf(fw::View* view)
{
    fw::ChildFrame* frame = view ? view->parentFrame() : nullptr;
    if (!frame)
        return nullptr;
    if (QMdiSubWindow* sub = frame->subWindow())
        return sub;
    return frame;
}

} // namespace

void CAVIView::ShowNotesWindow()
{
    if (m_notesWindow) {
        QWidget* window = windowOf(m_notesWindow);
        auto* sub = qobject_cast<QMdiSubWindow*>(window);
        if (sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        else if (window)
            window->activateWindow();
        return;
    }
    // Notes never sized to this video are sized now: data notes to the data it holds by now.
    if (!m_notes.IsFrameNotesModified())
        m_notes.ResetFrameNotes(m_frameCount);
    if (!m_notes.IsDataNotesModified())
        sizeDataNotes();
    OpenNotesWindow(QString());
    if (m_notesWindow)
        m_notesWindow->ActivateNotes();
}

void CAVIView::sizeDataNotes()
{
    // One data note per scan of the channel data; a saved frame range keeps the scans of its frames.
    m_notes.ResetDataNotes(m_channelData ? m_channelData->totalScans() : 0);
    m_notes.SetScansPerFrame(m_channelData ? m_channelData->scansPerFrame() : 0);
}

void CAVIView::fitDataNotes()
{
    // However data and notes came (data with the video or after it, a data file or a sheet, in
    // either order), each note stays on its scan; those past the data's end are said, not dropped
    // unseen, and the notes then differ from their file.
    const int scans = m_channelData ? m_channelData->totalScans() : 0;
    m_notes.SetScansPerFrame(m_channelData ? m_channelData->scansPerFrame() : 0);
    if (m_notes.GetDataCount() == scans)
        return;
    const int gone = m_notes.FitDataNotes(scans);
    if (gone > 0) {
        m_notes.MarkUnwritten();
        fw::prompt().warn(QStringLiteral("The new data have %1 scans: %2 data note(s) on scans past the last one "
                                         "could not be kept and were removed.")
                              .arg(scans)
                              .arg(gone),
                          QStringLiteral("Data Notes"));
    }
}

void CAVIView::channelDataArrived()
{
    // What was typed belongs to the notes as they were.
    StoreNotesEdits();
    ++m_channelDataArrivals;
    fitDataNotes();
    if (m_notesWindow)
        m_notesWindow->DataNotesChanged();
}

int CAVIView::SetGraphCursor(int index)
{
    const int moved = m_channelData ? m_channelData->setGraphCursor(index) : -1;
    // The data note shown is the cursor's, as the frame note is the current frame's.
    if (moved != -1)
        RefreshNotesWindow();
    return moved;
}

void CAVIView::OpenNotesWindow(const QString& title)
{
    if (m_notesWindow || !m_frameLink)
        return;
    fw::Document* doc = m_frameLink->openNewDocument(CNotesDoc::kTemplateId);
    auto* form = doc ? qobject_cast<CNotesFormView*>(doc->views().value(0)) : nullptr;
    if (!form)
        return;
    form->LinkVideo(this);
    const CAVIDoc* video = GetDocument();
    const QString base = title.isEmpty() && video ? video->GetBaseTitle() : title;
    doc->setTitle(base + QStringLiteral(" - Notes"));
    m_notesWindow = form;
}

void CAVIView::RefreshNotesWindow()
{
    if (m_notesWindow)
        m_notesWindow->UpdateNoteTexts();
}

void CAVIView::StoreNotesEdits()
{
    if (m_notesWindow)
        m_notesWindow->StoreEdits();
}

bool CAVIView::SaveNotesBeforeClose()
{
    StoreNotesEdits();
    CAVIDoc* doc = GetDocument();
    if (!m_notes.HasUnwrittenChanges() || !doc)
        return true;
    // A recording no save wrote out is asked about as a whole as it closes, its notes with it.
    if (m_camera && !doc->wasSaved())
        return true;
    switch (fw::prompt().askYesNoCancel(QStringLiteral("Save notes before closing?"), QStringLiteral("Tavro"))) {
    case fw::Answer::Cancel:
        return false;
    case fw::Answer::No:
        return true;
    default:
        break;
    }
    // Text the file could not hold keeps the window open: the box that said so tells the user to
    // change it there. A second close finds the notes written and closes.
    const cp1252::LossRecorder lost;
    if (!doc->pathName().isEmpty())
        return writeBinaryDataFile() && lost.texts().isEmpty();
    // A camera's memory has no file of its own: the notes go with a save of the recording, and
    // the window stays while that left any of them out.
    const QPointer<CAVIView> alive(this);
    doc->DoSave();
    return alive && !m_notes.HasUnwrittenChanges() && lost.texts().isEmpty();
}

CNotesFormView* CAVIView::notesWindow() const { return m_notesWindow; }

void CAVIView::NotesWindowClosed(CNotesFormView* window)
{
    if (m_notesWindow == window)
        m_notesWindow = nullptr;
}

void CAVIView::closeNotesWindow()
{
    CNotesFormView* form = m_notesWindow;
    if (!form)
        return;
    form->StoreEdits();
    // Closing tells this view through NotesWindowClosed; the window is deleted later, so a frame
    // walking its children as it goes never meets a deleted one.
    if (QWidget* window = windowOf(form))
        window->close();
    // A window that refused to close still lets go of a video that is going.
    if (m_notesWindow == form)
        form->OnDestroy();
}
