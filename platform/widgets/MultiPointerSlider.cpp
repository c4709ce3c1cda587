/*
 * A horizontal slider with several pointers on one track, each with its own value, colour,
 * visibility and side of the track. Values map to x positions between the margins through
 * positionOf and valueAt, both computed in 64 bits. A press picks the nearest pointer through
 * pointersAt. When several share a value, the choice waits for the first move: left takes the
 * lowest index, right the highest. Only user moves through userMove emit pointerValueChanged; the
 * setters just repaint. The current pointer takes the keys and the track's pages.
 */
#include "platform/widgets/MultiPointerSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <tuple>

namespace fw {

namespace {

constexpr int kMargin = 7;       // half a pointer plus a pixel, so end values stay fully visible
constexpr int kHalfWidth = 5;    // pointer half width
constexpr int kPointerHeight = 9;
constexpr int kHitRadius = 6;

// Pointers past the fifth reuse these colours in turn: pointer 5 gets the first again.
const QColor kDefaultColors[] = {QColor(0, 70, 200), QColor(0, 150, 60), QColor(200, 30, 30),
                                 QColor(160, 100, 0), QColor(120, 0, 160)};

} // namespace

MultiPointerSlider::MultiPointerSlider(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPointerCount(1);
}

void MultiPointerSlider::setPointerCount(int count)
{
    // At least one pointer always exists, so index 0 stays valid. Example: growing from 1 to 3
    // gives pointers 1 and 2 the minimum and the second and third colours.
    count = std::max(count, 1);
    const int old = pointerCount();
    m_pointers.resize(size_t(count));
    for (int k = old; k < count; ++k) {
        m_pointers[size_t(k)].value = m_min;
        m_pointers[size_t(k)].color = kDefaultColors[size_t(k) % std::size(kDefaultColors)];
    }
    // A current pointer that was removed falls back to the first one; a drag on a removed pointer
    // ends.
    if (m_current >= count)
        m_current = 0;
    if (m_dragging >= count)
        m_dragging = -1;
    update();
}

void MultiPointerSlider::setRange(int minimum, int maximum)
{
    m_min = minimum;
    // A maximum below the minimum makes the range the single value minimum, and every pointer is
    // pulled into the new range.
    m_max = std::max(minimum, maximum);
    for (Pointer& p : m_pointers)
        p.value = clamp(p.value);
    update();
}

// Takes 64 bits so callers may step past an end: the int maximum plus one clamps to m_max instead
// of overflowing.
int MultiPointerSlider::clamp(int64_t value) const { return int(std::clamp<int64_t>(value, m_min, m_max)); }

void MultiPointerSlider::setValue(int pointer, int value)
{
    if (!validPointer(pointer))
        return;
    const int v = clamp(value);
    if (m_pointers[size_t(pointer)].value == v)
        return;
    m_pointers[size_t(pointer)].value = v;
    update();
}

int MultiPointerSlider::value(int pointer) const
{
    // An index out of range reads as the minimum, so callers need not check.
    return validPointer(pointer) ? m_pointers[size_t(pointer)].value : m_min;
}

void MultiPointerSlider::setPointerColor(int pointer, const QColor& color)
{
    if (!validPointer(pointer))
        return;
    m_pointers[size_t(pointer)].color = color;
    update();
}

void MultiPointerSlider::setPointerVisible(int pointer, bool visible)
{
    if (!validPointer(pointer) || m_pointers[size_t(pointer)].visible == visible)
        return;
    m_pointers[size_t(pointer)].visible = visible;
    update();
}

bool MultiPointerSlider::pointerVisible(int pointer) const
{
    return validPointer(pointer) && m_pointers[size_t(pointer)].visible;
}

QColor MultiPointerSlider::pointerColor(int pointer) const
{
    return validPointer(pointer) ? m_pointers[size_t(pointer)].color : QColor();
}

void MultiPointerSlider::setPointerSide(int pointer, Side side)
{
    if (!validPointer(pointer))
        return;
    m_pointers[size_t(pointer)].side = side;
    update();
}

MultiPointerSlider::Side MultiPointerSlider::pointerSide(int pointer) const
{
    return validPointer(pointer) ? m_pointers[size_t(pointer)].side : Side::Below;
}

void MultiPointerSlider::setCurrentPointer(int pointer)
{
    if (!validPointer(pointer) || pointer == m_current)
        return;
    m_current = pointer;
    update();
}

int MultiPointerSlider::trackY() const { return height() / 2; }

int MultiPointerSlider::positionOf(int value) const
{
    const int span = std::max(width() - 2 * kMargin, 1);
    // A range of one value puts every pointer on the left margin and keeps the division below from
    // dividing by zero.
    if (m_max == m_min)
        return kMargin;
    // In 64 bits: the span of a wide range does not fit an int.
    const double f = double(int64_t(clamp(value)) - m_min) / double(int64_t(m_max) - m_min);
    // Example: width 214, range 0 to 100, value 50: span 200, f 0.5, x = 7 + 100 = 107.
    return kMargin + int(std::lround(f * span));
}

int MultiPointerSlider::valueAt(int x) const
{
    const int span = std::max(width() - 2 * kMargin, 1);
    // Presses in the margins clamp to the ends. With width 214 and range 0 to 100, x 0 and x 7
    // both give 0 and x 107 gives 50.
    const double f = std::clamp(double(x - kMargin) / double(span), 0.0, 1.0);
    return clamp(int64_t(m_min) + std::llround(f * double(int64_t(m_max) - m_min)));
}

QPoint MultiPointerSlider::pointerCenter(int pointer) const
{
    const int x = positionOf(value(pointer));
    // A pointer's centre sits half a pointer plus one pixel off the track, on the pointer's own
    // side.
    const int dy = kPointerHeight / 2 + 1;
    return {x, pointerSide(pointer) == Side::Above ? trackY() - dy : trackY() + dy};
}

QSize MultiPointerSlider::sizeHint() const { return {200, 2 * kPointerHeight + 10}; }

QSize MultiPointerSlider::minimumSizeHint() const { return {4 * kMargin, 2 * kPointerHeight + 6}; }

std::vector<int> MultiPointerSlider::pointersAt(const QPoint& pos) const
{
    // The closest pointers within reach; those drawn on the pressed side of the track win over
    // those on the other side.
    std::vector<int> best;
    std::pair<int, int> bestKey{};
    const bool above = pos.y() < trackY();
    for (int k = 0; k < pointerCount(); ++k) {
        const int dx = std::abs(pos.x() - positionOf(value(k)));
        if (dx > kHitRadius || !pointerVisible(k))
            continue;
        // The key orders by side first, then by distance: a pointer on the pressed side 5 pixels
        // off beats one on the other side 1 pixel off.
        const int wrongSide = (pointerSide(k) == Side::Above) != above ? 1 : 0;
        const std::pair<int, int> key{wrongSide, dx};
        if (best.empty() || key < bestKey) {
            best = {k};
            bestKey = key;
        } else if (key == bestKey && value(k) == value(best.front())) {
            best.push_back(k);
        }
    }
    return best;
}

void MultiPointerSlider::grab(int pointer, int pressX)
{
    setCurrentPointer(pointer);
    m_dragging = pointer;
    // The offset keeps the pointer where it was under the mouse: a press 3 pixels right of its tip
    // keeps the tip 3 pixels left of the mouse while dragging.
    m_grabOffset = pressX - positionOf(value(pointer));
}

void MultiPointerSlider::userMove(int pointer, int64_t value)
{
    const int v = clamp(value);
    // An unchanged value emits nothing, so a drag that stays on one value, or a step at an end,
    // sends no signal.
    if (v == this->value(pointer))
        return;
    m_pointers[size_t(pointer)].value = v;
    update();
    emit pointerValueChanged(pointer, v);
}

void MultiPointerSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int y = trackY();
    const QPalette& pal = palette();

    // Groove, then one tick at each end.
    p.setPen(QPen(pal.color(QPalette::Dark), 1));
    p.setBrush(pal.color(QPalette::Base));
    // The groove reaches a pixel past each margin, so the end ticks fall inside it.
    p.drawRect(QRect(kMargin - 1, y - 2, width() - 2 * kMargin + 2, 4));
    p.drawLine(kMargin, y - 4, kMargin, y + 4);
    p.drawLine(width() - kMargin, y - 4, width() - kMargin, y + 4);

    for (int k = 0; k < pointerCount(); ++k) {
        if (!pointerVisible(k))
            continue;
        const int x = positionOf(value(k));
        const bool above = pointerSide(k) == Side::Above;
        // A pentagon with its tip on the track.
        const int tip = above ? y - 1 : y + 1;
        const int shoulder = above ? tip - 4 : tip + 4;
        const int back = above ? tip - kPointerHeight : tip + kPointerHeight;
        QPolygon shape;
        shape << QPoint(x, tip) << QPoint(x + kHalfWidth, shoulder) << QPoint(x + kHalfWidth, back)
              << QPoint(x - kHalfWidth, back) << QPoint(x - kHalfWidth, shoulder);
        const QColor fill = isEnabled() ? pointerColor(k) : pal.color(QPalette::Disabled, QPalette::Mid);
        p.setBrush(fill);
        // The current pointer is outlined in the highlight colour, two pixels wide, only while the
        // slider has the focus.
        p.setPen(QPen(k == m_current && hasFocus() ? pal.color(QPalette::Highlight) : fill.darker(160),
                      k == m_current && hasFocus() ? 2 : 1));
        p.drawPolygon(shape);
    }
}

void MultiPointerSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // A new press forgets any stack left from an earlier press.
    m_stacked.clear();
    const std::vector<int> hits = pointersAt(pos);
    if (hits.size() == 1) {
        grab(hits.front(), pos.x());
        event->accept();
        return;
    }
    if (hits.size() > 1) {
        // Several pointers share this value: which one is grabbed waits until the mouse moves.
        m_stacked = hits;
        m_pressX = pos.x();
        event->accept();
        return;
    }
    // The bare track pages the current pointer toward the press, as a slider's groove does.
    const int target = valueAt(pos.x());
    const int v = value(m_current);
    if (target > v)
        userMove(m_current, std::min<int64_t>(int64_t(v) + m_pageStep, target));
    else if (target < v)
        userMove(m_current, std::max<int64_t>(int64_t(v) - m_pageStep, target));
    event->accept();
}

void MultiPointerSlider::mouseMoveEvent(QMouseEvent* event)
{
    const int x = int(event->position().x());
    if (!m_stacked.empty() && x != m_pressX) {
        // pointersAt lists them in ascending order.
        grab(x < m_pressX ? m_stacked.front() : m_stacked.back(), m_pressX);
        m_stacked.clear();
    }
    if (m_dragging < 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    userMove(m_dragging, valueAt(x - m_grabOffset));
    event->accept();
}

void MultiPointerSlider::mouseReleaseEvent(QMouseEvent* event)
{
    m_stacked.clear();
    if (m_dragging >= 0 && event->button() == Qt::LeftButton) {
        userMove(m_dragging, valueAt(int(event->position().x()) - m_grabOffset));
        m_dragging = -1;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MultiPointerSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A double click ends any drag and forgets any stack, so the moves that follow drag
        // nothing.
        m_dragging = -1;
        m_stacked.clear();
        emit doubleClicked();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void MultiPointerSlider::keyPressEvent(QKeyEvent* event)
{
    // Steps are taken in 64 bits so that one past an end stops at the end.
    const int64_t v = value(m_current);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        userMove(m_current, v - m_singleStep);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        userMove(m_current, v + m_singleStep);
        break;
    case Qt::Key_PageDown:
        userMove(m_current, v - m_pageStep);
        break;
    case Qt::Key_PageUp:
        userMove(m_current, v + m_pageStep);
        break;
    case Qt::Key_Home:
        userMove(m_current, m_min);
        break;
    case Qt::Key_End:
        userMove(m_current, m_max);
        break;
    default:
        // Digits 1 to 9 choose pointers 0 to 8, visible ones only; any other key goes on to
        // QWidget's handling and skips the accept below.
        if (event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9 &&
            pointerVisible(event->key() - Qt::Key_1)) {
            setCurrentPointer(event->key() - Qt::Key_1);
            break;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace fw
