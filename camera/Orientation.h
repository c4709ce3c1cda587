#pragma once
// Where a pixel of a camera's window shows in the oriented picture the frame copy (OrientFrame)
// makes, and back. "Display" coordinates count from the picture's top-left as the user sees it.
// Rotation counts quarter turns clockwise; the flips mirror the window before it turns. The
// camera's own default flips are XORed with the asked ones and a half turn is both flips, exactly
// as the frame copy does it. Regions are half-open: right and bottom lie just outside.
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
    Orientation(int width, int height, int flipH, int flipV, int rotation, int defaultFlipH = 0, int defaultFlipV = 1);

    bool turned() const { return m_rotation == 1 || m_rotation == 3; }
    int displayWidth() const { return turned() ? m_height : m_width; }
    int displayHeight() const { return turned() ? m_width : m_height; }

    QPoint toDisplay(QPoint sensor) const;
    QPoint toSensor(QPoint display) const;
    // Empty for an empty region.
    Region toDisplay(const Region& sensor) const;
    Region toSensor(const Region& display) const;

private:
    int m_width, m_height;
    bool m_h, m_v;  // mirrored across, and kept top row first
    int m_rotation;
};
