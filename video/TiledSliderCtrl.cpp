/*
 * Paints a QSlider over a tiled pixmap: with no tile the base class paints; otherwise the tile
 * fills the widget and the style draws only the groove, the handle and, when set, the tick marks
 * on top.
 */
#include "video/TiledSliderCtrl.h"

#include <QPainter>
#include <QStyleOptionSlider>

CTiledSliderCtrl::CTiledSliderCtrl(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void CTiledSliderCtrl::setBackgroundTile(const QPixmap& tile)
{
    m_tile = tile;
    // Schedules a repaint so a new or cleared tile shows.
    update();
}

void CTiledSliderCtrl::paintEvent(QPaintEvent* event)
{
    if (m_tile.isNull()) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), m_tile);
    // The groove and handle over the tiles, as the style draws them.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
