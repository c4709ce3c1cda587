#pragma once
// The notes window's form: the note of the video's current frame, of the current data index and the
// global note, each in a multi-line edit, laid out by the panes shown. The texts follow the video;
// what the user types goes into the video's notes when an edit loses the focus, when the texts move
// on to another frame, when the window closes and before the video saves or closes, always for the
// frame (or data index) the text was typed for.
//
// While it is the active window it stands for its video, so the Play page keeps driving the video.
#include "platform/framework/View.h"
#include "core/FrameLink.h"
#include "video/NotesRules.h"

#include <QPointer>
#include <QRect>

class CAVIView;
class CNotesData;
class QLabel;
class QPlainTextEdit;

class CNotesFormView : public fw::View, public VideoFollower {
    Q_OBJECT
public:
    enum : int {
        IDD = 185,
        IDC_FRAME_NOTE = 1210,
        IDC_DATA_NOTE = 1211,
        IDC_GLOBAL_NOTE = 1212,
        IDC_VIDEO_LABEL = 1213,
        IDC_DATA_LABEL = 1214,
        IDC_GLOBAL_LABEL = 1215,
    };
    // Where a new notes window opens, in the main window's client area.
    static constexpr QRect kInitialRect{200, 0, 300, 400};

    explicit CNotesFormView(QWidget* parent = nullptr);
    ~CNotesFormView() override;

    // Both ways: the form follows the video, the video keeps the form as its notes window.
    void LinkVideo(CAVIView* video);
    CAVIView* linkedVideo() const;
    PlaybackViewLink* followedVideo() const override;

    // Shows the video's notes from now on; data notes only when the video has analog data.
    void ActivateNotes();
    // The video's data came (or went) after the notes were shown: the data pane follows.
    void DataNotesChanged();
    bool isActive() const { return m_active; }
    bool dataNotesAvailable() const { return !m_noDataNotes; }
    // Stores what was typed, then shows the notes of the video's current frame and data index.
    void UpdateNoteTexts();
    // Takes every edited text into the notes, for the place it was typed for.
    void StoreEdits();

    // The bar's buttons.
    void OnShowPane(int pane, bool show);
    void SetSummaryMode(bool summary);
    void StepNote(bool backward);
    const NotesShown& shown() const { return m_shown; }

    QPlainTextEdit* edit(int pane) const { return m_edits[pane]; }
    QLabel* label(int pane) const { return m_labels[pane]; }

    void onInitialUpdate() override;
    // The window goes: edits stored, the video's link cleared, the frame's place written. Once.
    void OnDestroy();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CNotesData* notes() const;
    void storeEdit(int pane);
    void unlinkVideo();
    void updateBarButtons();
    void layoutPanes();
    void writePlacement();

    QPointer<CAVIView> m_video;
    QPlainTextEdit* m_edits[3];
    QLabel* m_labels[3];
    NotesShown m_shown;
    bool m_ready = false;
    bool m_active = false;
    bool m_noDataNotes = true;
    bool m_destroyed = false;
    // Where the texts shown were read: what is typed belongs there.
    int m_textFrame = -1;
    int m_textDataIndex = -1;
    // The window that holds the frame, kept for its place when it goes.
    QPointer<QWidget> m_placement;
};
