#pragma once
// A child frame whose window keeps its picture's proportions while the user drags a border: it
// follows the MDI window it lives in, tells a drag from a move, and snaps the window after a drag.
// The video window and the magnifier are such frames; each says what its picture's shape is.
#include "platform/framework/ChildFrame.h"

#include <QPointer>
#include <QRect>
#include <QSize>

class QMdiSubWindow;

class CProportionFrame : public fw::ChildFrame {
    Q_OBJECT
public:
    using fw::ChildFrame::ChildFrame;
    ~CProportionFrame() override;

    // One sizing pass as if the right border had been dragged: snaps the window to the picture.
    void ResizeByDrag();

protected:
    // The window followed, once the frame lives in one.
    QMdiSubWindow* followedWindow() const;
    // Starts following the window the frame lives in now (after a reparenting or a show).
    void attachToSubWindow();
    // A window is followed from now on: the frame's own settings of it.
    virtual void onAttached(QMdiSubWindow* sub) = 0;
    // The picture's width over height and what the window adds around the picture; false while
    // there is no picture to keep.
    virtual bool pictureShape(double& ratio, QSize& overhead) const = 0;
    // The window was maximised, minimised or restored.
    virtual void onStateChanged() = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSizing(int edge);

    QPointer<QMdiSubWindow> m_sub;
    QRect m_lastGeometry;
    bool m_snapping = false;
};
