#pragma once
// The frame of a magnifier window. It has no maximise box, and while the user drags its border it
// keeps the magnifier's client at the proportions of what the magnifier shows, whichever edge or
// corner moves.
#include "platform/framework/ChildFrame.h"

#include <QPointer>
#include <QRect>

class CZoomView;
class QMdiSubWindow;

class CZoomFrame : public fw::ChildFrame {
    Q_OBJECT
public:
    explicit CZoomFrame(QWidget* parent = nullptr);
    ~CZoomFrame() override;

    CZoomView* zoomView() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attachToSubWindow();
    void onSizing(int edge);

    QPointer<QMdiSubWindow> m_sub;
    QRect m_lastGeometry;
    bool m_snapping = false;
};
