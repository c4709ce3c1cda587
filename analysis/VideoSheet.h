#pragma once
// The spreadsheet analysis's side of one video view: the video's CAnalysisData, which is the first
// part of its binary data file (so the points travel with the video), and the view as the
// analysis's SheetVideo. Owned by the view (a child object). The analysis window attached to the
// video, if any, registers itself here.
#include "analysis/AnalysisData.h"
#include "analysis/SheetAnalysis.h"

#include <QObject>
#include <QPointer>

class CAVIView;
class CAnalysisView;

class VideoSheet : public QObject, public SheetVideo {
    Q_OBJECT
public:
    explicit VideoSheet(CAVIView* view);

    CAVIView* view() const { return m_view; }
    // The video's sheet link, as a view was given it; none for a view without one.
    static VideoSheet* of(const CAVIView* view);

    CAnalysisView* analysisView() const { return m_analysis; }
    void setAnalysisView(CAnalysisView* view);

    // ---- SheetVideo ----
    CAnalysisData& analysisData() override;
    int frameCount() const override;
    int currentFrame() const override;
    void setCurrentFrame(int frame) override;
    int zeroFrame() const override;
    int frameRate() const override;
    int imageWidth() const override;
    int imageHeight() const override;
    QString title() const override;
    QString frameTimeText(int frame) const override;
    std::optional<QPoint> pick() const override;
    bool pickOnChosenRegion() const override;
    std::optional<QRect> zoomRegion() const override;
    int grayscaleMode() const override;
    int grayscaleGrowth() const override;
    CBasicLutParams lutParams1() const override;
    CBasicLutParams lutParams2() const override;
    void stepForward() override;
    void setAnalysisDisplay(bool on) override;
    void showAnalysisWindow() override;
    bool analysisDisplay() const { return m_display; }

private:
    CAVIView* m_view;
    CAnalysisData m_data;
    QPointer<CAnalysisView> m_analysis;
    bool m_display = false;
};
