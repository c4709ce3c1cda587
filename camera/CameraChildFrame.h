#pragma once
// The frame of a camera window: keeps the window at the image's proportions while the user drags
// it, switches the live picture to fitting the window while maximised, keeps the display zoom and
// the window's place in the view, and lets the window go only when its camera may close.
#include "video/ProportionFrame.h"

class CCameraView;

class CCameraChildFrame : public CProportionFrame {
    Q_OBJECT
public:
    explicit CCameraChildFrame(QWidget* parent = nullptr);
    ~CCameraChildFrame() override;

    CCameraView* cameraView() const;
    static constexpr int kMinTrackWidth = 100;
    static constexpr int kMinTrackHeight = 50;

    // The display zoom a client of this width shows the image at.
    static double DisplayZoom(int clientWidth, int imageWidth);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    std::optional<CloseRefusal> closeRefusal() const override;
    bool askBeforeClose() override;
    void onAttached(QMdiSubWindow* sub) override;
    bool pictureShape(double& aspect, QSize& overhead) const override;
    void onStateChanged() override;
};
