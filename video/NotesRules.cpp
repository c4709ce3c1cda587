/*
 * Widget-free arithmetic for the notes window: stacking the shown panes in a client area, and
 * choosing between the nearest frame note and the nearest data note for a step.
 */
#include "video/NotesRules.h"

#include "video/NotesData.h"

#include <algorithm>

NotesLayout LayoutNotes(QSize client, const NotesShown& shown)
{
    NotesLayout out;
    // Example for two panes in 300 by 400: w 280, h 390, half 190. The first label is at y 5 and
    // its edit at y 20, 160 high; the second label is at y 185 and its edit at y 200, 180 high.
    const int w = std::max(client.width() - 20, 0);
    const int h = std::max(client.height() - 10, 100);
    const auto label = [w](int y) { return QRect(10, y, w, 15); };

    if (shown.summary) {
        out.edits[kGlobalPane] = QRect(10, 20, w, h - 30);
        return out;
    }
    int panes[3];
    int n = 0;
    for (int p : {int(kVideoPane), int(kDataPane), int(kGlobalPane)})
        if ((p == kVideoPane && shown.video) || (p == kDataPane && shown.data) || (p == kGlobalPane && shown.global))
            panes[n++] = p;

    // No pane shown leaves every rectangle empty, so all of them hide.
    switch (n) {
    case 1:
        out.edits[panes[0]] = QRect(10, 20, w, h - 30);
        out.labels[panes[0]] = label(5);
        break;
    case 2: {
        const int half = (h - 10) / 2;
        out.edits[panes[0]] = QRect(10, 20, w, half - 30);
        out.labels[panes[0]] = label(5);
        out.edits[panes[1]] = QRect(10, half + 10, w, h - half - 20);
        out.labels[panes[1]] = label(half - 5);
        break;
    }
    case 3: {
        const int t = (h - 10) / 3;
        out.edits[kVideoPane] = QRect(10, 20, w, t - 30);
        out.labels[kVideoPane] = label(5);
        out.edits[kDataPane] = QRect(10, t + 10, w, t - 20);
        out.labels[kDataPane] = label(t - 5);
        out.edits[kGlobalPane] = QRect(10, 2 * t + 10, w, h - 2 * t - 20);
        out.labels[kGlobalPane] = label(2 * t - 5);
        break;
    }
    default:
        break;
    }
    return out;
}

NoteStep PlanNoteStep(const CNotesData& notes, int frame, bool dataAvailable, int dataIndex, bool backward)
{
    const int f = frame;
    const int fp = notes.NextFrameNote(f, backward);
    int d = 0, dn = 0;
    bool dataSide = false;
    bool dataFirst = false;
    if (dataAvailable) {
        d = dataIndex;
        dn = notes.NextDataNote(d, backward);
        dataSide = d >= 0 && dn >= 0;
        // Without scans per frame a data note has no frame to compare with: it wins only when no
        // frame note lies that way.
        const int spf = notes.GetScansPerFrame();
        // fp equal to f means no frame note lies that way. Example going forward with 10 scans per
        // frame: fp 7 and dn 65 give 65 / 10 = 6 <= 7, so the data note comes first.
        if (fp == f)
            dataFirst = true;
        else if (spf > 0)
            dataFirst = backward ? dn / spf >= fp : dn / spf <= fp;
    }
    NoteStep step;
    // dn equal to d means no data note, or no data at all (both 0); only a frame note other than
    // the current frame is stepped to.
    if (dn == d) {
        if (fp != f)
            step.frame = fp;
        return step;
    }
    if (dataSide && dataFirst)
        step.graphCursor = dn;
    step.frame = fp;
    return step;
}
