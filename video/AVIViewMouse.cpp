// Mouse, reticle, zoom region and the video's magnifier windows.
#include "video/AVIView.h"

#include "platform/framework/ChildFrame.h"
#include "video/PanZoomGeometry.h"
#include "video/ZoomDoc.h"
#include "video/ZoomRegion.h"
#include "video/ZoomView.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

void CAVIView::initMouse()
{
    onCommand(ID_SELECT_ZOOM_REGION, [this] { OnSelectZoomRegion(); });
}

// ---- the frame the magnifiers draw ----

const void* CAVIView::fetchFrame(int frame)
{
    ++m_framesFetched;
    m_heldFrame = AVIStreamGetFrame(m_getFrame, frame);
    m_heldIndex = m_heldFrame ? frame : -1;
    m_heldBytes = m_heldFrame ? FramePipeline::PackedBytes(m_heldFrame) : 0;
    return m_heldFrame;
}

const void* CAVIView::shownFrame(size_t& bytes)
{
    bytes = 0;
    // Without a getter the frame it handed out is gone with it.
    if (!m_getFrame || m_playbackError)
        return nullptr;
    if (m_heldIndex != m_currentFrame || !m_heldFrame)
        fetchFrame(m_currentFrame);
    bytes = m_heldBytes;
    return m_heldFrame;
}

// ---- mouse ----

void CAVIView::OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point)
{
    CPanZoomView::OnLButtonDown(modifiers, point);
    const bool baseDrag = Geometry().DragActive();
    if (!hasSource())
        return;
    const VideoMouse::Outcome outcome = m_mouse.LeftDown(baseDrag, ClientToImage(point), m_reticleOn);
    applyMouse(outcome);
    // One-step selection: the press that put the reticle is the spreadsheet analysis's pick.
    if (outcome.reticle && spreadsheetTakesClicks() && !m_tracking->spreadsheetRightClickEntry()) {
        m_mouse.StopReticleDrag();
        m_tracking->putSpreadsheetFrameRows();
    }
}

void CAVIView::requestSpreadsheetTrack()
{
    if (m_tracking)
        m_tracking->requestSpreadsheetPick();
}

bool CAVIView::spreadsheetTakesClicks() const
{
    return m_tracking && m_tracking->hasSpreadsheet() && m_tracking->spreadsheetTakesPicks();
}

void CAVIView::OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint point)
{
    const bool baseDrag = Geometry().DragActive();
    CPanZoomView::OnMouseMove(modifiers, point);
    if (!hasSource())
        return;
    applyMouse(m_mouse.Move(baseDrag, ClientToImage(point)));
}

void CAVIView::OnLButtonUp(Qt::KeyboardModifiers modifiers, QPoint point)
{
    const bool baseDrag = Geometry().DragActive();
    CPanZoomView::OnLButtonUp(modifiers, point);
    if (!hasSource())
        return;
    applyMouse(m_mouse.LeftUp(baseDrag, ClientToImage(point)));
    if (baseDrag || !m_tracking || !m_tracking->hasTrackingDocument() || !m_tracking->isAnalysisOn())
        return;
    // A pick takes the feature where the click left the reticle: "Single Left" on any left click,
    // with no style chosen on a click with Ctrl alone; "Left then Right" waits for the right click.
    switch (m_tracking->selectStyle()) {
    case 0:
        pickFeature();
        break;
    case 1:
        m_tracking->setPickPending(true);
        break;
    default:
        if (modifiers == Qt::ControlModifier)
            pickFeature();
        break;
    }
}

void CAVIView::pickFeature()
{
    m_tracking->selectFeatureAtLastClick();
    RedrawFrame();
}

void CAVIView::OnRButtonUp(Qt::KeyboardModifiers, QPoint point)
{
    // Two-step selection: the left click put the reticle, the right click picks there.
    if (spreadsheetTakesClicks() && m_tracking->spreadsheetRightClickEntry())
        m_tracking->putSpreadsheetFrameRows();
    if (m_tracking && m_tracking->hasTrackingDocument() && m_tracking->isAnalysisOn() && m_tracking->selectStyle() == 1
        && m_tracking->pickPending()) {
        // The click was the pick's: no menu follows it.
        m_rightClickPicked = true;
        pickFeature();
    }
    const bool note = m_currentFrame < m_notes.GetFrameCount() && m_notes.HasFrameNote(m_currentFrame);
    if (note && overlays::NoteIndicatorRect(clientRect().size()).contains(point))
        m_notesRequest = true;
}

void CAVIView::applyMouse(const VideoMouse::Outcome& outcome)
{
    if (outcome.reticle)
        SetReticlePosition(*outcome.reticle);
    if (outcome.regionCentre)
        MoveZoomRegion(*outcome.regionCentre);
    if (outcome.redraw) {
        m_selection = m_mouse.selection();
        // The region shows while it is dragged, and while a magnifier shows it.
        const QRect dragged = m_mouse.draggedRegion();
        if (m_balanceRegionMode) {
            if (!dragged.isEmpty())
                m_balanceRegion = dragged;
        } else {
            if (!dragged.isEmpty())
                m_zoomRegion = dragged;
            m_hasZoomRegion = m_magnifier || !dragged.isEmpty();
        }
    }
    // A region dragged for grey balance stays with the view for the colour adjustment.
    if (outcome.chosenRegion && m_balanceRegionMode)
        m_balanceRegion = *outcome.chosenRegion;
    else if (outcome.chosenRegion)
        regionChosen(*outcome.chosenRegion);
    if (outcome.redraw)
        RedrawNow();
}

// ---- zoom region ----

void CAVIView::OnSelectZoomRegion()
{
    m_mouse.BeginRegionSelection();
    Geometry().ClearModes();
    OnSetCursor();
    if (m_frameLink)
        m_frameLink->setStatusText(QString::fromLatin1(kSelectZoomRegionText));
    UpdatePlayControls();
}

QRect CAVIView::GetZoomRegionRect() const { return zoomregion::RectAround(m_zoomCentre, m_zoomRegion.size()); }

void CAVIView::MoveZoomRegion(QPoint image)
{
    QPoint centre = image;
    m_zoomRegion = zoomregion::PushInside(centre, m_zoomRegion.size(), QSize(m_width, m_height));
    m_zoomCentre = centre;
    viewport()->update();
    RedrawMagnifiers();
}

void CAVIView::regionChosen(const QRect& region)
{
    // A maximised video would take its magnifier into its maximised state: restored meanwhile.
    QMdiSubWindow* mine = subWindow();
    const bool maximised = mine && mine->isMaximized();
    if (maximised)
        mine->showNormal();
    m_zoomRegion = region;
    m_zoomCentre = zoomregion::CentreOf(region);
    // Choosing a region is asking for its magnifier.
    m_zoomWindowWanted = true;
    OpenZoomWindow();
    if (maximised) {
        if (QMdiArea* mdi = mine->mdiArea())
            mdi->setActiveSubWindow(mine);
        mine->showMaximized();
    }
    if (m_frameLink)
        m_frameLink->setStatusText(QString());
    UpdatePlayControls();
    m_zoomRegion = GetZoomRegionRect();
    m_hasZoomRegion = m_magnifier != nullptr;
    SetReticlePosition(m_zoomCentre);
    m_reticleOnChosenRegion = true;
}

void CAVIView::ShowStoredRegion(int frame, const QRect& region, int grayMode, int grayGrowth,
                                const CBasicLutParams& colour, const CBasicLutParams& grey)
{
    m_grayMode = grayMode;
    m_grayGrowth = grayGrowth;
    m_grayChanged = true;
    ApplyImageSettings(colour, grey);
    showFrame(frame);
    regionChosen(region);
}

// ---- magnifiers ----

CZoomView* CAVIView::newMagnifier()
{
    fw::Document* doc = m_frameLink ? m_frameLink->openNewDocument(CZoomView::kTemplateId) : nullptr;
    auto* zoom = doc ? qobject_cast<CZoomView*>(doc->views().value(0)) : nullptr;
    if (!zoom)
        return nullptr;
    zoom->AttachVideo(this);
    m_magnifiers.emplace_back(zoom);
    return zoom;
}

void CAVIView::closeMagnifier(CZoomView* zoom)
{
    // Unlinked first: it paints nothing more and does not report back while it goes.
    zoom->DetachVideo();
    m_magnifiers.erase(std::remove(m_magnifiers.begin(), m_magnifiers.end(), zoom), m_magnifiers.end());
    if (zoom == m_magnifier) {
        m_magnifier = nullptr;
        m_hasZoomRegion = false;
    }
    // Closed once control is back in the event loop, never from inside a paint or a teardown.
    fw::ChildFrame* frame = zoom->parentFrame();
    QWidget* window = frame && frame->subWindow() ? static_cast<QWidget*>(frame->subWindow()) : frame;
    if (window)
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

void CAVIView::CloseMagnifiers()
{
    const std::vector<QPointer<CZoomView>> all = m_magnifiers;
    for (const QPointer<CZoomView>& zoom : all)
        if (zoom)
            closeMagnifier(zoom);
    m_magnifiers.clear();
    m_magnifier = nullptr;
    m_hasZoomRegion = false;
}

void CAVIView::magnifierGone(CZoomView* zoom)
{
    m_magnifiers.erase(std::remove(m_magnifiers.begin(), m_magnifiers.end(), zoom), m_magnifiers.end());
    if (zoom != m_magnifier)
        return;
    m_magnifier = nullptr;
    m_zoomWindowWanted = false;
    m_hasZoomRegion = false;
    viewport()->update();
}

CZoomView* CAVIView::magnifier() const { return m_magnifier; }

bool CAVIView::zoomSelectionAllowed() const { return !m_magnifier || !m_mouse.regionMode(); }

std::vector<CZoomView*> CAVIView::magnifiers() const
{
    std::vector<CZoomView*> out;
    for (const QPointer<CZoomView>& zoom : m_magnifiers)
        if (zoom)
            out.push_back(zoom);
    return out;
}

void CAVIView::RedrawMagnifiers()
{
    for (CZoomView* zoom : magnifiers())
        zoom->repaint();
}

void CAVIView::OpenZoomWindow()
{
    bool created = false;
    if (!m_magnifier && m_zoomWindowWanted) {
        m_magnifier = newMagnifier();
        if (!m_magnifier) {
            m_zoomWindowWanted = false;
            return;
        }
        created = true;
    } else if (m_magnifier && !m_zoomWindowWanted) {
        closeMagnifier(m_magnifier);
        return;
    }
    CZoomView* zoom = m_magnifier;
    if (!zoom)
        return;
    // A region never chosen is the one pixel at its centre, and any region lies inside the image.
    if (m_zoomRegion.isEmpty())
        m_zoomRegion = zoomregion::PushInside(m_zoomCentre, m_zoomRegion.size(), QSize(m_width, m_height));
    m_hasZoomRegion = true;
    m_zoomCentre = zoomregion::CentreOf(m_zoomRegion);
    zoom->setAspect(double(m_zoomRegion.width()) / m_zoomRegion.height());

    fw::ChildFrame* frame = zoom->parentFrame();
    QMdiSubWindow* sub = frame ? frame->subWindow() : nullptr;
    QMdiArea* mdi = sub ? sub->mdiArea() : nullptr;
    if (sub) {
        if (!zoom->frameOverhead().isValid())
            zoom->MeasureFrameOverhead();
        const QSize overhead = zoom->frameOverhead();
        const QSize area = mdi ? mdi->viewport()->size() : QSize();
        const QSize client =
            zoomregion::MagnifierClientSize(m_zoomRegion.size(), Geometry().Scale(), area - overhead);
        sub->resize(client + overhead);
        if (created) {
            if (CAVIDoc* doc = GetDocument())
                if (fw::Document* zoomDoc = zoom->document())
                    zoomDoc->setTitle(doc->title() + QString::fromLatin1(CZoomView::kTitleSuffix));
            // Beside the video, overlapping its border; moved in where it would leave the MDI client.
            if (QMdiSubWindow* mine = subWindow(); mine && mdi) {
                const QRect video = mine->geometry();
                const QPoint beside(video.x() + video.width() - 2, video.y() - 2);
                sub->move(PanZoomGeometry::PlaceInside(QRect(beside, sub->size()), area));
            }
            sub->show();
        }
    }
    RedrawFrame();
    // The video keeps the focus.
    if (QMdiSubWindow* mine = subWindow(); mine && mine->mdiArea())
        mine->mdiArea()->setActiveSubWindow(mine);
}

void CAVIView::OnToggleZoomWindow()
{
    m_zoomWindowWanted = !m_zoomWindowWanted;
    if (m_zoomWindowWanted != (m_magnifier != nullptr))
        OpenZoomWindow();
    // Without the magnifier, its region is no longer drawn.
    RedrawFrame();
}

// ---- feature magnifiers ----

void CAVIView::SetFeatureTrack(const FeatureTrack* track)
{
    m_featureTrack = track;
    if (!track)
        for (CZoomView* zoom : magnifiers())
            if (zoom->featureMode())
                closeMagnifier(zoom);
    RedrawMagnifiers();
}

CZoomView* CAVIView::FindFeatureMagnifier(int feature) const
{
    for (CZoomView* zoom : magnifiers())
        if (zoom->featureMode() && zoom->featureIndex() == feature)
            return zoom;
    return nullptr;
}

void CAVIView::ToggleFeatureMagnifier(int feature)
{
    if (CZoomView* zoom = FindFeatureMagnifier(feature)) {
        closeMagnifier(zoom);
        return;
    }
    if (!m_featureTrack || feature < 0)
        return;
    CZoomView* zoom = newMagnifier();
    if (!zoom)
        return;
    zoom->SetFeatureMode(feature);
    if (CAVIDoc* doc = GetDocument())
        if (fw::Document* zoomDoc = zoom->document())
            zoomDoc->setTitle(QStringLiteral("%1 %2 %3").arg(doc->title(), QStringLiteral("Analysis Feature")).arg(feature + 1));
    fw::ChildFrame* frame = zoom->parentFrame();
    if (QMdiSubWindow* sub = frame ? frame->subWindow() : nullptr) {
        zoom->MeasureFrameOverhead();
        sub->resize(150, 150);
    }
}
