/*
 * Draws the selection band over the slider's own painting. Both ends are mapped through the
 * style's groove and handle geometry, so the band lines up with where the thumb would stand at
 * those values; a start below zero means no selection and draws nothing.
 */
#include "platform/widgets/SelectionSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace fw {

SelectionSlider::SelectionSlider(QWidget* parent) : QSlider(parent) {}

SelectionSlider::SelectionSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void SelectionSlider::setSelection(int start, int end)
{
    if (start > end)
        std::swap(start, end);
    if (start == m_selStart && end == m_selEnd)
        return;
    m_selStart = start;
    m_selEnd = end;
    update();
}

void SelectionSlider::clearSelection() { setSelection(-1, -1); }

void SelectionSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (!hasSelection() || maximum() <= minimum())
        return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    // Values map onto the span the handle's centre travels.
    const int length = horizontal ? groove.width() - handle.width() : groove.height() - handle.height();
    // Example: a horizontal groove 200 wide with a 20-wide handle gives a 180-pixel span starting
    // 10 pixels in. On a 0..100 range the value 50 lands 90 pixels along, at the groove's centre.
    const int origin = horizontal ? groove.left() + handle.width() / 2 : groove.top() + handle.height() / 2;
    auto at = [&](int v) {
        return origin + QStyle::sliderPositionFromValue(minimum(), maximum(), std::clamp(v, minimum(), maximum()),
                                                        std::max(length, 0), opt.upsideDown);
    };
    const int a = std::min(at(m_selStart), at(m_selEnd));
    const int b = std::max(at(m_selStart), at(m_selEnd));
    QPainter p(this);
    QColor band = palette().color(QPalette::Highlight);
    band.setAlpha(isEnabled() ? 150 : 60);
    // Three pixels thick along the groove's lower or right edge, and at least one pixel long so a
    // range of a single value still shows.
    if (horizontal)
        p.fillRect(QRect(a, groove.bottom() - 2, std::max(b - a, 1), 3), band);
    else
        p.fillRect(QRect(groove.right() - 2, a, 3, std::max(b - a, 1)), band);
}

} // namespace fw
