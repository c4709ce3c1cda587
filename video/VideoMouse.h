#pragma once
// What the left button does on a video, without a widget. In order of precedence: a drag of the
// pan/zoom base (Shift or Ctrl+Shift, or a mode chosen from the menu) takes the press alone; in
// selection mode the press starts a selection rectangle; otherwise it moves the reticle (dragging
// it while the reticle is on) and, in zoom-region selection, defines or moves the zoom region.
// The view feeds it image pixels and carries out what each event answers.
#include <QPoint>
#include <QRect>

#include <optional>

class VideoMouse {
public:
    // What the view does after an event.
    struct Outcome {
        std::optional<QPoint> reticle;       // move the reticle to this image pixel
        std::optional<QPoint> regionCentre;  // move the zoom region's centre here
        std::optional<QRect> chosenRegion;   // a dragged region was let go: it opens the magnifier
        bool redraw = false;
    };

    // Zoom-region stages.
    enum Stage { kMove = 0, kFirstCorner = 1, kSecondCorner = 2 };

    // The next press defines a new zoom region (command 1104).
    void BeginRegionSelection();
    // The next press draws a selection rectangle.
    void SetSelectionMode(bool on) { m_selectionMode = on; }

    // baseDrag: the pan/zoom base took the event for a drag of its own.
    Outcome LeftDown(bool baseDrag, QPoint image, bool reticleOn);
    Outcome Move(bool baseDrag, QPoint image);
    Outcome LeftUp(bool baseDrag, QPoint image);
    // The press was taken as a pick: the reticle stays where it was put.
    void StopReticleDrag() { m_reticleDragging = false; }

    bool regionMode() const { return m_regionMode; }
    int stage() const { return m_stage; }
    bool regionDragging() const { return m_regionDragging; }
    bool reticleDragging() const { return m_reticleDragging; }
    bool selectionMode() const { return m_selectionMode; }
    bool selecting() const { return m_selecting; }
    // Anchor and signed extent, image pixels (a drag up or left is negative).
    QRect selection() const { return m_selection; }
    // The region as dragged so far; empty outside the second-corner stage.
    QRect draggedRegion() const;

private:
    bool m_reticleDragging = false;
    bool m_regionMode = false;
    int m_stage = kMove;
    bool m_regionDragging = false;
    QPoint m_firstCorner, m_farCorner;
    bool m_selectionMode = false;
    bool m_selecting = false;
    QRect m_selection;
};
