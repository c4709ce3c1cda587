#pragma once
// The notes window's arithmetic, without a widget: where its three panes go in a client area, and
// where the step buttons move the video.
#include <QRect>
#include <QSize>

#include <array>
#include <optional>

class CNotesData;

// Panes in their fixed order.
enum NotesPane : int { kVideoPane = 0, kDataPane = 1, kGlobalPane = 2 };

struct NotesLayout {
    // Edit and label of each pane (x, y, width, height); none = hidden.
    std::array<std::optional<QRect>, 3> edits;
    std::array<std::optional<QRect>, 3> labels;
};

struct NotesShown {
    bool video = true;
    bool data = true;
    bool global = true;
    bool summary = false;
};

// The shown panes stacked in the client area, 10 pixels from the sides; summary mode shows the
// global edit alone. The height counts as at least 110, so the panes never collapse.
NotesLayout LayoutNotes(QSize client, const NotesShown& shown);

// What a step to the previous (or next) note does: move the graph cursor to a data note and stop
// when that works, else make a frame current. Neither: nothing happens.
struct NoteStep {
    std::optional<int> graphCursor;
    std::optional<int> frame;
};

// frame: the video's current frame; dataIndex: the graph cursor (-1 without one); dataAvailable:
// the video has analog data, so data notes count. The data note wins when it lies on the frame
// side of the nearest frame note (at or after it going back, at or before it going forward).
NoteStep PlanNoteStep(const CNotesData& notes, int frame, bool dataAvailable, int dataIndex, bool backward);
