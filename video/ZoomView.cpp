/*
 * Paints a magnifier from its video on every paint. OnDraw picks the source region (the video's
 * zoom region, or a tracked feature's region) and renders the video's shown frame into it through
 * m_pipeline. It then adds the reticle and the tracking overlays. Pixel and scale queries are
 * passed to the video, or get neutral answers when there is none. A left press or drag moves the
 * video's reticle through ClientToImage. In feature mode, followAspect queues a resize of the
 * sub-window after the paint.
 */
#include "video/ZoomView.h"

#include "platform/framework/ChildFrame.h"
#include "platform/util/Numeric.h"
#include "video/AVIView.h"
#include "video/FeatureTrack.h"
#include "video/TrackingLink.h"
#include "video/VideoOverlays.h"
#include "video/ZoomRegion.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

CZoomView::CZoomView(QWidget* parent) : fw::View(parent)
{
    // Every paint covers the whole client.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CZoomView::~CZoomView()
{
    // The link is cleared before the video is told, so anything the video calls back on this view
    // during magnifierGone already finds it unlinked.
    if (CAVIView* video = m_video) {
        m_video = nullptr;
        video->magnifierGone(this);
    }
}

void CZoomView::AttachVideo(CAVIView* video)
{
    m_video = video;
    update();
}

void CZoomView::DetachVideo()
{
    m_video = nullptr;
    // Ends any reticle drag, so later mouse moves reach no video.
    m_dragging = false;
    update();
}

CAVIView* CZoomView::video() const { return m_video; }

void CZoomView::SetFeatureMode(int index)
{
    m_featureMode = true;
    m_featureIndex = index;
    // The frame keeps square proportions until followAspect sees the first region.
    m_aspect = 1.0;
    update();
}

void CZoomView::MeasureFrameOverhead()
{
    fw::ChildFrame* frame = parentFrame();
    if (QMdiSubWindow* sub = frame ? frame->subWindow() : nullptr)
        m_overhead = sub->size() - size();
}

std::optional<QRect> CZoomView::sourceRect() const
{
    CAVIView* video = m_video;
    if (!video)
        return std::nullopt;
    // Region mode answers the zoom region as it is, even when it is empty.
    if (!m_featureMode)
        return video->zoomRegion();
    const FeatureTrack* track = video->featureTrack();
    if (!track || m_featureIndex < 0)
        return std::nullopt;
    std::optional<QRect> region = track->featureRegion(m_featureIndex, video->currentFrame());
    // An empty feature region counts as none, so OnDraw shows the no-region text.
    if (region && region->isEmpty())
        return std::nullopt;
    return region;
}

QPoint CZoomView::ImageToClient(QPoint image, int anchor) const { return ImageToClientF(image.x(), image.y(), anchor); }

QPoint CZoomView::ImageToClientF(double x, double y, int anchor) const
{
    // With no source, the empty region is clamped to one pixel at the origin.
    return zoomregion::ImageToClient(QPointF(x, y), sourceRect().value_or(QRect()), size(), anchor);
}

PlaybackViewLink* CZoomView::followedVideo() const { return m_video.data(); }

QSize CZoomView::imageSize() const
{
    CAVIView* video = m_video;
    return video ? video->imageSize() : QSize();
}

double CZoomView::fitScale() const
{
    const QRect r = magnifiedRect();
    // Window pixels per image pixel: a 400-wide client over a 100-wide region gives 4. An empty
    // region gives 1.
    return r.width() > 0 ? double(width()) / r.width() : 1.0;
}

double CZoomView::fitScaleY() const
{
    const QRect r = magnifiedRect();
    return r.height() > 0 ? double(height()) / r.height() : 1.0;
}

std::optional<QPoint> CZoomView::reticlePosition() const
{
    CAVIView* video = m_video;
    return video ? video->reticlePosition() : std::nullopt;
}

ImageViewInfo::Pixel CZoomView::displayedPixel(QPoint image) const
{
    CAVIView* video = m_video;
    return video ? video->displayedPixel(image) : Pixel{};
}

ImageViewInfo::Pixel CZoomView::rawPixel(QPoint image) const
{
    CAVIView* video = m_video;
    return video ? video->rawPixel(image) : Pixel{};
}

double CZoomView::pixelScale() const
{
    CAVIView* video = m_video;
    return video ? video->pixelScale() : 1.0;
}

double CZoomView::pixelOffset() const
{
    CAVIView* video = m_video;
    return video ? video->pixelOffset() : 0.0;
}

QString CZoomView::pixelScaleLabel() const
{
    CAVIView* video = m_video;
    return video ? video->pixelScaleLabel() : QString();
}

void CZoomView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnDraw(painter);
}

void CZoomView::OnDraw(QPainter& painter)
{
    const QRect client = rect();
    CAVIView* video = m_video;
    // The view paints opaquely, so every path that draws no picture must fill the client.
    const auto blank = [&] { painter.fillRect(client, Qt::black); };
    if (!video)
        return blank();

    QRect source;
    std::optional<QPointF> point;
    if (m_featureMode) {
        const FeatureTrack* track = video->featureTrack();
        if (!track || m_featureIndex < 0)
            return blank();
        const std::optional<QRect> region = sourceRect();
        if (!region) {
            blank();
            painter.setPen(Qt::white);
            painter.drawText(client, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             QString::fromLatin1(kNoFeatureRegionText));
            return;
        }
        source = *region;
        // Called while painting, so the resize it needs is queued rather than done here.
        followAspect(source);
        point = track->featurePoint(m_featureIndex, video->currentFrame());
    } else {
        source = video->zoomRegion();
    }

    size_t bytes = 0;
    const void* packed = video->shownFrame(bytes);
    // Without a shown frame, or when rendering fails, the client is left black.
    if (!packed || !m_pipeline.RenderRegion(packed, bytes, video->shownFrameSettings(), client.size(), source))
        return blank();
    QPoint shift;
    if (point)
        shift = zoomregion::FeatureShift(source, *point, client.size());
    // A shifted picture leaves part of the client uncovered, so the client is blacked out first.
    if (!shift.isNull())
        blank();
    painter.drawImage(shift, m_pipeline.Image());

    // The reticle takes its inverted lines from the picture where it lies at the origin.
    const QImage* picture = shift.isNull() ? &m_pipeline.Image() : nullptr;
    if (m_featureMode) {
        // FeatureShift puts the feature's point at the client centre, so the reticle goes there
        // too; feature mode draws no tracking overlays.
        overlays::DrawReticle(painter, QPoint(client.width() / 2, client.height() / 2), client.size(), picture);
        return;
    }
    // The centre anchor puts the reticle on the middle of its enlarged pixel, and only when the
    // reticle lies inside the region.
    if (const std::optional<QPoint> reticle = video->reticlePosition(); reticle && source.contains(*reticle))
        overlays::DrawReticle(painter, zoomregion::ImageToClient(*reticle, source, client.size(), zoomregion::kCentre),
                              client.size(), picture);
    // The video's features, and its spreadsheet analysis's points, enlarged with the region.
    TrackingLink* tracking = video->trackingLink();
    if (!tracking || source.isEmpty())
        return;
    overlays::PointMapping mapping;
    // The region and the size are captured by value, so the mapping stays fixed for this paint.
    mapping.toClient = [source, size = client.size()](double x, double y, int anchor) {
        return zoomregion::ImageToClient(QPointF(x, y), source, size, anchor);
    };
    // A video's own mappings have 0 last; a region's height never is.
    mapping.key = {double(source.left()), double(source.top()), double(source.width()), double(source.height())};
    const int frame = video->currentFrame();
    if (tracking->hasTrackingDocument())
        tracking->drawOverlays(painter, frame, mapping, client, true);
    overlays::DrawAnalysisPoints(painter, tracking->sheetMarks(frame).points, mapping);
}

void CZoomView::followAspect(const QRect& region)
{
    // sourceRect drops empty regions, so the height here is never zero.
    const double aspect = double(region.width()) / region.height();
    if (aspect == m_aspect)
        return;
    m_aspect = aspect;
    // Only one resize is queued at a time; it reads m_aspect when it runs, so the latest
    // proportions win.
    if (m_resizePending)
        return;
    // Not while painting: the frame takes the new proportions once this paint is done.
    m_resizePending = true;
    QTimer::singleShot(0, this, [this] {
        m_resizePending = false;
        fw::ChildFrame* frame = parentFrame();
        QMdiSubWindow* sub = frame ? frame->subWindow() : nullptr;
        // A maximised or minimised window keeps its state and is not resized.
        if (!sub || sub->isMaximized() || sub->isMinimized())
            return;
        const QSize overhead = m_overhead.isValid() ? m_overhead : sub->size() - size();
        // Never narrower than a magnifier opens (its least width): a narrow region makes it taller.
        QSize client(saturatingTrunc(height() * m_aspect), height());
        if (client.width() < zoomregion::kMinSide)
            client = QSize(zoomregion::kMinSide, saturatingTrunc(zoomregion::kMinSide / m_aspect));
        sub->resize(client + overhead);
    });
}

void CZoomView::moveReticleTo(QPoint client)
{
    CAVIView* video = m_video;
    if (!video)
        return;
    // The point is mapped over the zoom region, but it is not held inside it.
    video->SetReticlePosition(zoomregion::ClientToImage(client, video->zoomRegion(), size()));
    if (video->IsReticleOn())
        video->RedrawFrame();
}

void CZoomView::mousePressEvent(QMouseEvent* event)
{
    CAVIView* video = m_video;
    if (m_featureMode || !video || event->button() != Qt::LeftButton)
        return;
    // The reticle moves on a press even when it is off, but a drag follows only while it is on.
    m_dragging = video->IsReticleOn();
    moveReticleTo(event->position().toPoint());
    // Asked for by the accelerator: the click is the spreadsheet analysis's pick where it put the
    // reticle, and no drag follows it.
    if (TrackingLink* tracking = video->trackingLink(); tracking && tracking->spreadsheetPickRequested()) {
        m_dragging = false;
        tracking->putSpreadsheetFrameRows();
    }
}

void CZoomView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && !m_featureMode)
        moveReticleTo(event->position().toPoint());
}

void CZoomView::mouseReleaseEvent(QMouseEvent* event)
{
    // Any left release ends a drag, whatever started it.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void CZoomView::contextMenuEvent(QContextMenuEvent* event)
{
    // The magnifier's menu is its video's, as if the video had been clicked at that screen point.
    CAVIView* video = m_video;
    if (!video) {
        event->ignore();
        return;
    }
    QWidget* target = video->viewport();
    // The position is remapped to the video's viewport, and the acceptance is copied back so that
    // an unhandled menu keeps propagating.
    QContextMenuEvent forwarded(event->reason(), target->mapFromGlobal(event->globalPos()), event->globalPos(),
                                event->modifiers());
    QApplication::sendEvent(target, &forwarded);
    event->setAccepted(forwarded.isAccepted());
}
