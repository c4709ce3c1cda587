#pragma once
// "STrack": the feature-tracking page of the control panel. It works on the active video and its
// tracking document: track forward or backward (the same buttons abort a run), pick, zoom,
// calibrate, up to four feature rows (select, lock) and the Feature Editor for all of them, the one
// auto-tracked feature, and the export
// of the feature positions in the chosen units and format.
#include "core/PanelDlg.h"

#include <functional>

class CAnalysisBasicDoc;
class CAVIView;
class FrameLink;
class QComboBox;
class VideoTrackingLink;

class CTrackPanel : public CPanelDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 216;
    enum {
        IDC_TRACK_FORWARD = 1343, IDC_TRACK_BACKWARD = 1354, IDC_SELECT = 1344, IDC_ZOOM = 1382, IDC_CALIBRATE = 1377,
        IDC_EXPORT = 1378, IDC_UNITS = 1379, IDC_FORMAT = 1381, IDC_STATUS = 1380, IDC_START_ANALYSIS = 1521,
        IDC_FEATURE_COUNT = 1345, IDC_CURRENT_FEATURE = 1346, IDC_AUTO_FEATURE = 1432, IDC_SCALE = 1422,
        IDC_AXES = 1423, IDC_NO_ANALYSIS = 1524, IDC_FEATURE_EDITOR = 1587,
    };
    static constexpr int kSwatch[4] = {1390, 1391, 1392, 1394};
    static constexpr int kOnBox[4] = {1393, 1395, 1396, 1397};
    static constexpr int kLock[4] = {1515, 1516, 1517, 1518};
    // The choices of the track button's menu.
    enum { ID_TRACK_EXISTING = 32870, ID_SELECT_AND_TRACK = 32921 };

    explicit CTrackPanel(FrameLink* frame, QWidget* parent = nullptr);

    void RefreshPage() override { UpdateControls(); }
    void UpdateControls();
    // The track buttons: direction 1 forward, -1 backward.
    void OnTrack(int direction);

protected:
    bool buildPage(int templateId) override;
    void OnInitDialog() override;

private:
    CAVIView* activeVideo() const;
    VideoTrackingLink* activeLink() const;
    CAnalysisBasicDoc* activeDocument() const;
    void trackCommand(int command, int direction);
    void onSelect();
    void onFeatureCount(int index);
    void onCurrentFeature(int feature);
    void toggleActive(int feature);
    void onAutoFeature(int item);
    void paintSwatches();
    // The format box's item for the export option: "Text" for text, "Excel" for either workbook.
    int exportFormatItem() const;
    template <class T = QWidget>
    T* ctl(int id) const;

    FrameLink* m_frame;
    bool m_wasTracking = false;
    bool m_updating = false;
};
