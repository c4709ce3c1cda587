#pragma once
// The dialogs the pixel read-out opens and the data window's graph choice: "Scaled Settings" (the
// label, scale and offset that turn a raw pixel value into a scaled one), "Time History" (the
// values under the reticle over all frames, plotted and exported) and "Graph Configuration"
// (which acquired channels a graph shows, units, the Y-label channel).
#include "analysis/PlotArea.h"
#include "analysis/TimeHistory.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class CAVIView;
class FrameLink;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

// A video view as the time history reads it.
std::unique_ptr<PixelHistoryVideo> PixelHistoryOf(CAVIView* view);

// The number at the start of text, as C's atof reads it (0 when there is none), in any locale.
double LeadingNumber(const QString& text);

class CScaledSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 320;
    explicit CScaledSettingsDlg(QWidget* parent = nullptr);
    double offset = 0.0;
    double scale = 1.0;
    QString label;
    // Shows the values; OK takes them back.
    int exec() override;
    void accept() override;

private:
    QLineEdit *m_label, *m_scale, *m_offset;
};

// The XY Position window's two buttons, on the video of the frame's active window: its "Scaled
// Settings" and its "Time History" over parent. Without one: "No active video window open."
void ScaledSettingsOfActiveVideo(FrameLink* frame, QWidget* parent);
void TimeHistoryOfActiveVideo(FrameLink* frame, QWidget* parent);

// The save dialog of the Time History's Export, over the window in front.
QString ChooseHistoryExportPath(const QString& proposed);

class CTimeHistoryDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 321;
    // frame: its processing window shows the compile's progress with cancel; may be null.
    // chooseExportPath asks where Export writes from a proposed name, empty for Cancel
    // (ChooseHistoryExportPath).
    CTimeHistoryDlg(PixelHistoryVideo& video, FrameLink* frame,
                    std::function<QString(const QString& proposed)> chooseExportPath, QWidget* parent = nullptr);
    ~CTimeHistoryDlg() override;

    // Stops the view's playback and runs the dialog over it.
    static int DoModalFor(CAVIView* view, FrameLink* frame, QWidget* parent);

    void OnCompile();
    void OnExport();
    // Plots the compiled values by the current choices.
    void Plot();

    int dataChoice() const;
    int axisChoice() const;
    void setChoices(int data, int axis);
    const PixelHistory& history() const { return m_history; }
    QString scaledLabel() const { return m_scaledLabel; }
    PlotArea* plot() const { return m_plot.get(); }
    std::function<QString(const QString& proposed)> chooseExportPath;

private:
    PixelHistoryVideo& m_video;
    FrameLink* m_frame;
    PixelHistory m_history;
    QString m_scaledLabel;
    QProgressBar* m_progress;
    std::unique_ptr<PlotArea> m_plot;
    QButtonGroup *m_data, *m_axis;
    QLabel* m_position;
};

class CGraphConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 180;
    static constexpr int kChannels = 64;
    // acquired: which channels the acquisition settings record.
    explicit CGraphConfigDlg(const std::array<bool, kChannels>& acquired, QWidget* parent = nullptr);

    // Read by the caller after OK.
    std::array<bool, kChannels> displayed{};
    bool useUnits = false;
    int yLabelChannel = -1;

    int exec() override;
    void accept() override;
    void OnAdd();
    void OnRemove();
    void OnYLabel();
    void OnUseUnits();

    QListWidget* displayedList() const { return m_shown; }
    QListWidget* notDisplayedList() const { return m_hidden; }
    QCheckBox* yLabelCheck() const { return m_yLabel; }
    QCheckBox* useUnitsCheck() const { return m_units; }
    QLineEdit* yLabelEdit() const { return m_yEdit; }

private:
    void fillLists();
    std::array<bool, kChannels> m_acquired;
    QListWidget *m_shown, *m_hidden;
    QCheckBox *m_units, *m_yLabel;
    QLineEdit* m_yEdit;
};
