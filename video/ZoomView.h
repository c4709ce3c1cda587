#pragma once
// A magnifier: part of a video's current frame enlarged in a window of its own. In region mode
// (one per video) it shows the video's zoom region and clicks in it move the video's reticle; in
// feature mode it follows one tracked feature of the video and ignores the mouse. It keeps no
// image of its own: every paint draws the frame the video holds, through the same display
// settings, so any number of magnifiers costs one frame read per frame shown.
#include "platform/framework/View.h"
#include "core/FrameLink.h"
#include "core/ImageViewInfo.h"
#include "video/FramePipeline.h"

#include <QPointer>
#include <QRect>

#include <optional>

class CAVIView;

class CZoomView : public fw::View, public ImageViewInfo, public VideoFollower {
    Q_OBJECT
public:
    // The magnifiers' document template.
    static constexpr int kTemplateId = 131;
    static constexpr const char* kNoFeatureRegionText = "No Feature Region";
    static constexpr const char* kTitleSuffix = " Zoom";

    explicit CZoomView(QWidget* parent = nullptr);
    ~CZoomView() override;

    // Links the magnifier to its video; the video keeps the other end.
    void AttachVideo(CAVIView* video);
    // Forgets the video without telling it: the video is letting it go. Paints nothing after.
    void DetachVideo();
    CAVIView* video() const;
    // Follows feature `index` of the video's tracked features instead of the zoom region.
    void SetFeatureMode(int index);
    bool featureMode() const { return m_featureMode; }
    int featureIndex() const { return m_featureIndex; }

    // Width over height the frame keeps while its border is dragged.
    double aspect() const { return m_aspect; }
    void setAspect(double aspect) { m_aspect = aspect; }
    // Frame window size less client size; invalid until measured.
    QSize frameOverhead() const { return m_overhead; }
    void MeasureFrameOverhead();

    // What the magnifier shows now: the video's zoom region, or the feature's region at the
    // current frame; none when it shows no frame.
    std::optional<QRect> sourceRect() const;
    // Window point of an image point (anchor: 0 corner, 1 centre, 2 far corner of the pixel).
    QPoint ImageToClient(QPoint image, int anchor = 0) const;
    QPoint ImageToClientF(double x, double y, int anchor = 0) const;

    // VideoFollower
    PlaybackViewLink* followedVideo() const override;

    // ImageViewInfo: a magnifier reports the region it shows and answers for its video's pixels.
    Kind imageViewKind() const override { return Kind::Magnifier; }
    QSize imageSize() const override;
    bool isWindowZoom() const override { return false; }
    double zoomFactor() const override { return 1.0; }
    double fitScale() const override;
    double fitScaleX() const override { return fitScale(); }
    double fitScaleY() const override;
    QSize viewClientSize() const override { return size(); }
    double imageAspect() const override { return m_aspect; }
    QRect magnifiedRect() const override { return sourceRect().value_or(QRect()); }
    std::optional<QPoint> reticlePosition() const override;
    Pixel displayedPixel(QPoint image) const override;
    Pixel rawPixel(QPoint image) const override;
    double pixelScale() const override;
    double pixelOffset() const override;
    QString pixelScaleLabel() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnDraw(QPainter& painter);
    void moveReticleTo(QPoint client);
    // Feature mode: the frame follows a region whose proportions changed.
    void followAspect(const QRect& region);

    QPointer<CAVIView> m_video;
    FramePipeline m_pipeline;
    bool m_dragging = false;
    QSize m_overhead;
    double m_aspect = 0.0;
    bool m_featureMode = false;
    int m_featureIndex = -1;
    bool m_resizePending = false;
};
