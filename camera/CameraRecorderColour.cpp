// The colour operations of a colour board camera: what it shows, its coefficients and balance.
#include "camera/CameraMenuModel.h"
#include "camera/CameraRecorder.h"
#include "camera/veloxa/VeloxaCamera.h"

namespace {

// SetDepthMode ORs this into the word; GetDepthMode treats any nonzero second byte as not full
// colour.
constexpr int kMonoDisplay = 5 << 8;  // second byte of the depth mode word: one channel shown

} // namespace

// Every colour method below first checks this, so without a camera, a colour setting and a board
// type they return 0 or -1, or do nothing.
bool CCameraRecorder::colourOperations() const
{
    if (!m_camera)
        return false;
    return m_settings.isColor && IsBoardType(m_settings.cameraType);
}

// A failed read gives 0, which GetDepthMode then reports as full colour.
int CCameraRecorder::depthModeWord() const
{
    int depth = 0;
    if (m_camera && IsBoardType(m_settings.cameraType) && m_camera->GetDepthMode(&depth) == kCameraOk)
        return depth;
    return 0;
}

bool CCameraRecorder::GetDepthMode() const
{
    return colourOperations() && (depthModeWord() & 0xFF00) == 0;
}

void CCameraRecorder::SetDepthMode(bool fullColour)
{
    if (!colourOperations())
        return;
    const int word = depthModeWord();
    // Only the second byte changes and the low byte's code is kept: a word of 0x0003 asked for
    // mono becomes 0x0503.
    m_camera->SetDepthMode(fullColour ? word & ~0xFF00 : word | kMonoDisplay);
}

int CCameraRecorder::IsColorDepthMode() const
{
    return colourOperations() ? depthModeWord() & 0xFF : -1;
}

// The code is masked to one byte and only the low byte is replaced: word 0x0502 with code 0x104
// becomes 0x0504.
void CCameraRecorder::ToggleColorDepthMode(int code)
{
    if (colourOperations())
        m_camera->SetDepthMode((depthModeWord() & ~0xFF) | (code & 0xFF));
}

bool CCameraRecorder::IsColorProcessedInCamera() const
{
    bool on = false;
    // Only a Veloxa camera has this setting, so any other camera reports off.
    if (auto* board = colourOperations() ? dynamic_cast<CVeloxaCamera*>(m_camera.get()) : nullptr)
        board->GetProcessColorInCamera(&on);
    return on;
}

void CCameraRecorder::SetColorProcessedInCamera(bool on)
{
    if (auto* board = colourOperations() ? dynamic_cast<CVeloxaCamera*>(m_camera.get()) : nullptr)
        board->SetProcessColorInCamera(on);
}

int CCameraRecorder::GetColorCoefficients(float r[3], float g[3], float b[3], bool factory) const
{
    return colourOperations() ? m_camera->GetColorCoefficients(r, g, b, factory) : 0;
}

int CCameraRecorder::SetColorCoefficients(const float r[3], const float g[3], const float b[3])
{
    return colourOperations() ? m_camera->SetColorCoefficients(r, g, b) : 0;
}

int CCameraRecorder::ApplyManualGrayBalance(int red, int green, int blue)
{
    if (!colourOperations())
        return 0;
    float r[3], g[3], b[3];
    // The balance starts from the current coefficients, not the factory ones.
    m_camera->GetColorCoefficients(r, g, b, false);
    return m_camera->ApplyGrayBalance(red, green, blue, r, g, b);
}

int CCameraRecorder::ScaleColorChannels(float fr, float fg, float fb, float r[3], float g[3], float b[3])
{
    if (!colourOperations())
        return 0;
    // Factors are percentages, so fr of 50 halves each red coefficient; the caller's arrays are
    // changed even if the set fails.
    for (int i = 0; i < 3; ++i) {
        r[i] *= fr * 0.01f;
        g[i] *= fg * 0.01f;
        b[i] *= fb * 0.01f;
    }
    return m_camera->SetColorCoefficients(r, g, b);
}

int CCameraRecorder::WhiteBalanceRegion(int left, int top, int right, int bottom, int* red, int* green, int* blue)
{
    *red = *green = *blue = 0;
    if (!colourOperations())
        return 0;
    float r[3], g[3], b[3];
    m_camera->GetColorCoefficients(r, g, b, false);
    const int result = m_camera->WhiteBalanceRegion(left, top, right, bottom, r, g, b);
    // The adjustment is read only after a successful balance, so any other outcome leaves the
    // zeros set above.
    if (result == kCameraOk)
        m_camera->GetColorAdjustment(red, green, blue);
    return result;
}
