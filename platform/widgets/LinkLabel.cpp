/*
 * Draws a link text itself and turns a left click on the text, or Return, Enter or Space with the
 * focus, into activated(). textRect is the one measure of where the text lies. The press, the
 * release, the hand cursor and the focus frame all test or draw against it, so a change of
 * alignment or margins moves them together.
 */
#include "platform/widgets/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace fw {

LinkLabel::LinkLabel(QWidget* parent) : QWidget(parent)
{
    // The Label control type lets the style space it in layouts as it spaces a label.
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // Tracking with no button pressed is what lets mouseMoveEvent switch the cursor as the mouse
    // crosses the text.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    applyLinkColour();
}

void LinkLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void LinkLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize LinkLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return fontMetrics().size(0, m_text).grownBy(m);
}

QSize LinkLabel::minimumSizeHint() const { return sizeHint(); }

void LinkLabel::applyLinkColour()
{
    QPalette p = palette();
    const QColor link = p.color(QPalette::Link);
    // Set only on a difference: setPalette sends a PaletteChange, which calls this again, and the
    // check stops that from repeating.
    if (p.color(QPalette::WindowText) != link) {
        p.setColor(QPalette::WindowText, link);
        setPalette(p);
    }
}

void LinkLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyLinkColour();
    else if (event->type() == QEvent::FontChange)
        updateGeometry();
}

QRect LinkLabel::textRect() const
{
    return fontMetrics().boundingRect(contentsRect(), int(m_alignment), m_text);
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton && textRect().contains(event->position().toPoint());
    // A press beside the text goes on to the label's parent, as on any label.
    if (m_pressed)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (textRect().contains(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Released where it was pressed, as a link in a browser: dragging off it takes nothing.
    const bool take = m_pressed && event->button() == Qt::LeftButton && textRect().contains(event->position().toPoint());
    // Cleared on every release, so a later release over the text without its own press on the text
    // does not activate.
    m_pressed = false;
    if (!take) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    Q_EMIT activated();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        Q_EMIT activated();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void LinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(m_alignment), palette(), isEnabled(), m_text, foregroundRole());
    if (!hasFocus())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Two pixels wider and one taller than the text on each side, cut to the widget so the frame
    // is never drawn outside it.
    option.rect = textRect().adjusted(-2, -1, 2, 1) & rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace fw
