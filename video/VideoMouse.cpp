/*
 * Left-button state machine, called as LeftDown, then any Moves, then LeftUp. LeftUp resets the
 * stage and turns both region mode and selection mode off, so each mode lasts for a single press.
 * When baseDrag is set, every call returns an empty Outcome and changes no state.
 */
#include "video/VideoMouse.h"

#include "video/ZoomRegion.h"

void VideoMouse::BeginRegionSelection()
{
    m_regionMode = true;
    m_stage = kFirstCorner;
}

QRect VideoMouse::draggedRegion() const
{
    // Only while the second corner is pending; the corners are passed to zoomregion::Normalised.
    return m_stage == kSecondCorner ? zoomregion::Normalised(m_firstCorner, m_farCorner) : QRect();
}

VideoMouse::Outcome VideoMouse::LeftDown(bool baseDrag, QPoint image, bool reticleOn)
{
    Outcome out;
    if (baseDrag)
        return out;
    out.redraw = true;
    // Selection mode comes before the reticle and the zoom region, so the press moves neither.
    if (m_selectionMode) {
        m_selection = QRect(image, QSize(0, 0));
        m_selecting = true;
        return out;
    }
    if (reticleOn)
        m_reticleDragging = true;
    out.reticle = image;
    if (m_regionMode) {
        m_regionDragging = true;
        switch (m_stage) {
        case kMove:
            out.regionCentre = image;
            break;
        case kFirstCorner:
            m_firstCorner = image;
            m_farCorner = image;
            m_stage = kSecondCorner;
            break;
        // Clearing regionDragging here means the following LeftUp reports no chosen region.
        default:
            // A press while the second corner was pending: start over from the first.
            m_stage = kFirstCorner;
            m_regionDragging = false;
            break;
        }
    }
    return out;
}

VideoMouse::Outcome VideoMouse::Move(bool baseDrag, QPoint image)
{
    Outcome out;
    if (baseDrag)
        return out;
    if (m_selecting) {
        // The size stays signed. From anchor (10,10) to (4,12) it is (-6,2).
        m_selection.setSize(QSize(image.x() - m_selection.x(), image.y() - m_selection.y()));
        out.redraw = true;
    }
    if (m_reticleDragging) {
        out.reticle = image;
        // In the move stage, the region centre follows the reticle.
        if (m_stage == kMove && m_regionDragging)
            out.regionCentre = image;
        out.redraw = true;
    }
    if (m_regionDragging) {
        if (m_stage == kMove)
            out.regionCentre = image;
        else if (m_stage == kSecondCorner)
            m_farCorner = image;
        out.redraw = true;
    }
    return out;
}

VideoMouse::Outcome VideoMouse::LeftUp(bool baseDrag, QPoint image)
{
    Outcome out;
    if (baseDrag)
        return out;
    if (m_selecting)
        m_selection.setSize(QSize(image.x() - m_selection.x(), image.y() - m_selection.y()));
    // Only a drag that reached the second corner yields a region.
    if (m_regionDragging && m_stage == kSecondCorner)
        out.chosenRegion = draggedRegion();
    m_reticleDragging = false;
    m_regionDragging = false;
    // Back to kMove with region mode off. A new region needs another BeginRegionSelection call.
    m_stage = kMove;
    m_regionMode = false;
    m_selectionMode = false;
    m_selecting = false;
    out.redraw = true;
    return out;
}
