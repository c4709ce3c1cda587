#pragma once
// CAnalysisBasicView: the tracking document's one view, in a frame of its own that closing only
// hides. A grid shows, at the video's current frame, the coordinates, distance, displacement and
// velocity of each visible feature in the measurement units; rows follow the kinds that have a
// shown series, columns the features in use, headed by the feature's number and colour, the
// selected feature's heading in red. It also receives the tracking messages and hands them on.
#include "analysis/ElementRecords.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/MessageTarget.h"
#include "platform/framework/View.h"
#include "core/FollowedVideo.h"
#include "core/FrameLink.h"

#include <vector>

class CAnalysisBasicDoc;
class QTableWidget;

class CAnalysisBasicView : public fw::View, public fw::MessageTarget, public VideoFollower {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 110;
    static constexpr int IDC_TEST = 1342;
    // Width of the heading column, twips.
    static constexpr int kHeadingTwips = 640;

    explicit CAnalysisBasicView(QWidget* parent = nullptr);

    CAnalysisBasicDoc* GetDocument() const;
    QTableWidget* grid() const { return m_grid; }
    const std::vector<CGridSeries>& series() const { return m_series; }
    // Grid column of each feature (-1 when it has none).
    const std::vector<int>& featureColumns() const { return m_featureColumns; }

    // Rebuilds stale series, marks each shown or not, lays the grid out, then fills the cells.
    void Refresh();
    void FillCells();
    // The series no longer match the features: the next refresh rebuilds them.
    void MarkSeriesStale() { m_seriesBuilt = false; }

    void setFollowedVideo(PlaybackViewLink* video) { m_video = video; }
    PlaybackViewLink* followedVideo() const override { return m_video; }

    void onUpdate(fw::View* sender, qint64 hint, QObject* hintObject) override;
    void onActivateView(bool activate, fw::View* activated, fw::View* deactivated) override;

protected:
    void customEvent(QEvent* event) override;

private:
    void buildSeries();
    void layoutGrid();
    void markSelectedHeading(bool force);
    void onFeaturesChanged(int action);

    QTableWidget* m_grid;
    std::vector<CGridSeries> m_series;
    std::vector<QString> m_rowLabels;
    std::vector<int> m_featureColumns;
    std::vector<int> m_columnFeatures;
    bool m_seriesBuilt = false;
    int m_seriesFeatures = 0;  // the number of features the series were built for
    int m_markedColumn = -1;
    FollowedVideo m_video;
};

// The measurements view's frame: closing it hides it; the frame, its view and the document stay
// until the document closes.
class CAnalysisBasicFrame : public fw::ChildFrame {
    Q_OBJECT
public:
    using fw::ChildFrame::ChildFrame;

protected:
    bool event(QEvent* event) override;
};

// Rebuilds the document's grid and brings its frame to the top, shown, neither moved nor sized.
void ShowMeasurementsWindow(CAnalysisBasicDoc& doc);
// The document's measurements view, if it has one.
CAnalysisBasicView* MeasurementsView(const CAnalysisBasicDoc& doc);
