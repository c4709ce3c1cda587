/*
 * Passes each live picture setting from the camera window to the device it was built with. Every
 * setter goes through one helper that drops the call when there is no device and ignores the int
 * the device returns. The two readers ask the device for the drawing's write-back and for the
 * settings its live thread draws with now.
 */
#include "camera/LivePicture.h"

#include "camera/CameraAbstract.h"

#include <utility>

namespace {

// The call reaches the device when there is one; what it answers tells the window nothing.
template <class... P, class... A>
void send(CCameraAbstract* device, int (CCameraAbstract::*op)(P...), A&&... args)
{
    // P is deduced from the member pointer and A from the caller's arguments, which are forwarded
    // as given. Arguments that do not convert to the member's parameters fail to compile.
    if (device)
        (device->*op)(std::forward<A>(args)...);
}

} // namespace

// Zoom and pan are sent as separate calls, and each reaches the device only when one is present.
void LivePicture::SetZoom(double zoom) { send(m_device, &CCameraAbstract::SetZoom, zoom); }

void LivePicture::SetPanOffset(int x, int y) { send(m_device, &CCameraAbstract::SetPanOffset, x, y); }

void LivePicture::SetFitToWindow(bool on) { send(m_device, &CCameraAbstract::SetFitToWindow, on); }

void LivePicture::SetDoubleBuffered(bool on) { send(m_device, &CCameraAbstract::SetDoubleBuffered, on); }

void LivePicture::SetDrawingArea(int width, int height)
{
    send(m_device, &CCameraAbstract::SetDrawingArea, width, height);
}

void LivePicture::SetLutParams(const CBasicLutParams& colour, const CBasicLutParams& mono)
{
    send(m_device, &CCameraAbstract::SetLutParams, colour, mono);
}

void LivePicture::SetReticleShown(bool on) { send(m_device, &CCameraAbstract::SetReticleShown, on); }

void LivePicture::SetReticlePosition(int x, int y) { send(m_device, &CCameraAbstract::SetReticlePosition, x, y); }

void LivePicture::SetOverviewCorner(int corner) { send(m_device, &CCameraAbstract::SetOverviewCorner, corner); }

void LivePicture::SetInfoCorner(int corner) { send(m_device, &CCameraAbstract::SetInfoCorner, corner); }

void LivePicture::SetInfoShown(bool on) { send(m_device, &CCameraAbstract::SetInfoShown, on); }

void LivePicture::SetSelectionRect(int left, int top, int right, int bottom)
{
    send(m_device, &CCameraAbstract::SetSelectionRect, left, top, right, bottom);
}

void LivePicture::SetVideoTriggerShown(bool on) { send(m_device, &CCameraAbstract::SetVideoTriggerShown, on); }

void LivePicture::SetVideoTriggerThreshold(int threshold)
{
    send(m_device, &CCameraAbstract::SetVideoTriggerThreshold, threshold);
}

void LivePicture::SetVideoTriggerRect(int left, int top, int right, int bottom)
{
    send(m_device, &CCameraAbstract::SetVideoTriggerRect, left, top, right, bottom);
}

// The reserved commands take no arguments and follow the same rule: nothing happens without a
// device.
void LivePicture::Reserved47() { send(m_device, &CCameraAbstract::Reserved47); }

void LivePicture::Reserved48() { send(m_device, &CCameraAbstract::Reserved48); }

void LivePicture::Reserved49() { send(m_device, &CCameraAbstract::Reserved49); }

bool LivePicture::GetLiveView(LiveViewBack& back) const
{
    // The && short-circuits, so a missing device gives false and leaves back untouched.
    return m_device && m_device->GetLiveView(back);
}

std::optional<LiveDisplay> LivePicture::drawing() const
{
    // The live thread is looked up on every call. With no device, or a device with no live thread,
    // the result is empty, and the view then uses its own zoom and pan.
    if (CCameraLiveThread* live = m_device ? m_device->liveThread() : nullptr)
        return live->Display();
    return std::nullopt;
}
