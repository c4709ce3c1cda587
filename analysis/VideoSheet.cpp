/*
 * Links one video view to the spreadsheet analysis. It owns the video's CAnalysisData and answers
 * the analysis's SheetVideo queries, nearly all by passing them straight to the view. The
 * constructor makes the data the first section of the view's binary data and names the object, so
 * `of` can find it among the view's children. The attached analysis window and the display flag
 * are the only state of its own: detaching a window clears the flag. showAnalysisWindow restores a
 * minimized analysis window without taking focus from the window in front.
 */
#include "analysis/VideoSheet.h"

#include "analysis/AnalysisView.h"

#include "platform/framework/ChildFrame.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

// The view is the QObject parent, so the sheet and its data are deleted with the view.
VideoSheet::VideoSheet(CAVIView* view) : QObject(view), m_view(view)
{
    // `of` finds the sheet by this exact name, so the two strings must stay the same.
    setObjectName(QStringLiteral("videoSheet"));
    view->binaryData().addSectionFirst(&m_data);
}

VideoSheet* VideoSheet::of(const CAVIView* view)
{
    // Only the view's direct children are searched; a null view gives null rather than a lookup.
    return view ? view->findChild<VideoSheet*>(QStringLiteral("videoSheet"), Qt::FindDirectChildrenOnly) : nullptr;
}

void VideoSheet::setAnalysisView(CAnalysisView* view)
{
    // m_analysis is a QPointer, so it also becomes null by itself if the analysis view is
    // destroyed.
    m_analysis = view;
    m_view->attachSpreadsheet(view);
    // With no analysis window attached the display flag is cleared, so no analysis marks are asked
    // for until one is attached and the display is switched on again.
    if (!view)
        m_display = false;
}

CAnalysisData& VideoSheet::analysisData()
{
    // The arrays follow the video's length.
    m_data.setOwnerFrameCount(m_view->frameCount());
    return m_data;
}

int VideoSheet::frameCount() const { return m_view->frameCount(); }
int VideoSheet::currentFrame() const { return m_view->currentFrame(); }
void VideoSheet::setCurrentFrame(int frame) { m_view->showFrame(frame); }
int VideoSheet::zeroFrame() const { return m_view->zeroFrame(); }
int VideoSheet::frameRate() const { return m_view->recordedRate(); }
int VideoSheet::imageWidth() const { return m_view->imageWidth(); }
int VideoSheet::imageHeight() const { return m_view->imageHeight(); }

QString VideoSheet::title() const
{
    const CAVIDoc* doc = m_view->GetDocument();
    return doc ? doc->GetBaseTitle() : QString();
}

QString VideoSheet::frameTimeText(int frame) const { return m_view->GetFrameTimeText(frame); }

std::optional<QPoint> VideoSheet::pick() const
{
    QPoint p;
    // The view fills `p` only when it reports a reticle position; otherwise there is no pick.
    return m_view->GetReticlePosition(p) ? std::optional<QPoint>(p) : std::nullopt;
}

bool VideoSheet::pickOnChosenRegion() const { return m_view->IsReticleOnChosenRegion(); }

std::optional<QRect> VideoSheet::zoomRegion() const
{
    QRect r;
    return m_view->GetZoomRegion(r) ? std::optional<QRect>(r) : std::nullopt;
}

int VideoSheet::grayscaleMode() const { return m_view->GetGrayscaleMode(); }
int VideoSheet::grayscaleGrowth() const { return m_view->GetGrayscaleGrowth(); }
CBasicLutParams VideoSheet::lutParams1() const { return m_view->lutParams(1); }
CBasicLutParams VideoSheet::lutParams2() const { return m_view->lutParams(2); }
void VideoSheet::stepForward() { m_view->OnStepForward(); }

void VideoSheet::showAnalysisWindow()
{
    fw::ChildFrame* frame = m_analysis ? m_analysis->parentFrame() : nullptr;
    QMdiSubWindow* sheet = frame ? frame->subWindow() : nullptr;
    // Nothing happens without an attached analysis window, or when that window is not minimized.
    if (!sheet || !sheet->isMinimized())
        return;
    // Restoring activates the sheet; the window that was in front (the video, where picks are
    // made) goes back there.
    QMdiArea* area = sheet->mdiArea();
    // The front window is read before restoring, because restoring changes the active subwindow.
    QMdiSubWindow* front = area ? area->activeSubWindow() : nullptr;
    m_analysis->ShowFrameMinimized(false);
    // Focus is handed back only when a different window was in front and the restore actually took
    // it away.
    if (front && front != sheet && area->activeSubWindow() != front)
        area->setActiveSubWindow(front);
}

void VideoSheet::setAnalysisDisplay(bool on)
{
    m_display = on;
    // Turning the display on also turns the reticle on; turning it off leaves the reticle as it
    // is. The frame is redrawn in both cases so the marks appear or go.
    if (on)
        m_view->EnableReticle(true);
    m_view->RedrawFrame();
}
