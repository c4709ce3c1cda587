#pragma once
// A slider whose background is a picture repeated over its whole area, from the top-left corner,
// column by column and row by row; without a picture it paints as a plain slider. The owner
// supplies the picture.
#include <QPixmap>
#include <QSlider>

class CTiledSliderCtrl : public QSlider {
    Q_OBJECT
public:
    explicit CTiledSliderCtrl(Qt::Orientation orientation, QWidget* parent = nullptr);

    // A null picture goes back to the plain slider.
    void setBackgroundTile(const QPixmap& tile);
    const QPixmap& backgroundTile() const { return m_tile; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_tile;
};
