#pragma once
// The "Data Display" graph window of analog data: the chosen channels against time (in units) or
// scan index, a zero line, a cursor coupled to the video's current frame, and a value readout.
// Live, for a running acquisition, only the value list shows.
//
// The plot gets per pixel column the lowest and highest point of each series (PlotDecimation), again
// whenever the shown range or the width changes, so long recordings draw as fast as short ones.
#include "analysis/PlotArea.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/PlotDecimation.h"
#include "core/FollowedVideo.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CGraphConfigDlg;
class FrameLink;
class PlaybackViewLink;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;

// The Graph Configuration dialog, modal.
int RunGraphConfig(CGraphConfigDlg& dlg);

class CDataDisplayDlg : public QWidget, public DataGraph, private PlotAreaListener {
    Q_OBJECT
public:
    static constexpr int IDD = 130;
    static constexpr int kSlots = CChannelData::kSlots;
    enum MouseMode { Cursor = 0, Zoom = 1, Pan = 2 };

    // Runs the Graph Configuration dialog and answers its result (RunGraphConfig).
    using ConfigRunner = std::function<int(CGraphConfigDlg&)>;

    // Over data (not owned); video is the one the cursor moves, none in live mode. The window
    // enters the data's graph list and leaves it as it goes.
    CDataDisplayDlg(CChannelData* data, PlaybackViewLink* video, FrameLink* frame, ConfigRunner runConfig,
                    bool liveMode = false, QWidget* parent = nullptr);
    ~CDataDisplayDlg() override;

    // ---- DataGraph ----
    int cursorIndex() const override { return m_cursor; }
    void setCursorIndex(int index) override { SetCursorIndex(index); }
    void ConfigurePlots() override;
    void dataGone() override;

    int GetCursorIndex() const { return m_cursor; }
    // Moves the cursor (kept within the scans) and refreshes the readout.
    void SetCursorIndex(int index);
    void UpdateCursorReadout();
    void UpdateLiveValues();
    // The video shows the cursor's frame; the video's other graphs take the cursor's index.
    void SyncVideoToCursor();
    // The frame of the cursor's scan; -1 without scans per frame.
    int GetCursorFrame() const;
    void ShowLiveData(const QString& title);
    void ClearPlots();
    // A block of a running acquisition in units, interleaved over the channels shown: each
    // channel's first value goes to the value list and, when plotIt, the block is plotted.
    void ShowLiveScans(const std::vector<float>& scaled, int channels, bool plotIt);
    void SetYAxisRange(bool automatic, double minimum, double maximum);

    void OnConfigure();
    void OnCursorValues();
    void OnStepForward();
    void OnStepBack();
    // Options > Exit: the graph window closes, the program and the video stay.
    void closeGraphWindow();
    void setMouseMode(int mode);
    // A click (or a cursor drag) on the plot area at axis value x, in cursor mode.
    void onPlotClicked(double x);
    // The shown x range back to the whole data, the cursor where it was.
    void restoreFullRange();

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    PlaybackViewLink* video() const { return m_video; }
    CChannelData* data() const { return m_data; }

    std::array<bool, kSlots> m_channelShown{};
    std::array<float, kSlots> m_liveValues{};
    bool m_timeAxis = true;
    int m_selectedChannel = -1;
    bool m_showValues = true;
    int m_mouseMode = Cursor;
    ConfigRunner m_runConfig;
    bool liveMode() const { return m_liveMode; }

    // What tests look at.
    PlotArea* plot() const { return m_plot.get(); }
    QListWidget* valueList() const { return m_list; }
    QLineEdit* indexField() const { return m_indexField; }
    QLineEdit* timeField() const { return m_timeField; }
    QMenuBar* menuBar() const { return m_menu; }
    // Points handed to the plot for each series (last: the zero line) at the last feed.
    const std::vector<std::vector<PlotPoint>>& fedPoints() const { return m_fed; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void layoutControls();
    int readoutWidth() const;
    QColor plotColour(int slot) const;
    void feedPlots();
    void plotXRangeChanged() override;
    const std::vector<float>& axis() const { return m_timeAxis ? m_timeX : m_indexX; }

    CChannelData* m_data;
    FollowedVideo m_video;
    FrameLink* m_frame;
    bool m_liveMode;
    bool m_initialised = false;
    int m_cursor = 0;
    QString m_title;

    std::vector<float> m_timeX, m_indexX;
    std::vector<std::vector<float>> m_series;  // shown channels in units, then the zero line
    std::vector<std::vector<PlotPoint>> m_fed;
    std::vector<QPointF> m_feed;  // one series as the plot takes it, kept between feeds
    bool m_feeding = false;
    bool m_yFixed = false;  // the Y range is the user's, not the data's

    QMenuBar* m_menu = nullptr;
    std::unique_ptr<PlotArea> m_plot;
    QListWidget* m_list = nullptr;
    QLabel* m_indexLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLineEdit* m_indexField = nullptr;
    QLineEdit* m_timeField = nullptr;
    QCheckBox* m_valuesCheck = nullptr;
    std::vector<QWidget*> m_browseControls;  // hidden in live mode
    QAction* m_cursorValuesAction = nullptr;
    std::array<QAction*, 3> m_modeActions{};
};

// "Create New Graph": the title of a new graph window.
class CNewGraphDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 153;
    explicit CNewGraphDlg(QWidget* parent = nullptr);
    QString m_graphName;
    QLineEdit* nameEdit() const { return m_edit; }
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit;
};
