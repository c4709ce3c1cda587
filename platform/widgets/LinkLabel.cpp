#include "platform/widgets/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace fw {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    applyLinkColour();
}

void LinkLabel::applyLinkColour()
{
    QPalette p = palette();
    const QColor link = p.color(QPalette::Link);
    if (p.color(QPalette::WindowText) != link) {
        p.setColor(QPalette::WindowText, link);
        setPalette(p);
    }
}

void LinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyLinkColour();
}

QRect LinkLabel::textRect() const
{
    return fontMetrics().boundingRect(contentsRect(), int(alignment()), text());
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton && textRect().contains(event->position().toPoint());
    // A press beside the text goes on to the label's parent, as on any label.
    if (m_pressed)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    if (textRect().contains(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Released where it was pressed, as a link in a browser: dragging off it takes nothing.
    const bool take = m_pressed && event->button() == Qt::LeftButton && textRect().contains(event->position().toPoint());
    m_pressed = false;
    if (!take) {
        QLabel::mouseReleaseEvent(event);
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
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = textRect().adjusted(-2, -1, 2, 1) & rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace fw
