// What the camera dialogs change and read: the label, the orientation and the camera's window are
// settings; the rest the camera tells.
#include "camera/CameraRecorder.h"

#include "camera/veloxa/VeloxaCamera.h"
#include "core/FrameLink.h"

#include <algorithm>
#include <cstring>

namespace {

// The most entries a camera's list is read with.
constexpr int kListEntries = 128;

} // namespace

void CCameraRecorder::setCameraLabel(const QString& label)
{
    m_settings.label = label;
    m_frame.setCameraLabel(m_settings.listIndex, label);
    emit labelChanged();
}

void CCameraRecorder::viewOrientation(int& flipH, int& flipV, int& rotation) const
{
    flipH = m_settings.flipH;
    flipV = m_settings.flipV;
    rotation = m_settings.rotation;
}

void CCameraRecorder::setViewOrientation(int flipH, int flipV, int rotation)
{
    CameraSettings& s = m_settings;
    // The picture's size stays the camera's window turned the new way.
    const QSize cameraSize = orientedSize(s.imageWidth, s.imageHeight);
    s.flipH = flipH;
    s.flipV = flipV;
    s.rotation = ((rotation % 4) + 4) % 4;
    const QSize picture = orientedSize(cameraSize.width(), cameraSize.height());
    s.imageWidth = picture.width();
    s.imageHeight = picture.height();
}

void CCameraRecorder::imageSizeChanged(int width, int height)
{
    // The camera's own window: sent back unchanged by the refit, so its origin stays.
    const QSize picture = orientedSize(width, height);
    m_settings.imageWidth = picture.width();
    m_settings.imageHeight = picture.height();
    emit imageSizeTaken();
}

std::optional<CCameraRecorder::AboutRecord> CCameraRecorder::AboutCamera() const
{
    if (!m_camera)
        return std::nullopt;
    AboutRecord about;
    m_camera->GetModelName(about.model);
    int info[kCameraInfoWords] = {};
    m_camera->GetCameraInfo(info);
    about.record.resize(sizeof info);
    std::memcpy(about.record.data(), info, sizeof info);
    return about;
}

void CCameraRecorder::ResetCamera()
{
    if (auto* board = dynamic_cast<CVeloxaCamera*>(m_camera.get()))
        board->Reset();
}

std::vector<QSize> CCameraRecorder::sizeList(int rate) const
{
    std::vector<QSize> sizes;
    int widths[kListEntries], heights[kListEntries], count = kListEntries, flag = 0;
    if (m_camera && m_camera->GetSizes(rate, widths, heights, &count, &flag) == kCameraOk)
        for (int i = 0; i < std::clamp(count, 0, kListEntries); ++i)
            sizes.emplace_back(widths[i], heights[i]);
    return sizes;
}

void CCameraRecorder::LeaveSlaveMode()
{
    if (m_camera)
        m_camera->SetSlaveMode(false);
}
