/*
 * Lays out an icon label and a text label in one row. The text label takes the stretch and a
 * minimum width measured from the sizing text in its own font. The icon label is hidden whenever
 * the icon is null.
 */
#include "platform/framework/StatusPane.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

namespace fw {

StatusPane::StatusPane(const QString& sizingText, const QIcon& icon, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(3);
    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
    setIcon(icon);
    m_text->setMinimumWidth(QFontMetrics(m_text->font()).horizontalAdvance(sizingText));
}

QString StatusPane::text() const { return m_text->text(); }

void StatusPane::setText(const QString& text)
{
    if (m_text->text() != text)
        m_text->setText(text);
}

void StatusPane::setIcon(const QIcon& icon)
{
    m_icon->setVisible(!icon.isNull());
    if (!icon.isNull())
        m_icon->setPixmap(icon.pixmap(16, 16));
}

// isVisibleTo reports what setIcon chose even while the pane itself is not shown yet.
bool StatusPane::hasIcon() const { return m_icon->isVisibleTo(this); }

} // namespace fw
