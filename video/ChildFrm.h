#pragma once
// The frame of one video window: the video view with the play bar and the information bar under
// it. While the user drags its border the frame keeps the view at the image's proportions;
// maximising switches the view to window-zoom and restoring switches back; it refuses to close
// while a save or a tracking run of its video is going on.
#include "video/ProportionFrame.h"

#include <QPointer>
#include <QRect>
#include <QSize>

class CAVIView;
class CInfoTextBar;
class CPlayDialogBar;
class QMdiSubWindow;

class CChildFrame : public CProportionFrame {
    Q_OBJECT
public:
    // The border being dragged, numbered as the system's sizing edges.
    enum SizingEdge : int {
        EdgeLeft = 1,
        EdgeRight = 2,
        EdgeTop = 3,
        EdgeTopLeft = 4,
        EdgeTopRight = 5,
        EdgeBottom = 6,
        EdgeBottomLeft = 7,
        EdgeBottomRight = 8,
    };
    static constexpr int kMinTrackWidth = 100;
    static constexpr int kMinTrackHeight = 35;
    static constexpr int kMaxTrackSize = 100000;

    static constexpr const char* kSavingText =
        "Saving still in progress.\nYou must complete or cancel the save before closing the playback window.";
    static constexpr const char* kTrackingText =
        "Tracking in Progress.  You must abort the Auto-Tracking before closing this window.";

    explicit CChildFrame(QWidget* parent = nullptr);
    ~CChildFrame() override;

    CPlayDialogBar* playBar() const { return m_playBar; }
    // Shows or hides the play bar. In a window, the picture keeps its size: the window grows or
    // shrinks by the bar, and the view counts the bar in the frame around its picture.
    void ShowPlayBar(bool show);
    // The text lines of the video, under the play bar.
    CInfoTextBar* infoBar() const { return m_infoBar; }
    CAVIView* videoView() const;

    // The frame rectangle with its view's client at aspect (image width / height), given the frame
    // overhead around the client and the height of the bar kept under the view. Other edges, and an
    // aspect that is not a positive number, leave the rectangle unchanged.
    static QRect SnapToAspect(int edge, QRect rect, double aspect, QSize overhead, int barHeight);
    // Which border moved between two geometries of the frame; 0 when the size did not change.
    static int DraggedEdge(const QRect& before, const QRect& after);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    std::optional<CloseRefusal> closeRefusal() const override;
    bool askBeforeClose() override;
    void showEvent(QShowEvent* event) override;
    void onAttached(QMdiSubWindow* sub) override;
    bool pictureShape(double& aspect, QSize& overhead) const override;
    void onStateChanged() override;

private:
    // What a close now would be refused with (a save or an automatic tracking runs), or null.
    const char* closeRefusalText() const;
    void bindView();
    void frameChosen(int frame);

    CPlayDialogBar* m_playBar;
    CInfoTextBar* m_infoBar;
    QPointer<CAVIView> m_boundView;
};
