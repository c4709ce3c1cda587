#pragma once
// The camera's live picture as its window sets it up: what the live thread draws with (zoom, pan,
// reticle, corners, info, video trigger, selection, drawing area, tables) and what the drawing
// gave back. It owns nothing and holds no record setting; while there is no device there is no
// picture, and each call does nothing.
#include "camera/LiveDisplay.h"

#include <optional>

class CCameraAbstract;

class LivePicture {
public:
    explicit LivePicture(CCameraAbstract* device = nullptr) : m_device(device) {}

    bool hasPicture() const { return m_device != nullptr; }

    void SetZoom(double zoom);
    void SetPanOffset(int x, int y);
    void SetFitToWindow(bool on);
    void SetDoubleBuffered(bool on);
    void SetDrawingArea(int width, int height);
    void SetLutParams(const CBasicLutParams& colour, const CBasicLutParams& mono);
    void SetReticleShown(bool on);
    void SetReticlePosition(int x, int y);
    void SetOverviewCorner(int corner);
    void SetInfoCorner(int corner);
    void SetInfoShown(bool on);
    void SetSelectionRect(int left, int top, int right, int bottom);
    void SetVideoTriggerShown(bool on);
    void SetVideoTriggerThreshold(int threshold);
    void SetVideoTriggerRect(int left, int top, int right, int bottom);
    // The camera's own display commands.
    void Reserved47();
    void Reserved48();
    void Reserved49();

    // What the live drawing last wrote back; false without a live thread.
    bool GetLiveView(LiveViewBack& back) const;
    // The settings the live thread draws with now, its fitting included; none without one.
    std::optional<LiveDisplay> drawing() const;

private:
    CCameraAbstract* m_device;
};
