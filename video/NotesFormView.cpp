/*
 * Keeps three plain-text edits (frame note, data note and global note) in step with one linked
 * video's notes, and writes what is typed back into those notes. LinkVideo filters the video's
 * events, so a WM_SHOW_NOTES posted to the video re-reads the texts. Until ActivateNotes runs,
 * nothing is read or stored. Each read first stores the edits, then records the frame and data
 * index it read at, and storeEdit writes only there. Pane visibility lives in m_shown; LayoutNotes
 * places the panes only after onInitialUpdate, and the frame's bar buttons mirror m_shown.
 */
#include "video/NotesFormView.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/PostedMessage.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "core/ChannelDataLink.h"
#include "video/AVIView.h"
#include "video/NotesData.h"
#include "video/NotesFrame.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

CNotesFormView::CNotesFormView(QWidget* parent) : fw::View(parent)
{
    setObjectName(fw::ctrlName(IDD));
    // Rows follow pane order (kVideoPane, kDataPane, kGlobalPane), because m_edits and m_labels
    // are indexed by pane everywhere else, as in storeEdit's switch.
    const struct {
        int edit, label;
        const char* text;
    } panes[3] = {{IDC_FRAME_NOTE, IDC_VIDEO_LABEL, "Video Notes:"},
                  {IDC_DATA_NOTE, IDC_DATA_LABEL, "Data Notes:"},
                  {IDC_GLOBAL_NOTE, IDC_GLOBAL_LABEL, "Global Notes:"}};
    for (int p = 0; p < 3; ++p) {
        m_labels[p] = new QLabel(QString::fromLatin1(panes[p].text), this);
        m_labels[p]->setObjectName(fw::ctrlName(panes[p].label));
        m_edits[p] = new QPlainTextEdit(this);
        m_edits[p]->setObjectName(fw::ctrlName(panes[p].edit));
        // The form watches each edit so that a FocusOut stores that pane at once, in eventFilter.
        m_edits[p]->installEventFilter(this);
        // Nothing shows until the first update lays the panes out.
        m_labels[p]->hide();
        m_edits[p]->hide();
    }
}

// Its m_destroyed guard makes this a no-op when the frame's accepted close already ran OnDestroy.
CNotesFormView::~CNotesFormView() { OnDestroy(); }

CAVIView* CNotesFormView::linkedVideo() const { return m_video.data(); }

PlaybackViewLink* CNotesFormView::followedVideo() const { return m_video.data(); }

CNotesData* CNotesFormView::notes() const { return m_video ? &m_video->notes() : nullptr; }

void CNotesFormView::LinkVideo(CAVIView* video)
{
    // Linking the same video again does nothing, so the filter is not installed twice and the
    // video is not told its window closed.
    if (m_video == video)
        return;
    unlinkVideo();
    m_video = video;
    if (!video)
        return;
    // WM_SHOW_NOTES to the video refreshes this window.
    video->installEventFilter(this);
}

void CNotesFormView::unlinkVideo()
{
    CAVIView* video = m_video;
    if (!video)
        return;
    m_video = nullptr;
    // m_video is already null here; the video's signal connections to this form are dropped and
    // its filter removed before NotesWindowClosed is called.
    disconnect(video, nullptr, this, nullptr);
    video->removeEventFilter(this);
    video->NotesWindowClosed(this);
}

void CNotesFormView::ActivateNotes()
{
    if (!m_video)
        return;
    m_active = true;
    // Data notes read from the data file wait for their data: without it they cannot be shown.
    const ChannelDataLink* data = m_video->channelData();
    // Data notes count only with channel data, at least one scan and a data count in the notes.
    // Otherwise the data pane is forced hidden, and updateBarButtons disables its button.
    m_noDataNotes = !data || data->totalScans() <= 0 || m_video->notes().GetDataCount() <= 0;
    if (m_noDataNotes)
        m_shown.data = false;
    updateBarButtons();
    layoutPanes();
    UpdateNoteTexts();
}

void CNotesFormView::DataNotesChanged()
{
    if (!m_active || !m_video)
        return;
    // Records whether the data pane was hidden only for want of data; if ActivateNotes now finds
    // data, the pane shows again. A data pane the user hid stays hidden, since m_shown.data is
    // left alone.
    const bool hiddenForLackOfData = m_noDataNotes;
    ActivateNotes();
    if (hiddenForLackOfData && !m_noDataNotes) {
        m_shown.data = true;
        updateBarButtons();
        layoutPanes();
    }
}

void CNotesFormView::UpdateNoteTexts()
{
    if (!m_active || !m_video)
        return;
    // What was typed belongs to the frame it was typed at, not to the one shown next.
    StoreEdits();
    const CNotesData& n = m_video->notes();
    const int frame = m_video->currentFrame();
    // -1 without data notes: the data edit then shows empty, and m_textDataIndex stays -1, so
    // storeEdit never writes that text.
    const int cursor = m_noDataNotes ? -1 : m_video->GetGraphCursor();
    const QString texts[3] = {n.GetFrameNote(frame), cursor >= 0 ? n.GetDataNote(cursor) : QString(),
                              n.GetGlobalNote()};
    for (int p = 0; p < 3; ++p) {
        // Only a changed text is set, so an unchanged edit keeps its caret, selection and undo
        // history.
        if (m_edits[p]->toPlainText() != texts[p])
            m_edits[p]->setPlainText(texts[p]);
        m_edits[p]->document()->setModified(false);
    }
    m_textFrame = frame;
    m_textDataIndex = cursor;
}

void CNotesFormView::StoreEdits()
{
    for (int p = 0; p < 3; ++p)
        storeEdit(p);
}

void CNotesFormView::storeEdit(int pane)
{
    CNotesData* n = notes();
    QPlainTextEdit* e = m_edits[pane];
    // Before ActivateNotes the edits hold nothing of the video: storing them would wipe its notes.
    if (!m_active || !n || !e->document()->isModified())
        return;
    const QString text = e->toPlainText();
    switch (pane) {
    case kVideoPane:
        if (m_textFrame < 0)
            return;
        n->SetFrameNote(m_textFrame, text);
        // The note indicator in the video's corner follows.
        m_video->viewport()->update();
        break;
    case kDataPane:
        if (m_noDataNotes || m_textDataIndex < 0)
            return;
        n->SetDataNote(m_textDataIndex, text);
        break;
    default:
        n->SetGlobalNote(text);
        break;
    }
    // Cleared after storing, so a later FocusOut or StoreEdits does not write the same text again;
    // the early returns above leave the flag set.
    e->document()->setModified(false);
}

void CNotesFormView::OnShowPane(int pane, bool show)
{
    switch (pane) {
    case kVideoPane:
        m_shown.video = show;
        break;
    case kDataPane:
        m_shown.data = show;
        break;
    default:
        m_shown.global = show;
        break;
    }
    layoutPanes();
}

void CNotesFormView::SetSummaryMode(bool summary)
{
    m_shown.summary = summary;
    updateBarButtons();
    layoutPanes();
}

void CNotesFormView::StepNote(bool backward)
{
    if (!m_video)
        return;
    // Typed text is stored before the video moves, so it stays with the frame it was typed at.
    StoreEdits();
    const NoteStep step = PlanNoteStep(m_video->notes(), m_video->currentFrame(), !m_noDataNotes,
                                       m_video->GetGraphCursor(), backward);
    // The data note step comes first. When SetGraphCursor answers -1, the plan's frame step is
    // taken instead; a plan with neither does nothing.
    if (step.graphCursor && m_video->SetGraphCursor(*step.graphCursor) != -1)
        return;
    if (step.frame) {
        m_video->SetCurrentFrame(*step.frame);
        m_video->ShowCurrentFrame(true);
    }
}

void CNotesFormView::updateBarButtons()
{
    auto* frame = qobject_cast<CNotesFrame*>(parentFrame());
    if (!frame)
        return;
    const auto set = [frame](int id, bool checked, bool enabled) {
        if (QAbstractButton* b = frame->button(id)) {
            b->setChecked(checked);
            b->setEnabled(enabled);
        }
    };
    // The show buttons are disabled in summary mode, and the data one also without data notes; the
    // two mode buttons always stay enabled.
    const bool editing = !m_shown.summary;
    set(CNotesFrame::IDC_SHOW_VIDEO, m_shown.video, editing);
    set(CNotesFrame::IDC_SHOW_DATA, m_shown.data, editing && !m_noDataNotes);
    set(CNotesFrame::IDC_SHOW_GLOBAL, m_shown.global, editing);
    set(CNotesFrame::IDC_EDIT_MODE, editing, true);
    set(CNotesFrame::IDC_SUMMARY_MODE, m_shown.summary, true);
}

void CNotesFormView::layoutPanes()
{
    // Before onInitialUpdate nothing is placed, so the edits and labels stay hidden as the
    // constructor left them.
    if (!m_ready)
        return;
    const NotesLayout layout = LayoutNotes(size(), m_shown);
    for (int p = 0; p < 3; ++p) {
        const auto place = [](QWidget* w, const std::optional<QRect>& r) {
            if (r)
                w->setGeometry(*r);
            w->setVisible(r.has_value());
        };
        place(m_edits[p], layout.edits[p]);
        place(m_labels[p], layout.labels[p]);
    }
}

void CNotesFormView::onInitialUpdate()
{
    m_ready = true;
    layoutPanes();
    updateBarButtons();
    if (fw::ChildFrame* frame = parentFrame()) {
        QMdiSubWindow* sub = frame->subWindow();
        m_placement = sub ? static_cast<QWidget*>(sub) : frame;
        // Its own place where the workspace has room for it there; moved left and up into a
        // narrower one, so the window opens whole.
        QRect place = kInitialRect;
        if (QMdiArea* area = sub ? sub->mdiArea() : nullptr) {
            const QSize room = area->viewport()->size();
            // Clamped to the room. With a room 400 wide, left 200 and width 300 give min(200, 100)
            // = 100; with a room 250 wide, min(200, -50) = -50, and max raises it to 0.
            place.moveLeft(std::max(0, std::min(place.left(), room.width() - place.width())));
            place.moveTop(std::max(0, std::min(place.top(), room.height() - place.height())));
        }
        m_placement->setGeometry(place);
    }
}

void CNotesFormView::resizeEvent(QResizeEvent* event)
{
    fw::View::resizeEvent(event);
    layoutPanes();
}

bool CNotesFormView::eventFilter(QObject* watched, QEvent* event)
{
    // An edit losing focus stores its pane, and the event still goes on to the base. WM_SHOW_NOTES
    // posted to the linked video refreshes the texts and is consumed.
    if (event->type() == QEvent::FocusOut) {
        for (int p = 0; p < 3; ++p)
            if (watched == m_edits[p])
                storeEdit(p);
    } else if (event->type() == fw::PostedMessage::eventType() && m_video && watched == m_video.data()
               && static_cast<fw::PostedMessage*>(event)->msg() == CAVIView::WM_SHOW_NOTES) {
        UpdateNoteTexts();
        return true;
    }
    return fw::View::eventFilter(watched, event);
}

void CNotesFormView::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Stored before unlinking, because notes() turns null once m_video is cleared, and storeEdit
    // would then drop the text.
    StoreEdits();
    unlinkVideo();
    writePlacement();
}

void CNotesFormView::writePlacement()
{
    // Read while the window may be going: only the plain widget's geometry is asked for.
    QWidget* window = m_placement.data();
    if (!window)
        return;
    const QRect r = window->geometry();
    namespace k = fw::keys::Notes;
    fw::Settings settings = fw::Settings::tavro();
    settings.writeInt(k::Group, k::XPos, r.left());
    settings.writeInt(k::Group, k::YPos, r.top());
    settings.writeInt(k::Group, k::Width, r.width());
    settings.writeInt(k::Group, k::Height, r.height());
}
