/*
 * Maps single pixels and half-open regions between a camera window's sensor coordinates and the
 * oriented picture shown to the user, in both directions. The constructor folds the camera's
 * default flips into the asked ones and turns a half turn into two mirrors, so the point maps only
 * handle rotations 0, 1 and 3. toSensor undoes toDisplay's steps in reverse order. Regions are
 * mapped through their two inner corners.
 */
#include "camera/Orientation.h"

#include <algorithm>

// Rotation is reduced to 0..3 even for negative input, e.g. -1 gives ((-1 % 4) + 4) % 4 = 3. With
// the default defaultFlipV of 1, m_v is simply flipV != 0; with 0 it is inverted.
Orientation::Orientation(int width, int height, int flipH, int flipV, int rotation, int defaultFlipH, int defaultFlipV)
    : m_width(width), m_height(height), m_h((flipH != 0) != (defaultFlipH != 0)),
      m_v((flipV != 0) != (defaultFlipV == 0)), m_rotation(((rotation % 4) + 4) % 4)
{
    // A half turn is both mirrors, as the frame copy does it.
    if (m_rotation == 2) {
        m_rotation = 0;
        m_h = !m_h;
        m_v = !m_v;
    }
}

// The horizontal mirror is applied first, then the turn. Example: a 640x480 window, rotation 1, no
// mirrors: sensor (0,0) gives (479, 0).
QPoint Orientation::toDisplay(QPoint s) const
{
    const int W = m_width, H = m_height;
    const int x = m_h ? W - 1 - s.x() : s.x();
    switch (m_rotation) {
    case 1: return {m_v ? s.y() : H - 1 - s.y(), x};
    case 3: return {m_v ? H - 1 - s.y() : s.y(), W - 1 - x};
    default: return {x, m_v ? H - 1 - s.y() : s.y()};
    }
}

// Undoes the turn first and the horizontal mirror last, the reverse of toDisplay, so
// toSensor(toDisplay(p)) gives p back.
QPoint Orientation::toSensor(QPoint d) const
{
    const int W = m_width, H = m_height;
    int x, y;
    switch (m_rotation) {
    case 1:
        x = d.y();
        y = m_v ? d.x() : H - 1 - d.x();
        break;
    case 3:
        x = W - 1 - d.y();
        y = m_v ? H - 1 - d.x() : d.x();
        break;
    default:
        x = d.x();
        y = m_v ? H - 1 - d.y() : d.y();
        break;
    }
    return {m_h ? W - 1 - x : x, y};
}

namespace {

// Only the top-left pixel and the bottom-right inside pixel are mapped. Min and max put them back
// in order because a mirror or turn can swap them, and +1 restores the half-open edge. Example:
// region (0,0,2,1) at rotation 1 with H=480 maps to (479,0) and (479,1), giving (479,0,480,2).
template <class F>
Region mapCorners(const Region& r, F map)
{
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    const QPoint a = map(QPoint(r.left, r.top)), b = map(QPoint(r.right - 1, r.bottom - 1));
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()) + 1, std::max(a.y(), b.y()) + 1};
}

} // namespace

Region Orientation::toDisplay(const Region& sensor) const
{
    return mapCorners(sensor, [this](QPoint p) { return toDisplay(p); });
}

Region Orientation::toSensor(const Region& display) const
{
    return mapCorners(display, [this](QPoint p) { return toSensor(p); });
}
