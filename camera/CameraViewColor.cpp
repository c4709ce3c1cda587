// The camera window's colour operations and its "Camera Color Adjustment" dialog.
#include "camera/CameraColourOwner.h"
#include "camera/CameraMenuModel.h"
#include "camera/CameraView.h"
#include "camera/veloxa/VeloxaCamera.h"

#include "video/CameraColorAdjustDlg.h"

namespace {

constexpr int kMonoDisplay = 5 << 8;  // second byte of the depth mode word: one channel shown

} // namespace

bool CCameraView::colourOperations() const { return camera() && cfg().isColor && IsBoardType(cfg().cameraType); }

bool CCameraView::GetDepthMode() const
{
    return colourOperations() && (depthModeWord() & 0xFF00) == 0;
}

void CCameraView::SetDepthMode(bool fullColour)
{
    if (!colourOperations())
        return;
    const int word = depthModeWord();
    camera()->SetDepthMode(fullColour ? word & ~0xFF00 : word | kMonoDisplay);
}

int CCameraView::IsColorDepthMode() const
{
    return colourOperations() ? depthModeWord() & 0xFF : -1;
}

void CCameraView::ToggleColorDepthMode(int code)
{
    if (colourOperations())
        camera()->SetDepthMode((depthModeWord() & ~0xFF) | (code & 0xFF));
}

bool CCameraView::IsColorProcessedInCamera() const
{
    bool on = false;
    if (auto* board = colourOperations() ? dynamic_cast<CVeloxaCamera*>(camera()) : nullptr)
        board->GetProcessColorInCamera(&on);
    return on;
}

void CCameraView::SetColorProcessedInCamera(bool on)
{
    if (auto* board = colourOperations() ? dynamic_cast<CVeloxaCamera*>(camera()) : nullptr)
        board->SetProcessColorInCamera(on);
}

int CCameraView::GetColorCoefficients(float r[3], float g[3], float b[3], bool factory) const
{
    return colourOperations() ? camera()->GetColorCoefficients(r, g, b, factory) : 0;
}

int CCameraView::SetColorCoefficients(const float r[3], const float g[3], const float b[3])
{
    return colourOperations() ? camera()->SetColorCoefficients(r, g, b) : 0;
}

int CCameraView::ApplyManualGrayBalance(int red, int green, int blue)
{
    if (!colourOperations())
        return 0;
    float r[3], g[3], b[3];
    camera()->GetColorCoefficients(r, g, b, false);
    return camera()->ApplyGrayBalance(red, green, blue, r, g, b);
}

int CCameraView::ScaleColorChannels(float fr, float fg, float fb, float r[3], float g[3], float b[3])
{
    if (!colourOperations())
        return 0;
    for (int i = 0; i < 3; ++i) {
        r[i] *= fr * 0.01f;
        g[i] *= fg * 0.01f;
        b[i] *= fb * 0.01f;
    }
    return camera()->SetColorCoefficients(r, g, b);
}

int CCameraView::WhiteBalanceRegion(int left, int top, int right, int bottom, int* red, int* green, int* blue)
{
    *red = *green = *blue = 0;
    if (!colourOperations())
        return 0;
    float r[3], g[3], b[3];
    camera()->GetColorCoefficients(r, g, b, false);
    const int result = camera()->WhiteBalanceRegion(left, top, right, bottom, r, g, b);
    if (result == kCameraOk)
        camera()->GetColorAdjustment(red, green, blue);
    return result;
}

void CCameraView::ResetZoomRegion(bool selecting)
{
    m_selectionMode = selecting;
    m_selection = QRect();
    m_selectionDragging = false;
    if (camera())
        camera()->SetSelectionRect(0, 0, 0, 0);
}

CCameraColorAdjustDlg* CCameraView::colorAdjustDialog() const { return m_colorAdjust.data(); }

void CCameraView::HideColorAdjust()
{
    if (m_colorAdjust)
        m_colorAdjust->hide();
}

// A monochrome camera has nothing to adjust; its commands are greyed.
void CCameraView::OnColorAdjustDialog()
{
    if (!colourOperations())
        return;
    if (!m_colorAdjust) {
        if (!m_colourOwner)
            m_colourOwner = std::make_unique<CCameraColourOwner>(*this);
        m_colorAdjust = new CCameraColorAdjustDlg(*m_colourOwner, this, [this] {
            return QStringLiteral("%1 [Camera] - Color Adjustment").arg(cfg().label);
        }, this);
        m_colorAdjust->colourInCamera = [this] { return IsColorProcessedInCamera(); };
        if (cfg().cameraType == 2)
            m_colorAdjust->setColourInCamera = [this](bool on) { SetColorProcessedInCamera(on); };
    }
    m_colorAdjust->open();
}

// ---- CCameraColourOwner ----

bool CCameraColourOwner::GetColorDisplay() const { return m_view.GetDepthMode(); }

void CCameraColourOwner::SetColorDisplay(bool on) { m_view.SetDepthMode(on); }

int CCameraColourOwner::GetDepthFormat() const { return m_view.IsColorDepthMode(); }

void CCameraColourOwner::SetDepthFormat(int code) { m_view.ToggleColorDepthMode(code); }

bool CCameraColourOwner::GetFiltering() const { return m_view.GetFilteringState() != 0; }

colorlib::Matrix CCameraColourOwner::GetMatrix(int which) const
{
    colorlib::Matrix m{};
    m_view.GetColorCoefficients(m[0].data(), m[1].data(), m[2].data(), which != 0);
    return m;
}

void CCameraColourOwner::SetMatrix(const colorlib::Matrix& m)
{
    m_view.SetColorCoefficients(m[0].data(), m[1].data(), m[2].data());
}

void CCameraColourOwner::ScaleMatrix(float p0, float p1, float p2, colorlib::Matrix& rows)
{
    m_view.ScaleColorChannels(p0, p1, p2, rows[0].data(), rows[1].data(), rows[2].data());
}

void CCameraColourOwner::SetWhiteBalance(int red, int green, int blue) { m_view.ApplyManualGrayBalance(red, green, blue); }

int CCameraColourOwner::WhiteBalanceRegion(const QRect& region, int means[3])
{
    const QRect r = region.normalized();
    // A region the camera could not measure counts as none chosen.
    if (m_view.WhiteBalanceRegion(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), &means[0], &means[1],
                                  &means[2]) != kCameraOk)
        return colorlib::kRegionOutside;
    return 0;
}

void CCameraColourOwner::SetRegionSelectMode(bool on) { m_view.ResetZoomRegion(on); }

QRect CCameraColourOwner::selectedRegion() const { return m_view.selectionRect(); }

std::vector<ColorAdjustOwner::Preset> CCameraColourOwner::colorPresets() const
{
    return {{QStringLiteral("Factory Preset"), GetMatrix(1)}};
}

QString CCameraColourOwner::videoPath() const { return m_view.cameraLabel(); }
