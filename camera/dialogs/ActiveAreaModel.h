#pragma once
// What the active area dialog does, without its widgets: the limits of the camera family, the
// region being edited in display coordinates (the sensor as the user sees it), the checks with
// their messages, and every change sent to the camera at once, converted to camera coordinates
// through the camera's orientation.
#include "camera/Orientation.h"

#include <QString>

#include <functional>
#include <vector>

class CCameraAbstract;

struct ActiveAreaLimits {
    int sensorWidth = 1280, sensorHeight = 1024;
    int originStepX = 16, originStepY = 4;
    int widthStep = 128, heightStep = 4;
    struct Row {
        int rate, maxHeight, maxWidth;  // -1: no limit
    };
    std::vector<Row> rows;  // descending rates

    static const ActiveAreaLimits& Veloxa();
    static const ActiveAreaLimits& Redudaror();
    // The row for a rate: that rate, else the row above the first lower rate, else the last.
    const Row& RowFor(int rate) const;
};

// The sensor of a resolution code of the camera information record.
void SensorSizeOfCode(int code, int* width, int* height);

class ActiveAreaModel {
public:
    enum Handle { None = 0, TopLeft, TopRight, BottomRight, BottomLeft, Centre };

    // onWindow: the camera took a new window of this camera width and height (the view refits).
    ActiveAreaModel(CCameraAbstract& camera, int cameraType, std::function<void(int, int)> onWindow = {});

    // Reads the camera; false (after its message) when a read failed.
    bool Start();
    bool started() const { return m_started; }

    const ActiveAreaLimits& limits() const { return *m_limits; }
    const Orientation& orientation() const { return m_orientation; }
    int sensorWidth() const { return m_sensorW; }
    int sensorHeight() const { return m_sensorH; }
    QString sensorText() const;
    int stepX() const { return m_stepX; }
    int stepY() const { return m_stepY; }
    int stepW() const { return m_stepW; }
    int stepH() const { return m_stepH; }
    int minWidth() const { return m_minW; }
    int minHeight() const { return m_minH; }
    int maxWidth() const { return m_maxW; }
    int maxHeight() const { return m_maxH; }
    // The entries of the four step lists.
    std::vector<int> stepsX() const;
    std::vector<int> stepsY() const;
    std::vector<int> stepsW() const;
    std::vector<int> stepsH() const;

    Region initial() const { return m_initial; }
    Region applied() const { return m_applied; }
    Region edited() const { return m_edited; }
    void setEdited(const Region& r) { m_edited = r; }

    // Checks in display pixels; origin messages only when loud.
    int CheckOriginX(int x, int width, bool loud = true) const;
    int CheckOriginY(int y, int height, bool loud = true) const;
    // The width (height) kept; x (y) moved onto the sensor around the centre.
    int CheckWidth(int centre, int& x, int w) const;
    int CheckHeight(int centre, int& y, int h) const;

    // Display region to the camera; false (after its message) when the camera refused.
    bool ApplyOrigin(int x, int y);
    bool ApplyWindow(const Region& display);

    // The fields, one at a time or all (Enter).
    bool ApplyX(int x);
    bool ApplyY(int y);
    bool ApplyW(int w);
    bool ApplyH(int h);
    bool ApplyFields(int x, int y, int w, int h);
    // The outline alone, then the move applied.
    void MoveOutline(int dx, int dy) { m_edited = shifted(m_edited, dx, dy); }
    bool ApplyMove();
    // Place 0..8: top-left, top-centre, top-right, left-centre, centre, right-centre, lower-left,
    // bottom-centre, lower-right.
    bool Jump(int place);
    // Grows (or shrinks) the applied region by a step, half on each side.
    bool SpinWidth(bool grow, int step);
    bool SpinHeight(bool grow, int step);
    bool Reset();

    // Dragging in sensor pixels of the display.
    Handle HitTest(QPoint previewPoint, double scale) const;
    void Grab(Handle handle);
    Handle grabbed() const { return m_grabbed; }
    // The grabbed handle's anchor moved by this offset: only the outline changes.
    void DragBy(int dx, int dy);
    bool Release();

private:
    static Region shifted(const Region& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
    void fail(const QString& text) const;
    void dragCorner(int x, int y);
    Region clampSpin(Region r, bool width) const;

    CCameraAbstract& m_camera;
    int m_type;
    std::function<void(int, int)> m_onWindow;
    const ActiveAreaLimits* m_limits = nullptr;
    bool m_started = false;
    int m_rate = 0;
    Orientation m_orientation{1280, 1024, 0, 0, 0};
    int m_sensorW = 1280, m_sensorH = 1024;
    int m_stepX = 16, m_stepY = 4, m_stepW = 128, m_stepH = 4;
    int m_minW = 128, m_minH = 16, m_maxW = -1, m_maxH = -1;
    Region m_initial, m_applied, m_edited;
    Handle m_grabbed = None;
    QPoint m_anchor;
};
