#pragma once
// Where a sensor pixel shows on screen under a camera's flips and rotation, and back: the mapping
// of the oriented frame copy (OrientFrame) for a frame delivered top row first, so an outline drawn
// with it sits exactly over the picture. Rotation counts quarter turns clockwise; the flips mirror
// the sensor before it turns. Regions are half-open: right and bottom lie just outside.
#include <QPoint>

struct Region {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Region&) const = default;
    static Region of(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
};

class Orientation {
public:
    Orientation(int sensorWidth, int sensorHeight, int flipH, int flipV, int rotation);

    bool turned() const { return m_rotation == 1 || m_rotation == 3; }
    int displayWidth() const { return turned() ? m_height : m_width; }
    int displayHeight() const { return turned() ? m_width : m_height; }

    QPoint toDisplay(QPoint sensor) const;
    QPoint toSensor(QPoint display) const;
    Region toDisplay(const Region& sensor) const;
    Region toSensor(const Region& display) const;

private:
    int m_width, m_height;
    bool m_h, m_v;
    int m_rotation;
};
