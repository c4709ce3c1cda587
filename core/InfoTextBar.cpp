/*
 * Builds the bar as one frameless, unscrolled, unselectable list whose rows are all 16 pixels
 * high. The widget's height is kept equal to layoutHeight: the stored height while fixed mode is
 * on, otherwise the list's size hint. Each height setter goes through applyHeight, so the hints
 * and the actual height agree. Right clicks leave as a signal.
 */
#include "core/InfoTextBar.h"

#include "platform/framework/ControlMap.h"

#include <QContextMenuEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kLinePixels = 16;

} // namespace

CInfoTextBar::CInfoTextBar(QWidget* parent) : QWidget(parent), m_list(new QListWidget(this))
{
    setObjectName(fw::ctrlName(kTemplateId));
    m_list->setObjectName(fw::ctrlName(IDC_LINES));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // The bar's menu, not the list's.
    m_list->setContextMenuPolicy(Qt::NoContextMenu);
    // Lines of 16 pixels: a font that fits them.
    QFont font = m_list->font();
    // A 12-pixel font leaves 4 pixels of each line free.
    font.setPixelSize(kLinePixels - 4);
    m_list->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list);
    // Fixed mode starts on with height 0, so the bar has no height until one is set.
    applyHeight();
}

void CInfoTextBar::SetFixedHeight(int pixels)
{
    // A negative height is stored as 0.
    m_height = std::max(pixels, 0);
    applyHeight();
}

void CInfoTextBar::EnableFixedHeight(bool on)
{
    m_fixed = on;
    applyHeight();
}

int CInfoTextBar::layoutHeight() const { return m_fixed ? m_height : m_list->sizeHint().height(); }

void CInfoTextBar::applyHeight()
{
    setFixedHeight(layoutHeight());
    // Tells the layout that the hints changed, so the bar is laid out again.
    updateGeometry();
}

QSize CInfoTextBar::sizeHint() const { return {QWidget::sizeHint().width(), layoutHeight()}; }

QSize CInfoTextBar::minimumSizeHint() const { return {0, layoutHeight()}; }

void CInfoTextBar::setLines(const QStringList& lines)
{
    // Unchanged lines leave the list untouched.
    if (this->lines() == lines)
        return;
    m_list->clear();
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line, m_list);
        item->setSizeHint(QSize(0, kLinePixels));
    }
}

QStringList CInfoTextBar::lines() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

void CInfoTextBar::contextMenuEvent(QContextMenuEvent* event)
{
    // The whole point goes along: a screen left of or above the primary one has negative ones.
    emit overlayMenuRequested(event->globalPos());
    event->accept();
}
