#pragma once
// The playback view of one video: opens the frame source when the window comes to life, reads every
// frame through the frame-callback stream, and paints it through the display pipeline at the
// current zoom and pan. Playback, overlays and the view's commands come with their own parts.
#include "platform/avi/AviFile.h"
#include "shell/CloseGuard.h"
#include "shell/ImageViewInfo.h"
#include "video/AVIDoc.h"
#include "video/BinaryDataFile.h"
#include "video/CfgFile.h"
#include "video/FrameCipherSettings.h"
#include "video/FramePipeline.h"
#include "video/FrameTimeInfo.h"
#include "video/FrameTimeSection.h"
#include "video/PanZoomView.h"

#include <functional>

class CAVIDoc;

// System options the view reads when it opens a video.
struct VideoOpenOptions {
    bool missingAsRepeat = false;
    bool labelImageSequences = false;
    bool loadSimilarSequences = false;  // the one-shot open-dialog choice
};

// What the ".trbs" text beside an AVI says about its pixel values.
struct PixelScale {
    double scale = 1.0;
    double offset = 0.0;
    QString label = QStringLiteral("Scaled");
};

class CAVIView : public CPanZoomView, public CloseGuard, public ImageViewInfo {
    Q_OBJECT
public:
    explicit CAVIView(QWidget* parent = nullptr);
    ~CAVIView() override;

    // Where the options come from (the main frame); defaults when unset.
    static std::function<VideoOpenOptions()> openOptions;

    CAVIDoc* GetDocument() const;
    void onInitialUpdate() override;

    bool hasSource() const { return m_read != nullptr; }
    int frameCount() const { return m_frameCount; }
    int currentFrame() const { return m_currentFrame; }
    void SetCurrentFrame(int frame);
    int imageWidth() const { return m_width; }
    int imageHeight() const { return m_height; }
    const VideoPlaybackState& playbackState() const { return m_state; }
    const FramePipeline& pipeline() const { return m_pipeline; }
    bool playbackError() const { return m_playbackError; }
    double pixelScale() const { return m_pixelScale.scale; }
    double pixelOffset() const { return m_pixelScale.offset; }
    const QString& pixelLabel() const { return m_pixelScale.label; }
    int shutter() const { return m_shutter; }
    const CFrameTimeInfo& frameTimes() const { return m_frameTimes; }

    // Lines "S:<scale>", "B:<offset>" and "L:<label>"; anything else is passed over.
    static void ParsePixelScaleText(QByteArrayView text, PixelScale& out);
    // Takes rate, shutter, zero frame and the first frame's time from a TIFF camera header
    // (136 bytes). A date or time that cannot be one leaves the file's own time (source 1).
    static void ApplyTiffCameraHeader(const uint8_t* header, int& frameRate, int& zeroFrame, int& shutter,
                                      CFrameTimeInfo& times);

    Refusal closeRefusal() const override;

    // What the main frame's status panes read. The reticle comes with the view's overlays; until
    // then there is no point to read out.
    Kind imageViewKind() const override { return Kind::Video; }
    QSize imageSize() const override { return {m_width, m_height}; }
    bool isWindowZoom() const override { return IsWindowZoom(); }
    double zoomFactor() const override { return Geometry().Zoom(); }
    double fitScale() const override { return Geometry().Fit(); }
    double fitScaleX() const override { return Geometry().FitX(); }
    double fitScaleY() const override { return Geometry().FitY(); }
    QSize viewClientSize() const override { return clientRect().size(); }
    std::optional<QPoint> reticlePosition() const override { return std::nullopt; }

    static constexpr const char* kLoadFailedText = "Failed to load video file(s).  Aborting.";
    static constexpr const char* kPlaybackErrorText = "Error during playback. Please close the current file.";

signals:
    // The frame shown changed, or a source was opened (frame 0).
    void currentFrameChanged(int frame);

protected:
    void OnDraw(QPainter& painter) override;

private:
    bool openSource(const QString& path);
    void PaintFrame(QPainter& painter, int frame);
    void fitWindowToImage();
    void releaseSource();
    void failOpen();
    void readPixelScaleFile(const QString& videoPath);
    void setSequenceTitle(const QString& path);
    void setDefaultFrameTimes(const QString& path);

    avi::PAVIFILE m_file = nullptr;
    avi::PAVISTREAM m_read = nullptr;
    avi::PGETFRAME m_getFrame = nullptr;
    FrameCipherSettings m_cipher{};
    FramePipeline m_pipeline;
    CBasicLUT m_colorLut, m_grayLut;
    VideoPlaybackState m_state;
    CCfgFileInfo m_record;
    BinaryDataFile m_data;
    CFrameTimeInfo m_frameTimes;
    FrameTimeSection m_timeSection{m_frameTimes};
    PixelScale m_pixelScale;
    avi::IAVIStream* m_paddedSequence = nullptr;  // the padded reader under m_read, not owned
    int m_shutter = -1;
    int m_width = 0;
    int m_height = 0;
    int m_frameCount = 0;
    int m_currentFrame = 0;
    bool m_playbackError = false;
};
