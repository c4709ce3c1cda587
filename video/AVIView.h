#pragma once
// The playback view of one video: opens the frame source when the window comes to life, reads every
// frame through the frame-callback stream, and paints it through the display pipeline at the
// current zoom and pan. Playback, overlays and the view's commands come with their own parts.
#include "platform/avi/AviFile.h"
#include "shell/CloseGuard.h"
#include "shell/ImageViewInfo.h"
#include "video/AVIDoc.h"
#include "video/AVIViewState.h"
#include "video/BinaryDataFile.h"
#include "video/CfgFile.h"
#include "video/FrameCipherSettings.h"
#include "video/FramePipeline.h"
#include "video/FrameTimeInfo.h"
#include "video/FrameTimeSection.h"
#include "video/NotesData.h"
#include "video/NotesDataSection.h"
#include "video/PanZoomView.h"
#include "video/VideoOverlays.h"

#include <QPointer>

#include <functional>

class CAVIDoc;
class CColorMapDlg;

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

    // What the main frame's status panes read.
    Kind imageViewKind() const override { return Kind::Video; }
    QSize imageSize() const override { return {m_width, m_height}; }
    bool isWindowZoom() const override { return IsWindowZoom(); }
    double zoomFactor() const override { return Geometry().Zoom(); }
    double fitScale() const override { return Geometry().Fit(); }
    double fitScaleX() const override { return Geometry().FitX(); }
    double fitScaleY() const override { return Geometry().FitY(); }
    QSize viewClientSize() const override { return clientRect().size(); }
    std::optional<QPoint> reticlePosition() const override;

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

    // ---- display state, overlays, Color Map and lifecycle (AVIViewState.cpp, AVIViewOverlay.cpp)
public:
    // Where the display options come from (the main frame); defaults when unset.
    static std::function<VideoViewOptions()> viewOptions;
    // Told the client size of a video window as it goes, for the next one to open at.
    static std::function<void(QSize)> storePlayerWindowSize;
    // Builds the stream that shows an 8-bit Bayer source in colour with the coefficients of a
    // ".clr" file: answers the stream to read, which then owns the source, or null when it cannot
    // (the source stays the caller's). Unset until there is a colour-converting stream: such
    // videos show their raw pattern.
    using ColorConvertFactory = std::function<avi::IAVIStream*(avi::IAVIStream* source, const QString& clrPath,
                                                                int width, int height)>;
    static ColorConvertFactory createColorConvertStream;
    // The colour-coefficient file of a video, as found on disk (any case): the AVI's name with
    // ".clr", or a sequence's name cut at its frame digits with ".clr". Empty when there is none.
    static QString ColorCoefficientFile(const QString& videoPath);
    bool colorConverted() const { return m_colorConverted; }

    // Reticle (cross-hair), in image pixels; it starts at the image centre.
    bool IsReticleOn() const { return m_reticleOn; }
    void EnableReticle(bool on);
    void SetReticlePosition(QPoint image);
    // TRUE-style accessors: false (and zeros) while the reticle is off.
    bool GetReticlePosition(QPoint& out) const;
    // Blue, green, red in the low three bytes, as the frame stores a pixel; the fourth byte is the
    // channel count (1 grey, 3 colour).
    bool GetReticleDisplayedColor(uint32_t& out) const;
    bool GetReticleRawValue(uint32_t& out) const;
    Pixel displayedPixel(QPoint image) const override;
    Pixel rawPixel(QPoint image) const override;

    // The magnifier's region (image pixels); false and empty while no magnifier is attached.
    bool GetZoomRegion(QRect& out) const;
    void SetZoomRegion(const std::optional<QRect>& region);
    QPoint zoomRegionCentre() const { return m_zoomCentre; }
    // The selection rectangle, image pixels; drawn when not empty once normalised.
    void SetSelectionRect(const QRect& image);
    // Regions of the analysis data at the current frame (red) and tracked features' regions.
    void SetAnalysisRegions(std::vector<QRect> regions);
    void SetFeatureRegions(std::vector<overlays::FeatureRegion> regions);
    // Everything drawn over the frame now.
    overlays::VideoOverlayState overlayState() const;

    int GetGrayscaleMode() const { return m_grayMode; }
    int GetGrayscaleGrowth() const { return m_grayGrowth; }
    // No graph windows are kept yet: -1.
    int GetGraphCursor() const { return -1; }
    int SetGraphCursor(int) { return -1; }
    int filterMode() const { return m_filter; }
    void SetFilterMode(int mode);
    // Corner of the navigator box: 0 upper-left, 1 upper-right, 2 lower-right, 3 lower-left,
    // -1 hidden.
    int navigatorCorner() const { return m_navigatorCorner; }
    void SetNavigatorCorner(int corner);

    void GetPixelScaling(double& scale, double& offset) const;
    void SetPixelScaling(double scale, double offset);
    QString GetPixelScaleLabel() const { return m_pixelScale.label; }
    void SetPixelScaleLabel(const QString& label);
    QString pixelScaleLabel() const override { return m_pixelScale.label; }

    // The two records of the Image Settings dialog: LUT 1 (colour) and LUT 2 (grey palette). The
    // first one's grey-display word shows colour frames as grey.
    const CBasicLutParams& lutParams(int which) const { return which == 2 ? m_lutParams2 : m_lutParams1; }
    // Repaints the window now, without erasing (and, once there are any, the video's magnifiers).
    void RedrawFrame() { RedrawNow(); }
    // Rebuilds both tables from the records and repaints at once.
    void ApplyImageSettings(const CBasicLutParams& colour, const CBasicLutParams& grey);
    // The display options' colour flag: 0 for a grey source.
    int displayColorFlag() const { return m_displayColorFlag; }

    const CNotesData& notes() const { return m_notes; }
    CNotesData& notes() { return m_notes; }
    const TextInfoLines& textInfo() const { return m_textInfo; }
    bool openedFromFile() const { return m_openedFromFile; }
    CColorMapDlg* colorMap() const;

    // Expected bytes of saving `frames` frames (below 0: the whole video) in a format: -1 before
    // a frame was painted, and for JPEG files whose size depends on the pictures.
    int64_t EstimateSaveSize(int format, int frames) const;
    static int64_t EstimateSaveSize(int format, int64_t frames, int64_t imageBytes, int tableEntries);
    int64_t lastImageBytes() const { return m_lastImageBytes; }

    // The window is going: keeps its size for the next video and leaves an empty play position.
    void OnDestroy();

signals:
    // A frame the stream could not deliver ended playback for good.
    void playbackFailed();

private:
    bool initViewState();
    // The source, or the colour-converting stream over it when a ".clr" file goes with an 8-bit video.
    avi::IAVIStream* convertColour(avi::IAVIStream* source, const QString& path);
    // The open sequence's last steps: auto reticle and text lines, stored window size, Color Map.
    void applyOpenDisplaySettings(const QString& path);
    // Right after the source opened: notes sized to its frames, colour display off for a grey source.
    void detectSourceColour();
    void applyStoredWindowSize(const QSize& stored);
    // Called while painting with the frame the stream gave: reticle values, Color Map palette.
    void notePaintedFrame(const void* packed, size_t bytes);
    DisplaySettings displaySettings() const;
    void paintOverlays(QPainter& painter);
    void reportPlaybackError();

    struct DestroyHook {
        CAVIView* view;
        ~DestroyHook() { view->OnDestroy(); }
    };

    CBasicLutParams m_lutParams1, m_lutParams2;
    int m_displayColorFlag = 1;
    CNotesData m_notes;
    NotesDataSection m_notesSection{m_notes};
    TextInfoLines m_textInfo;
    QPointer<CColorMapDlg> m_colorMap;
    bool m_openedFromFile = false;
    bool m_colorConverted = false;
    bool m_reticleOn = false;
    QPoint m_reticle;
    Pixel m_reticleRaw, m_reticleShown;
    bool m_hasZoomRegion = false;
    QRect m_zoomRegion;
    QPoint m_zoomCentre;
    QRect m_selection;
    std::vector<QRect> m_analysisRegions;
    std::vector<overlays::FeatureRegion> m_featureRegions;
    int m_grayMode = 0;
    int m_grayGrowth = 0;
    int m_filter = 0;
    int m_navigatorCorner = 0;
    int64_t m_lastImageBytes = -1;
    int m_lastTableEntries = 0;
    bool m_destroyed = false;
    bool m_viewStateReady = initViewState();
    DestroyHook m_destroyHook{this};
};
