#pragma once
// The frame of a magnifier window. It has no maximise box, and while the user drags its border it
// keeps the magnifier's client at the proportions of what the magnifier shows, whichever edge or
// corner moves.
#include "video/ProportionFrame.h"

class CZoomView;

class CZoomFrame : public CProportionFrame {
    Q_OBJECT
public:
    explicit CZoomFrame(QWidget* parent = nullptr);
    ~CZoomFrame() override;

    CZoomView* zoomView() const;

protected:
    bool event(QEvent* event) override;
    void onAttached(QMdiSubWindow* sub) override;
    bool pictureShape(double& aspect, QSize& overhead) const override;
    // A magnifier keeps no state of its own across maximising: it has no maximise box.
    void onStateChanged() override {}
};
